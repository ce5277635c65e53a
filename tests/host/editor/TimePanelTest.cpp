/*
 * Checks a time panel against the time scale and the selection overlay it shares with the fixture:
 * zooming around the play head, the latching cursor type buttons and their stored preference, the
 * child layout, and selection edits. SetUp builds the application, the scales and the overlay, and
 * MakePanel then adds a panel that points to them. Tests act through button clicks, slots or an
 * edit's signal, and read the result from the scale, the preferences or a recorder. The overlay
 * follows the panel's cursor type only where a test connects the two.
 */
#include "host/editor/TimePanel.h"

#include "EditorRecorder.h"
#include "UI/Application.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "Util/Preferences.h"
#include "host/display/FreqScale.h"
#include "host/display/TimeScale.h"
#include "host/editor/RangeEditGrid.h"
#include "host/editor/SelectionOverlay.h"
#include "host/editor/SelectionPanel.h"
#include "host/editor/VisibleRangePanel.h"
#include "host/framework/Edit.h"
#include "host/framework/SimplePushButton.h"
#include "support/ProgramLoopGuard.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
using Travik::SampleRange;

// A time panel in a headless frame over a clip of 10000 samples, with the application's
// preferences in a temporary folder and a selection overlay that holds the play head.
class TimePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Util::SetDisplayDecimalSeparator('.');
        // Has to be set before the application is made, so that its preferences land in the
        // temporary folder and not in the user's own.
        env.Set("XDG_CONFIG_HOME", config.Str());
        application.emplace("Korvane", "Tamboro");
        context.m_pApplication = &*application;
        host = std::make_unique<UI::Native::HeadlessHost>(system, &context, Rect(Point(0, 0), Size(700, 300)));
        timeScale.SetPixelCount(500);
        timeScale.SetTotalSamples(10000);
        // Comes after SetTotalSamples, because setting the total leaves nothing visible, even when
        // the number is the same; the end of the zoom test relies on that.
        timeScale.SetVisibleRange(SampleRange{0, 999}, false);
        freqScale.SetChannelCount(1);
        freqScale.SetRange(float_range{0.0f, 22050.0f});
        freqScale.SetVisibleRange(float_range{0.0f, 22050.0f}, false);
        pOverlay = new UI::SelectionOverlay(&canvas, host->GetFrame(), nullptr, "Selection Overlay", &timeScale,
                                            &freqScale, &bPlaying);
        pOverlay->SetGeometry(0, 200, 500, 100);
    }
    void TearDown() override
    {
        // The host goes first, and its windows with it: a panel stores its cursor type in the
        // application's preferences when it is destroyed, so the application must still be there.
        // The context's pointer is cleared before the application goes, so it never points to a
        // destroyed one.
        host.reset();
        context.m_pApplication = nullptr;
        application.reset();
    }

    UI::TimePanel* MakePanel()
    {
        auto* pPanel =
            new UI::TimePanel(&canvas, host->GetFrame(), nullptr, "Time Panel", pOverlay, &timeScale, &freqScale);
        // The height is the one the panel gave itself when it was made; only the width is chosen
        // here.
        pPanel->SetGeometry(0, 0, 700, pPanel->GetHeight());
        host->Pump();
        return pPanel;
    }
    Util::Preferences* Preferences() const { return application->GetPreferences(); }
    void ClickButton(UI::Window* pButton)
    {
        const Rect r = pButton->GetAbsoluteRect();
        host->Click(Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    TestSupport::ProgramLoopGuard loop;
    TestSupport::TempDir config;
    TestSupport::EnvironmentGuard env;
    std::optional<Application> application;
    UI::Native::HeadlessWindowSystem system;
    UI::Context context{"Test", 1, 0, "", "UI/Layout"};
    UI::AudioCanvas canvas{44100.0f};
    UI::TimeScale timeScale{"Time"};
    UI::FreqScale freqScale{"Frequency", true};
    bool bPlaying = false;
    std::unique_ptr<UI::Native::HeadlessHost> host;
    UI::SelectionOverlay* pOverlay = nullptr;
};

struct ZoomCase
{
    const char* name;
    SampleRange visible;
    std::optional<Travik::SampleIndex> playHead;
    bool bIn;
    SampleRange expected;
};

TEST_F(TimePanelTest, ZoomHalvesOrDoublesTheVisibleSamplesAroundThePlayHeadWithinTheClip)
{
    UI::TimePanel* pPanel = MakePanel();
    // The new count is half or double the old one, at least 1 and at most the clip's 10000, and
    // the range starts half of it before the play head. From 1000 samples at 5000, in gives 500
    // from 5000 - 250 = 4750 to 5249. A range that would leave the clip is shifted, not shortened:
    // at 9990 it would run from 9740 to 10239, so it becomes 9500 to 9999. Three samples halve to
    // one, and one stays one.
    const std::vector<ZoomCase> cases{
        {"in, no play head yet: around 0", {0, 999}, std::nullopt, true, {0, 499}},
        {"in, centred", {0, 999}, 5000, true, {4750, 5249}},
        {"out, centred", {0, 999}, 5000, false, {4000, 5999}},
        {"in, start clamps", {0, 999}, 100, true, {0, 499}},
        {"out, start clamps", {0, 999}, 100, false, {0, 1999}},
        {"in, end clamps", {9000, 9999}, 9990, true, {9500, 9999}},
        {"in, three samples to one", {10, 12}, 11, true, {11, 11}},
        {"in, one sample stays", {11, 11}, 11, true, {11, 11}},
        {"out to the whole clip", {0, 5999}, 3000, false, {0, 9999}},
        {"in, play head past the clip", {0, 999}, 50000, true, {9500, 9999}},
    };
    for (const ZoomCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The play head carries over from case to case, as nothing takes it away again. The case
        // without one therefore has to stay first in the list.
        if (c.playHead)
            pOverlay->SetPlayHead(*c.playHead);
        timeScale.SetVisibleRange(c.visible, true);
        ClickButton(c.bIn ? pPanel->GetZoomInButton() : pPanel->GetZoomOutButton());
        EXPECT_EQ(timeScale.GetVisibleRange(), c.expected);
    }
    // Nothing visible: in does nothing, out leaves nothing visible.
    timeScale.SetTotalSamples(10000);
    pPanel->slotZoomIn();
    EXPECT_TRUE(timeScale.GetVisibleRange().IsEmpty());
    pPanel->slotZoomOut();
    EXPECT_TRUE(timeScale.GetVisibleRange().IsEmpty());
}

TEST_F(TimePanelTest, TheCursorTypeButtonsLatchOneAtATimeAndTheTypeIsKeptBetweenPanels)
{
    Preferences()->SetUInt(UI::TimePanel::kCursorTypePreference, 1);
    UI::TimePanel* pPanel = MakePanel();
    const auto& buttons = pPanel->GetCursorTypeButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->GetCaption(), "Select Time");
    EXPECT_EQ(buttons[1]->GetCaption(), "Select Time/Freq");
    EXPECT_EQ(buttons[2]->GetCaption(), "Select Freq");
    EXPECT_EQ(buttons[2]->GetName(), "TimePanel Audio Cursor Type 2 Button");
    EXPECT_TRUE(buttons[1]->IsDown());
    EXPECT_EQ(pPanel->GetAudioCursorType(), 1u);

    // The overlay follows through the signal, as its owner would connect it.
    EditorTest::Recorder recorder;
    Object::Connect(pPanel, "2sigUserAudioCursorTypeChanged(uint)", &recorder, "1slotType(uint)");
    Object::Connect(pPanel, "2sigUserAudioCursorTypeChanged(uint)", pOverlay, "1slotSetAudioCursorType(uint)");
    // A click on another button releases the old one, latches the new one and emits its index
    // once. The second click below finds the button already down and emits nothing, so the
    // recorder still holds one entry.
    ClickButton(buttons[2]);
    EXPECT_EQ(recorder.types, std::vector<uint32_t>{2});
    EXPECT_FALSE(buttons[1]->IsDown());
    EXPECT_TRUE(buttons[2]->IsDown());
    EXPECT_EQ(pOverlay->GetAudioCursorType(), 2u);
    ClickButton(buttons[2]); // already down: no click
    EXPECT_EQ(recorder.types.size(), 1u);
    // The 9 passed here matches none of the values expected in this test, so getting it back would
    // fail the check.
    EXPECT_EQ(Preferences()->GetUInt(UI::TimePanel::kCursorTypePreference, 9), 1u); // not until it goes

    ClickButton(buttons[0]);
    delete pPanel;
    EXPECT_EQ(Preferences()->GetUInt(UI::TimePanel::kCursorTypePreference, 9), 0u);

    // A stored type outside the three: no button down, and 0 is stored again.
    Preferences()->SetUInt(UI::TimePanel::kCursorTypePreference, 7);
    // The panel reads the preference as it is built, so the 7 must be stored before this call.
    pPanel = MakePanel();
    for (const UI::SimplePushButton* pButton : pPanel->GetCursorTypeButtons())
        EXPECT_FALSE(pButton->IsDown());
    delete pPanel;
    EXPECT_EQ(Preferences()->GetUInt(UI::TimePanel::kCursorTypePreference, 9), 0u);
}

