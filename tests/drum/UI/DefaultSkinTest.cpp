/*
 * Checks the built-in skin as it is generated, packed and loaded again. The suite loads the core
 * bundle's resource archive once, and its tests read images and values from that one shared skin,
 * comparing them with the layout table and with each other. Further tests rebuild the archive with
 * changes to see what the validator reports, and run outside programs and the generator itself on
 * the files. Much of the rest is geometry: images must fit their rectangles, and parts must fit
 * their panels.
 */
#include "drum/UI/Skin.h"
#include "drum/UI/SkinKeys.h"
#include "drum/UI/SkinValidator.h"

#include "UI/ImageCache.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "Util/ZipReader.h"
#include "drum/UI/SkinFixtures.h"
#include "skingen/DefaultSkinLayout.h"
#include "skingen/HostArt.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include "BuildPaths.h"

namespace fs = std::filesystem;
using namespace DefaultSkin;

namespace
{
// Everything is taken from the build folder, so the generator and the core bundle have to be built
// before these tests run.
const fs::path kBuild = TAMBORO_BINARY_DIR;
const fs::path kGenerated = kBuild / "generated" / "skin";
const std::string kGenerator = (kBuild / "tools" / "skingen" / "skingen").string();

// The built-in skin as the editor loads it: from the core bundle's resource archive.
class DefaultSkinTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite. The archive has to be loaded before the skin is made, because
    // the skin looks up its own bytes in it by resource name.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(Util::ResourceArchive::Get().Load(FolderPath((kBuild / "tamborocore.bundle").string().c_str())));
        // The true says that the name is a resource and not a file path; the tests that load an
        // archive from disk pass false.
        s_pSkin = std::make_unique<UI::Skin>(UI::Skin::GetDefaultResourceName(), true);
    }
    // Frees the shared skin at the end of the suite and not during static destruction.
    static void TearDownTestSuite() { s_pSkin.reset(); }

    static const UI::Skin& Skin() { return *s_pSkin; }
    static Size ImageSize(const char* pszKey) { return Skin().GetImage(pszKey).GetSize(); }
    static Size RectSize(const char* pszKey)
    {
        const Rect r = Skin().GetRect(pszKey);
        return Size(r.Width(), r.Height());
    }
    // For images that lie in the resource archive under mac_resources and not inside the skin.
    static Size ResourceSize(const std::string& strName)
    {
        return UI::LoadImage(String(("mac_resources/" + strName).c_str())).GetSize();
    }
    // Right and bottom are the last pixel inside a rectangle, hence the strict comparison: a
    // rectangle at 0 with a width of 10 has right 9 and fits an outer width of 10.
    static bool Inside(const Rect& inner, Size outer)
    {
        return inner.left >= 0 && inner.top >= 0 && inner.right < outer.width && inner.bottom < outer.height;
    }

    // Static because SetUpTestSuite() runs before any test object exists.
    static std::unique_ptr<UI::Skin> s_pSkin;
};

std::unique_ptr<UI::Skin> DefaultSkinTest::s_pSkin;
} // namespace

TEST_F(DefaultSkinTest, BuiltInSkinResolvesEveryKeyOfTheVocabularyWithItsType)
{
    EXPECT_TRUE(Skin().IsFromResources());
    EXPECT_EQ(Skin().GetName(), "Default");
    const std::vector<String> problems = UI::ValidateSkin(Skin());
    // Adds one failure for each problem and goes on, so a single run lists them all.
    for (const String& strProblem : problems)
        ADD_FAILURE() << strProblem.GetCString();
    // The built-in skin leaves the MIDI drag image to the resource archive.
    EXPECT_FALSE(Skin().ImageExists("MasterMidiDragImage"));
    // The validator doesn't report a missing splash, so its presence needs a check of its own.
    EXPECT_TRUE(Skin().ImageExists("Splash"));
}

