/*
 * Drives a UI frame through a headless host, with a simulated clock, event queue and screen in
 * place of real ones. Tests build logging windows, act on the frame or host, then compare the log,
 * the frame's state, the queued events or the screen pixels with exact values. Tick moves time and
 * runs timers, while Pump delivers posted redraws, so nothing is painted until a test asks for it.
 * TakeLog and TakeBlits empty what they return, so tests call them first to discard the noise of
 * their setup. Rectangles are given as left, right, top, bottom with inclusive edges.
 */
#include "HeadlessUI.h"

#include "UI/Dialog/Base.h"
#include "UI/FocusIndicator.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/KeyCodes.h"
#include "UI/PixelBuffer.h"
#include "UI/PngEncoder.h"

#include <filesystem>
#include "BuildPaths.h"

namespace
{
using HeadlessUI::HeadlessTest;
using HeadlessUI::LogWindow;
using FrameTimers = HeadlessTest;
using FrameFocus = HeadlessTest;
using FrameDirty = HeadlessTest;
using FramePainting = HeadlessTest;
using FrameTree = HeadlessTest;

// Keeps the order of the frame's own list, so comparisons check how timers are ordered as well as
// which ones exist.
std::vector<uint32_t> TimerIds(const UI::Frame* pFrame)
{
    std::vector<uint32_t> ids;
    for (const UI::Frame::TimerRecord& t : pFrame->GetTimers())
        ids.push_back(t.uId);
    return ids;
}

TEST_F(FrameTimers, NewTimersTakeTheLowestFreeId)
{
    LogWindow* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    EXPECT_EQ(Frame()->StartTimer(p, 10, false), 1u);
    EXPECT_EQ(Frame()->StartTimer(p, 10, false), 2u);
    EXPECT_EQ(Frame()->StartTimer(p, 10, false), 3u);
    EXPECT_EQ(Frame()->StartTimer(p, 10, false), 4u);
    // Frees an id in the middle of the range; stopping the unknown id 77 afterwards must change
    // nothing.
    Frame()->StopTimer(3);
    Frame()->StopTimer(77);
    EXPECT_EQ(Frame()->StartTimer(p, 10, false), 3u);
    // The reused 3 is listed between 2 and 4 although it was started last: the list is ordered by
    // id, not by start time.
    EXPECT_EQ(TimerIds(Frame()), (std::vector<uint32_t>{1, 2, 3, 4}));
    Frame()->StopTimer(1);
    Frame()->StopTimer(4);
    // With both 1 and 4 free the lower one is taken, and 4 stays absent from the list.
    EXPECT_EQ(Frame()->StartTimer(p, 10, false), 1u);
    EXPECT_EQ(TimerIds(Frame()), (std::vector<uint32_t>{1, 2, 3}));
}

// The next due time is counted from the tick that fired, not from the ideal deadline. Counting
// from the deadline would make the second one due at 200 and fire it at 210 instead of 240.
TEST_F(FrameTimers, APeriodicTimerFiresOnTheFirstTickAfterItsIntervalAndCountsFromThatTick)
{
    LogWindow* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    Frame()->StartTimer(p, 100, false);
    std::vector<uint32_t> firedAt;
    p->onTimer = [&](uint32_t) { firedAt.push_back(system.GetTimeMs()); };
    for (int i = 0; i < 10; ++i)
        host->Tick(30);
    // Ticks at 30, 60, ... 300: due at 120 (first >= 100), then 120 + 100 -> 240.
    EXPECT_EQ(firedAt, (std::vector<uint32_t>{120, 240}));
}

// The timer starts 51 ms before the 32-bit clock returns to 0, so start + 100 wraps to 49.
// Comparing the clock directly with 49 would fire at the first tick, where the clock is still
// huge; only the unsigned difference between now and the start gives the true elapsed time.
TEST_F(FrameTimers, TimersAcrossTheClockWrapFireOnTimeNotEarlyOrNever)
{
    system.SetTimeMs(0xFFFFFFFFu - 50);
    LogWindow* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    Frame()->StartTimer(p, 100, false);
    std::vector<uint32_t> firedAt;
    p->onTimer = [&](uint32_t) { firedAt.push_back(system.GetTimeMs()); };
    host->Tick(40); // 0xFFFFFFF5: 40 ms elapsed
    EXPECT_TRUE(firedAt.empty());
    host->Tick(40); // wrapped to 29: 80 ms elapsed
    EXPECT_TRUE(firedAt.empty());
    host->Tick(40); // 69: 120 ms elapsed
    EXPECT_EQ(firedAt, (std::vector<uint32_t>{69}));
}

// One timer is removed by its own handler and the next by being single-shot, both within one tick.
// The second tick must add nothing to the log.
TEST_F(FrameTimers, SingleShotsFireOnceAndAHandlerStoppingItsOwnTimerSkipsNoOther)
{
    LogWindow* a = Make(nullptr, "a", Rect(0, 9, 0, 9));
    LogWindow* b = Make(nullptr, "b", Rect(0, 9, 0, 9));
    const uint32_t uA = Frame()->StartTimer(a, 10, false);
    Frame()->StartTimer(b, 10, true);
    // Removes the entry being delivered, so a walk by plain index would step over b's timer, which
    // moves into its place.
    a->onTimer = [&](uint32_t uId) { Frame()->StopTimer(uId); };
    TakeLog();
    host->Tick(10);
    host->Tick(10);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a:Timer 1", "b:Timer 2"}));
    EXPECT_TRUE(Frame()->GetTimers().empty());
    (void)uA;
}

TEST_F(FrameTimers, AHandlerThatDeletesAnotherTargetOrItselfIsSafe)
{
    LogWindow* a = Make(nullptr, "a", Rect(0, 9, 0, 9));
    LogWindow* b = Make(nullptr, "b", Rect(0, 9, 0, 9));
    LogWindow* c = Make(nullptr, "c", Rect(0, 9, 0, 9));
    Frame()->StartTimer(a, 10, false);
    Frame()->StartTimer(b, 10, false);
    Frame()->StartTimer(c, 10, false);
    // The deletion of a comes last because the handler is stored in a: once a is gone, the running
    // closure and its captured references are gone too, and nothing may use them.
    a->onTimer = [&](uint32_t) {
        delete b;
        delete a;
    };
    TakeLog();
    host->Tick(10);
    // b's timer was due in the same tick but is not delivered, since b died first; c still gets
    // its call after both deletions.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a:Timer 1", "b:Deleted", "a:Deleted", "c:Timer 3"}));
    EXPECT_EQ(TimerIds(Frame()), (std::vector<uint32_t>{3}));
}

// Asking for b focuses its proxy instead. b itself logs neither FocusIn nor FocusOut, and the old
// window is told before the new one.
TEST_F(FrameFocus, AFocusProxyTakesTheFocusAndHandlersRunInOrder)
{
    LogWindow* a = Make(nullptr, "a", Rect(0, 9, 0, 9));
    LogWindow* b = Make(nullptr, "b", Rect(0, 9, 0, 9));
    LogWindow* proxy = Make(nullptr, "proxy", Rect(0, 9, 0, 9));
    b->pProxy = proxy;
    Frame()->SetFocus(a);
    TakeLog();
    Frame()->SetFocus(b);
    EXPECT_EQ(Frame()->GetFocusWindow(), proxy);
    EXPECT_TRUE(proxy->IsFocused());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a:FocusOut", "proxy:FocusIn"}));
}

// The frame tracks an actual focus window and a pending one. While the keyboard is elsewhere a
// request fills only the pending slot, and RestoreFocus turns it into the actual focus.
TEST_F(FrameFocus, WhileAnotherNativeWindowHasTheKeyboardTheFocusWaitsUntilRestored)
{
    LogWindow* a = Make(nullptr, "a", Rect(0, 9, 0, 9));
    LogWindow* b = Make(nullptr, "b", Rect(0, 9, 0, 9));
    Frame()->SetFocus(a);
    UI::Native::PlatformWindow* hOther = system.CreateWindow(Rect(0, 9, 0, 9));
    system.SetUserFocusWindow(hOther);
    Frame()->SetFocus(b);
    EXPECT_EQ(Frame()->GetFocusWindow(), nullptr);
    EXPECT_EQ(Frame()->GetPendingFocus(), b);
    // The request still takes the focus away from a, so no window is focused while b waits.
    EXPECT_FALSE(a->IsFocused());
    system.SetUserFocusWindow(host->GetNativeWindow());
    Frame()->RestoreFocus();
    EXPECT_EQ(Frame()->GetFocusWindow(), b);
    // Suspending moves the focus back to the pending slot, so a second RestoreFocus finds b again.
    EXPECT_EQ(Frame()->SuspendFocus(), nullptr);
    EXPECT_EQ(Frame()->GetFocusWindow(), nullptr);
    EXPECT_EQ(Frame()->GetPendingFocus(), b);
    Frame()->RestoreFocus();
    EXPECT_TRUE(b->IsFocused());
}

TEST_F(FrameFocus, HidingDisablingOrDeletingTheFocusWindowDropsTheFocus)
{
    LogWindow* a = Make(nullptr, "a", Rect(0, 9, 0, 9));
    Frame()->SetFocus(a);
    a->Hide();
    EXPECT_EQ(Frame()->GetFocusWindow(), nullptr);
    // Showing the window again is not relied on to bring the focus back, hence the explicit
    // SetFocus before the next case.
    a->Show();
    Frame()->SetFocus(a);
    a->SetEnabled(false);
    EXPECT_EQ(Frame()->GetFocusWindow(), nullptr);
    a->SetEnabled(true);
    Frame()->SetFocus(a);
    // Drops the entries of the earlier focus changes, so the log below holds what the deletion
    // alone produced.
    TakeLog();
    delete a;
    EXPECT_EQ(Frame()->GetFocusWindow(), nullptr);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"a:Deleted"})); // no FocusOut
}

