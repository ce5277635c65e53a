/*
 * Sends mouse and key events through a headless host and checks which windows hear them, in what
 * order and in whose coordinates. The fixtures build small window trees whose windows write to one
 * shared log, and a test compares that log as a whole. Mouse events start at the deepest window
 * under the pointer and move outwards until one is handled; keys start at the main window and go
 * on from the focus window. Setup and focus changes log as well, so tests empty the log before the
 * step they examine.
 */
#include "HeadlessUI.h"

#include "UI/Dialog/Base.h"
#include "UI/PushButton.h"
#include "UI/FocusIndicator.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/WindowSystem.h"

namespace
{
using HeadlessUI::HeadlessTest;
using HeadlessUI::LogWindow;
using MouseRouting = HeadlessTest;
using KeyRouting = HeadlessTest;

// back (0..199) holds mid (10..109), which holds deep (10..49 inside mid); front overlaps
// back's right part.
class MouseTree : public HeadlessTest
{
protected:
    MouseTree()
    {
        // Child rectangles are relative to the parent, so deep covers 20 to 59 in the frame. front
        // is made after back and lies above it where the two overlap.
        back = Make(nullptr, "back", Rect(0, 199, 0, 199));
        mid = Make(back, "mid", Rect(10, 109, 10, 109));
        deep = Make(mid, "deep", Rect(10, 49, 10, 49));
        front = Make(nullptr, "front", Rect(150, 249, 0, 99));
        TakeLog();
    }
    LogWindow* back;
    LogWindow* mid;
    LogWindow* deep;
    LogWindow* front;
};

// The frame point (25, 25) is (5, 5) in deep and (15, 15) in mid. mid takes the press, so back
// hears nothing.
TEST_F(MouseTree, APressReachesTheDeepestWindowAndBubblesOutwards)
{
    mid->bHandleMouse = true;
    EXPECT_TRUE(host->MouseDown(Point(25, 25)));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"deep:Down (5,5) m1", "mid:Down (15,15) m1"}));
    EXPECT_EQ(system.GetUserFocusWindow(), host->GetNativeWindow());
}

// front and back are siblings, so this is not bubbling to a parent: the press goes on to the
// window lying beneath. x = 160 is 10 in front, which starts at 150.
TEST_F(MouseTree, AnUnhandledPressFallsThroughToWindowsUnderneath)
{
    EXPECT_FALSE(host->MouseDown(Point(160, 50)));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"front:Down (10,50) m1", "back:Down (160,50) m1"}));
}

TEST_F(MouseTree, DisabledAndHiddenSubtreesAreSkipped)
{
    // Disabling mid also takes deep out of the search, though deep itself is enabled.
    mid->SetEnabled(false);
    host->MouseDown(Point(25, 25));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"back:Down (25,25) m1"}));
    mid->SetEnabled(true);
    deep->Hide();
    TakeLog();
    host->MouseDown(Point(25, 25));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"mid:Down (15,15) m1", "back:Down (25,25) m1"}));
}

TEST_F(MouseTree, TheCaptureWindowGetsEveryEventInItsOwnCoordinates)
{
    // deep starts at (20, 20) in the frame, so (300, 280) becomes (280, 260), and points above or
    // left of it turn negative.
    Frame()->SetMouseCapture(deep);
    host->MouseMove(Point(300, 280)); // outside every window
    host->MouseUp(Point(0, 0));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"deep:Move (280,260)", "deep:Up (-20,-20)"}));
    Frame()->SetMouseCapture(mid); // the old capture window hears a release at (0, 0)
    // Setting the same window again is no change, so the log holds one release, not two. Giving up
    // the capture below logs none.
    Frame()->SetMouseCapture(mid);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"deep:Up (0,0)"}));
    Frame()->ReleaseMouseCapture();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(MouseTree, MovesWithoutAButtonReachOnlyWindowsThatAskButTheCursorFollowsItsOwner)
{
    // mid and deep both have a cursor and mid wins. No window hears the move itself, since no
    // button is held.
    mid->SetCursor(UI::Cursor(UI::Cursor::PointingHand));
    deep->SetCursor(UI::Cursor(UI::Cursor::IBeam));
    host->MouseMove(Point(25, 25));
    EXPECT_TRUE(TakeLog().empty());
    // The outermost window with its own cursor on the path owns it.
    EXPECT_EQ(system.GetCurrentCursor().GetType(), uint32_t(UI::Cursor::PointingHand));
    deep->SetWantsMouseMoves(true);
    host->MouseMove(Point(26, 25));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"deep:Move (6,5)"}));
    // Over no window at all the cursor falls back to the default.
    host->MouseMove(Point(300, 280));
    EXPECT_EQ(system.GetCurrentCursor(), UI::Cursor());
}