// The tables come from the generator's own layout header. Reading each entry back through the skin
// shows that nothing was lost or altered on the way through the XML text and the zip archive.
TEST_F(DefaultSkinTest, BuiltInSkinHoldsTheLayoutTable)
{
    for (const RectEntry& e : kRects)
        EXPECT_EQ(Skin().GetRect(e.pszName), Rect(Point(e.x, e.y), Size(e.width, e.height))) << e.pszName;
    for (const PointEntry& e : kPoints)
        EXPECT_EQ(Skin().GetPoint(e.pszName), Point(e.x, e.y)) << e.pszName;
    for (const ColorEntry& e : kColors)
        EXPECT_EQ(Skin().GetColor(e.pszName), e.uColor) << e.pszName;
    for (const IntEntry& e : kInts)
        EXPECT_EQ(Skin().GetInt(e.pszName), e.iValue) << e.pszName;
    // Compared exactly and without a tolerance, so the number's text form has to give back the
    // same float.
    for (const FloatEntry& e : kFloats)
        EXPECT_EQ(Skin().GetFloat(e.pszName), e.fValue) << e.pszName;
    for (const StringEntry& e : kStrings)
        EXPECT_EQ(Skin().GetString(e.pszName), e.pszValue) << e.pszName;
    for (const ImageEntry& e : kSkinImages)
        EXPECT_EQ(ImageSize(e.pszName), Size(e.width, e.height)) << e.pszName;
    // These are loaded by their resource names, without going through the skin.
    for (const ImageEntry& e : kResourceImages)
        EXPECT_EQ(UI::LoadImage(e.pszName).GetSize(), Size(e.width, e.height)) << e.pszName;
}

TEST_F(DefaultSkinTest, SameArchiveLoadsFromItsFileAndFromTheResourceBytes)
{
    const fs::path file = kGenerated / kSkinArchiveName;
    const uint8_t* pData = nullptr;
    uint32_t uSize = 0;
    // Find() returns the bytes through its two reference arguments; the null check has to come
    // before the comparison reads them.
    Util::ResourceArchive::Get().Find(UI::Skin::GetDefaultResourceName(), pData, uSize);
    ASSERT_NE(pData, nullptr);
    // The archive on disk and the one in the bundle must be equal byte for byte, so a bundle
    // packed from an older skin fails here.
    EXPECT_EQ(SkinFixtures::ReadFile(file), std::string(reinterpret_cast<const char*>(pData), uSize));

    const UI::Skin fromFile(file.c_str(), false);
    EXPECT_FALSE(fromFile.IsFromResources());
    EXPECT_TRUE(UI::ValidateSkin(fromFile).empty());
    for (const char* pszKey : {"ChannelFirstStepRect", "MasterTempoDisplayRect"})
        EXPECT_EQ(fromFile.GetRect(pszKey), Skin().GetRect(pszKey));
    const UI::Image a = fromFile.GetImage("MasterTempoDisplayDigits");
    const UI::Image b = Skin().GetImage("MasterTempoDisplayDigits");
    // Stops on different sizes, because the comparison below reads as many pixels from b as a has.
    ASSERT_EQ(a.GetSize(), b.GetSize());
    EXPECT_TRUE(std::equal(a->Data(), a->Data() + a.GetSize().width * a.GetSize().height, b->Data()));
}

TEST_F(DefaultSkinTest, PixmapButtonsTakeTheSizeOfTheirImagesInEveryState)
{
    // Name stems, each completed to three keys further down: Mode16 becomes
    // Mode16ButtonUnselectedImage, Mode16ButtonSelectedImage and Mode16ButtonRect.
    std::vector<std::string> buttons = {"ChannelViewProjectStepUp", "ChannelViewProjectStepDown"};
    for (const char* pszMode : {"16", "32A", "32B", "64A", "64B", "64C", "64D"})
        buttons.push_back(std::string("Mode") + pszMode);
    for (const char* pszButton : {"File", "FileStepUp", "FileStepDown", "Bang", "Mute", "Solo"})
        buttons.push_back(std::string("Channel") + pszButton);
    for (const char* pszButton : {"Add", "Delete", "Info", "SongMode", "Record", "Play", "Stop", "SlaveToHost"})
        buttons.push_back(std::string("Master") + pszButton);
    for (const std::string& strButton : buttons)
    {
        const Size normal = ImageSize((strButton + "ButtonUnselectedImage").c_str());
        // Both states need one size, or the button would change its extent when pressed.
        EXPECT_EQ(ImageSize((strButton + "ButtonSelectedImage").c_str()), normal) << strButton;
        EXPECT_EQ(RectSize((strButton + "ButtonRect").c_str()), normal) << strButton;
    }
    for (const char* pszStepper : {"Pattern", "Swing"})
    {
        const std::string strBase = std::string("Master") + pszStepper + "DisplayStepper";
        // The completed keys are, for example, MasterPatternDisplayStepperRect and
        // MasterPatternDisplayStepperBackgroundImage.
        EXPECT_EQ(RectSize((strBase + "Rect").c_str()), ImageSize((strBase + "BackgroundImage").c_str()));
    }
}