// Three windows side by side, linked in tab order. Their rectangles differ, so the indicator's
// position tells which window it surrounds. The pointers are not owned here: windows still alive
// are deleted with the frame, and a test may delete one earlier.
class TabChain : public HeadlessTest
{
protected:
    TabChain()
    {
        a = Make(nullptr, "a", Rect(0, 9, 0, 9));
        b = Make(nullptr, "b", Rect(20, 29, 0, 9));
        c = Make(nullptr, "c", Rect(40, 49, 0, 9));
        Frame()->m_FocusChain = {a, b, c};
    }
    LogWindow* a;
    LogWindow* b;
    LogWindow* c;
};

// A Tab with the display off only turns it on and leaves the focus where it is; from then on Tab
// moves along the chain and wraps at both ends.
TEST_F(TabChain, TheFirstTabShowsTheIndicatorAndLaterTabsMoveSkippingDisabledWindows)
{
    Frame()->SetFocus(a);
    EXPECT_TRUE(host->KeyDown(UI::Native::kKeyTab));
    EXPECT_EQ(Frame()->GetFocusWindow(), a);
    EXPECT_TRUE(Frame()->IsFocusDisplayOn());
    UI::FocusIndicator* pIndicator = Frame()->GetFocusIndicator();
    ASSERT_NE(pIndicator, nullptr);
    EXPECT_TRUE(pIndicator->IsVisible());
    EXPECT_EQ(pIndicator->GetAbsoluteRect(), a->GetAbsoluteRect());
    b->SetEnabled(false);
    // From a, the next in line is the disabled b, so the focus passes on to c.
    host->KeyDown(UI::Native::kKeyTab);
    EXPECT_EQ(Frame()->GetFocusWindow(), c);
    host->Tick(UI::FocusIndicator::kGlideMs); // the indicator glides there
    EXPECT_EQ(pIndicator->GetAbsoluteRect(), c->GetAbsoluteRect());
    // c is the last entry, so Tab wraps to a; with Shift held the following Tab goes backwards
    // from a and wraps to c again.
    host->KeyDown(UI::Native::kKeyTab);
    EXPECT_EQ(Frame()->GetFocusWindow(), a);
    system.SetKeyModifiers(UI::Native::kShiftKeyBit);
    host->KeyDown(UI::Native::kKeyTab);
    EXPECT_EQ(Frame()->GetFocusWindow(), c);
}