TEST_F(TimePanelTest, LaysItsChildrenOutOnceForEachNewSize)
{
    UI::TimePanel* pPanel = MakePanel();
    EXPECT_EQ(pPanel->GetHeight(), 120);
    EXPECT_EQ(pPanel->GetZoomInButton()->GetRect(), Rect(Point(5, 5), Size(55, 15)));
    EXPECT_EQ(pPanel->GetZoomOutButton()->GetRect(), Rect(Point(65, 5), Size(55, 15)));
    // Each row is 15 high with 5 between rows: 5, 25, 45, 65. The two panels on the right are 50
    // high with 10 between them, and the lower one ends at 65 + 50 = 115, which leaves 5 below it
    // in the height of 120.
    const int32_t ys[] = {25, 45, 65};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(pPanel->GetCursorTypeButtons()[i]->GetRect(), Rect(Point(5, ys[i]), Size(92, 15)));
    EXPECT_EQ(pPanel->GetSelectionPanel()->GetRect(), Rect(Point(139, 5), Size(500, 50)));
    EXPECT_EQ(pPanel->GetVisibleRangePanel()->GetRect(), Rect(Point(139, 65), Size(500, 50)));

    // A child moved by someone else stays where it is while the size does not change.
    pPanel->GetZoomInButton()->SetGeometry(300, 90, 55, 15);
    pPanel->SetGeometry(0, 0, 700, 120);
    EXPECT_EQ(pPanel->GetZoomInButton()->GetRect().left, 300);
    // A width of 1 does differ from 700, yet the panel does not lay out for it and the button
    // stays at 300. The width of 650 then brings it back to 5.
    pPanel->SetGeometry(0, 0, 1, 120);
    EXPECT_EQ(pPanel->GetZoomInButton()->GetRect().left, 300);
    pPanel->SetGeometry(0, 0, 650, 120);
    EXPECT_EQ(pPanel->GetZoomInButton()->GetRect().left, 5);
}

