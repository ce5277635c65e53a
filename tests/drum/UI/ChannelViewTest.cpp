// The channel view on a real drum instance with the built-in skin: its strips follow the
// drum state's channel list, drops and strip drags edit that list, meter data lights the
// step indicators, and the sample menu offers the sample's neighbours.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EditorBench.h"
#include "SkinFixtures.h"
#include "support/Paths.h"
#include "UI/Native/ModalScript.h"
#include "UI/PixmapButton.h"
#include "UI/ScrollView.h"
#include "UI/Text.h"
#include "drum/UI/BangButton.h"
#include "drum/UI/ButtonGroup.h"
#include "drum/UI/Channel.h"
#include "drum/UI/ChannelDragImage.h"
#include "drum/UI/ChannelView.h"
#include "drum/engine/Drum.h"
#include "drum/state/ChannelState.h"
#include "BuildPaths.h"

namespace
{
using UI::Native::ModalAnswer;
using UI::Native::ModalScript;

// Fixture that keeps the view under test on top of the bench's frame, skin and drum state. Tests
// edit either the state or the view and then compare StateOrder() with StripOrder(), so a strip
// list that has drifted from the channel list shows up as a difference in sample names.
class ChannelViewTest : public EditorBench::EditorTest
{
protected:
    // Destroys the view while the bench's frame and skin still exist, since the view was built on
    // raw pointers to both.
    void TearDown() override { view.reset(); }

    // A kit of the named samples, in this order, then the view.
    void Build(const std::vector<std::string>& names)
    {
        // Inserting each sample at its own index keeps the kit in the order of names. ASSERT_TRUE
        // needs a function that returns void, so a failure is reported this way and not by a
        // return value.
        for (uint32_t i = 0; i < names.size(); ++i)
            ASSERT_TRUE(State().AddChannel(FilePath(Sample(names[i]).c_str()), false, checked_uint(i)));
        // The view comes after the channels, so its first strips have to be built from a list that
        // already exists. Changes made to the state afterwards test how an open view follows it.
        view = std::make_unique<UI::ChannelView>(frame.get(), Skin().get());
    }
    // The sample names of the drum state's channels and of the view's strips, in order.
    std::vector<std::string> StateOrder() const
    {
        std::vector<std::string> order;
        for (uint32_t i = 0; i < State().GetChannelCount(); ++i)
            order.push_back(State().GetChannelAt(i)->m_SampleName.GetCString());
        return order;
    }
    // Asks the strips themselves for their sample names, so this order is what the view shows and
    // not a second reading of the drum state.
    std::vector<std::string> StripOrder() const
    {
        std::vector<std::string> order;
        for (uint32_t i = 0; i < view->GetChannelCount(); ++i)
            order.push_back(view->GetChannelAt(i)->GetSampleName().GetCString());
        return order;
    }
    // A frame point on the row of strip i, counted from its top.
    Point OnStrip(uint32_t i, int32_t iRow) const
    {
        // Uses the strip's absolute position, so the point stays on the strip after the list has
        // scrolled. iRow may exceed the strip's height: row h + 40 of the last strip is a point in
        // the empty space below it.
        const UI::Channel* pStrip = view->GetChannelAt(i);
        return Point(100, pStrip->GetAbsolutePosition().y + iRow);
    }
    // Sets the position that the bench's system reports and sends no mouse event.
    // slotChannelDrag() and OnTimer() take no usable point as an argument, so the mouse has to be
    // placed here before either is called.
    void MoveMouse(const Point& framePoint) { system.SetMousePosition(framePoint); }
    DSP::Drum::Drum& Drum() const { return *State().GetDrum(); }

