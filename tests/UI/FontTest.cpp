/*
 * Checks which font file a design name leads to, how text is measured and drawn, and how a context
 * shares its fonts. The drawing tests fill a Canvas with half-transparent white, draw on it and
 * read the pixels back: ink shows as a changed colour, the area the text claimed as a top byte of
 * 0. The face tests read the fonts from the build folder and its two bundles, so those must be
 * built first, and one test runs this same program again as a child with a different fontconfig.
 * Some tests also leave pictures in a screenshots folder.
 */
#include "UI/Font.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/MemoryDrawContext.h"
#include "UI/PixelBuffer.h"
#include "UI/PngDecoder.h"
#include "UI/PngEncoder.h"
#include "BuildPaths.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace
{
constexpr uint32_t kPaper = 0x7FFFFFFF; // white, half transparent: the drawn area must become opaque

// Mode 1 draws antialiased edges and mode 0 whole pixels only, as the FontModes tests check.
// Fields not set here keep the defaults of FontSpec.
UI::FontSpec Spec(const char* szFace, float fSize, int32_t iMode)
{
    UI::FontSpec spec;
    spec.strFace = szFace;
    spec.fSize = fSize;
    spec.iMode = iMode;
    return spec;
}

std::filesystem::path ScreenshotDir()
{
    const std::filesystem::path dir = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots" / "UI";
    std::filesystem::create_directories(dir);
    return dir;
}

struct Canvas
{
    UI::PixelBuffer buffer;
    explicit Canvas(const Size& size) : buffer(size)
    {
        // The count uses the stride, so padding at the end of the rows is filled too.
        std::fill_n(buffer.GetData(), size_t(buffer.GetStride()) * size_t(size.height), kPaper);
    }
    uint32_t& At(int32_t x, int32_t y) { return buffer.GetData()[y * buffer.GetStride() + x]; }
    Rect Whole() const { return Rect(Point(0, 0), buffer.GetSize()); }
    // The bounding box of pixels whose colour differs from the paper's.
    Rect InkBox()
    {
        // Stays equal to Rect() when nothing is found, which the tests use to mean no ink. The top
        // byte is left out, so an area that only became opaque is not ink, and neither is white
        // text.
        Rect box;
        for (int32_t y = 0; y < buffer.GetHeight(); ++y)
            for (int32_t x = 0; x < buffer.GetWidth(); ++x)
                if ((At(x, y) & 0xFFFFFF) != (kPaper & 0xFFFFFF))
                    box = Rect::Union(box, Rect(x, x, y, y));
        return box;
    }
};

// The faces the product ships: the build lays them beside the test programs' platform layer
// as in the bundles, and the test compares them with the bundles' copies.
std::filesystem::path ShippedFonts()
{
    return std::filesystem::path(TAMBORO_BINARY_DIR) / "Resources" / "Fonts";
}

// A file that cannot be opened gives an empty vector, not an error, so a comparison of two results
// needs a check that one has content.
std::vector<char> FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class FontFaces : public ::testing::TestWithParam<std::pair<const char*, const char*>>
{
};

// Every design name resolves to the face the product ships, whatever the machine has
// installed or its fontconfig aliases say; the same file lies in both bundles.
TEST_P(FontFaces, DesignNamesResolveToTheFacesTheBundlesShip)
{
    UI::Font font(Spec(GetParam().first, 11.0f, 1));
    const std::filesystem::path file(font.GetFaceFile().GetCString());
    // canonical resolves links and throws for a missing file, so GetFaceFile has to give the
    // resolved path as well.
    EXPECT_EQ(file, std::filesystem::canonical(ShippedFonts() / GetParam().second));
    const std::vector<char> bytes = FileBytes(file);
    // Without this, a missing face and missing bundle copies would all read as empty and compare
    // equal.
    ASSERT_GT(bytes.size(), 10000u);
    for (const char* szBundle : {"tamborocore.bundle", "tamborohost.app"})
        EXPECT_EQ(FileBytes(std::filesystem::path(TAMBORO_BINARY_DIR) / szBundle / "Contents/Resources/Fonts" /
                            GetParam().second),
                  bytes)
            << szBundle;
    EXPECT_GT(font.GetAscent(), 5);
    EXPECT_GT(font.GetDescent(), 0);
    EXPECT_GT(font.GetTextWidth("Tamboro"), 20);
}

// Lower-case helvetica finds the same file, and an unknown or empty name falls to DejaVu Sans. The
// rows are counted in the child run of AHostileUserFontconfigDoesNotChangeTheShippedFaces: 8 here
// plus 1 other test make the 9 expected there, so a new row changes that number.
INSTANTIATE_TEST_SUITE_P(Font, FontFaces,
                         ::testing::Values(std::make_pair("Arial", "LiberationSans-Regular.ttf"),
                                           std::make_pair("Helvetica", "LiberationSans-Regular.ttf"),
                                           std::make_pair("helvetica", "LiberationSans-Regular.ttf"),
                                           std::make_pair("Times New Roman", "LiberationSerif-Regular.ttf"),
                                           std::make_pair("Courier New", "LiberationMono-Regular.ttf"),
                                           std::make_pair("Lucida Grande", "DejaVuSans.ttf"),
                                           std::make_pair("No Such Face At All", "DejaVuSans.ttf"),
                                           std::make_pair("", "DejaVuSans.ttf")));

// Each licence ships beside its faces (both licences allow redistribution with the program).
TEST(Font, TheShippedFacesCarryTheirLicences)
{
    for (const char* szBundle : {"tamborocore.bundle", "tamborohost.app"})
    {
        const std::filesystem::path fonts =
            std::filesystem::path(TAMBORO_BINARY_DIR) / szBundle / "Contents/Resources/Fonts";
        const std::vector<char> liberation = FileBytes(fonts / "LICENSE-Liberation.txt");
        const std::vector<char> dejavu = FileBytes(fonts / "LICENSE-DejaVu.txt");
        EXPECT_NE(std::string(liberation.begin(), liberation.end()).find("SIL Open Font License"), std::string::npos)
            << szBundle;
        EXPECT_NE(std::string(dejavu.begin(), dejavu.end()).find("Bitstream"), std::string::npos) << szBundle;
    }
}

// A user whose fontconfig aliases Helvetica and Arial to a serif face (fc-match, from outside,
// shows that the aliases take) still gets the shipped faces: this program runs its own face
// checks again in a child process under that configuration.
TEST(Font, AHostileUserFontconfigDoesNotChangeTheShippedFaces)
{
    if (!TestSupport::HaveProgram("fc-match"))
        GTEST_SKIP() << "fc-match is not installed";
    TestSupport::TempDir home;
    std::filesystem::create_directories(home.Path() / "config/fontconfig");
    {
        // The inner block closes the file, and so flushes it, before fc-match and the child read
        // it.
        std::ofstream conf(home.Path() / "config/fontconfig/fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
        for (const char* szName : {"Helvetica", "Arial", "Lucida Grande", "sans-serif"})
            conf << "  <match target=\"pattern\"><test name=\"family\"><string>" << szName
                 << "</string></test><edit name=\"family\" mode=\"assign_replace\" binding=\"strong\">"
                    "<string>DejaVu Serif</string></edit></match>\n";
        conf << "</fontconfig>\n";
    }
    const std::string strEnv = "env HOME='" + home.Str() + "' XDG_CONFIG_HOME='" + home.Str() + "/config' ";
    // fc-match runs under the same HOME and XDG_CONFIG_HOME as the child, so its answer shows
    // whether the aliases work. If they do not, a pass would prove nothing and the test is
    // skipped.
    const std::string strOracle = TestSupport::CommandOutput(strEnv + "fc-match -f '%{family}' Helvetica");
    if (strOracle.find("DejaVu Serif") == std::string::npos)
        GTEST_SKIP() << "DejaVu Serif is not installed here: " << strOracle;

    // /proc/self/exe is this test program itself. The filter leaves out the present test, which
    // would otherwise start children without end.
    TestSupport::ChildProcess child(
        "/proc/self/exe", {"--gtest_filter=Font/FontFaces.*:Font.ACharacterTheFaceLacksComesFromAFaceThatHasIt"},
        {{"HOME", home.Str()}, {"XDG_CONFIG_HOME", home.Str() + "/config"}}, home.Path() / "child");
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0) << child.Out() << child.Err();
    // The exit code alone is not enough, since a filter that matches no test can also end with 0.
    EXPECT_NE(child.Out().find("[  PASSED  ] 9 tests"), std::string::npos) << child.Out();
}

class FontModes : public ::testing::TestWithParam<int32_t>
{
};

// Draws a label at (12, 9), checks the measure contract against the pixels, the opaque area
// and the colours the mode allows, and leaves the picture for a person to look at.
TEST_P(FontModes, ALabelKeepsTheMeasureContractAndComesOutOpaqueInItsBox)
{
    const int32_t iMode = GetParam();
    UI::Font font(Spec("Arial", 11.0f, iMode));
    const String strText = "Kick 1: Velocity 127";
    Canvas canvas(Size(160, 30));
    // 99 lies outside the -2 to 2 accepted below, so Measure has to overwrite it.
    int32_t iLeftOffset = 99;
    const int32_t iWidth = font.Measure(strText, &iLeftOffset);
    const Point at(12, 9);
    font.DrawText(at, strText, 0x102030, 0, canvas.Whole(), &canvas.buffer);
    ASSERT_TRUE(UI::WritePngFile((ScreenshotDir() / ("label-mode" + std::to_string(iMode) + ".png")).c_str(),
                                 canvas.buffer, false));

    const Rect box(at, Size(iWidth, font.GetLineHeight()));
    const Rect ink = canvas.InkBox();
    // The first ink column sits at the box's left edge (the left offset moved it there), and
    // the width is the ink's plus 2: one spare column on the right at least.
    EXPECT_GE(ink.left, box.left);
    EXPECT_LE(ink.left, box.left + 1);
    EXPECT_LE(ink.right, box.right - 1);
    // With ink of 100 columns from 12 to 111 the box is 102 wide and ends at 113, so the ink stops
    // at box.right - 2; the checks allow one column either way.
    EXPECT_GE(ink.right, box.right - 3);
    EXPECT_GE(ink.top, box.top);
    EXPECT_LE(ink.bottom, box.bottom);
    EXPECT_LE(iLeftOffset, 2);
    EXPECT_GE(iLeftOffset, -2);

    std::set<uint32_t> colours;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 160; ++x)
        {
            const uint32_t p = canvas.At(x, y);
            if (box.Contains(Point(x, y)))
            {
                ASSERT_EQ(p >> 24, 0u) << "opaque inside the box at " << x << "," << y;
                colours.insert(p);
            }
            else
                ASSERT_EQ(p, kPaper) << "untouched outside the box at " << x << "," << y;
        }
    // The paper is white and the text dark, so blending at the glyph edges gives many shades
    // between them; without it just the text colour and white may occur in the box.
    if (iMode == 1)
        EXPECT_GT(colours.size(), 8u) << "antialiased edges";
    else
        EXPECT_EQ(colours, (std::set<uint32_t>{0x102030, 0xFFFFFF})) << "whole pixels only";
}