TEST_F(MouseTree, TheWheelCarriesItsDelta)
{
    deep->bHandleMouse = true;
    // One wheel step counts 120, so -2 steps arrive as -240.
    EXPECT_TRUE(host->Wheel(Point(25, 25), -2));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"deep:Wheel-240 (5,5)"}));
}

TEST_F(MouseTree, TheFocusIndicatorNeverTakesTheMouse)
{
    // The focus puts the visible indicator on deep, the very window pressed below.
    Frame()->SetFocus(deep);
    Frame()->ShowFocusIndicator();
    UI::FocusIndicator* pIndicator = Frame()->GetFocusIndicator();
    ASSERT_TRUE(pIndicator->IsVisible());
    deep->bHandleMouse = true;
    TakeLog();
    EXPECT_TRUE(host->MouseDown(Point(25, 25)));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"deep:Down (5,5) m1"}));
}

TEST_F(MouseTree, AModalDialogTakesEveryMouseEventAndBlocksWhileItAppears)
{
    auto* pDialog = new UI::Dialog::Base(Frame(), nullptr, "dialog", "", UI::Dialog::Base::SlideUp, true, true);
    pDialog->SetGeometry(300, 200, 50, 50);
    // The dialog has no control yet and is active at once. The press at (25, 25) lies outside it
    // and over deep, yet no logged window hears it.
    pDialog->slotShowDialog();
    ASSERT_EQ(Frame()->GetActiveDialog(), pDialog);
    host->MouseDown(Point(25, 25));
    EXPECT_TRUE(TakeLog().empty());
    // Shown again with a control, it is still sliding in: input is blocked.
    pDialog->HideDialog(false);
    new UI::PushButton(Frame(), pDialog, "control", "OK");
    pDialog->slotShowDialog();
    ASSERT_EQ(pDialog->GetDialogState(), UI::Dialog::Base::Showing);
    // This point is inside the dialog, which shows that the block during the slide covers the
    // dialog's own area too.
    EXPECT_FALSE(host->MouseDown(Point(310, 210)));
    pDialog->HideDialog(false);
    host->MouseDown(Point(25, 25));
    EXPECT_EQ(TakeLog().front(), "deep:Down (5,5) m1");
}

TEST_F(MouseTree, HandlersThatDeleteWindowsDuringRoutingAreSafe)
{
    // Deleting mid also deletes deep, whose handler is still running; LogWindow has copied its
    // answer beforehand. The answer is false, so the press moves on to the next surviving window.
    deep->onMouseDown = [&] { delete mid; };
    EXPECT_FALSE(host->MouseDown(Point(25, 25)));
    // mid and deep are gone; the event bubbles on to back, which still stands.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"deep:Down (5,5) m1", "mid:Deleted", "back:ChildRemoved mid",
                                                   "deep:Deleted", "back:Down (25,25) m1"}));
    front->onMouseDown = [&] { delete front; };
    back->bHandleMouse = true;
    EXPECT_TRUE(host->MouseDown(Point(160, 50)));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"front:Down (10,50) m1", "front:Deleted", "back:Down (160,50) m1"}));
}

TEST_F(MouseTree, ACursorOwnerDeletedByTheHandlerIsNotApplied)
{
    deep->SetCursor(UI::Cursor(UI::Cursor::IBeam));
    // Without a held button the move would not reach inner, which never asked for moves, and
    // nothing would be deleted.
    system.SetMouseButtons(UI::Native::kLeftButtonBit);
    struct Deleter : LogWindow
    {
        using LogWindow::LogWindow;
        bool OnMouseMove(const Point&, uint32_t) override
        {
            // The parent is deep, the window whose cursor would apply, and inner goes with it. The
            // handler touches no member afterwards.
            delete GetParent();
            return false;
        }
    };
    auto* pInner = new Deleter(Frame(), deep, "inner", &log);
    pInner->SetGeometry(0, 0, 10, 10);
    host->MouseMove(Point(22, 22));
    EXPECT_EQ(system.GetCurrentCursor(), UI::Cursor());
}

TEST_F(MouseRouting, InputIsIgnoredWithoutANativeWindowOrWhileBlocked)
{
    LogWindow* p = Make(nullptr, "w", Rect(0, 99, 0, 99));
    p->bHandleMouse = true;
    p->bHandleKeys = true;
    Frame()->SetMainWindow(p);
    {
        UI::Frame other(&context, host->GetNativeWindow(), nullptr, Point(0, 0), "other", Rect(0, 9, 0, 9));
        // The block lasts as long as this object. It is made for the other frame, and the host's
        // frame ignores clicks and keys until the scope ends.
        UI::ModalInputBlock block(&context, &other);
        EXPECT_FALSE(host->Click(Point(5, 5)));
        EXPECT_FALSE(host->KeyDown('A'));
    }
    EXPECT_TRUE(host->Click(Point(5, 5)));
    // Without its native window the frame ignores input even though no block is left.
    Frame()->AttachNativeWindow(nullptr, nullptr);
    EXPECT_FALSE(host->Click(Point(5, 5)));
    EXPECT_FALSE(host->KeyDown('A'));
}