TEST_F(TimePanelTest, PassesTheSelectionToItsPanelAndReEmitsTheUsersEdits)
{
    UI::TimePanel* pPanel = MakePanel();
    EditorTest::Recorder recorder;
    Object::Connect(pPanel, "2sigUserSelectionChanged(const Travik::SampleRange&,const float_range&)", &recorder,
                    "1slotSelection(const Travik::SampleRange&,const float_range&)");
    pPanel->slotSetSelection(SampleRange{10, 20}, float_range{5.0f, 6.0f});
    EXPECT_EQ(pPanel->GetSelectionSamples(), (SampleRange{10, 20}));
    EXPECT_EQ(pPanel->GetSelectionHz(), (float_range{5.0f, 6.0f}));
    EXPECT_TRUE(recorder.events.empty());
    UI::SimpleEdit* pEnd = pPanel->GetSelectionPanel()->GetGrid().GetEdits()[UI::RangeEditGrid::kTimeEnd];
    pEnd->SetText("30");
    // Setting the text alone is not an edit by the user; this signal stands for it. The start of
    // 10 comes from the selection set above, so the panel emits 10 to 30.
    pEnd->sigDialogEdited();
    EXPECT_EQ(recorder.Selections(), (std::vector<SampleRange>{SampleRange{10, 30}}));
    // Too few arguments through the meta object: nothing.
    EXPECT_FALSE(EditorTest::InvokeSlotNamed(pPanel, "slotAudioCursorType(uint)"));
}
} // namespace