INSTANTIATE_TEST_SUITE_P(Font, FontModes, ::testing::Values(1, 0));

TEST(Font, AClippedLabelKeepsItsGlyphsInPlaceAndTouchesNothingOutsideTheClip)
{
    UI::Font font(Spec("Arial", 13.0f, 1));
    Canvas full(Size(100, 24));
    Canvas clipped(Size(100, 24));
    font.DrawText(Point(4, 3), "Snare", 0, 0, full.Whole(), &full.buffer);
    // Cuts through the word: columns 10 to 30 and rows 6 to 12, both ends included. Inside it the
    // pixels must match the unclipped drawing, so glyphs may not shift or restart at the clip's
    // edge.
    const Rect clip(10, 30, 6, 12);
    font.DrawText(Point(4, 3), "Snare", 0, 0, clip, &clipped.buffer);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 100; ++x)
        {
            if (clip.Contains(Point(x, y)))
                ASSERT_EQ(clipped.At(x, y), full.At(x, y)) << x << "," << y;
            else
                ASSERT_EQ(clipped.At(x, y), kPaper) << x << "," << y;
        }
    Canvas outside(Size(20, 20));
    font.DrawText(Point(30, 30), "Snare", 0, 0, outside.Whole(), &outside.buffer);
    font.DrawText(Point(-200, 2), "Snare", 0, 0, outside.Whole(), &outside.buffer);
    EXPECT_EQ(outside.InkBox(), Rect());
    // InkBox ignores the top byte, so this also rules out that the corner was turned opaque.
    EXPECT_EQ(outside.At(0, 0), kPaper);
}