    std::unique_ptr<UI::ChannelView> view;
};

// Checks what the constructor alone sets up, then the changes a dirty project and a hovering file
// drag make to the same view.
TEST_F(ChannelViewTest, ANewViewShowsOneStripPerChannelInKitOrderWithMode16Latched)
{
    Build({"kick.wav", "snare.wav", "hat.wav"});
    EXPECT_EQ(StripOrder(), (std::vector<std::string>{"kick.wav", "snare.wav", "hat.wav"}));
    // The selected button's ID and the strips' step mode are the same number: 0 here, and 4 for
    // both in the next test.
    EXPECT_EQ(view->GetModeButtonGroup()->GetSelectedId(), checked_uint(0));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(view->GetChannelAt(i)->GetStepMode(), 0u);
    // Stacked without gaps below the top area.
    EXPECT_EQ(view->GetChannelAt(0)->GetAbsolutePosition().y, UI::ChannelView::kListTop);
    // The second strip starts exactly one strip height below the first, so any spacing between
    // them would fail here.
    EXPECT_EQ(view->GetChannelAt(1)->GetAbsolutePosition().y,
              UI::ChannelView::kListTop + view->GetChannelAt(0)->GetHeight());
    EXPECT_EQ(view->GetSize(), Size(650, 412));

    // The open view has to pick up the dirty flag by itself; nothing is rebuilt before its title
    // is read.
    State().SetDirty(true);
    EXPECT_EQ(view->GetProjectNameText()->GetText().GetCString()[0], '*');

    // A drop line under the second strip, for the picture.
    view->slotDragMoved(OnStrip(1, view->GetChannelAt(1)->GetHeight() - 2));
    // The drag point is two rows above the bottom of strip 1, which is past its middle, so the
    // insertion index is 2 and the line is painted on the top row of strip 2.
    const WidgetShot::Picture shot = Paint();
    ASSERT_TRUE(WidgetShot::Write(WidgetShot::Folder("drum") / "channel-view.png", shot));
    // Picture pixels are compared as 24-bit colours, so the top byte of the skin's colour is
    // masked off.
    const uint32_t uLine = Skin()->GetColor("ChannelDragInsertionColor") & 0xFFFFFF;
    const int32_t yLine = view->GetChannelAt(2)->GetAbsolutePosition().y;
    EXPECT_EQ(shot.At(10, yLine), uLine);
    const int32_t xBar = view->GetScrollView()->GetVScrollBar()->GetAbsolutePosition().x;
    EXPECT_NE(shot.At(xBar + 2, yLine), uLine) << "the line stops at the scroll bar";
}

// One click has to reach the strips that exist, and the view has to remember the mode for strips
// it builds later.
TEST_F(ChannelViewTest, AModeButtonPutsEveryStripAndEveryNewStripInItsMode)
{
    Build({"kick.wav", "snare.wav", "hat.wav"});
    // The name is checked before the click, so a changed button order fails here and not as a
    // puzzling wrong mode further down.
    UI::Button* pButton = view->GetModeButtonGroup()->GetButton(4);
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->GetName(), String("Mode 64B Button"));
    // Press and release are both given in the button's own coordinates, at a point inside it.
    pButton->OnMouseDown(Point(1, 1), 0);
    pButton->OnMouseUp(Point(1, 1), 0);
    EXPECT_EQ(view->GetModeButtonGroup()->GetSelectedId(), checked_uint(4));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(view->GetChannelAt(i)->GetStepMode(), 4u) << i;
    // Inserted at index 0, so strip 0 is now the new one. It must already be in mode 4 without
    // another click.
    ASSERT_TRUE(State().AddChannel(FilePath(Sample("tom.wav").c_str()), true, checked_uint(0)));
    EXPECT_EQ(view->GetChannelAt(0)->GetStepMode(), 4u);
}