TEST_F(DefaultSkinTest, DigitStripsHoldElevenCellsOfTheirDigitRectangles)
{
    // Each display with its digit places from left to right. The order matters, as the loop checks
    // that every cell starts to the right of the one before it.
    const struct
    {
        const char* pszDisplay;
        std::vector<const char*> places;
    } kDisplays[] = {{"Pattern", {"Tens", "Ones"}},
                     {"Swing", {"Tens", "Ones"}},
                     {"SongBar", {"Hundreds", "Tens", "Ones"}},
                     {"SongLength", {"Hundreds", "Tens", "Ones"}},
                     {"Tempo", {"Hundreds", "Tens", "Ones", "Tenths", "Hundredths"}}};
    for (const auto& display : kDisplays)
    {
        const std::string strBase = std::string("Master") + display.pszDisplay + "Display";
        const Size background = ImageSize((strBase + "BackgroundImage").c_str());
        const Size strip = ImageSize((strBase + "Digits").c_str());
        EXPECT_EQ(RectSize((strBase + "Rect").c_str()), background) << display.pszDisplay;
        // Starts at -1 so that a first cell at column 0 passes the strict comparison.
        int iPreviousRight = -1;
        for (const char* pszPlace : display.places)
        {
            const Rect cell = Skin().GetRect((strBase + "DigitRect" + pszPlace).c_str());
            // The eleven cells lie side by side in one image, so a cell 12 pixels wide needs a
            // strip 132 wide. As all places share the strip, their cells must have equal sizes.
            EXPECT_EQ(strip, Size(11 * cell.Width(), cell.Height())) << display.pszDisplay << " " << pszPlace;
            EXPECT_TRUE(Inside(cell, background)) << display.pszDisplay << " " << pszPlace;
            EXPECT_GT(cell.left, iPreviousRight) << "digits run left to right without overlapping";
            iPreviousRight = cell.right;
        }
    }
}

TEST_F(DefaultSkinTest, ChannelStripFitsBesideTheScrollBarAndHoldsItsParts)
{
    const Size strip = ImageSize("ChannelBackgroundUnselectedImage");
    EXPECT_EQ(ImageSize("ChannelBackgroundSelectedImage"), strip);
    // A strip and the scroll bar beside it fill the editor's width exactly, with neither a gap nor
    // an overlap.
    EXPECT_EQ(strip.width + ResourceSize("ChannelScrollBarUpArrowUnselectedImage.png").width, kEditorWidth);
    for (const char* pszRect :
         {"ChannelSampleNameRect", "ChannelDragHandleRect", "ChannelFileButtonRect", "ChannelFileStepUpButtonRect",
          "ChannelFileStepDownButtonRect", "ChannelBangButtonRect", "ChannelMuteButtonRect", "ChannelSoloButtonRect",
          "ChannelPanKnobRect", "ChannelVolumeSliderRect", "ChannelFirstStepRect"})
        EXPECT_TRUE(Inside(Skin().GetRect(pszRect), strip)) << pszRect;

    // Sixteen cells fit the strip, and the overlays cover every cell's bar area.
    const Rect first = Skin().GetRect("ChannelFirstStepRect");
    const Rect bar = Skin().GetRect("ChannelStepOverlayRect");
    const int32_t iStride = Skin().GetInt("ChannelStepStride");
    // A stride smaller than the cell would make neighbouring steps overlap.
    EXPECT_GE(iStride, first.Width());
    // The sixteenth cell is 15 strides to the right of the first. With the skin's stride of 19
    // that is 285 pixels, and its last column must still be on the strip.
    EXPECT_LT(first.right + 15 * iStride, strip.width);
    // The bar rectangle is relative to a step cell and not to the strip, so it is checked against
    // the cell's size.
    EXPECT_TRUE(Inside(bar, Size(first.Width(), first.Height())));
    for (const char* pszOverlay : {"ChannelStepActiveOverlayImage", "ChannelStepInactiveOverlayImage"})
    {
        const Size overlay = ImageSize(pszOverlay);
        // The overlay spans all sixteen cells. Since bar.right is the last column used, the width
        // needed is that column in the last cell plus 1.
        EXPECT_GE(overlay.width, bar.right + 15 * iStride + 1) << pszOverlay;
        EXPECT_GE(overlay.height, bar.bottom + 1) << pszOverlay;
    }

    // The pan knob's arc stays inside the knob, stroke included; the slider is its background.
    const Size knob = ImageSize("KnobBackgroundImage");
    EXPECT_EQ(RectSize("ChannelPanKnobRect"), knob);
    // Half of the knob's shorter side is the room from its centre to the nearest edge.
    EXPECT_LE(Skin().GetFloat("ChannelPanKnobArcRadius") + 1.0f, std::min(knob.width, knob.height) / 2.0f);
    const Size slider = ImageSize("SliderBackgroundSelectedImage");
    EXPECT_EQ(ImageSize("SliderBackgroundUnselectedImage"), slider);
    EXPECT_EQ(RectSize("ChannelVolumeSliderRect"), slider);
    EXPECT_EQ(ImageSize("SliderHandleUnselectedImage"), ImageSize("SliderHandleSelectedImage"));
    // A handle higher than the background could not be shown whole at any slider position.
    EXPECT_LE(ImageSize("SliderHandleSelectedImage").height, slider.height);
}