// The second Tab comes at 2000 ms and moves the deadline from 3000 to 5000. The display is still
// on at 4999 and off at 5000.
TEST_F(TabChain, TheFocusDisplayGoesOffThreeSecondsAfterTheLastTab)
{
    Frame()->SetFocus(a);
    host->KeyDown(UI::Native::kKeyTab);
    TakeLog();
    host->Tick(2000);
    host->KeyDown(UI::Native::kKeyTab); // refreshes the 3000 ms
    host->Tick(2999);
    EXPECT_TRUE(Frame()->IsFocusDisplayOn());
    host->Tick(1);
    EXPECT_FALSE(Frame()->IsFocusDisplayOn());
    EXPECT_FALSE(Frame()->GetFocusIndicator()->IsVisible());
    // That second Tab moved the focus to b, so b is the window told that the indicator went away.
    EXPECT_EQ(TakeLog().back(), "b:FocusIndicatorChanged");
}

// The key counts as handled even with nowhere to go, and the focus must not be lost.
TEST_F(TabChain, TabWithAnEmptyChainIsHandledAndShowsTheIndicatorAroundTheFocus)
{
    Frame()->m_FocusChain.clear();
    Frame()->SetFocus(b);
    EXPECT_TRUE(host->KeyDown(UI::Native::kKeyTab));
    EXPECT_EQ(Frame()->GetFocusWindow(), b);
    EXPECT_TRUE(Frame()->GetFocusIndicator()->IsVisible());
}

TEST_F(TabChain, FocusFirstTakesTheFirstWindowOnlyWhenItIsUsable)
{
    Frame()->SetFocus(c);
    Frame()->FocusFirst();
    EXPECT_EQ(Frame()->GetFocusWindow(), a);
    a->Hide();
    Frame()->SetFocus(c);
    Frame()->FocusFirst();
    // With a hidden, FocusFirst neither tries b nor leaves the focus on c: the frame ends up with
    // no focus window.
    EXPECT_EQ(Frame()->GetFocusWindow(), nullptr);
}

