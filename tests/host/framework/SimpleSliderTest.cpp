/*
 * Drives UI::SimpleSlider in a headless window and checks its values, signals, read-out text,
 * layout and pixels. The fixture loads the image archive once per suite and gives each test a
 * fresh panel at the origin, so window and panel coordinates agree. Behaviour tests send clicks or
 * typed text through the host and read a signal log that empties on every Take. Drawing tests
 * model the expected picture from the same archive images and compare it with a grabbed shot,
 * within the tolerance of Near.
 */
#include <gtest/gtest.h>

#include "NearColor.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "UI/HeadlessUI.h"
#include "UI/ImageCache.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Text.h"
#include "UI/WidgetShot.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "host/framework/SimpleSlider.h"
#include "BuildPaths.h"

namespace
{
using WidgetShot::Picture;

constexpr Color kPanel = 0x203040;

// Records the slider's value signals in the order they arrive.
class ValueLog : public Object
{
    TAMBORO_OBJECT(ValueLog, Object, SLOTS((slotChanged), (slotChangedTo, (float, fValue)), (slotAltClicked)))

public:
    explicit ValueLog(UI::SimpleSlider* pSlider) : Object("ValueLog")
    {
        Connect(pSlider, "2sigUserValueChanged()", this, "1slotChanged()");
        Connect(pSlider, "2sigUserValueChanged(float)", this, "1slotChangedTo(float)");
        Connect(pSlider, "2sigAltClicked()", this, "1slotAltClicked()");
    }
    void slotChanged() { events.push_back("Changed"); }
    // std::to_string writes six decimals, so 0.3f is logged as "ChangedTo 0.300000". To() has to
    // format the same way or no comparison would match.
    void slotChangedTo(float fValue) { events.push_back("ChangedTo " + std::to_string(fValue)); }
    void slotAltClicked() { events.push_back("AltClicked"); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

using HostWidgetTests::Near;

std::string To(float f)
{
    return "ChangedTo " + std::to_string(f);
}

// The host's slider images come from the resource archive the build packs.
class SimpleSliderTest : public HeadlessUI::HeadlessTest
{
protected:
    static void SetUpTestSuite()
    {
        const std::filesystem::path bundle = std::filesystem::path(TAMBORO_BINARY_DIR) / "tamborohost.app";
        ASSERT_TRUE(Util::ResourceArchive::Get().Load(FolderPath(bundle.string().c_str())));
    }

    SimpleSliderTest()
    {
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
        panel->fill = kPanel;
    }

    // A slider whose track is exactly 100 pixels wide.
    UI::SimpleSlider* MakeSlider(bool bCentred, bool bSliderLook, const String& strLabel = "Opacity:")
    {
        auto* s = new UI::SimpleSlider(Frame(), panel, bCentred, "Opacity Slider", strLabel, bSliderLook);
        // In the scroll bar look, 100 pixels over a range of 0 to 1 make a position the value in
        // hundredths. The height stays as the constructor chose it.
        s->SetGeometry(150, 100, 100, s->GetHeight());
        return s;
    }
    Picture Shot()
    {
        host->Pump();
        return WidgetShot::Grab(system, *host);
    }
    void TypeInto(UI::SimpleSlider* s, const char* pszTyped)
    {
        // Replaces the in-place editor with a function that writes the given text and confirms at
        // once. It keeps only the pointer, so pszTyped must live as long as the editor can still
        // open.
        UI::Slider::SetInPlaceEditor(
            &context, [pszTyped](UI::Frame*, const Point&, String& strText, uint32_t, const std::vector<uint8_t>&) {
                strText = pszTyped;
                return true;
            });
        host->Click(s->GetValueReadout()->GetAbsolutePosition() + Point(2, 2)); // the read-out opens typed entry
    }

    HeadlessUI::LogWindow* panel;
};

TEST_F(SimpleSliderTest, EveryImageOfBothLooksIsInTheArchiveAndFitsTheFixedMiddleColumns)
{
    for (const char* name :
         {"Slider_Left_Background", "Slider_Left_Overlay", "Slider_Center_Background", "Slider_Center_Overlay",
          "ScrollBar_TrackLeft", "ScrollBar_TrackRight", "ScrollBar_TrackHFill", "ScrollBar_ThumbLeft",
          "ScrollBar_ThumbRight", "ScrollBar_ThumbHFill"})
        EXPECT_FALSE(UI::LoadImage(String("UI/png/%1.png").Arg(name)).IsEmpty()) << name;
    // Columns 46 and 47 are the middle of the centred look.
    const UI::Image background = UI::LoadImage("UI/png/Slider_Center_Background.png");
    EXPECT_EQ(background->width, 94);
}

TEST_F(SimpleSliderTest, ValuesMapOntoTheTrackAndTheUsersPositionBackOntoTheRange)
{
    UI::SimpleSlider* s = MakeSlider(false, false);
    // The qualified call asks the base slider for its largest position. The positions below count
    // on 100.
    ASSERT_EQ(s->Slider::GetMaximum(), 100u);
    struct Case
    {
        float value;
        uint32_t position;
    };
    // Only the position is rounded and held to the track: 0.125 * 100 = 12.5 becomes 13, -0.3
    // stops at 0 and 1.5 at 100. The value itself may stay outside the range.
    for (const Case& c : {Case{0.125f, 13}, Case{-0.3f, 0}, Case{1.5f, 100}, Case{0.5f, 50}})
    {
        s->SetValue(c.value);
        EXPECT_EQ(s->GetPosition(), c.position) << c.value;
        EXPECT_EQ(s->GetValue(), c.value) << "stored as given";
    }

    ValueLog values(s);
    // Column 30 of the 100-pixel track is 30 / 100 = 0.3. Press and release together give one pair
    // of signals, the plain one first.
    host->MouseDown(Point(150 + 30, 105));
    host->MouseUp(Point(150 + 30, 105));
    EXPECT_EQ(values.Take(), (Events{"Changed", To(0.3f)}));
    EXPECT_EQ(s->GetReadoutText(), String("0.3"));

    // An empty range: position 0 whatever the value, and every move sets the minimum.
    s->SetRange(0.5f, 0.5f);
    s->SetValue(0.9f);
    EXPECT_EQ(s->GetPosition(), 0u);
    host->MouseDown(Point(150 + 70, 105));
    host->MouseUp(Point(150 + 70, 105));
    EXPECT_EQ(values.Take(), (Events{"Changed", To(0.5f)}));
}

TEST_F(SimpleSliderTest, SettingValueOrRangeIsSilentAndANarrowedRangeLeavesTheReadoutUntilTheNextChange)
{
    UI::SimpleSlider* s = MakeSlider(false, true);
    ValueLog values(s);
    s->SetValue(0.8f);
    EXPECT_EQ(s->GetReadoutText(), String("0.8"));
    // Unlike SetValue, narrowing the range does alter a stored value: 0.8 becomes the new maximum
    // of 0.5. The text is not rebuilt here and still reads 0.8.
    s->SetRange(0.0f, 0.5f);
    EXPECT_EQ(s->GetValue(), 0.5f);
    EXPECT_EQ(s->GetPosition(), s->Slider::GetMaximum());
    EXPECT_EQ(s->GetReadoutText(), String("0.8"));
    s->SetValue(0.26f);
    EXPECT_EQ(s->GetReadoutText(), String("0.3"));
    EXPECT_TRUE(values.Take().empty());
}

TEST_F(SimpleSliderTest, TypedEntryHoldsNumbersToTheRangeAndAlwaysSignalsButIgnoresOtherText)
{
    UI::SimpleSlider* s = MakeSlider(false, false);
    s->SetValue(1.0f);
    ValueLog values(s);
    struct Case
    {
        const char* typed;
        Events events;
        float value;
    };
    // The rows run on one slider and build on each other. "loud" and the empty text leave the 0.0
    // that "-4" stored, which is why both expect it.
    const Case cases[] = {
        {"2", {"Changed", To(1.0f)}, 1.0f}, // already at the maximum: nothing stored, still signalled
        {"0.25", {"Changed", To(0.25f)}, 0.25f},
        {"-4", {"Changed", To(0.0f)}, 0.0f},
        {"loud", {}, 0.0f},
        {"", {}, 0.0f},
    };
    for (const Case& c : cases)
    {
        TypeInto(s, c.typed);
        EXPECT_EQ(values.Take(), c.events) << c.typed;
        EXPECT_EQ(s->GetValue(), c.value) << c.typed;
    }
    TypeInto(s, "0.7");
    EXPECT_EQ(s->GetPosition(), 70u);
    EXPECT_EQ(s->GetReadoutText(), String("0.7"));
}

TEST_F(SimpleSliderTest, OptionClickRestoresTheResetValueOnlyWhenOneIsSet)
{
    UI::SimpleSlider* s = MakeSlider(true, true);
    s->SetValue(0.5f);
    ValueLog values(s);
    system.SetKeyModifiers(UI::Native::kOptionKeyBit);
    // This is column 10, away from the position of 0.5. A plain click here would move the value,
    // so the unchanged 0.5 shows that an Option click does not.
    host->Click(Point(160, 105));
    EXPECT_EQ(values.Take(), Events{"AltClicked"});
    EXPECT_EQ(s->GetValue(), 0.5f);

    // With a reset value the click reports an ordinary change and no longer emits AltClicked.
    s->SetResetValue(0.0f);
    host->Click(Point(160, 105));
    EXPECT_EQ(values.Take(), (Events{"Changed", To(0.0f)}));
    EXPECT_EQ(s->GetValue(), 0.0f);
    EXPECT_EQ(s->GetPosition(), s->Slider::GetMaximum() / 2);
    EXPECT_EQ(s->GetReadoutText(), String("0.0"));
    system.SetKeyModifiers(0);
}

TEST_F(SimpleSliderTest, TheReadoutShowsTheScaledValueWithItsDecimalsSignAndUnit)
{
    UI::SimpleSlider* s = MakeSlider(true, true);
    struct Case
    {
        float value;
        std::optional<int32_t> decimals;
        bool plus;
        float scale;
        const char* unit;
        const char* text;
    };
    // The text is built from value * scale: 0.25 * 100 with two decimals reads "25.00 %". A minus
    // survives rounding at one decimal ("-0.0") but not at none ("0"). The plus sign follows the
    // value and not the rounded text, so 0.01 reads "+0.0" while exact zero has no sign.
    const Case cases[] = {
        {-0.3f, 0, false, 1.0f, "", "0"},           {-0.3f, {}, false, 1.0f, "", "-0.3"},
        {-0.04f, {}, false, 1.0f, "", "-0.0"},      {0.5f, {}, true, 1.0f, "", "+0.5"},
        {0.01f, {}, true, 1.0f, "", "+0.0"},        {0.0f, {}, true, 1.0f, "", "0.0"},
        {0.25f, 2, false, 100.0f, " %", "25.00 %"}, {0.5f, -1, false, 1.0f, " dB", "0.5 dB"},
    };
    for (const Case& c : cases)
    {
        s->SetValue(c.value + 1.0f); // every row a change
        s->SetShowPlusSign(c.plus);
        s->SetDecimals(c.decimals);
        s->SetDisplayScale(c.scale);
        s->SetUnit(c.unit);
        // The value comes last because its change writes the text, with the settings above already
        // in place. The first two rows share -0.3 and would otherwise bring no change.
        s->SetValue(c.value);
        EXPECT_EQ(s->GetReadoutText(), String(c.text)) << c.text;
    }
    s->SetReadoutText("half");
    s->SetValue(0.9f);
    EXPECT_EQ(s->GetReadoutText(), String("half")) << "a fixed text stays";
}

TEST_F(SimpleSliderTest, TheTextsSitFourPixelsBesideTheSliderCentredAndDimWithIt)
{
    UI::SimpleSlider* s = MakeSlider(false, true);
    s->SetValue(0.5f);
    UI::Text* label = s->GetLabel();
    UI::Text* readout = s->GetValueReadout();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetParent(), panel);
    EXPECT_EQ(readout->GetParent(), panel);
    EXPECT_EQ(label->GetName(), String("Opacity Slider Label"));
    EXPECT_EQ(readout->GetName(), String("Opacity Slider Readout"));
    s->SetGeometry(120, 60, s->GetWidth(), s->GetHeight());
    // right is the last column inside the rectangle: with the slider at 120 the label ends at 115
    // and columns 116 to 119 stay free.
    EXPECT_EQ(label->GetRect().right, 120 - 4 - 1);
    EXPECT_EQ(readout->GetRect().left, 120 + s->GetWidth() + 4);
    for (UI::Text* t : {label, readout})
        EXPECT_EQ(t->GetRect().top, 60 + (s->GetHeight() - t->GetHeight()) / 2);

    s->SetEnabled(false);
    // Label and read-out are children of the panel, so they cannot dim through the slider as a
    // parent; the slider has to pass the 180 on.
    for (UI::Window* w :
         {static_cast<UI::Window*>(s), static_cast<UI::Window*>(label), static_cast<UI::Window*>(readout)})
        EXPECT_EQ(w->GetEffectiveTransparency(), 180);
    s->SetEnabled(true);
    EXPECT_EQ(s->GetEffectiveTransparency(), 0);

    EXPECT_EQ(MakeSlider(false, true, "")->GetLabel(), nullptr) << "no label text, no label";
}

// Paints the slider alone and compares every column with the background, or with the
// background under the overlay where the fill reaches.
struct FillCase
{
    const char* name;
    bool centred;
    float value;
    // Both ends count. In the left look 0.5 * 94 = 47 columns fill, 0 to 46. The centred look
    // spans -1 to 1: -0.5 gives p = 23.5, rounded to 24, and fills 24 to 45; 0.5 gives 70.5,
    // rounded to 71, and fills 48 to 71. Its columns 46 and 47 stay bare, so 0.01 (p = 47) fills
    // nothing.
    int32_t first; // overlay columns expected; first > last: none
    int32_t last;
};

// Inherits SetUpTestSuite too, so gtest loads the archive for this suite as well, before its first
// row.
class SimpleSliderFill : public SimpleSliderTest, public ::testing::WithParamInterface<FillCase>
{
};

TEST_P(SimpleSliderFill, TheSliderLookDrawsTheOverlayOnlyOverTheFilledColumns)
{
    const FillCase& c = GetParam();
    auto* s = new UI::SimpleSlider(Frame(), panel, c.centred, "Slider", "", true);
    s->SetGeometry(20, 20, s->GetWidth(), s->GetHeight());
    s->SetValue(c.value);
    s->GetValueReadout()->Hide();
    const Picture shot = Shot();
    const UI::Image bg =
        UI::LoadImage(c.centred ? "UI/png/Slider_Center_Background.png" : "UI/png/Slider_Left_Background.png");
    const UI::Image ov =
        UI::LoadImage(c.centred ? "UI/png/Slider_Center_Overlay.png" : "UI/png/Slider_Left_Overlay.png");
    Picture plain(shot.size, kPanel);
    plain.Lay(bg, Point(20, 20), 0);
    Picture filled = plain;
    filled.Lay(ov, Point(20, 20), 0);
    int32_t iMismatches = 0;
    for (int32_t x = 0; x < s->GetWidth(); ++x)
        for (int32_t y = 0; y < s->GetHeight(); ++y)
        {
            // With first 0 and last -1 this is false everywhere. The full right row ends at p =
            // 94, one past the final column 93, where the loop stops anyway.
            const bool bFill = x >= c.first && x <= c.last;
            const uint32_t expected = (bFill ? filled : plain).At(20 + x, 20 + y);
            // The count goes up only on a mismatch. The first four are reported with their place;
            // later ones still fail the check after the loop.
            if (!Near(shot.At(20 + x, 20 + y), expected) && ++iMismatches < 5)
                ADD_FAILURE() << "column " << x << " row " << y << (bFill ? " filled" : " plain");
        }
    EXPECT_EQ(iMismatches, 0);
}

// The slider look is 94 wide: p = value / range * 94.
INSTANTIATE_TEST_SUITE_P(
    Looks, SimpleSliderFill,
    ::testing::Values(FillCase{"LeftEmpty", false, 0.0f, 0, -1}, FillCase{"LeftHalf", false, 0.5f, 0, 46},
                      FillCase{"LeftFull", false, 1.0f, 0, 93}, FillCase{"CentredMiddle", true, 0.0f, 0, -1},
                      FillCase{"CentredJustRightOfTheMiddle", true, 0.01f, 0, -1},
                      FillCase{"CentredLeft", true, -0.5f, 24, 45}, FillCase{"CentredRight", true, 0.5f, 48, 71},
                      FillCase{"CentredFullRight", true, 1.0f, 48, 94}),
    [](const ::testing::TestParamInfo<FillCase>& param) { return std::string(param.param.name); });

TEST_F(SimpleSliderTest, TheScrollBarLookFillsTheTrackWithAFainterThumbUpToThePosition)
{
    UI::SimpleSlider* s = MakeSlider(false, false, "");
    s->GetValueReadout()->Hide();
    s->SetValue(0.3f);
    const Picture shot = Shot();
    const int32_t h = s->GetHeight();
    const int32_t y = 100 + h / 2; // the thumb's middle row
    const UI::Image fill = UI::LoadImage("UI/png/ScrollBar_TrackHFill.png");
    Picture track(shot.size, kPanel);
    // The rounded end images are left out of this model, which is why the samples below keep away
    // from both ends.
    for (int32_t x = 0; x < 100; ++x)
        track.Lay(fill, Point(150 + x, 100), 0);
    Picture thumb = track;
    const UI::Image thumbFill = UI::LoadImage("UI/png/ScrollBar_ThumbHFill.png");
    // Starts two pixels below the track's top, at transparency 30 over it. The model covers all
    // 100 columns; the choice of sampled columns checks that the real thumb stops after 0.3 * 100
    // = 30 pixels.
    for (int32_t x = 0; x < 100; ++x)
        thumb.Lay(thumbFill, Point(150 + x, 102), 30);
    // Away from the rounded ends: the thumb up to column 29, the bare track from column 30.
    for (int32_t x : {10, 20, 29})
        EXPECT_TRUE(Near(shot.At(150 + x, y), thumb.At(150 + x, y))) << x;
    for (int32_t x : {30, 50, 90})
        EXPECT_TRUE(Near(shot.At(150 + x, y), track.At(150 + x, y))) << x;
}

TEST_F(SimpleSliderTest, ScreenshotOfBothLooks)
{
    struct Row
    {
        const char* label;
        bool centred;
        bool sliderLook;
        float value;
    };
    int32_t y = 30;
    for (const Row& r : {Row{"Waveform Opacity:", false, true, 0.6f}, Row{"Balance:", true, true, -0.4f},
                         Row{"Pan:", true, true, 0.7f}, Row{"Amp. range:", false, false, 0.35f}})
    {
        auto* s = new UI::SimpleSlider(Frame(), panel, r.centred, r.label, r.label, r.sliderLook);
        s->SetGeometry(150, y, s->GetWidth(), s->GetHeight());
        s->SetValue(r.value);
        y += 40;
    }
    auto* off = new UI::SimpleSlider(Frame(), panel, false, "Disabled", "Interp. order:", true);
    off->SetGeometry(150, y, off->GetWidth(), off->GetHeight());
    off->SetValue(0.8f);
    off->SetEnabled(false);
    // Passes once the file is written; the picture is not compared with anything.
    EXPECT_TRUE(WidgetShot::Write(WidgetShot::Folder("host") / "simple-sliders.png", Shot()));
}
} // namespace