TEST_F(DefaultSkinTest, ViewsHoldTheirRectanglesAndTheStepIndicatorsLineUpWithTheCells)
{
    const Size top = ImageSize("ChannelViewTopImage");
    EXPECT_EQ(top.width, kEditorWidth);
    for (const char* pszRect :
         {"FolderIconRect", "ChannelViewProjectNameRect", "ChannelViewProjectStepUpButtonRect",
          "ChannelViewProjectStepDownButtonRect", "StepIndicatorRect", "Mode16ButtonRect", "Mode64DButtonRect"})
        EXPECT_TRUE(Inside(Skin().GetRect(pszRect), top)) << pszRect;
    const Rect leds = Skin().GetRect("StepIndicatorRect");
    const Size led = ImageSize("StepIndicatorActiveOverlayImage");
    // Sixteen lights leave fifteen gaps. With lights 15 wide in a row of 300 the gap would be (300
    // - 240) / 15 = 4, and 15 + 4 gives the stride of 19 that puts each light above its step cell.
    const int iGap = (leds.Width() - 16 * led.width) / 15;
    EXPECT_EQ(led.width + iGap, Skin().GetInt("ChannelStepStride"));
    // Equal strides line up only if both rows also start at the same column.
    EXPECT_EQ(leds.left, Skin().GetRect("ChannelFirstStepRect").left);

    const Size master = ImageSize("MasterBackgroundImage");
    // The master panel takes the height that the channel view leaves of the editor.
    EXPECT_EQ(master, Size(kEditorWidth, kEditorHeight - kChannelViewHeight));
    for (const RectEntry& e : kRects)
    {
        // Takes the keys that begin with Master. Digit rectangles are left out because they are
        // relative to their display's background, against which the digit test checks them.
        if (std::string(e.pszName).rfind("Master", 0) == 0 &&
            std::string(e.pszName).find("DigitRect") == std::string::npos)
        {
            EXPECT_TRUE(Inside(Skin().GetRect(e.pszName), master)) << e.pszName;
        }
    }

    EXPECT_LE(ImageSize("Splash").width, 296) << "the about-skin panel is 296 wide";
}