// Two dialogs share key 3. The one registered first has a hidden parent, so the key must pass over
// it and show the other.
TEST_F(FrameFocus, RegisteredDialogsShowByKeyWhenTheirParentIsShown)
{
    LogWindow* hiddenParent = Make(nullptr, "hiddenParent", Rect(0, 9, 0, 9));
    hiddenParent->Hide();
    auto* pUnder = new UI::Dialog::Base(Frame(), hiddenParent, "under", "", UI::Dialog::Base::SlideUp, false, true);
    auto* pTop = new UI::Dialog::Base(Frame(), nullptr, "top", "", UI::Dialog::Base::SlideUp, false, true);
    Frame()->RegisterDialog(pUnder, 3);
    Frame()->RegisterDialog(pTop, 3);
    Frame()->RegisterDialog(pTop, 10); // keys above 9 are refused
    Frame()->ShowDialogForKey(10);
    EXPECT_FALSE(pTop->IsVisible());
    Frame()->ShowDialogForKey(3);
    EXPECT_FALSE(pUnder->IsVisible());
    EXPECT_TRUE(pTop->IsVisible());
    EXPECT_EQ(Frame()->GetActiveDialog(), pTop);
    delete pTop;
    EXPECT_EQ(Frame()->GetActiveDialog(), nullptr);
    // Also shows that the remaining dialog does not take over the key while its parent is hidden.
    Frame()->ShowDialogForKey(3); // the deleted dialog left the registry
    EXPECT_FALSE(pUnder->IsVisible());
}

// The first Tab only switches the display on, so b would be the next stop; it is deleted just
// before the focus reaches it.
TEST_F(TabChain, ADeletedChainWindowIsSkipped)
{
    Frame()->SetFocus(a);
    host->KeyDown(UI::Native::kKeyTab);
    delete b;
    host->KeyDown(UI::Native::kKeyTab);
    EXPECT_EQ(Frame()->GetFocusWindow(), c);
}

// Index 0 is the bottom of the stack and the last index the top, which belongs to the focus
// indicator. Raising a window to the front therefore puts it second from the end.
TEST_F(FrameTree, TopLevelStackingKeepsTheFocusIndicatorOnTop)
{
    LogWindow* a = Make(nullptr, "a", Rect(0, 9, 0, 9));
    LogWindow* b = Make(nullptr, "b", Rect(0, 9, 0, 9));
    const uint32_t uCount = Frame()->GetTopLevelWindowCount();
    EXPECT_EQ(Frame()->GetTopLevelWindow(uCount - 1), Frame()->GetFocusIndicator());
    Frame()->RaiseTopLevel(a, nullptr);
    EXPECT_EQ(Frame()->GetTopLevelWindow(uCount - 2), a);
    EXPECT_EQ(Frame()->GetTopLevelWindow(uCount - 1), Frame()->GetFocusIndicator());
    LogWindow* notTopLevel = Make(b, "child", Rect(0, 0, 0, 0));
    // A reference window that is not top-level cannot give a position, so a goes to the very
    // bottom. The child made above belongs to b and does not change the top-level count.
    Frame()->LowerTopLevel(a, notTopLevel);
    EXPECT_EQ(Frame()->GetTopLevelWindow(0), a);
    // With a valid top-level reference, the window lands directly beneath it: b takes index 0 and
    // pushes a up to 1.
    b->Lower(a);
    EXPECT_EQ(Frame()->GetTopLevelWindow(0), b);
    EXPECT_EQ(Frame()->GetTopLevelWindow(1), a);
    EXPECT_EQ(Frame()->FindTopLevelWindow("b"), b);
    EXPECT_EQ(Frame()->GetTopLevelWindow(999), nullptr);
}

// While the frame deletes its windows, one of them deletes another from the same list. The frame
// must notice that the second is already gone; a walk over a copied list would delete it twice.
TEST_F(FrameTree, AWindowWhoseDestructorDeletesAnotherTopLevelWindowIsDeletedOnceWithTheFrame)
{
    struct Owner : LogWindow
    {
        using LogWindow::LogWindow;
        UI::Window* pOwned = nullptr;
        // Runs before the LogWindow destructor, so "owned:Deleted" is logged ahead of
        // "owner:Deleted". Nothing resets pOwned, so the owned window must not be deleted before
        // its owner.
        ~Owner() override { delete pOwned; }
    };
    auto* pOwner = new Owner(Frame(), nullptr, "owner", &log);
    pOwner->pOwned = Make(nullptr, "owned", Rect(0, 9, 0, 9));
    TakeLog();
    host.reset();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"owned:Deleted", "owner:Deleted"}));
}