class KeyTree : public HeadlessTest
{
protected:
    KeyTree()
    {
        main = Make(nullptr, "main", Rect(0, 399, 0, 299));
        // Tests rely on main being both the frame's main window and the ancestor of panel and
        // field, so a key could reach it by two routes.
        Frame()->SetMainWindow(main);
        panel = Make(main, "panel", Rect(0, 99, 0, 99));
        field = Make(panel, "field", Rect(0, 9, 0, 9));
        TakeLog();
    }
    LogWindow* main;
    LogWindow* panel;
    LogWindow* field;
};

// main is asked first as the main window and not again as panel's parent. Once panel handles keys,
// the route still passes main and field before it.
TEST_F(KeyTree, KeysGoToTheMainWindowThenTheFocusWindowAndItsAncestors)
{
    Frame()->SetFocus(field);
    TakeLog();
    EXPECT_FALSE(host->KeyDown('A'));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"main:KeyDown 65", "field:KeyDown 65", "panel:KeyDown 65"}));
    panel->bHandleKeys = true;
    EXPECT_TRUE(host->KeyUp('A'));
    EXPECT_TRUE(host->Char('a'));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"main:KeyUp 65", "field:KeyUp 65", "panel:KeyUp 65", "main:Char a",
                                                   "field:Char a", "panel:Char a"}));
}

// Here main is both the main window and the focus window, yet a key is logged once.
TEST_F(KeyTree, AFocusedMainWindowGetsEachKeyOnce)
{
    Frame()->SetFocus(main);
    TakeLog();
    host->KeyDown('B');
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"main:KeyDown 66"}));
}

TEST_F(KeyTree, AKeyNobodyTakesGoesToTheKeyTargetFrameOnce)
{
    UI::Native::HeadlessHost popup(system, &context, Rect(Point(500, 100), Size(50, 50)), "Popup");
    auto* pPopupWindow = new LogWindow(popup.GetFrame(), nullptr, "popupwin", &log);
    popup.GetFrame()->SetFocus(pPopupWindow);
    // popupwin leaves the key unhandled, so it starts over in this frame: main first, then its
    // focus window field, which takes it.
    context.m_pKeyTargetFrame = Frame();
    system.SetUserFocusWindow(host->GetNativeWindow());
    Frame()->SetFocus(field);
    field->bHandleKeys = true;
    TakeLog();
    EXPECT_TRUE(popup.KeyDown(UI::Native::kKeyEscape));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"popupwin:KeyDown 27", "main:KeyDown 27", "field:KeyDown 27"}));
    field->bHandleKeys = false;
    EXPECT_FALSE(host->KeyDown(UI::Native::kKeyEscape)); // the key-target frame itself does not pass it on
}

// field answers false, and panel is both its parent and the new focus window, yet panel gets no
// KeyDown: the route ends with the deleted window.
TEST_F(KeyTree, AHandlerThatDeletesItsWindowOrMovesTheFocusIsSafe)
{
    Frame()->SetFocus(field);
    field->onKeyDown = [&] {
        Frame()->SetFocus(panel);
        delete field;
    };
    TakeLog();
    EXPECT_FALSE(host->KeyDown('C'));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"main:KeyDown 67", "field:KeyDown 67", "field:FocusOut",
                                                   "panel:FocusIn", "field:Deleted", "panel:ChildRemoved field"}));
    EXPECT_EQ(Frame()->GetFocusWindow(), panel);
}

TEST_F(KeyTree, AnActiveDialogTakesKeysBeforeTheFocusWindowAndEscapeRejectsIt)
{
    auto* pDialog = new UI::Dialog::Base(Frame(), main, "dialog", "", UI::Dialog::Base::SlideUp, false, true);
    pDialog->slotShowDialog();
    Frame()->SetFocus(field);
    TakeLog();
    // main still hears Escape first; then the dialog takes it, so field sees no key.
    EXPECT_TRUE(host->KeyDown(UI::Native::kKeyEscape));
    EXPECT_EQ(pDialog->GetDialogState(), UI::Dialog::Base::Hiding);
    // Hiding takes time, so the clock is moved on and the frame's timer run by hand. After the
    // step at 465 ms the dialog is hidden and no longer active.
    for (uint32_t uMs : {155u, 310u, 465u})
    {
        system.SetTimeMs(uMs);
        Frame()->OnTimer();
    }
    EXPECT_FALSE(pDialog->IsVisible());
    EXPECT_EQ(Frame()->GetActiveDialog(), nullptr);
    // The hide takes the focus from the field.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"main:KeyDown 27", "field:FocusOut"}));
}
} // namespace