TEST_F(DefaultSkinTest, WidgetPiecesShareOneSizePerPieceAndFitTheirRectangles)
{
    // Panel images come from the resource archive while their rectangles come from the skin, so
    // the two can disagree without either being broken by itself.
    const Size panel = ResourceSize("InfoPanelBackgroundImage.png");
    for (const char* pszPiece : {"Left", "Right", "HTile"})
    {
        const Size normal = ResourceSize(std::string("InfoPanelButtonNormal") + pszPiece + "Image.png");
        EXPECT_EQ(ResourceSize(std::string("InfoPanelButtonPressed") + pszPiece + "Image.png"), normal) << pszPiece;
        EXPECT_EQ(ResourceSize(std::string("InfoPanelButtonDisabled") + pszPiece + "Image.png"), normal) << pszPiece;
        const Size combo = ResourceSize(std::string("InfoPanelComboBoxNormal") + pszPiece + "Image.png");
        EXPECT_EQ(ResourceSize(std::string("InfoPanelComboBoxDisabled") + pszPiece + "Image.png"), combo) << pszPiece;
        // Left, right and tile pieces may differ in width, but they are drawn side by side and so
        // need one height.
        EXPECT_EQ(normal.height, ResourceSize("InfoPanelButtonNormalLeftImage.png").height);
        EXPECT_EQ(combo.height, ResourceSize("InfoPanelComboBoxNormalLeftImage.png").height);
    }
    for (const char* pszRect : {"InfoPanelAutoMapButtonRect", "InfoPanelResetButtonRect", "InfoPanelFitButtonRect"})
        EXPECT_EQ(RectSize(pszRect).height, ResourceSize("InfoPanelButtonNormalLeftImage.png").height) << pszRect;
    for (const char* pszRect : {"InfoPanelOutputComboBoxRect", "InfoPanelChokeGroupComboBoxRect",
                                "InfoPanelMIDINoteComboBoxRect", "InfoPanelBitDepthComboBoxRect"})
        EXPECT_EQ(RectSize(pszRect).height, ResourceSize("InfoPanelComboBoxNormalLeftImage.png").height) << pszRect;
    for (const RectEntry& e : kRects)
    {
        if (std::string(e.pszName).rfind("InfoPanel", 0) == 0)
        {
            EXPECT_TRUE(Inside(Skin().GetRect(e.pszName), panel)) << e.pszName;
        }
    }
    // A point is tested as a rectangle of one pixel, so the same inclusive rule applies to it.
    for (const PointEntry& e : kPoints)
        EXPECT_TRUE(Inside(Rect(Point(e.x, e.y), Size(1, 1)), panel)) << e.pszName;

    EXPECT_EQ(ResourceSize("InfoPanelComboBoxPopupCheckImage.png"),
              ResourceSize("InfoPanelComboBoxPopupCheckSelectedImage.png"));
    // The highlight tile has to cover a popup row exactly.
    EXPECT_EQ(ResourceSize("InfoPanelComboBoxPopupHighlightHTileImage.png").height,
              Skin().GetInt("InfoPanelComboBoxPopupItemHeight"));

    // A slider is as high as its margins, its track and its ticks.
    EXPECT_EQ(ResourceSize("InfoPanelSliderTrackLeftImage.png").height,
              ResourceSize("InfoPanelSliderTrackHTileImage.png").height);
    EXPECT_EQ(ResourceSize("InfoPanelSliderTrackRightImage.png").height,
              ResourceSize("InfoPanelSliderTrackHTileImage.png").height);
    EXPECT_EQ(ResourceSize("InfoPanelSliderHandleUnselectedImage.png"),
              ResourceSize("InfoPanelSliderHandleSelectedImage.png"));
    // The parts lie on top of each other, so their heights add up to the height that each of the
    // four slider rectangles must have.
    const int iSliderHeight =
        Skin().GetInt("InfoPanelSliderTrackTopMargin") + ResourceSize("InfoPanelSliderTrackHTileImage.png").height +
        Skin().GetInt("InfoPanelSliderTrackBottomMargin") + Skin().GetInt("InfoPanelSliderTickHeight");
    for (const char* pszSlider : {"Pitch", "Decay", "Highpass", "Lowpass"})
        EXPECT_EQ(RectSize((std::string("InfoPanel") + pszSlider + "SliderRect").c_str()).height, iSliderHeight);

    // The scroll bar: one width, arrows alike in both states, a thumb strip of 16 frames.
    const int iBarWidth = ResourceSize("ChannelScrollBarUpArrowUnselectedImage.png").width;
    for (const char* pszPiece : {"UpArrowSelected", "UpArrowSelectedExtra", "DownArrowUnselected", "DownArrowSelected",
                                 "Top", "TrackTop", "TrackBottom", "TrackVTile", "Thumb", "ThumbFill"})
        EXPECT_EQ(ResourceSize(std::string("ChannelScrollBar") + pszPiece + "Image.png").width, iBarWidth) << pszPiece;
    EXPECT_EQ(ResourceSize("ChannelScrollBarUpArrowSelectedImage.png"),
              ResourceSize("ChannelScrollBarUpArrowUnselectedImage.png"));
    EXPECT_EQ(ResourceSize("ChannelScrollBarDownArrowSelectedImage.png"),
              ResourceSize("ChannelScrollBarDownArrowUnselectedImage.png"));
    const Size thumb = ResourceSize("ChannelScrollBarThumbImage.png");
    // The frames are stacked vertically, so the height has to divide by 16 without a remainder.
    EXPECT_EQ(thumb.height % 16, 0);
    EXPECT_GE(thumb.height / 16, 2);
    EXPECT_EQ(ResourceSize("ChannelScrollBarThumbFillImage.png").height, 16);
    EXPECT_EQ(ResourceSize("MasterMidiDragImage.png"), RectSize("MasterMidiDragRect"));
}