// A second window is ignored while the slot is taken. Passing null frees the slot, and so does
// deleting the main window.
TEST_F(FrameTree, TheFirstMainWindowStaysAndFillsTheFrame)
{
    LogWindow* a = Make(nullptr, "a", Rect(5, 9, 5, 9));
    LogWindow* b = Make(nullptr, "b", Rect(0, 9, 0, 9));
    Frame()->SetMainWindow(a);
    Frame()->SetMainWindow(b);
    EXPECT_EQ(Frame()->GetMainWindow(), a);
    EXPECT_EQ(a->GetRect(), Rect(0, 399, 0, 299));
    Frame()->SetMainWindow(nullptr);
    EXPECT_EQ(Frame()->GetMainWindow(), nullptr);
    Frame()->SetMainWindow(b);
    delete b;
    EXPECT_EQ(Frame()->GetMainWindow(), nullptr);
}

// One step of the dirty list: the rectangles already in it, the one added, and the exact list
// expected afterwards, order included.
struct MergeCase
{
    // Becomes part of the test's name, so it must be unique and free of spaces and punctuation.
    const char* szName;
    std::vector<Rect> before;
    Rect added;
    std::vector<Rect> after;
};

class DirtyMerge : public HeadlessTest, public ::testing::WithParamInterface<MergeCase>
{
};

TEST_P(DirtyMerge, FollowsTheMergeRule)
{
    const MergeCase& c = GetParam();
    // Empties the dirty list, so that it holds only the rectangles of the case.
    host->Pump();
    // Passing false stores these rectangles unmerged; the assertion after the loop confirms that
    // the starting list is as written before the merging call is made.
    for (const Rect& r : c.before)
        Frame()->InvalidateRect(r, false);
    ASSERT_EQ(Frame()->GetDirtyRects(), c.before);
    Frame()->InvalidateRect(c.added, true);
    EXPECT_EQ(Frame()->GetDirtyRects(), c.after);
}

// Rectangles merge when they share an edge and their bounding box wastes little. In
// BridgeAbsorbsALaterRectangle the new piece joins 0..9 into 0..19, which now touches 20..29, so
// merging has to go on after the first success. A corner contact is not enough: its box would
// cover 400 pixels for 200 dirty ones. TooMuchWaste does share an edge, but its box would cover
// 10000 pixels for 199. Clipping to the 400 x 300 frame comes into play too: 390..420 becomes
// 390..399, and a rectangle starting at 400 vanishes.
INSTANTIATE_TEST_SUITE_P(
    FrameDirty, DirtyMerge,
    ::testing::Values(
        MergeCase{"SharedEdge", {Rect(0, 9, 0, 9)}, Rect(10, 19, 0, 9), {Rect(0, 19, 0, 9)}},
        MergeCase{"OneFreeColumn", {Rect(0, 9, 0, 9)}, Rect(11, 20, 0, 9), {Rect(0, 9, 0, 9), Rect(11, 20, 0, 9)}},
        MergeCase{"CornerOnly", {Rect(0, 9, 0, 9)}, Rect(10, 19, 10, 19), {Rect(0, 9, 0, 9), Rect(10, 19, 10, 19)}},
        MergeCase{"BridgeAbsorbsALaterRectangle",
                  {Rect(0, 9, 0, 9), Rect(20, 29, 0, 9)},
                  Rect(10, 19, 0, 9),
                  {Rect(0, 29, 0, 9)}},
        MergeCase{"Inside", {Rect(0, 99, 0, 99)}, Rect(10, 19, 10, 19), {Rect(0, 99, 0, 99)}},
        MergeCase{"TooMuchWaste", {Rect(0, 0, 0, 99)}, Rect(1, 99, 99, 99), {Rect(0, 0, 0, 99), Rect(1, 99, 99, 99)}},
        MergeCase{"ClippedToTheFrame", {}, Rect(390, 420, -5, 4), {Rect(390, 399, 0, 4)}},
        MergeCase{"WhollyOutside", {Rect(0, 9, 0, 9)}, Rect(400, 420, 0, 9), {Rect(0, 9, 0, 9)}}),
    [](const ::testing::TestParamInfo<MergeCase>& param) { return std::string(param.param.szName); });

TEST_F(FrameDirty, InvalidationsCoalesceIntoOnePostedRedraw)
{
    host->Pump();
    LogWindow* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    // Every move dirties the old and the new place, yet all fifty must share the one event already
    // queued.
    for (int i = 0; i < 50; ++i)
        p->SetGeometry(i * 3, 0, 10, 10);
    EXPECT_EQ(system.GetQueuedEventCount(), 1u);
    EXPECT_TRUE(Frame()->IsRedrawPending());
    EXPECT_EQ(host->Pump(), 1u);
    EXPECT_FALSE(Frame()->IsRedrawPending());
    EXPECT_TRUE(Frame()->GetDirtyRects().empty());
}