// The insertion index counts gaps between strips: 0 is above the first strip and 3 is below the
// last of three.
TEST_F(ChannelViewTest, InsertionPositionsFollowTheMiddleOfEachStrip)
{
    Build({"kick.wav", "snare.wav", "hat.wav"});
    const int32_t h = view->GetChannelAt(0)->GetHeight();
    struct Case
    {
        uint32_t uStrip;
        int32_t iRow;
        uint32_t uExpected;
    };
    // The middle row itself still belongs to the upper half. With a height of 50, row 25 of strip
    // 0 gives index 0 and row 26 gives 1. The last case lies 40 rows below the list and gets the
    // same index as the end of the last strip.
    const Case cases[] = {
        {0, 0, 0}, {0, h / 2, 0}, {0, h / 2 + 1, 1}, {1, h - 1, 2}, {2, h / 2, 2}, {2, h - 1, 3}, {2, h + 40, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view->GetInsertionIndex(OnStrip(c.uStrip, c.iRow)), c.uExpected)
            << "strip " << c.uStrip << " row " << c.iRow;
}

// A file drag runs through slotDragMoved(), which sets the line and starts the scroll timer, and
// ends in slotFilenamesDropped(), which uses the line and clears both.
TEST_F(ChannelViewTest, DroppedSampleFilesBecomeChannelsAtTheLineTheLastOnTopAndSelected)
{
    Build({"a.wav", "b.wav", "c.wav", "d.wav"});
    // Row 0 lies in the upper half of strip 2, so the line is above it, at index 2.
    view->slotDragMoved(OnStrip(2, 0));
    EXPECT_EQ(view->GetDropIndex(), checked_uint(2));
    EXPECT_TRUE(view->GetScrollTimerID());
    const std::string strMidi = Home()->Str() + "/groove.mid";
    // The MIDI file exists on disk when it is dropped, so it is left out for its type and not
    // because it can't be found. The temporary stream closes the file at the end of the statement.
    std::ofstream(strMidi) << "MThd";
    view->slotFilenamesDropped({String(Sample("x.wav").c_str()), String(strMidi.c_str()),
                                String(Sample("y.wav").c_str()), String(Sample("Z.WAV").c_str()), String()});
    // The result is as if each accepted file went in at index 2 in turn: x gives a b x c d, y
    // gives a b y x c d, and Z gives a b Z y x c d. The upper-case extension counts as a sample;
    // the MIDI file and the empty name are passed over.
    EXPECT_EQ(StateOrder(), (std::vector<std::string>{"a.wav", "b.wav", "Z.WAV", "y.wav", "x.wav", "c.wav", "d.wav"}));
    EXPECT_EQ(StripOrder(), StateOrder());
    EXPECT_TRUE(State().GetChannelAt(2)->m_bSelected);
    EXPECT_FALSE(State().GetChannelAt(3)->m_bSelected);
    // A finished drop leaves neither a line nor a running timer behind, or the list would go on
    // scrolling without a drag.
    EXPECT_FALSE(view->GetDropIndex());
    EXPECT_FALSE(view->GetScrollTimerID());
}

TEST_F(ChannelViewTest, FilesDroppedWithoutALineGoBeforeTheSelectedChannel)
{
    Build({"a.wav", "b.wav"});
    // No drag move came first, so there is no drop index and the selected channel decides. It is
    // at index 1, which puts x.wav between a.wav and b.wav.
    State().SelectChannelOnly(State().GetChannelAt(1)->m_ID);
    view->slotFilenamesDropped({String(Sample("x.wav").c_str())});
    EXPECT_EQ(StripOrder(), (std::vector<std::string>{"a.wav", "x.wav", "b.wav"}));
}

TEST_F(ChannelViewTest, AFileDragThatLeavesOrBelongsToAMIDIDragShowsNoLineAndStopsScrolling)
{
    Build({"a.wav", "b.wav"});
    // Between the started and ended calls the same drag point must have no effect. Repeating it
    // after the end shows that the MIDI drag was what held it back, and not the point.
    view->slotMIDIDragStarted();
    view->slotDragMoved(OnStrip(0, 0));
    EXPECT_FALSE(view->GetDropIndex());
    EXPECT_FALSE(view->GetScrollTimerID());
    view->slotMIDIDragEnded();
    view->slotDragMoved(OnStrip(0, 0));
    EXPECT_TRUE(view->GetDropIndex());
    EXPECT_TRUE(view->GetScrollTimerID());
    view->slotDragLeft();
    EXPECT_FALSE(view->GetDropIndex());
    EXPECT_FALSE(view->GetScrollTimerID());
    // Looks at the frame's own timer list, so a view that merely forgot its timer ID while the
    // timer kept running would fail.
    EXPECT_TRUE(frame->GetTimers().empty());
}

// Releases a drag of strip uSource with the mouse at the frame point.
struct DragCase
{
    // Position of the dragged strip before the move.
    uint32_t uSource;
    // Insertion index expected while dragging, counted with the dragged strip still in place. With
    // four strips it runs from 0 to 4, where 4 is the end of the list.
    uint32_t uTarget;
    std::vector<std::string> expected;
    // False when the line touches the dragged strip itself, that is, when uTarget is uSource or
    // uSource + 1. Both gaps describe the place the strip already has.
    bool bMoves;
};

// Adds the parameter to the fixture, so the cases below share Build(), OnStrip() and the order
// helpers with the plain tests.
class ChannelViewDragTest : public ChannelViewTest, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(ChannelViewDragTest, ReleasingADraggedStripMovesItsChannelToTheLine)
{
    const DragCase& c = GetParam();
    Build({"a.wav", "b.wav", "c.wav", "d.wav"});
    // Cleared after the kit is built, so the flag read at the end tells whether the release itself
    // changed the state.
    State().SetDirty(false);
    UI::Channel* pStrip = view->GetChannelAt(c.uSource);
    // Index 4 has no strip of its own to point at, so it is reached from the last row of strip 3,
    // past that strip's middle.
    const Point target = c.uTarget < 4 ? OnStrip(c.uTarget, 0) : OnStrip(3, pStrip->GetHeight() - 1);
    MoveMouse(target);
    view->slotChannelDrag(pStrip);
    EXPECT_EQ(view->GetDragTargetIndex(), checked_uint(c.uTarget));
    EXPECT_TRUE(view->GetScrollTimerID());
    // A null strip is the signal that the mouse was released; the view then moves the strip it has
    // been tracking.
    view->slotChannelDrag(nullptr);
    EXPECT_EQ(StateOrder(), c.expected);
    EXPECT_EQ(StripOrder(), c.expected);
    EXPECT_EQ(State().IsDirty(), c.bMoves) << "the drum state is called only for a real move";
    EXPECT_FALSE(view->GetDragTargetIndex());
    EXPECT_FALSE(view->GetScrollTimerID());
}

// Since the index is counted before the strip is taken out, a move downwards ends one place lower
// than the number: a.wav goes from 0 to index 4 and ends at position 3, b.wav from 1 to index 3
// and ends at position 2. Moves upwards end at the index itself. The last two cases drop b.wav on
// the gaps above and below itself.
INSTANTIATE_TEST_SUITE_P(Targets, ChannelViewDragTest,
                         ::testing::Values(DragCase{0, 4, {"b.wav", "c.wav", "d.wav", "a.wav"}, true},
                                           DragCase{3, 0, {"d.wav", "a.wav", "b.wav", "c.wav"}, true},
                                           DragCase{1, 3, {"a.wav", "c.wav", "b.wav", "d.wav"}, true},
                                           DragCase{1, 1, {"a.wav", "b.wav", "c.wav", "d.wav"}, false},
                                           DragCase{1, 2, {"a.wav", "b.wav", "c.wav", "d.wav"}, false}));

// Goes through the strip's real mouse handlers, where the other drag tests call slotChannelDrag()
// directly. This covers the drag picture, the selection and the mouse capture as well.
TEST_F(ChannelViewTest, DraggingAStripByItsHandleShowsItsPictureAndMovesItsChannel)
{
    Build({"a.wav", "b.wav", "c.wav", "d.wav"});
    UI::Channel* pStrip = view->GetChannelAt(0);
    const Rect handle = Skin()->GetRect("ChannelDragHandleRect");
    // A point just inside the handle, in the strip's own coordinates.
    const Point grab(handle.left + 1, handle.top + 2);
    // The system's mouse position and the event's point must name the same spot, because the drag
    // uses both.
    MoveMouse(pStrip->GetAbsolutePosition() + grab);
    pStrip->OnMouseDown(grab, 0);
    const UI::ChannelDragImage* pImage = pStrip->GetDragImage();
    ASSERT_NE(pImage, nullptr);
    // The picture is the strip at 80 percent, rounded to the nearest pixel: a length of 51 gives
    // 40.8, plus 0.5 is 41.3, cut to 41.
    EXPECT_EQ(pImage->GetSize(), Size(int32_t(0.8f * float(pStrip->GetWidth()) + 0.5f),
                                      int32_t(0.8f * float(pStrip->GetHeight()) + 0.5f)));
    EXPECT_TRUE(State().GetChannelAt(0)->m_bSelected);
    // The picture stays inside the list, whatever the mouse does.
    const UI::ScrollView* pList = view->GetScrollView();
    struct Case
    {
        Point mouse;
        Point expected;
    };
    // Mouse positions far outside on both sides. The picture's corner stops at 0, 0 at one end and
    // at the list's size less the picture's size at the other, so its whole area stays visible.
    const Case cases[] = {
        {Point(-300, -300), Point(0, 0)},
        {Point(2000, 2000), Point(pList->GetWidth() - pImage->GetWidth(), pList->GetHeight() - pImage->GetHeight())},
    };
    for (const Case& c : cases)
    {
        MoveMouse(c.mouse);
        // Mouse handlers take points relative to the strip, so the strip's absolute position is
        // subtracted from the frame point.
        pStrip->OnMouseMove(c.mouse - pStrip->GetAbsolutePosition(), 0);
        EXPECT_EQ(pImage->GetRect().left, c.expected.x);
        EXPECT_EQ(pImage->GetRect().top, c.expected.y);
    }

    // Down to the end of the list, past the last strip's middle.
    const Point end = OnStrip(3, pStrip->GetHeight() - 2);
    MoveMouse(end);
    pStrip->OnMouseMove(end - pStrip->GetAbsolutePosition(), 0);
    EXPECT_EQ(view->GetDragTargetIndex(), checked_uint(4));
    EXPECT_GT(pImage->GetRect().top, view->GetChannelAt(2)->GetRect().top);
    const WidgetShot::Picture shot = Paint();
    ASSERT_TRUE(WidgetShot::Write(WidgetShot::Folder("drum") / "channel-view-drag.png", shot));

    // Cleared right before the release, because grabbing the strip has already changed the
    // selection in the state.
    State().SetDirty(false);
    pStrip->OnMouseUp(end - pStrip->GetAbsolutePosition(), 0);
    // The same strip pointer is read after the move, so the view has to reorder its strips and not
    // build them anew.
    EXPECT_EQ(pStrip->GetDragImage(), nullptr);
    EXPECT_EQ(StateOrder(), (std::vector<std::string>{"b.wav", "c.wav", "d.wav", "a.wav"}));
    EXPECT_EQ(StripOrder(), StateOrder());
    EXPECT_TRUE(State().IsDirty());
    EXPECT_FALSE(view->GetScrollTimerID());
    // A capture that stayed with the strip would keep later mouse events from reaching other
    // windows.
    EXPECT_EQ(frame->GetMouseCapture(), nullptr);
}

// The view follows one dragged strip at a time and must let go of it when that strip's channel is
// deleted.
TEST_F(ChannelViewTest, ADragFromAnotherStripOrOfADeletedStripIsIgnored)
{
    Build({"a.wav", "b.wav", "c.wav"});
    MoveMouse(OnStrip(2, 0));
    view->slotChannelDrag(view->GetChannelAt(0));
    view->slotChannelDrag(view->GetChannelAt(1));
    EXPECT_EQ(view->GetDragTargetIndex(), checked_uint(2)) << "the second strip's report changes nothing";

    // Channel 0 belongs to the dragged strip. The view has to end the drag here, or the release
    // below would work on a strip that is gone.
    State().DeleteChannel(State().GetChannelAt(0)->m_ID);
    EXPECT_FALSE(view->GetDragTargetIndex()) << "the drag ends with its strip";
    EXPECT_FALSE(view->GetScrollTimerID());
    State().SetDirty(false);
    // A release with no drag under way must change neither the order nor the dirty flag.
    view->slotChannelDrag(nullptr);
    EXPECT_EQ(StripOrder(), (std::vector<std::string>{"b.wav", "c.wav"}));
    EXPECT_FALSE(State().IsDirty());
}

// Deletes the strip under the mouse while another is being dragged. The drag has to survive and
// its target index must fit the shorter list.
TEST_F(ChannelViewTest, ADragOutlivesTheDeletionOfAnotherStrip)
{
    Build({"a.wav", "b.wav", "c.wav", "d.wav"});
    MoveMouse(OnStrip(0, 0));
    view->slotChannelDrag(view->GetChannelAt(3));
    EXPECT_EQ(view->GetDragTargetIndex(), checked_uint(0));
    State().DeleteChannel(State().GetChannelAt(0)->m_ID);
    EXPECT_EQ(view->GetDragTargetIndex(), checked_uint(0)) << "looked up again under the mouse";
    view->slotChannelDrag(nullptr);
    // With a.wav gone, b.wav is the strip under the mouse and the line is above it at index 0, so
    // d.wav goes to the front of b c.
    EXPECT_EQ(StripOrder(), (std::vector<std::string>{"d.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(StateOrder(), StripOrder());
}

TEST_F(ChannelViewTest, MovesAndInsertionsStayRightWhenAChannelHasNoStrip)
{
    Build({"a.wav", "b.wav"});
    // A channel the view never heard of, as after a strip that failed to build.
    ASSERT_TRUE(State().AddChannel(FilePath(Sample("hidden.wav").c_str()), false, checked_uint(0)));
    // The strip comes from this direct call alone. AddChannel() with false left the open view as
    // it was, whereas tom.wav above, added with true, got its strip at once.
    view->slotAddChannel(State().GetChannelAt(0)->m_ID, 99); // clamped to the end
    EXPECT_EQ(StripOrder(), (std::vector<std::string>{"a.wav", "b.wav", "hidden.wav"}));
    // The strip goes but the channel stays, so every strip position is now one less than the
    // channel's position in the state.
    view->slotDeleteChannel(State().GetChannelAt(0)->m_ID);
    EXPECT_EQ(StripOrder(), (std::vector<std::string>{"a.wav", "b.wav"}));

    // Strip 1 ("b.wav") to the top: the drum state moves "b.wav", its position 2, to 1
    // (before "a.wav"), not its position 1.
    MoveMouse(OnStrip(0, 0));
    view->slotChannelDrag(view->GetChannelAt(1));
    view->slotChannelDrag(nullptr);
    EXPECT_EQ(StripOrder(), (std::vector<std::string>{"b.wav", "a.wav"}));
    // Applying the strip positions 1 and 0 to the state directly would have moved a.wav in front
    // of hidden.wav.
    EXPECT_EQ(StateOrder(), (std::vector<std::string>{"hidden.wav", "b.wav", "a.wav"}));
}

TEST_F(ChannelViewTest, HoldingADragBelowTheListScrollsItTenPixelsATickUntilTheEnd)
{
    Build({"a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav", "g.wav", "h.wav", "i.wav", "j.wav", "k.wav", "l.wav",
           "m.wav", "n.wav"});
    UI::ScrollView* pList = view->GetScrollView();
    const int32_t iMax = pList->GetContentSize().height - pList->GetVisibleHeight();
    // The range must exceed one step, so that the first tick can scroll a full 10 pixels and the
    // later step back from the end has room.
    ASSERT_GT(iMax, 10);
    MoveMouse(OnStrip(0, 0));
    view->slotChannelDrag(view->GetChannelAt(0));
    // Five pixels below the view's lower edge, which is where a drag asks for scrolling down.
    MoveMouse(Point(100, UI::ChannelView::kHeight + 5));
    // Ticks are delivered by hand, so the test doesn't depend on real time.
    view->OnTimer(0);
    EXPECT_EQ(pList->GetScrollOffset().y, 10);
    // Far more ticks than the range needs: 101 in all would cover 1010 pixels. The offset has to
    // stop at iMax and not run past it.
    for (int i = 0; i < 100; ++i)
        view->OnTimer(0);
    EXPECT_EQ(pList->GetScrollOffset().y, iMax);
    // Scrolled strips out of sight are skipped by the insertion position.
    EXPECT_GT(view->GetInsertionIndex(Point(100, UI::ChannelView::kListTop)), 0u);
    // The line after the last strip lies on its bottom row, at the scrolled position.
    MoveMouse(Point(100, UI::ChannelView::kHeight - 2));
    // Reporting the same strip again makes the view work out the target anew from the current
    // mouse position and scroll offset.
    view->slotChannelDrag(view->GetChannelAt(0));
    ASSERT_EQ(view->GetDragTargetIndex(), checked_uint(14));
    const UI::Channel* pLast = view->GetChannelAt(13);
    // Index 14 has no strip whose top row could carry the line, so it is drawn on the last row of
    // strip 13.
    const int32_t yLine = pLast->GetAbsolutePosition().y + pLast->GetHeight() - 1;
    EXPECT_EQ(Paint().At(10, yLine), Skin()->GetColor("ChannelDragInsertionColor") & 0xFFFFFF);
    MoveMouse(Point(100, UI::ChannelView::kHeight + 5));
    // Takes the place of the position set just before, as no tick comes between them. Row 5 is
    // above the list, so the next tick scrolls up by 10.
    MoveMouse(Point(100, 5));
    view->OnTimer(0);
    EXPECT_EQ(pList->GetScrollOffset().y, iMax - 10);
    // Row 200 is inside the list, where a tick leaves the offset alone.
    MoveMouse(Point(100, 200));
    view->OnTimer(0);
    EXPECT_EQ(pList->GetScrollOffset().y, iMax - 10);
    view->slotChannelDrag(nullptr);
    EXPECT_FALSE(view->GetScrollTimerID());
}

TEST_F(ChannelViewTest, MeterDataRepaintsTheLightsOnlyWhenTheyChangeAndFlashesTheStrips)
{
    Build({"kick.wav", "snare.wav"});
    Paint();
    // One level for each of the 16 step indicators, and one flash level for each possible channel
    // ID from 0 to 127.
    std::vector<uint8_t> lights(16, 0), flashes(128, 0);
    // Brings the frame up to date first, so any dirty rectangle found afterwards comes from the
    // meter data.
    frame->Paint(true);
    view->slotMeterData(lights, flashes);
    EXPECT_TRUE(frame->GetDirtyRects().empty()) << "unchanged levels invalidate nothing";

    lights[0] = 255;
    lights[3] = 128;
    view->slotMeterData(lights, flashes);
    ASSERT_FALSE(frame->GetDirtyRects().empty());
    // A rectangle equal to its intersection with the row lies wholly inside it.
    for (const Rect& r : frame->GetDirtyRects())
        EXPECT_EQ(Rect::Intersect(r, view->GetStepIndicatorRect()), r) << "only the indicator row";

    const WidgetShot::Picture shot = Paint();
    ASSERT_TRUE(WidgetShot::Write(WidgetShot::Folder("drum") / "channel-view-lights.png", shot));
    const UI::Image led = Skin()->GetImage("StepIndicatorActiveOverlayImage");
    const Rect& row = view->GetStepIndicatorRect();
    // Opaque pixels of the lit image appear unchanged at light 0.
    int iOpaque = 0;
    // Light 0 is at full level and its image starts at the row's left edge, so image and picture
    // differ just by the row's origin. A top byte of 0 marks an opaque pixel; others are blended
    // with the background and can't be compared directly.
    for (int32_t y = 0; y < led->height; ++y)
        for (int32_t x = 0; x < led->width; ++x)
            if ((led->Row(y)[x] >> 24) == 0 || !led->hasTransparency)
            {
                ++iOpaque;
                EXPECT_EQ(shot.At(row.left + x, row.top + y), led->Row(y)[x] & 0xFFFFFF);
            }
    // Without this count, an image with no opaque pixel would pass without one comparison.
    EXPECT_GT(iOpaque, 0);

    // A channel's flash reaches its strip by channel ID.
    const DSP::Drum::ChannelID id = view->GetChannelAt(1)->GetChannelID();
    flashes[id] = 127;
    view->slotMeterData(lights, flashes);
    // A flash level of 0 is a value and means that the strip is flashing, while a strip at rest
    // has no value at all. Level 127 at this channel's ID gives 0.
    EXPECT_EQ(view->GetChannelAt(1)->GetBangButton()->GetFlashLevel(), std::optional<uint8_t>(0));
    EXPECT_EQ(view->GetChannelAt(0)->GetBangButton()->GetFlashLevel(), std::nullopt);
}

// The meter is a command that queues itself again on each pass while a view listens. Opening and
// closing three times would let extra or leftover meters add up.
TEST_F(ChannelViewTest, EachOpenViewKeepsExactlyOneMeterCirculating)
{
    const size_t uBefore = plugin->GetPendingCommandCount();
    for (int iOpening = 0; iOpening < 3; ++iOpening)
    {
        view = std::make_unique<UI::ChannelView>(frame.get(), Skin().get());
        // After one pass the meter has to be back in the queue exactly once, one more than before
        // the view opened.
        Drum().RunUICommands();
        EXPECT_EQ(plugin->GetPendingCommandCount(), uBefore + 1) << "opening " << iOpening;
        view.reset();
        Drum().RunUICommands(); // the meter's next pass finds nobody listening
        EXPECT_EQ(plugin->GetPendingCommandCount(), uBefore) << "opening " << iOpening;
    }
}

TEST_F(ChannelViewTest, TheSampleMenuListsTheSampleFoldersSoundFilesInAnyCaseAndAssignsTheChoice)
{
    const std::string strFolder = Home()->Str() + "/menu";
    // A folder with a sound file's name, which the menu has to leave out.
    std::filesystem::create_directories(strFolder + "/sub.wav");
    // These are just names for the listing. The case of an extension doesn't matter, but it has to
    // be the last one, so e.wav.bak is no sound file.
    for (const char* psz : {"b.AIF", "c.aiff", "d.Mp3", "notes.txt", "e.wav.bak", "f.WAV"})
        std::ofstream(strFolder + "/" + psz) << "x";
    // a.wav and g.wav hold real audio because both get loaded, the first by AddChannel() and the
    // second by the menu choice.
    EditorBench::WriteWav(strFolder + "/a.wav", 256, 0.5f);
    EditorBench::WriteWav(strFolder + "/g.wav", 256, 0.25f);
    ASSERT_TRUE(State().AddChannel(FilePath((strFolder + "/a.wav").c_str()), false, checked_uint(0)));
    view = std::make_unique<UI::ChannelView>(frame.get(), Skin().get());
    const DSP::Drum::ChannelID id = view->GetChannelAt(0)->GetChannelID();

    // The script has to exist before the menu opens, as it supplies the answer and records the
    // question.
    ModalScript script{ModalAnswer::Choose("g.wav")};
    view->slotShowChannelSampleMenu(id);
    ASSERT_EQ(script.GetQuestions().size(), 1u);
    const std::vector<String>& choices = script.GetQuestions()[0].choices;
    std::vector<std::string> listed;
    for (const String& str : choices)
        listed.push_back(str.GetCString());
    EXPECT_EQ(listed, (std::vector<std::string>{"a.wav", "b.AIF", "c.aiff", "d.Mp3", "f.WAV", "g.wav"}));
    EXPECT_EQ(view->GetChannelAt(0)->GetSampleName(), String("g.wav"));

    // An ID without a strip asks nothing.
    view->slotShowChannelSampleMenu(id + 1);
    EXPECT_EQ(script.GetQuestions().size(), 1u);
}

TEST_F(ChannelViewTest, ARightClickOpensTheCommandMenuForTheSelectedChannelOrNone)
{
    Build({"kick.wav"});
    DSP::Drum::ChannelState* pChannel = State().GetChannelAt(0);
    State().SetStep(pChannel->m_ID, 0, 100);
    // Nothing is selected for the first click, so the menu opens without a channel.
    State().SetChannelSelected(pChannel->m_ID, false);
    {
        ModalScript script{ModalAnswer::Choose("Clear Part")};
        EXPECT_TRUE(view->OnRightMouseDown(Point(300, 5), 0));
        EXPECT_EQ(script.GetQuestions().size(), 1u);
    }
    // Bits 8 to 15 of the step's word are nonzero as long as the step set above is there.
    EXPECT_NE(pChannel->m_Parts[size_t(State().GetCurrentPattern())][0] >> 8 & 0xFF, 0u) << "no channel: nothing";
    State().SelectChannelOnly(pChannel->m_ID);
    {
        ModalScript script{ModalAnswer::Choose("Clear Part")};
        view->OnRightMouseDown(Point(300, 5), 0);
    }
    EXPECT_EQ(pChannel->m_Parts[size_t(State().GetCurrentPattern())][0] >> 8 & 0xFF, 0u);
}

TEST_F(ChannelViewTest, TheProjectNameOpensTheKitMenuAndTheStepButtonsStepOnRelease)
{
    const std::filesystem::path folder = std::filesystem::path(Home()->Str()) / "kits";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(State().AddChannel(FilePath(Sample("kick.wav").c_str()), false, checked_uint(0)));
    // Saved in reverse order, so an alphabetical menu can't come from the order of saving. Alpha
    // is saved last and is therefore the current kit when the view opens.
    for (const char* pszKit : {"Charlie", "Bravo", "Alpha"})
        ASSERT_TRUE(State().SaveBundle(TestSupport::FolderOf(folder), pszKit, false, false));
    view = std::make_unique<UI::ChannelView>(frame.get(), Skin().get());
    EXPECT_EQ(view->GetProjectNameText()->GetText(), String("Alpha"));

    const Rect name = Skin()->GetRect("ChannelViewProjectNameRect");
    {
        ModalScript script{ModalAnswer::Choose("Charlie")};
        EXPECT_TRUE(view->OnMouseDown(Point(name.left, name.top), 0));
        ASSERT_EQ(script.GetQuestions().size(), 1u);
        const std::vector<String>& choices = script.GetQuestions()[0].choices;
        EXPECT_EQ(choices, (std::vector<String>{"Alpha", "Bravo", "Charlie"}));
    }
    EXPECT_EQ(view->GetProjectNameText()->GetText(), String("Charlie"));

    // Pressed on the button, released off it: the kit steps all the same (wrapping round).
    UI::Window* pUp = nullptr;
    // The button is looked up among the view's children by its window name.
    for (UI::Window* pChild : view->GetChildren())
        if (pChild->GetName() == String("Project Step Up Button"))
            pUp = pChild;
    ASSERT_NE(pUp, nullptr);
    pUp->OnMouseDown(Point(1, 1), 0);
    // The release point is far outside the button. Charlie is the last of the three kits, so one
    // step up goes round to Alpha.
    pUp->OnMouseUp(Point(-200, 300), 0);
    EXPECT_EQ(view->GetProjectNameText()->GetText(), String("Alpha"));

    // A script without answers, there to record whether a menu was opened.
    ModalScript none;
    view->OnMouseDown(Point(name.right + 1, name.bottom + 1), 0);
    EXPECT_TRUE(none.GetQuestions().empty()) << "outside both areas nothing opens";
}

// The generated built-in skin with one entry's line left out of its description.
std::unique_ptr<UI::Skin> SkinWithout(const std::string& strKey, const std::filesystem::path& folder)
{
    std::vector<SkinFixtures::ZipEntry> entries = SkinFixtures::GeneratedSkinEntries();
    EXPECT_FALSE(entries.empty());
    for (SkinFixtures::ZipEntry& entry : entries)
    {
        if (entry.strName != "skin.xml")
            continue;
        std::string& strData = entry.strData;
        // The quotes are part of the search, so a longer key that contains this one doesn't match.
        const size_t uAt = strData.find("\"" + strKey + "\"");
        EXPECT_NE(uAt, std::string::npos);
        // If no line break comes before the key, rfind() returns npos, and adding 1 wraps that to
        // 0, the start of the text.
        const size_t uStart = strData.rfind('\n', uAt) + 1;
        // The line break goes with the line: a line from offset 10 with its break at 49 loses 50 -
        // 10 = 40 characters.
        strData.erase(uStart, strData.find('\n', uAt) + 1 - uStart);
    }
    const std::filesystem::path path = folder / "Broken.tamboroskin";
    EXPECT_TRUE(SkinFixtures::WriteZip(path, entries));
    return std::make_unique<UI::Skin>(String(path.c_str()), false);
}

TEST_F(ChannelViewTest, AStripThatTheSkinCannotBuildIsReportedAndLeftOut)
{
    std::unique_ptr<UI::Skin> pBroken = SkinWithout("ChannelDragHandleRect", Home()->Str());
    ASSERT_TRUE(State().AddChannel(FilePath(Sample("kick.wav").c_str()), false, checked_uint(0)));
    {
        ModalScript script{ModalAnswer::Choose("OK")};
        view = std::make_unique<UI::ChannelView>(frame.get(), pBroken.get());
        ASSERT_EQ(script.GetQuestions().size(), 1u);
        const std::string strText = script.GetQuestions()[0].strText.GetCString();
        // rfind() with position 0 can match at the very start alone, so this checks how the
        // message begins.
        EXPECT_EQ(strText.rfind("A new channel cannot be created because the selected skin is invalid: ", 0), 0u)
            << strText;
        EXPECT_NE(strText.find("ChannelDragHandleRect"), std::string::npos) << strText;
    }
    EXPECT_EQ(view->GetChannelCount(), 0u);
    EXPECT_EQ(State().GetChannelCount(), 1u) << "the channel stays";
    // The broken skin is a local that dies at the end of this body, before TearDown() runs, so the
    // view that points to it has to go first.
    view.reset();
}
} // namespace
