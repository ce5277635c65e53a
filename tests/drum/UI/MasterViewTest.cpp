// The master view on a real drum instance with the built-in skin: what it shows of the drum
// state, what its buttons, steppers and displays do, and the MIDI drag of the pattern.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "EditorBench.h"
#include "UI/ImageCache.h"
#include "drum/UI/DrumPixmapButton.h"
#include "drum/UI/LCD.h"
#include "drum/UI/MasterView.h"
#include "drum/UI/Stepper.h"
#include "drum/engine/Drum.h"
#include "drum/midi/MidoReader.h"
#include "drum/state/ChannelState.h"
#include "plugin/PluginCoreDSPSet.h"

namespace
{
using Glyphs = std::vector<std::optional<uint32_t>>;

// A momentary button clicked where it is.
void Click(UI::Window* pButton)
{
    // Both events go straight to the button in its own coordinates, so its place in the view does
    // not matter. Press and release share one point inside it, which makes them a click.
    pButton->OnMouseDown(Point(2, 2), 0);
    pButton->OnMouseUp(Point(2, 2), 0);
}

// One press and release on the upper (up) or lower half of a stepper.
void Step(UI::Stepper* pStepper, bool bUp)
{
    // Aims at the middle of the chosen half, well away from the border between up and down, and
    // releases at the same point.
    const Rect half = bUp ? pStepper->GetUpperHalfRect() : pStepper->GetLowerHalfRect();
    const Point pt((half.left + half.right) / 2, (half.top + half.bottom) / 2);
    pStepper->OnMouseDown(pt, 0);
    pStepper->OnMouseUp(pt, 0);
}

// Records the view's button signals in order.
class ButtonLog : public Object
{
    // The Connect calls in the tests name these slots by signature, after a leading 1, so a slot
    // missing from this list could not be connected by name.
    TAMBORO_OBJECT(ButtonLog, Object,
                   SLOTS((slotAdd), (slotDelete), (slotInfo), (slotDragStarted), (slotDragEnded),
                         (slotError, (DSP::Drum::ErrorCode, error), (const String&, strText))))

public:
    ButtonLog() : Object("ButtonLog") {}
    void slotAdd() { log += "add "; }
    void slotDelete() { log += "delete "; }
    void slotInfo() { log += "info "; }
    void slotDragStarted() { log += "drag started "; }
    void slotDragEnded() { log += "drag ended "; }
    // Logs the code as a number, such as "error 10 ". Like the other entries it ends in a space,
    // which the expected strings have to include.
    void slotError(DSP::Drum::ErrorCode error, const String&) { log += "error " + std::to_string(int(error)) + " "; }
    std::string log;
};

// Runs the master view against a real drum instance. The view is not made in SetUp: a test first
// brings the drum state to what the view should find, then calls MakeView, and TearDown deletes
// the view. Until StartProcessing is called commands act at once; afterwards a test needs
// ProcessBlocks before it can see their effect.
class MasterViewTest : public EditorBench::EditorTest
{
protected:
    // Kind 2 stands for a plug-in host; the standalone fixture at the end passes 0.
    explicit MasterViewTest(uint32_t uHostKind = 2) : EditorTest(uHostKind) {}
    void TearDown() override { delete view; }

    void MakeView() { view = new UI::MasterView(frame.get(), Skin().get()); }

    // The host starts processing: from then on commands wait for the next block.
    void StartProcessing()
    {
        // Initializing comes before switching processing on. A failed ASSERT here leaves this
        // helper but not the calling test.
        ASSERT_EQ(Call(kOpInitialize, kLockUI, nullptr), kResultDone);
        ProcessingStateRecord start{1, 0};
        ASSERT_EQ(Call(kOpSetProcessingState, kLockUI, &start), kResultDone);
    }
    // The global index of the drum element's enumerated parameter 0.
    uint32_t PatternParameterIndex() const
    {
        DSP::PluginCoreDSPSet* pSet = plugin->GetDSPSet();
        DSP::Drum::Drum* pDrum = State().GetDrum();
        // Counts the parameters of the elements before the drum, then the drum's own floats and
        // bools, since its enumerated parameters come after those. With 6 parameters ahead and a
        // drum of 4 floats and 2 bools, the index would be 6 + 4 + 2 = 12.
        uint32_t uIndex = 0;
        // The loop has no other end, so the drum must be an element of the set.
        for (uint32_t e = 0; pSet->GetElement(e) != pDrum; ++e)
            uIndex += pSet->GetElement(e)->GetFloatCount() + pSet->GetElement(e)->GetBoolCount() +
                      pSet->GetElement(e)->GetUintCount();
        return uIndex + pDrum->GetFloatCount() + pDrum->GetBoolCount();
    }