TEST_F(FrameDirty, AnInvalidationOutsideTheFramePostsNothing)
{
    host->Pump();
    Frame()->InvalidateRect(Rect(500, 600, 0, 10), true);
    EXPECT_EQ(system.GetQueuedEventCount(), 0u);
}

// A failed post must not leave the frame marked as pending, or later invalidations would wait for
// an event that does not exist.
TEST_F(FrameDirty, AFailedPostIsRetriedByTheNextInvalidation)
{
    host->Pump();
    system.SetPostingFails(true);
    Frame()->InvalidateRect(Rect(0, 9, 0, 9), true);
    EXPECT_FALSE(Frame()->IsRedrawPending());
    system.SetPostingFails(false);
    // The same rectangle adds nothing new to the dirty list, but it must still cause a post.
    Frame()->InvalidateRect(Rect(0, 9, 0, 9), true);
    EXPECT_EQ(system.GetQueuedEventCount(), 1u);
}

// A pending redraw holds back further posts, so an event that vanished would stop painting for
// good without a time limit.
TEST_F(FrameDirty, ALostRedrawNoLongerBlocksPostingAfterThreeSeconds)
{
    host->Pump();
    Frame()->InvalidateRect(Rect(0, 9, 0, 9), true);
    EXPECT_EQ(system.GetQueuedEventCount(), 1u);
    // The event is lost: drop it from the queue without delivering.
    system.SetEventHandler(host->GetNativeWindow(), nullptr);
    system.DispatchPostedEvents();
    system.AdvanceTimeMs(2999);
    Frame()->InvalidateRect(Rect(0, 9, 0, 9), true);
    EXPECT_EQ(system.GetQueuedEventCount(), 0u);
    // Now 3500 ms after the post but only 501 ms after the last invalidation: the limit runs from
    // the post, and invalidations in between do not extend it.
    system.AdvanceTimeMs(501);
    Frame()->InvalidateRect(Rect(0, 9, 0, 9), true);
    EXPECT_EQ(system.GetQueuedEventCount(), 1u);
}

// The pixels of the frame's buffer inside rect equal those of the fake screen there.
void ExpectPresented(const UI::Native::HeadlessWindowSystem& system, UI::Native::PlatformWindow* hWindow,
                     const UI::PixelBuffer& buffer, const Rect& rect)
{
    // Edges are inclusive, and the stride counts pixels, not bytes. The mask drops the buffer's
    // top byte, which the screen value does not carry. A failed ASSERT leaves only this helper;
    // the calling test continues.
    for (int32_t y = rect.top; y <= rect.bottom; ++y)
        for (int32_t x = rect.left; x <= rect.right; ++x)
            ASSERT_EQ(system.GetWindowPixel(hWindow, Point(x, y)),
                      buffer.GetData()[y * buffer.GetStride() + x] & 0xFFFFFF)
                << "at " << x << "," << y;
}

// The first pass checks the painting order, the second that a small change copies only its own
// area.
TEST_F(FramePainting, ThePassPaintsBackgroundThenWindowsBottomToTopAndPresentsExactlyTheDirtyRects)
{
    Frame()->SetBackgroundColor(0x202020);
    LogWindow* below = Make(nullptr, "below", Rect(10, 59, 10, 59));
    LogWindow* above = Make(nullptr, "above", Rect(40, 89, 40, 89));
    // Child coordinates are relative to the parent: 5..14 inside a window starting at 10 gives
    // 15..24 in the frame.
    LogWindow* child = Make(below, "child", Rect(5, 14, 5, 14));
    below->fill = 0xFF0000;
    above->fill = 0x00FF00;
    child->fill = 0x0000FF;
    Frame()->InvalidateRect(Frame()->GetRect(), true);
    host->Pump();
    system.TakeBlits();
    const UI::Native::PlatformWindow* hWindow = host->GetNativeWindow();
    auto at = [&](int x, int y) {
        return system.GetWindowPixel(const_cast<UI::Native::PlatformWindow*>(hWindow), Point(x, y));
    };
    EXPECT_EQ(at(0, 0), 0x202020u);
    EXPECT_EQ(at(12, 12), 0xFF0000u);
    EXPECT_EQ(at(16, 16), 0x0000FFu); // child at (15..24)
    EXPECT_EQ(at(45, 45), 0x00FF00u); // above wins the overlap
    EXPECT_EQ(at(85, 85), 0x00FF00u);

    // Two separate changes: exactly their rectangles are copied.
    child->SetColor(1); // repaints child
    // Setting the field does not invalidate anything, so the next line marks just a corner. Its
    // local 0..4 becomes 40..44 in the frame.
    above->fill = 0xFFFF00;
    above->Invalidate(Rect(0, 4, 0, 4));
    host->Pump();
    const std::vector<UI::Native::HeadlessWindowSystem::Blit> blits = system.TakeBlits();
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(blits[0].rect, Rect(15, 24, 15, 24));
    EXPECT_EQ(blits[1].rect, Rect(40, 44, 40, 44));
    EXPECT_EQ(at(41, 41), 0xFFFF00u);
    // The window's fill is yellow by now, so green here proves that painting was clipped to the
    // dirty rectangle.
    EXPECT_EQ(at(46, 46), 0x00FF00u); // outside the dirty rectangle: untouched
    const UI::PixelBuffer& buffer = *host->GetDrawContext()->GetBuffer();
    for (const auto& blit : blits)
        ExpectPresented(system, host->GetNativeWindow(), buffer, blit.rect);
}