TEST(SkinValidator, ReportsEachMissingOrMistypedKeyInTableOrder)
{
    // The default skin, taken apart and zipped again with a few changes.
    const std::string strArchive = SkinFixtures::ReadFile(kGenerated / kSkinArchiveName);
    // Reads the zip from the bytes in strArchive, without unpacking it to disk.
    Util::ZipReader reader(static_cast<uint32_t>(strArchive.size()),
                           reinterpret_cast<const uint8_t*>(strArchive.data()), nullptr);
    std::vector<String> names;
    reader.GetFileNames(names);
    std::vector<SkinFixtures::ZipEntry> entries;
    for (const String& strName : names)
    {
        std::vector<uint8_t> data;
        ASSERT_TRUE(reader.ReadFile(strName, data, true));
        std::string strEntry = strName.GetCString();
        std::string strData(data.begin(), data.end());
        // Two faults go into the description: the stride keeps its name but becomes a Float, and
        // one colour disappears.
        if (strEntry == "skin.xml")
        {
            const std::string strInt = "<Int Name=\"ChannelStepStride\" Value=\"19\"/>";
            const std::string strColour = "<Color Name=\"ChannelSampleNameColor\" Color=\"#C9CFD8\"/>";
            // Both texts must be there before they are edited, since replace() and erase() throw
            // when given npos.
            ASSERT_NE(strData.find(strInt), std::string::npos);
            ASSERT_NE(strData.find(strColour), std::string::npos);
            strData.replace(strData.find(strInt), strInt.size(), "<Float Name=\"ChannelStepStride\" Value=\"19\"/>");
            // Searched for again here, because the replacement before it may have shifted the
            // text.
            strData.erase(strData.find(strColour), strColour.size());
        }
        // The knob image is required and its loss has to be reported; the splash is optional and
        // its loss must not be.
        if (strEntry == "KnobBackgroundImage.png" || strEntry == "Splash.png")
            continue;
        // Stored under a lower-case name to show that the skin finds images whatever the case of
        // the file name.
        if (strEntry == "ChannelViewTopImage.png")
            strEntry = "channelviewtopimage.png";
        entries.push_back({strEntry, strData});
    }
    TestSupport::TempDir dir;
    const fs::path changed = dir.Path() / "Changed.tamboroskin";
    ASSERT_TRUE(SkinFixtures::WriteZip(changed, entries));

    const UI::Skin skin(changed.c_str(), false);
    const std::vector<String> problems = UI::ValidateSkin(skin);
    // Five changes but three problems: the missing splash and the renamed image are not reported.
    // The colour comes before the int although the int was changed first, so the order is that of
    // the key table.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "Can't find color 'ChannelSampleNameColor'");
    EXPECT_EQ(problems[1], "Can't find int 'ChannelStepStride'");
    EXPECT_EQ(problems[2], "Can't find image 'KnobBackgroundImage'");
    EXPECT_FALSE(skin.ImageExists("Splash")) << "the splash is optional and reported by ImageExists alone";
    EXPECT_EQ(skin.GetImage("ChannelViewTopImage").GetSize(), Size(kEditorWidth, kChannelTopHeight));
}