TEST(Font, InvisibleTextStillMakesItsBoxOpaque)
{
    UI::Font font(Spec("Arial", 11.0f, 1));
    Canvas canvas(Size(80, 20));
    // A transparency of 255 leaves the colours alone but still clears the top byte: 0x7FFFFFFF
    // becomes 0x00FFFFFF inside the box, and the far corner, beyond the short word, stays paper.
    font.DrawText(Point(0, 0), "Hat", 0x000000, 255, canvas.Whole(), &canvas.buffer);
    EXPECT_EQ(canvas.InkBox(), Rect());
    EXPECT_EQ(canvas.At(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(canvas.At(79, 19), kPaper);
}

TEST(Font, EmptyTextMeasuresZeroAndDrawsNothing)
{
    UI::Font font(Spec("Arial", 11.0f, 1));
    int32_t iOffset = 5;
    EXPECT_EQ(font.Measure("", &iOffset), 0);
    EXPECT_EQ(iOffset, 0);
    Canvas canvas(Size(10, 10));
    font.DrawText(Point(0, 0), "", 0, 0, canvas.Whole(), &canvas.buffer);
    EXPECT_EQ(canvas.At(0, 0), kPaper);
    EXPECT_GT(font.GetTextWidth("   "), 2); // blanks count their advance
}

TEST(Font, ACharacterTheFaceLacksComesFromAFaceThatHasIt)
{
    // U+2603 SNOWMAN is not in the Liberation faces but is in DejaVu Sans.
    const String strSnowman = "\xE2\x98\x83";
    UI::Font arial(Spec("Arial", 16.0f, 1));
    UI::Font dejavu(Spec("DejaVu Sans", 16.0f, 1));
    EXPECT_EQ(arial.GetTextWidth(strSnowman), dejavu.GetTextWidth(strSnowman));
    Canvas a(Size(40, 40));
    Canvas d(Size(40, 40));
    arial.DrawText(Point(2, 2), strSnowman, 0, 0, a.Whole(), &a.buffer);
    dejavu.DrawText(Point(2, 2), strSnowman, 0, 0, d.Whole(), &d.buffer);
    // The same glyph, placed on Arial's baseline.
    const int32_t iShift = arial.GetAscent() - dejavu.GetAscent();
    // Both texts start at row 2 and each baseline lies one ascent lower, so the ink tops differ by
    // the difference of the ascents: an Arial ascent 2 smaller would put its ink 2 rows higher.
    const Rect inkA = a.InkBox();
    const Rect inkD = d.InkBox();
    EXPECT_EQ(inkA.Width(), inkD.Width());
    EXPECT_EQ(inkA.Height(), inkD.Height());
    EXPECT_EQ(inkA.top, inkD.top + iShift);
}

TEST(Font, BytesThatAreNotUtf8StillShowAsLatin1)
{
    // A file name in Latin-1 ("caf\xE9", "\xC9t\xE9") shows as its UTF-8 spelling does, and
    // a text mixing both keeps its well-formed sequences.
    UI::Font font(Spec("Arial", 16.0f, 1));
    // In the first row E9 would open a three-byte sequence, but nothing follows it; in the last,
    // C3 lacks its second byte. Such bytes are read singly as Latin-1, so C3 becomes the two UTF-8
    // bytes C3 83.
    const struct
    {
        const char* pszBytes;
        const char* pszUtf8;
    } cases[] = {{"caf\xE9", "caf\xC3\xA9"},
                 {"\xC9t\xE9", "\xC3\x89t\xC3\xA9"},
                 {"\xE2\x98\x83 \xFF", "\xE2\x98\x83 \xC3\xBF"},
                 {"a\xC3", "a\xC3\x83"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszUtf8);
        // Guards the comparison, which two widths of 0 would also pass.
        EXPECT_GT(font.GetTextWidth(c.pszBytes), 0);
        EXPECT_EQ(font.GetTextWidth(c.pszBytes), font.GetTextWidth(c.pszUtf8));
    }
}

TEST(Font, GlyphBitmapsAreCachedOncePerGlyph)
{
    UI::Font font(Spec("Arial", 11.0f, 1));
    Canvas canvas(Size(100, 20));
    font.DrawText(Point(0, 0), "abab", 0, 0, canvas.Whole(), &canvas.buffer);
    EXPECT_EQ(font.GetCachedGlyphCount(), 2u);
    font.DrawText(Point(0, 0), "baba ab", 0, 0, canvas.Whole(), &canvas.buffer);
    // The blank is the third cached glyph; a and b are found again.
    EXPECT_EQ(font.GetCachedGlyphCount(), 3u);
}

TEST(Font, TheContextFallsBackToEntryZeroAndTheFrameInstallsTheDefaultFont)
{
    UI::Context context("Test", 1, 0, "", "UI/Layout");
    EXPECT_EQ(context.GetFont(UI::FontRef()), nullptr);
    const SharedPtr<UI::Font> small(new UI::Font(Spec("Arial", 9.0f, 1)));
    const SharedPtr<UI::Font> big(new UI::Font(Spec("Arial", 20.0f, 1)));
    context.SetFont(0, small);
    // Setting entry 5 grows the table to 6, with 1 to 4 left empty.
    context.SetFont(5, big);
    EXPECT_EQ(context.GetFontCount(), 6u);
    EXPECT_EQ(context.GetFont(UI::FontRef()), small.Get());
    EXPECT_EQ(context.GetFont(UI::FontRef(5)), big.Get());
    EXPECT_EQ(context.GetFont(UI::FontRef(3)), small.Get());  // empty entry
    EXPECT_EQ(context.GetFont(UI::FontRef(99)), small.Get()); // beyond the table

    // Replacing shared entries frees the font only with the last one.
    UI::Context fresh("Test", 1, 0, "", "UI/Layout");
    {
        UI::Frame frame(&fresh, nullptr, nullptr, Point(0, 0), "f", Rect(0, 9, 0, 9));
        ASSERT_EQ(fresh.GetFontCount(), 3u);
        // A plain pointer that does not keep the font alive; entry 2 is not replaced here, so it
        // stays valid.
        const UI::Font* pDefault = fresh.GetFont(UI::FontRef(2));
        EXPECT_EQ(fresh.GetFont(UI::FontRef(0)), pDefault);
        EXPECT_EQ(pDefault->GetSpec().fSize, 11.0f);
        fresh.SetFont(0, small);
        fresh.SetFont(1, small);
        // Entries 0 and 1 have let go of the default font, which leaves entry 2 as its one owner.
        EXPECT_EQ(fresh.GetFontEntry(2).GetShareCount(), 1);
    }
}

TEST(Font, ALabelDrawnThroughAMemoryContextRoundTripsThroughPng)
{
    UI::Font font(Spec("Arial", 11.0f, 1));
    UI::MemoryDrawContext dc(SharedPtr<String>(new String("Label DrawContext")));
    dc.SetSize(Size(120, 20));
    dc.DrawRect(Rect(0, 119, 0, 19), UI::DrawContext::Fill, 0xE8E4DC, 0);
    dc.DrawText(&font, Point(4, 3), "Tom 2 Tune -3.5", 0x202020, 0);
    const std::string strPath = (ScreenshotDir() / "label-context.png").string();
    ASSERT_TRUE(UI::WritePngFile(strPath.c_str(), *dc.GetBuffer(), false));
    std::ifstream in(strPath, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const UI::Image image = UI::DecodePngFromMemory(uint32_t(bytes.size()), bytes.data());
    ASSERT_FALSE(image.IsEmpty());
    ASSERT_EQ(image.GetSize(), Size(120, 20));
    const UI::PixelBuffer& buffer = *dc.GetBuffer();
    // The image and the buffer may have different strides, so each is indexed by its own. The mask
    // drops the buffer's top byte, while the decoded pixel is compared whole and so must have 0
    // there.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 120; ++x)
            ASSERT_EQ(image->pixels.Get()[y * image->stride + x],
                      buffer.GetData()[y * buffer.GetStride() + x] & 0xFFFFFF);
}
} // namespace