// Transparency runs the opposite way to opacity: 255 means invisible. Both spots must show the
// black background instead of the red fill.
TEST_F(FramePainting, HiddenAndFullyTransparentWindowsAreNotDrawn)
{
    LogWindow* hidden = Make(nullptr, "hidden", Rect(0, 9, 0, 9));
    LogWindow* clear = Make(nullptr, "clear", Rect(20, 29, 0, 9));
    hidden->fill = 0xFF0000;
    clear->fill = 0xFF0000;
    hidden->Hide();
    clear->SetTransparency(255);
    Frame()->InvalidateRect(Frame()->GetRect(), true);
    host->Pump();
    EXPECT_EQ(system.GetWindowPixel(host->GetNativeWindow(), Point(5, 5)), 0u);
    EXPECT_EQ(system.GetWindowPixel(host->GetNativeWindow(), Point(25, 5)), 0u);
}

// Two ways a change could get lost: a redraw arriving while painting is off, and an invalidation
// made in the middle of a pass.
TEST_F(FramePainting, PaintingDisabledKeepsTheDirtyListAndAWindowChangingWhilePaintingIsPaintedAgain)
{
    host->Pump();
    Frame()->SetPaintingEnabled(false);
    Frame()->InvalidateRect(Rect(0, 9, 0, 9), true);
    host->Pump();
    EXPECT_EQ(Frame()->GetDirtyRects(), (std::vector<Rect>{Rect(0, 9, 0, 9)}));
    Frame()->SetPaintingEnabled(true);

    struct Restless : LogWindow
    {
        using LogWindow::LogWindow;
        int iPaints = 0;
        void Paint(UI::DrawContext* pDC) override
        {
            // Invalidates during the first paint only; doing it each time would request passes
            // without end.
            if (++iPaints == 1)
                Invalidate();
            LogWindow::Paint(pDC);
        }
    };
    auto* p = new Restless(Frame(), nullptr, "restless", &log);
    p->SetGeometry(0, 0, 10, 10);
    host->Pump();
    EXPECT_EQ(p->iPaints, 1);
    // The request made during painting was neither wiped with the finished pass's list nor served
    // within the same Pump, but queued as a new event.
    EXPECT_EQ(system.GetQueuedEventCount(), 1u); // the pass asked for the next one
    host->Pump();
    EXPECT_EQ(p->iPaints, 2);
    EXPECT_EQ(system.GetQueuedEventCount(), 0u);
}

// The first copy happens before any Pump; the rectangle also goes through the normal posted
// redraw, which gives the second copy.
TEST_F(FramePainting, RepaintRectNowCopiesAtOnceAndPaintsOnceMoreLater)
{
    host->Pump();
    Frame()->RepaintRectNow(Rect(0, 9, 0, 9));
    EXPECT_EQ(system.TakeBlits().size(), 1u);
    EXPECT_EQ(system.GetQueuedEventCount(), 1u);
    host->Pump();
    EXPECT_EQ(system.TakeBlits().size(), 1u);
}

TEST_F(FramePainting, ABackgroundImageOfTheFrameSizeIsDrawnWithoutTheColour)
{
    UI::Image image(Size(400, 300), 0x00336699);
    Frame()->SetBackgroundColor(0xFF0000);
    Frame()->SetBackgroundImage(image);
    Frame()->InvalidateRect(Frame()->GetRect(), true);
    host->Pump();
    EXPECT_EQ(system.GetWindowPixel(host->GetNativeWindow(), Point(200, 150)), 0x336699u);
    // A smaller image is neither stretched nor tiled: it covers the top left corner, and the
    // centre shows the background colour.
    Frame()->SetBackgroundImage(UI::Image(Size(10, 10), 0x00336699));
    Frame()->InvalidateRect(Frame()->GetRect(), true);
    host->Pump();
    EXPECT_EQ(system.GetWindowPixel(host->GetNativeWindow(), Point(5, 5)), 0x336699u);
    EXPECT_EQ(system.GetWindowPixel(host->GetNativeWindow(), Point(200, 150)), 0xFF0000u);
}