TEST(DefaultSkinFiles, ArchiveAndImagesPassIndependentReaders)
{
    // Both programs are optional on a test machine, so the test is skipped without them and
    // doesn't fail.
    if (!TestSupport::HaveProgram("unzip") || !TestSupport::HaveProgram("pngcheck"))
        GTEST_SKIP() << "unzip or pngcheck is not installed";
    const fs::path archive = kGenerated / kSkinArchiveName;
    // Lets unzip test every entry against its stored checksum; exit code 0 means that all of them
    // passed.
    EXPECT_EQ(TestSupport::RunCommand("unzip -tq '" + archive.string() + "' >/dev/null"), 0);

    TestSupport::TempDir dir;
    ASSERT_EQ(TestSupport::RunCommand("unzip -q '" + archive.string() + "' -d '" + dir.Str() + "'"), 0);
    std::string strFiles;
    int iChecked = 0;
    for (const fs::path& folder :
         {dir.Path(), kGenerated / "mac_resources", kGenerated / "images", kGenerated / "UI" / "png"})
        for (const auto& entry : fs::directory_iterator(folder))
        {
            if (entry.path().extension() != ".png")
                continue;
            // Quoted one by one, so that a path with spaces stays a single argument.
            strFiles += " '" + entry.path().string() + "'";
            ++iChecked;
        }
    // pngcheck decodes every chunk and the image data with its own reader; -q prints only errors.
    EXPECT_EQ(TestSupport::CommandOutput("pngcheck -q" + strFiles + " 2>&1"), "");
    // Silence alone would not prove success, so the exit code is checked as well.
    EXPECT_EQ(TestSupport::RunCommand("pngcheck -q" + strFiles + " >/dev/null 2>&1"), 0);
    // Every image but the five digit strips, which share one file, and the host's slider images.
    EXPECT_EQ(iChecked,
              static_cast<int>(std::size(kSkinImages) - 4 + std::size(kResourceImages)) + SkinGen::kHostImageCount);
}

// Two runs into separate folders must agree, and both must equal the files of the build.
// Differences would come from such things as clock times or the order of files.
TEST(DefaultSkinFiles, GeneratorWritesTheSameBytesEveryTime)
{
    TestSupport::TempDir first;
    TestSupport::TempDir second;
    ASSERT_EQ(TestSupport::RunCommand(kGenerator + " --output '" + first.Str() + "'"), 0);
    ASSERT_EQ(TestSupport::RunCommand(kGenerator + " --output '" + second.Str() + "'"), 0);
    int iFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(first.Path()))
    {
        if (!entry.is_regular_file())
            continue;
        // The path below the output folder finds the same file in the second run and in the
        // build's output.
        const fs::path relative = fs::relative(entry.path(), first.Path());
        EXPECT_EQ(SkinFixtures::ReadFile(entry.path()), SkinFixtures::ReadFile(second.Path() / relative)) << relative;
        EXPECT_EQ(SkinFixtures::ReadFile(entry.path()), SkinFixtures::ReadFile(kGenerated / relative)) << relative;
        ++iFiles;
    }
    // The archive accounts for the 1; the skin's own images are inside it and are not counted as
    // files.
    EXPECT_EQ(iFiles, static_cast<int>(std::size(kResourceImages)) + SkinGen::kHostImageCount + 1);

    // Entries in byte order, each dated 1980-01-01 00:00.
    const std::string strListing =
        TestSupport::CommandOutput("unzip -Z1 '" + (first.Path() / kSkinArchiveName).string() + "'");
    std::vector<std::string> names;
    // Cuts the listing at its line breaks. Each name ends with one, so no text is left over after
    // the last.
    for (size_t uStart = 0, uEnd; (uEnd = strListing.find('\n', uStart)) != std::string::npos; uStart = uEnd + 1)
        names.push_back(strListing.substr(uStart, uEnd - uStart));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // This listing prints times as year, month and day, a point, then hours, minutes and seconds.
    // grep counts the matching lines, and that count must equal the number of entries; the line
    // break is part of grep's output.
    EXPECT_EQ(TestSupport::CommandOutput("unzip -Z -T '" + (first.Path() / kSkinArchiveName).string() +
                                         "' | grep -c ' 19800101.000000 '"),
              std::to_string(names.size()) + "\n");
}
