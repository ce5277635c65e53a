// The info panel shows every setting of the channel chosen in the list: on a kit whose channels
// differ in each of them (pitch, decay, the filters, choke group, output, bit depth), each
// control of the panel changes when the choice goes from one channel to the other, and shows
// the first channel's values again when the choice comes back; the pitch slider's thumb stands
// where the pitch puts it between the ends of the range. Judged from the panel's pixels.
#include "ControlTravelDriver.h"
#include "FileWorkflowsDriver.h"
#include "KitFileDriver.h"

namespace
{
using namespace E2E;
using namespace E2E::FactoryKit;

// The panel's controls that show a channel's values, by their skin rectangles.
const std::vector<const char*>& ValueControls()
{
    static const std::vector<const char*> kControls = {
        "InfoPanelPitchSliderRect",      "InfoPanelDecaySliderRect",        "InfoPanelHighpassSliderRect",
        "InfoPanelLowpassSliderRect",    "InfoPanelChokeGroupComboBoxRect", "InfoPanelOutputComboBoxRect",
        "InfoPanelBitDepthComboBoxRect", "InfoPanelMIDINoteComboBoxRect"};
    return kControls;
}

// Pixels that differ clearly between two shots of the panel within the control's rectangle.
int ControlDifference(const Shot& a, const Shot& b, const char* pszRect)
{
    const DefaultSkin::RectEntry rect = SkinRect(pszRect);
    int iChanged = 0;
    for (int y = rect.y; y < rect.y + rect.height && y < a.iHeight && y < b.iHeight; ++y)
        for (int x = rect.x; x < rect.x + rect.width && x < a.iWidth && x < b.iWidth; ++x)
            iChanged += Shot::Distance(a.At(x, y), b.At(x, y)) > 40;
    return iChanged;
}

// The middle of a slider's handle as the panel shows it.
double ThumbMiddle(const Shot& shot, const char* pszRect)
{
    return HandleMiddle(shot, InfoPanelSlider(pszRect));
}

class InfoPanel : public FileWorkflowTest
{
};

TEST_F(InfoPanel, EveryControlFollowsTheChosenChannelWhereTheChannelsDiffer)
{
    E2E_REQUIRE_SCREEN();
    // The rim (channel 8) differs from the kick (channel 1) in every value the panel shows: its
    // choke group is the first, next to the kick's None.
    InstallFactoryKit();
    ASSERT_TRUE(PatchKitFile(KitFile(), std::nan(""),
                             {{kRim, "pitch", 1200},
                              {kRim, "decay", 0.3},
                              {kRim, "highpass", 3000},
                              {kRim, "lowpass", 4000},
                              {kRim, "choke", 1},
                              {kRim, "bus", 2},
                              {kRim, "bits", 4},
                              {kRim, "note", 60}}));
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    ClickEditor(StripBody(kKick));
    const ::Window panel = ClickForWindow(MasterControl("MasterInfoButtonRect"), "info panel");
    ASSERT_NE(panel, 0u) << program.Err();
    const Shot kick = GrabDrawn(panel, "info-panel-kick");

    // The rim chosen: every control shows another value.
    ClickEditor(StripBody(kRim));
    Shot rim;
    const bool bFollowed = WaitFor([&] {
        rim = m_screen.Grab(panel);
        for (const char* pszRect : ValueControls())
            if (ControlDifference(rim, kick, pszRect) < 10)
                return false;
        return true;
    });
    rim.Save("info-panel-rim");
    for (const char* pszRect : ValueControls())
        EXPECT_GE(ControlDifference(rim, kick, pszRect), 10) << pszRect << " still shows the kick's value";
    EXPECT_TRUE(bFollowed);
    // The kick's high-pass at the range's bottom and low-pass at its top mark the thumb's ends;
    // its pitch 0 stands midway, the rim's 1200 cents (of -2400 to 2400) three quarters along.
    const double dLow = ThumbMiddle(kick, "InfoPanelHighpassSliderRect");
    const double dHigh = ThumbMiddle(kick, "InfoPanelLowpassSliderRect");
    ASSERT_GT(dHigh - dLow, 100.0) << "no thumbs at the sliders' ends";
    EXPECT_NEAR(ThumbMiddle(kick, "InfoPanelPitchSliderRect"), dLow + 0.5 * (dHigh - dLow), 4.0) << "the kick's pitch";
    EXPECT_NEAR(ThumbMiddle(rim, "InfoPanelPitchSliderRect"), dLow + 0.75 * (dHigh - dLow), 4.0) << "the rim's pitch";

    // The kick again: the panel shows what it showed for it at first.
    ClickEditor(StripBody(kKick));
    Shot back;
    const bool bBack = WaitFor([&] {
        back = m_screen.Grab(panel);
        for (const char* pszRect : ValueControls())
            if (ControlDifference(back, kick, pszRect) > 3)
                return false;
        return true;
    });
    back.Save("info-panel-kick-again");
    for (const char* pszRect : ValueControls())
        EXPECT_LE(ControlDifference(back, kick, pszRect), 3) << pszRect << " still shows the rim's value";
    EXPECT_TRUE(bBack);
}
} // namespace