TEST_F(FramePainting, ResizingTheFrameResizesTheMainWindowAndAnEmptyRectMakesOnePixel)
{
    LogWindow* main = Make(nullptr, "main", Rect(0, 9, 0, 9));
    Frame()->SetMainWindow(main);
    Frame()->SetSize(Rect(0, 199, 0, 99));
    EXPECT_EQ(main->GetRect(), Rect(0, 199, 0, 99));
    // With inclusive edges, 0, 0, 0, 0 is a single pixel, so the frame never gets a zero size from
    // an empty rectangle.
    Frame()->SetSize(Rect());
    EXPECT_EQ(Frame()->GetRect(), Rect(0, 0, 0, 0));
}

// The native content area starts at (50, 40) on the screen, so the screen position (80, 60)
// becomes (30, 20) in the frame.
TEST_F(FramePainting, TheMousePositionIsInFrameCoordinates)
{
    system.SetMousePosition(Point(50 + 30, 40 + 20));
    EXPECT_EQ(Frame()->GetMousePosition(), Point(30, 20));
    EXPECT_EQ(Frame()->GetScreenOrigin(), Point(50, 40));
}
} // namespace

namespace
{
// A plain box with a line of text. It paints in its own coordinates, starting at (0, 0), and draws
// the box first because the text would otherwise be covered.
class LabelWindow : public UI::Window
{
public:
    LabelWindow(UI::Frame* pFrame, UI::Window* pParent, const char* szText)
        : UI::Window(pFrame, pParent, "label")
        , m_strText(szText)
    {
    }
    void Paint(UI::DrawContext* pDC) override
    {
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), UI::DrawContext::Fill, 0x2A2F36, GetEffectiveTransparency());
        pDC->DrawText(GetContext()->GetFont(UI::FontRef()), Point(4, 2), m_strText, 0xE0E4EA,
                      GetEffectiveTransparency());
        UI::Window::Paint(pDC);
    }

private:
    String m_strText;
};

// Writes a picture for people to look at. The file is not compared with anything; the checks are
// that the screen matches the frame's buffer and that the indicator surrounds the focused pad.
TEST_F(FramePainting, AScreenshotOfAFrameShowsItsWindowsLabelsAndFocusFrame)
{
    Frame()->SetBackgroundColor(0x16191D);
    LogWindow* panel = Make(nullptr, "panel", Rect(20, 379, 20, 279));
    panel->fill = 0x30363F;
    const char* const texts[] = {"Kick", "Snare", "Closed Hat", "Open Hat"};
    const Color colours[] = {0xD9534F, 0xF0AD4E, 0x5BC0DE, 0x5CB85C};
    std::vector<UI::Window*> pads;
    for (int i = 0; i < 4; ++i)
    {
        // Pads are 75 wide at a step of 85, leaving gaps of 10; the last covers 275..349 of the
        // panel's 360 columns. They end at row 104, just above the labels at 110.
        LogWindow* pad = Make(panel, "pad", Rect(Point(20 + i * 85, 30), Size(75, 75)));
        pad->fill = colours[i];
        auto* label = new LabelWindow(Frame(), panel, texts[i]);
        label->SetGeometry(20 + i * 85, 110, 75, 17);
        pads.push_back(pad);
    }
    // Spans the same columns as the row of pads, 20..349, and lets the panel show through the
    // white.
    LogWindow* faded = Make(panel, "faded", Rect(Point(20, 150), Size(330, 40)));
    faded->fill = 0xFFFFFF;
    faded->SetTransparency(180);
    Frame()->m_FocusChain = pads;
    Frame()->SetFocus(pads[1]);
    host->KeyDown(UI::Native::kKeyTab); // shows the focus frame around "Snare"
    host->Pump();
    const Rect content = system.GetContentBounds(host->GetNativeWindow());
    const UI::PixelBuffer& screen = system.GetScreen();
    const std::filesystem::path dir = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots" / "UI";
    std::filesystem::create_directories(dir);
    // The pointer starts at the content's top left pixel within the whole screen. Passing the
    // screen's stride, not the content's width, makes each row begin in the right place.
    ASSERT_TRUE(UI::WritePngFile((dir / "frame.png").c_str(),
                                 screen.GetData() + content.top * screen.GetStride() + content.left, screen.GetStride(),
                                 content.GetSize(), false));
    ExpectPresented(system, host->GetNativeWindow(), *host->GetDrawContext()->GetBuffer(), Frame()->GetRect());
    const UI::Window* pIndicator = Frame()->GetFocusIndicator();
    // Holds without a Tick: on its first appearance the indicator is placed at once, and glides
    // only when the focus moves later.
    EXPECT_EQ(pIndicator->GetAbsoluteRect(), pads[1]->GetAbsoluteRect());
}
} // namespace