    UI::MasterView* view = nullptr;
};

TEST_F(MasterViewTest, TheViewLiesAlongTheBottomWithTheDragPictureOverItsChildren)
{
    State().SetTempo(95.5, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Leave);
    MakeView();
    // The order is left, right, top, bottom with inclusive edges: 650 pixels wide and 479 - 412 +
    // 1 = 68 high.
    EXPECT_EQ(view->GetRect(), Rect(0, 649, 412, 479));
    EXPECT_EQ(view->GetParent(), nullptr);
    EXPECT_STREQ(view->GetClassName(), "UI::MasterView");
    const Rect play = Skin()->GetRect("MasterPlayButtonRect");
    EXPECT_EQ(view->GetPlayButton()->GetRect().left, play.left);
    EXPECT_EQ(view->GetPlayButton()->GetRect().top, play.top);
    // 95.5 shows as 095.50, one glyph per cell.
    EXPECT_EQ(view->GetTempoLCD()->GetCellGlyphs(), (Glyphs{0, 9, 5, 5, 0}));
    EXPECT_EQ(view->GetPatternLCD()->GetCellGlyphs(), (Glyphs{0, 0}));

    const WidgetShot::Picture shot = Paint();
    ASSERT_TRUE(WidgetShot::Write(WidgetShot::Folder("drum") / "master-view.png", shot));
    // The built-in drag picture, drawn last at the drag area's corner.
    const Rect drag = Skin()->GetRect("MasterMidiDragRect");
    const UI::Image& image = view->GetMIDIDragImage();
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_TRUE(image.SharesWith(UI::LoadImage("mac_resources/MasterMidiDragImage.png")));
    const int32_t x = image->width / 2, y = image->height / 2;
    // A transparent pixel would be mixed with what lies under it, and the exact comparison below
    // would fail.
    ASSERT_EQ(image->Row(y)[x] >> 24, 0u) << "an opaque pixel of the picture";
    // The skin's rectangle is relative to the view while the shot covers the frame, so the view's
    // top, 412, is added. Its left is 0 and needs no term.
    EXPECT_EQ(shot.At(drag.left + x, 412 + drag.top + y), image->Row(y)[x] & 0xFFFFFF);
}

TEST_F(MasterViewTest, PlayClickedAndOneBlockProcessedShowsStopInPlaceOfPlay)
{
    // While following the host, Play has no effect, so this must be off first.
    State().SetSlaveToHost(false);
    MakeView();
    StartProcessing();
    ProcessBlocks(1);
    EXPECT_TRUE(view->GetPlayButton()->IsVisible());
    EXPECT_FALSE(view->GetStopButton()->IsVisible());
    EXPECT_TRUE(view->GetSongBarLCD()->IsEnabled());

    Click(view->GetPlayButton());
    EXPECT_TRUE(view->GetPlayButton()->IsVisible()) << "the command waits for the next block";
    ProcessBlocks(1);
    // 1 is the playing state; the tests see 0 when stopped.
    EXPECT_EQ(State().GetShuttleState(), 1);
    EXPECT_FALSE(view->GetPlayButton()->IsVisible());
    EXPECT_TRUE(view->GetStopButton()->IsVisible());
    EXPECT_FALSE(view->GetSongBarLCD()->IsEnabled()) << "no song position while playing";

    Click(view->GetStopButton());
    ProcessBlocks(1);
    EXPECT_TRUE(view->GetPlayButton()->IsVisible());
    EXPECT_FALSE(view->GetStopButton()->IsVisible());
}

TEST_F(MasterViewTest, WhileFollowingTheHostPlayAndStopDoNothingAndTheTempoIsNotEditable)
{
    State().SetSlaveToHost(true);
    MakeView();
    EXPECT_TRUE(view->GetSlaveToHostButton()->IsEnabled()) << "a plug-in host";
    EXPECT_TRUE(view->GetSlaveToHostButton()->IsDown());
    EXPECT_FALSE(view->GetTempoLCD()->IsEditable());
    // Processing was not started, so a command would show at once and the 0 below means it was
    // refused.
    Click(view->GetPlayButton());
    EXPECT_EQ(State().GetShuttleState(), 0);

    // Switching it off brings the user's own tempo back and makes the display editable.
    State().SetTempo(133.0, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Leave);
    // The host's tempo arrives after the user's and must not replace it: the state keeps both, and
    // the user's 133 returns below.
    State().SetTempo(90.0, DSP::Drum::DrumState::TempoSource::Host, DSP::Drum::DrumState::Dirtying::Leave);
    Click(view->GetSlaveToHostButton());
    EXPECT_FALSE(State().IsSlaveToHost());
    EXPECT_FALSE(view->GetSlaveToHostButton()->IsDown());
    EXPECT_TRUE(view->GetTempoLCD()->IsEditable());
    // 133.00, the user's tempo, and not the host's 90.
    EXPECT_EQ(view->GetTempoLCD()->GetCellGlyphs(), (Glyphs{1, 3, 3, 0, 0}));
    // The same click that did nothing before now starts playback, without a block in between.
    Click(view->GetPlayButton());
    EXPECT_EQ(State().GetShuttleState(), 1);
}

TEST_F(MasterViewTest, SteppingThePatternUpFrom99Leaves99AndTellsTheHost99)
{
    MakeView();
    State().SetPattern(99, false);
    // Drops whatever was reported so far, so the counts below cover the steps alone.
    hostEdits.clear();
    Step(view->GetPatternStepper(), true);
    EXPECT_EQ(State().GetCurrentPattern(), 99);
    // The step is reported although the pattern stays at its upper limit.
    ASSERT_EQ(hostEdits.size(), 1u);
    EXPECT_EQ(hostEdits[0].uKind, 1u) << "a value notification";
    EXPECT_EQ(hostEdits[0].uIndex, PatternParameterIndex());
    // The host is given the pattern number itself, not a fraction of the range.
    EXPECT_EQ(hostEdits[0].fValue, 99.0f);
    // The test refreshes the display itself before reading it.
    view->UpdatePatternDisplay();
    EXPECT_EQ(view->GetPatternLCD()->GetValue(), std::optional<float>(99.0f));

    // Down steps from 99 to 98, reported the same way.
    Step(view->GetPatternStepper(), false);
    ASSERT_EQ(hostEdits.size(), 2u);
    EXPECT_EQ(hostEdits[1].fValue, 98.0f);
    EXPECT_EQ(State().GetCurrentPattern(), 98);
}

TEST_F(MasterViewTest, SwingStepsFollowTheDrumStateWithinItsRange)
{
    MakeView();
    // Read rather than assumed, so the test does not depend on the default swing.
    const int32_t iSwing = State().GetSwing();
    Step(view->GetSwingStepper(), true);
    EXPECT_EQ(State().GetSwing(), iSwing + 1);
    EXPECT_EQ(view->GetSwingLCD()->GetValue(), std::optional<float>(float(iSwing + 1)));
    // With the step above that makes 31 steps up, enough to pass the limit of 26 from any start of
    // zero or more.
    for (int i = 0; i < 30; ++i)
        Step(view->GetSwingStepper(), true);
    EXPECT_EQ(view->GetSwingLCD()->GetCellGlyphs(), (Glyphs{2, 6}));
    EXPECT_FALSE(view->GetSwingLCD()->IsEditable());
}

TEST_F(MasterViewTest, DraggingTheTempoDisplayPast240Shows24000)
{
    // Following the host makes the tempo display read-only, and the drag would then change
    // nothing.
    State().SetSlaveToHost(false);
    State().SetTempo(120.0, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Leave);
    MakeView();
    EXPECT_EQ(view->GetTempoLCD()->GetCellGlyphs(), (Glyphs{1, 2, 0, 0, 0}));
    UI::LCD* pTempo = view->GetTempoLCD();
    const Rect hundreds = Skin()->GetRect("MasterTempoDisplayDigitRectHundreds");
    // The middle of the hundreds cell. The place of the press decides the step size, and this cell
    // counts as a whole digit.
    const Point press((hundreds.left + hundreds.right) / 2, (hundreds.top + hundreds.bottom) / 2);
    // Whole digits step by 1 per 20 pixels: 130 steps up would be 250.
    pTempo->OnMouseDown(press, 0);
    // Up is a smaller y: 20 pixels up is one step, from 120 to 121.
    pTempo->OnMouseMove(Point(press.x, press.y - 20), 0);
    EXPECT_EQ(State().GetTempo(), 121.0);
    pTempo->OnMouseMove(Point(press.x, press.y - 20 * 130), 0);
    pTempo->OnMouseUp(Point(press.x, press.y - 20 * 130), 0);
    // 120 + 130 = 250 is cut to the upper limit of 240.
    EXPECT_EQ(State().GetTempo(), 240.0);
    EXPECT_EQ(pTempo->GetCellGlyphs(), (Glyphs{2, 4, 0, 0, 0}));
    // The tempo set at the start used Dirtying::Leave, whereas a change made on the display has to
    // mark the state as changed.
    EXPECT_TRUE(State().IsDirty());
}

TEST_F(MasterViewTest, SongDisplaysAreBlankOutsideSongModeAndShowPositionPlusOneAndLengthInIt)
{
    MakeView();
    // An empty value is a blank display, which is different from showing 0.
    EXPECT_EQ(view->GetSongBarLCD()->GetValue(), std::nullopt);
    EXPECT_EQ(view->GetSongLengthLCD()->GetValue(), std::nullopt);
    EXPECT_FALSE(view->GetSongModeButton()->IsDown());

    Click(view->GetSongModeButton());
    EXPECT_TRUE(State().IsSongMode());
    EXPECT_TRUE(view->GetSongModeButton()->IsDown());
    State().SetSongLength(12);
    // No refresh is called here: the view follows the length change by itself and pads 12 to three
    // digits.
    EXPECT_EQ(view->GetSongLengthLCD()->GetCellGlyphs(), (Glyphs{0, 1, 2}));
    EXPECT_EQ(view->GetSongBarLCD()->GetValue(), std::optional<float>(float(State().GetSongPosition() + 1)));

    // The song bar display counts from 1: showing 5 means position 4.
    view->GetSongBarLCD()->SetValue(5.0f);
    // Setting the value is followed by a direct call of the slot, in place of an edit with the
    // mouse.
    view->slotSongBarLCDChanged();
    EXPECT_EQ(State().GetSongPosition(), 4);
    EXPECT_EQ(view->GetSongBarLCD()->GetValue(), std::optional<float>(5.0f));

    // Lengths come from the display truncated, negatives as 0, and the state limits them.
    view->GetSongLengthLCD()->SetValue(7.9f);
    view->slotSongLengthLCDChanged();
    // 7.9 becomes 7; rounding would have given 8.
    EXPECT_EQ(State().GetSong().GetLength(), 7u);

    Click(view->GetRecordButton());
    EXPECT_TRUE(State().IsRecording());
    EXPECT_TRUE(view->GetRecordButton()->IsDown());
}

TEST_F(MasterViewTest, AddDeleteAndInfoButtonsEmitTheirSignals)
{
    MakeView();
    ButtonLog receiver;
    // The leading 2 marks a signal and the leading 1 a slot; the rest must match the declared
    // signature.
    Object::Connect(view, "2sigAddChannel()", &receiver, "1slotAdd()");
    Object::Connect(view, "2sigDeleteSelectedChannels()", &receiver, "1slotDelete()");
    Object::Connect(view, "2sigShowInfoPanel()", &receiver, "1slotInfo()");
    Click(view->GetAddButton());
    Click(view->GetDeleteButton());
    Click(view->GetInfoButton());
    // One string checks that each signal came once, in the order of the clicks, and that no button
    // set off another's signal.
    EXPECT_EQ(receiver.log, "add delete info ");
}

TEST_F(MasterViewTest, SlotsWithArgumentsRefuseADispatchWithFewerThanTwo)
{
    MakeView();
    // Slot numbers go on from those of the base classes, so the view's own slots are counted from
    // this offset.
    const uint32_t uOffset = UI::MasterView::StaticMetaObject()->GetSlotOffset();
    bool bUp = true;
    // One argument where these slots take two: reading the second would run past the end of the
    // list.
    const Object::Arguments one{&bUp};
    State().SetPattern(10, false);
    EXPECT_FALSE(view->InvokeSlot(uOffset + 6, one));
    EXPECT_FALSE(view->InvokeSlot(uOffset + 7, one));
    // Still 10: a dispatch that had gone through could have stepped to 9 or 11.
    EXPECT_EQ(State().GetCurrentPattern(), 10);
}

TEST_F(MasterViewTest, APendingPatternFlashesUntilTheEngineSwitches)
{
    State().SetSlaveToHost(false);
    MakeView();
    StartProcessing();
    Click(view->GetPlayButton());
    ProcessBlocks(1);
    ASSERT_EQ(State().GetShuttleState(), 1);
    // While playing, a step does not switch the pattern at once but leaves it pending.
    Step(view->GetPatternStepper(), true);
    ProcessBlocks(1);
    ASSERT_TRUE(State().GetPendingPattern().IsValid()) << "queued for the end of the bar";
    view->UpdatePatternDisplay();
    EXPECT_TRUE(view->GetPatternLCD()->IsFlashing());
    // The display already shows the pattern to come, 1, while it flashes.
    EXPECT_EQ(view->GetPatternLCD()->GetValue(), std::optional<float>(1.0f));
    // A bar at 120 beats a minute is 88200 frames: 173 blocks of 512.
    for (int i = 0; i < 200 && State().GetPendingPattern().IsValid(); ++i)
        ProcessBlocks(1);
    ASSERT_FALSE(State().GetPendingPattern().IsValid());
    view->UpdatePatternDisplay();
    EXPECT_FALSE(view->GetPatternLCD()->IsFlashing());
    // The number stays 1 through the switch; just the flashing ends.
    EXPECT_EQ(view->GetPatternLCD()->GetValue(), std::optional<float>(1.0f));
}

// Following the host, the transport starts without a signal: the poll brings it to the view
// and refreshes every control, and only when the shuttle state changed.
TEST_F(MasterViewTest, ThePollRefreshesOnlyWhenTheHostsTransportChangedIt)
{
    MakeView();
    ASSERT_TRUE(State().IsSlaveToHost());
    StartProcessing();
    ProcessBlocks(1);
    // The swing display shows what no signal announces when the poll refreshes.
    view->GetSwingLCD()->SetValue(std::nullopt);
    view->PollShuttleState();
    EXPECT_EQ(view->GetSwingLCD()->GetValue(), std::nullopt) << "transport unchanged: nothing refreshed";

    // The second argument makes the host's transport run during these blocks.
    ProcessBlocks(2, true);
    ASSERT_EQ(State().GetShuttleState(), 1) << "the drum machine follows the host";
    EXPECT_TRUE(view->GetPlayButton()->IsVisible()) << "no signal told the view";
    view->PollShuttleState();
    EXPECT_FALSE(view->GetPlayButton()->IsVisible());
    EXPECT_TRUE(view->GetStopButton()->IsVisible());
    EXPECT_NE(view->GetSwingLCD()->GetValue(), std::nullopt);
    // Blanked again: the host goes on playing, so the next poll finds the same shuttle state and
    // must leave the marker alone.
    view->GetSwingLCD()->SetValue(std::nullopt);
    ProcessBlocks(1, true);
    view->PollShuttleState();
    EXPECT_EQ(view->GetSwingLCD()->GetValue(), std::nullopt);
}

// A press in the drag area writes the pattern as a Standard MIDI File at the drag path; the
// signals bracket the drag. (The native drag itself needs a window system: MasterViewX11.)
TEST_F(MasterViewTest, APressInTheDragAreaWritesThePatternAsAMIDIFileBetweenTheTwoSignals)
{
    if (TestSupport::MidoPython().empty())
        GTEST_SKIP() << "python3-mido judges the MIDI file";
    ASSERT_TRUE(State().AddChannel(FilePath(Sample("kick.wav").c_str()), false, checked_uint(0)));
    const DSP::Drum::ChannelState& kick = *State().GetChannelAt(0);
    // The pattern is chosen before the step is set, so that the step lands in the pattern the drag
    // exports.
    State().SetPattern(3, false);
    State().SetStep(kick.m_ID, 4, 90);
    MakeView();
    ButtonLog log;
    Object::Connect(view, "2sigMIDIDragStarted()", &log, "1slotDragStarted()");
    Object::Connect(view, "2sigMIDIDragEnded()", &log, "1slotDragEnded()");

    const Rect drag = Skin()->GetRect("MasterMidiDragRect");
    const std::string strPath = State().GetMIDIDragPath().GetString().GetCString();
    // With an old file gone, finding one afterwards proves that this press wrote it.
    std::filesystem::remove(strPath);
    EXPECT_TRUE(view->OnMouseDown(Point(drag.right, drag.bottom), 0)) << "the last pixel of the area";
    // Both signals are in the log as soon as the press returns, so the drag runs inside that call.
    EXPECT_EQ(log.log, "drag started drag ended ");
    ASSERT_TRUE(std::filesystem::exists(strPath)) << strPath;
    const std::string strDump = TestSupport::MidoDump(strPath);
    // Step 4 of a bar at 480 ticks a beat: 120 ticks in.
    EXPECT_NE(strDump.find("note_on channel=0 note=" + std::to_string(kick.m_iMIDINote) + " velocity=90 time=120"),
              std::string::npos)
        << strDump;
    EXPECT_EQ(strDump.find("error"), std::string::npos) << strDump;

    // One pixel outside on either side: no drag, the press still consumed.
    log.log.clear();
    // Right and bottom belong to the area, so the first point outside is one further on.
    EXPECT_TRUE(view->OnMouseDown(Point(drag.right + 1, drag.bottom), 0));
    EXPECT_TRUE(view->OnMouseDown(Point(drag.left, drag.top - 1), 0));
    EXPECT_EQ(log.log, "");
    // A double click inside acts as a press.
    EXPECT_TRUE(view->OnMouseDoubleClick(Point(drag.left, drag.top), 0));
    EXPECT_EQ(log.log, "drag started drag ended ");
    std::filesystem::remove(strPath);
}

// Whatever an earlier drag left at the path must not go out when writing fails: the drag
// ends before it starts. (A folder at the path makes the export fail even for root.)
TEST_F(MasterViewTest, AFailedExportEndsTheDragAndReportsTheError)
{
    State().SetPattern(57, false);
    MakeView();
    ButtonLog log;
    Object::Connect(view, "2sigMIDIDragStarted()", &log, "1slotDragStarted()");
    // The error comes from the drum state, not from the view; one receiver for both senders keeps
    // the order of all three signals visible.
    Object::Connect(&State(), "2sigError(DSP::Drum::ErrorCode,const String&)", &log,
                    "1slotError(DSP::Drum::ErrorCode,const String&)");
    Object::Connect(view, "2sigMIDIDragEnded()", &log, "1slotDragEnded()");
    const std::filesystem::path stale(State().GetMIDIDragPath().GetString().GetCString());
    // Removes a file as well as a folder with contents, whatever an earlier run left.
    std::filesystem::remove_all(stale);
    std::filesystem::create_directories(stale.parent_path());
    std::filesystem::permissions(stale.parent_path(), std::filesystem::perms::owner_all);
    // The folder is given contents because an empty one could still be removed to make room for
    // the file.
    ASSERT_TRUE(std::filesystem::create_directories(stale / "inside"));
    const Rect drag = Skin()->GetRect("MasterMidiDragRect");
    EXPECT_TRUE(view->OnMouseDown(Point(drag.left, drag.top), 0));
    // The error falls between the two signals: the drag still ends properly, so a listener that
    // reacted to the start also hears the end.
    EXPECT_EQ(log.log, "drag started error 10 drag ended ");
    std::filesystem::remove_all(stale);
}

// The same fixture on host kind 0, the standalone program.
class StandaloneMasterViewTest : public MasterViewTest
{
protected:
    StandaloneMasterViewTest() : MasterViewTest(0) {}
};

TEST_F(StandaloneMasterViewTest, InTheStandaloneHostSlaveToHostIsOffAndItsButtonDisabled)
{
    // Asks for following before the view exists, so the check below shows that the setting does
    // not last in this host.
    State().SetSlaveToHost(true);
    MakeView();
    EXPECT_FALSE(State().IsSlaveToHost());
    EXPECT_FALSE(view->GetSlaveToHostButton()->IsEnabled());
    EXPECT_FALSE(view->GetSlaveToHostButton()->IsDown());
    // With no host to follow, the tempo is the user's to edit.
    EXPECT_TRUE(view->GetTempoLCD()->IsEditable());
}
} // namespace
