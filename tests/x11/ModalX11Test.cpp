// Menus, the menu bar strip, alerts and the value field on a real X server, answered with
// XTest input from inside their nested loops.
#include "ModalInput.h"

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "UI/Native/Alert.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/InPlaceEditor.h"
#include "UI/Native/MenuBar.h"
#include "UI/Native/MenuBarStrip.h"
#include "UI/Native/MenuWindow.h"
#include "UI/Native/PopupMenu.h"
#include "object/Object.h"
#include "platform/EventLoop.h"
#include "support/XRequests.h"

using UI::Native::HostWindow;
using UI::Native::MenuLayout;
using UI::Native::PopupMenu;
using X11Testing::InputScript;
using X11Testing::RecordingWindow;

namespace X11Testing
{
// Records the slots the menu bar calls.
class MenuTarget : public Object
{
    // Menu entries name these slots by text, as in "1slotOpen()", so a renamed slot has to be
    // changed in both places.
    TAMBORO_OBJECT(X11Testing::MenuTarget, Object, SLOTS((slotOpen), (slotSave)))

public:
    MenuTarget() : Object("Menu Target") {}
    std::vector<std::string> calls;
    void slotOpen() { calls.push_back("open"); }
    void slotSave() { calls.push_back("save"); }
};
} // namespace X11Testing

namespace
{
// Parts for the scripts that answer a modal call. A test builds an InputScript first and then
// makes the blocking call; the script's timer runs its steps in that call's nested loop. Steps
// either wait by returning false until a state is reached, or act once and return true.
class ModalX11 : public X11Testing::X11Test
{
protected:
    // The screen point at the middle of entry uIndex of a menu shown with its corner at pt.
    static Point EntryCentre(const PopupMenu& menu, uint32_t uIndex, const Point& at)
    {
        // The row comes from MenuLayout relative to the menu, then moves by the menu's corner. The
        // result fits only a menu that really opened at that corner, not one that was pushed back
        // onto the screen.
        const Rect row = MenuLayout::RowRect(menu, uIndex, MenuLayout::Width(menu)).Offset(at);
        return Point(row.left + row.Width() / 2, row.top + row.Height() / 2);
    }

    void Click(const Point& pt)
    {
        MoveTo(pt.x, pt.y);
        Button(1, true);
        Button(1, false);
    }
    void Tap(unsigned long keysym)
    {
        Key(keysym, true);
        Key(keysym, false);
    }

    // A step that waits until a popup holds the pointer grab.
    InputScript::Step WaitForGrab()
    {
        // The grab shows that the popup is ready for input; a click or key sent earlier could go
        // to the window below or be lost.
        return [this] { return X11Testing::PointerGrabbedElsewhere(m_pClient); };
    }
    // A step that does something once.
    static InputScript::Step Do(std::function<void()> fn)
    {
        // Reporting done at once makes the script go on to its next step on a later tick, so the
        // program's loop runs in between.
        return [fn = std::move(fn)] {
            fn();
            return true;
        };
    }

    // Writes the screen's area rc as a PNG screenshot; its path.
    std::string ScreenshotOf(const std::string& strName, const Rect& rc)
    {
        // Grabs the whole 1280 x 800 screen, so rc has to lie inside it. The edges are inclusive:
        // Size(420, 240) at (280, 180) runs to column 699 and row 419.
        const std::vector<uint32_t> screen = Grab(DefaultRootWindow(m_pClient), 1280, 800);
        std::vector<uint32_t> area;
        for (int32_t y = rc.top; y <= rc.bottom; ++y)
            for (int32_t x = rc.left; x <= rc.right; ++x)
                area.push_back(screen[size_t(y) * 1280 + size_t(x)]);
        return Screenshot(strName, area, rc.Width(), rc.Height());
    }

    // A shown host window at rc whose frame is the context's main frame.
    std::unique_ptr<HostWindow> MakeHost(const Rect& rc)
    {
        auto pHost = std::make_unique<HostWindow>(m_pContext.get(), "Modal");
        pHost->Create(nullptr, "Modal", rc, false, true, nullptr, false);
        pHost->GetFrame()->SetPaintingEnabled(true);
        m_pContext->m_pMainFrame = pHost->GetFrame();
        return pHost;
    }
};

// Zero, One, -, Thousand (id 1000), More > {Inner (id 9003), Other}, Checked, Save (Ctrl+S).
void FillTestMenu(PopupMenu& menu, SharedPtr<PopupMenu>& sub)
{
    // The separator takes an index of its own: Thousand has index 3 and More index 4. One is given
    // no id and answers 1, its index.
    menu.AddItem("Zero");
    menu.AddItem("One");
    menu.AddSeparator();
    menu.AddItem("Thousand", false, std::nullopt, 1000);
    sub = SharedPtr<PopupMenu>(new PopupMenu());
    sub->AddItem("Inner", false, std::nullopt, 9003);
    sub->AddItem("Other");
    // The 77 belongs to the entry that opens the submenu; choosing Inner inside the submenu
    // answers 9003 and not this.
    menu.AddSubmenu("More", sub, 77);
    menu.AddItem("Checked", true);
    menu.InsertItem(false, "Save", false, nullptr, std::nullopt, String(), PopupMenu::kShortcutCommand, 'S',
                    SharedPtr<PopupMenu>(), std::nullopt, std::nullopt);
}
} // namespace

TEST_F(ModalX11, APoppedUpMenuAnswersTheClickedEntrysIdAndASubmenuEntryItsOwn)
{
    PopupMenu menu;
    SharedPtr<PopupMenu> sub;
    FillTestMenu(menu, sub);
    const Point at(300, 200);

    {
        // The script has to exist before Popup, which returns only after an answer. Index 3 is the
        // entry with id 1000.
        InputScript script(m_pClient, {WaitForGrab(), Do([&] { Click(EntryCentre(menu, 3, at)); })});
        EXPECT_EQ(menu.Popup(at), (PopupMenu::Choice{true, 1000}));
        EXPECT_TRUE(script.Finished());
    }
    std::vector<Rect> shown;
    std::string strShot;
    {
        const Point more = EntryCentre(menu, 4, at);
        InputScript script(m_pClient, {WaitForGrab(), Do([&] { MoveTo(more.x, more.y); }),
                                       [&] { return X11Testing::ShownPopups(m_pClient).size() == 2; }, Do([&] {
                                           // XQueryTree lists children from bottom to top, so
                                           // shown[0] is the menu and shown[1] the submenu opened
                                           // over it. They are noted here because the popups are
                                           // gone once Popup returns.
                                           shown = X11Testing::ShownPopups(m_pClient);
                                           strShot =
                                               ScreenshotOf("menu-with-submenu", Rect(Point(280, 180), Size(420, 240)));
                                           // Along the row into the submenu, then onto its first entry.
                                           MoveTo(shown[1].left + 10, more.y);
                                           Click(EntryCentre(*sub, 0, shown[1].TopLeft()));
                                       })});
        EXPECT_EQ(menu.Popup(at), (PopupMenu::Choice{true, 9003})) << "a submenu's entry answers its own id";
        EXPECT_TRUE(script.Finished());
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].TopLeft(), at);
    EXPECT_EQ(shown[0].GetSize(), Size(MenuLayout::Width(menu), MenuLayout::Height(menu)));
    // right is the last column inside the menu, so the submenu starts one pixel further without
    // overlap.
    EXPECT_EQ(shown[1].left, shown[0].right + 1) << "the submenu opens at the right of its menu";
    EXPECT_FALSE(strShot.empty());
    std::printf("Screenshot: %s\n", strShot.c_str());
    EXPECT_TRUE(X11Testing::ShownPopups(m_pClient).empty()) << "the menus are gone after the choice";
}

TEST_F(ModalX11, EscapeAClickOutsideOrTheKeysAnswerAPoppedUpMenu)
{
    PopupMenu menu;
    SharedPtr<PopupMenu> sub;
    FillTestMenu(menu, sub);
    const Point at(300, 200);
    const struct
    {
        const char* pszHow;
        std::function<void()> answer;
        PopupMenu::Choice expected;
    } cases[] = {
        {"Escape", [&] { Tap(XK_Escape); }, {false, 0}},
        {"a click outside", [&] { Click(Point(100, 100)); }, {false, 0}},
        {"Down, Down, Return",
         [&] {
             // The first Down marks the first entry, index 0, and the second marks One.
             Tap(XK_Down);
             Tap(XK_Down);
             Tap(XK_Return);
         },
         {true, 1}},
        {"Down to the submenu, Right, Return",
         [&] {
             // Four steps go Zero, One, Thousand, More, as the separator is passed over. Right
             // opens the submenu with Inner marked, so Return answers 9003.
             for (int i = 0; i < 4; ++i)
                 Tap(XK_Down);
             Tap(XK_Right);
             Tap(XK_Return);
         },
         {true, 9003}},
    };
    for (const auto& c : cases)
    {
        // The same menu is shown again for each case, so a mark left over from the case before
        // would shift the count of Down keys.
        InputScript script(m_pClient, {WaitForGrab(), Do(c.answer)});
        EXPECT_EQ(menu.Popup(at), c.expected) << c.pszHow;
        EXPECT_TRUE(script.Finished()) << c.pszHow;
    }
}

TEST_F(ModalX11, AMenuOpenedNearTheScreensEdgeStaysOnTheScreen)
{
    PopupMenu menu;
    SharedPtr<PopupMenu> sub;
    FillTestMenu(menu, sub);
    const Size size(MenuLayout::Width(menu), MenuLayout::Height(menu));
    std::vector<Rect> shown;
    InputScript script(m_pClient, {WaitForGrab(), Do([&] {
                                       shown = X11Testing::ShownPopups(m_pClient);
                                       Tap(XK_Escape);
                                   })});
    EXPECT_EQ(menu.Popup(Point(1270, 790)), (PopupMenu::Choice{false, 0}));
    ASSERT_EQ(shown.size(), 1u);
    // At (1270, 790) only 10 pixels would remain to the right and below. The menu is moved so that
    // its last column is 1279 and its last row 799.
    EXPECT_EQ(shown[0], Rect(Point(1280 - size.width, 800 - size.height), size));
}

TEST_F(ModalX11, FileOpenReachesItsSlotFromTheStripByMouseAndByCtrlO)
{
    X11Testing::MenuTarget target;
    std::unique_ptr<HostWindow> pHost = MakeHost(Rect(Point(100, 80), Size(400, 260)));
    UI::Frame* pFrame = pHost->GetFrame();
    auto* pContent = new RecordingWindow(pFrame, "Content", 0x406080);
    pFrame->SetMainWindow(pContent);
    // The content starts below the strip, so the strip's titles stay uncovered and get the clicks.
    pContent->SetGeometry(0, UI::Native::MenuBar::kStripHeight, 400, 260 - UI::Native::MenuBar::kStripHeight);

    SharedPtr<PopupMenu> file(new PopupMenu());
    SharedPtr<PopupMenu> edit(new PopupMenu());
    file->InsertItem(false, "&Open...", false, &target, std::nullopt, "1slotOpen()", PopupMenu::kShortcutCommand, 'O',
                     SharedPtr<PopupMenu>(), std::nullopt, std::nullopt);
    file->InsertItem(false, "&Save", false, &target, std::nullopt, "1slotSave()", PopupMenu::kShortcutCommand, 'S',
                     SharedPtr<PopupMenu>(), std::nullopt, std::nullopt);
    file->AddSeparator();
    file->AddItem("&Quit");
    edit->AddItem("&Undo");
    edit->AddItem("&Redo");
    UI::Native::MenuBar* pBar = pHost->GetMenuBar();
    pBar->InstallMenu("&File", file, true);
    pBar->InstallMenu("&Edit", edit, true);
    ASSERT_NE(pBar->GetStrip(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pFrame->GetDirtyRects().empty(); }));

    const Point origin = pFrame->GetScreenOrigin();
    const Rect title = pBar->GetStrip()->GetTitleRect(0).Offset(origin);
    // The menu hangs directly under its title; bottom is the last row inside the title, hence the
    // + 1.
    const Point below(title.left, title.bottom + 1);
    std::string strShot;
    // No call blocks here: the pump below delivers the click on the title, and the menu then runs
    // its loop from inside that delivery. The click step has returned by then, so the script's
    // timer can go on with the next steps in the nested loop.
    InputScript script(m_pClient, {Do([&] { Click(Point(title.left + 10, title.top + 8)); }), WaitForGrab(), Do([&] {
                                       SyncWithServer();
                                       PumpFor(50); // the strip paints its open title
                                       strShot = ScreenshotOf("menu-bar-file", Rect(Point(90, 70), Size(420, 200)));
                                       Click(EntryCentre(*file, 0, below));
                                   })});
    ASSERT_TRUE(PumpUntil([&] { return !target.calls.empty(); }));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"open"}));
    EXPECT_FALSE(strShot.empty());
    std::printf("Screenshot: %s\n", strShot.c_str());

    // The shortcut: Ctrl+O over the window runs the same command; the content never sees it.
    MoveTo(origin.x + 200, origin.y + 150);
    PumpFor(30);
    // From here on the list holds only what follows the pointer move, so a KeyDown found later
    // belongs to the shortcut.
    pContent->calls.clear();
    Key(XK_Control_L, true);
    Tap(XK_o);
    Key(XK_Control_L, false);
    ASSERT_TRUE(PumpUntil([&] { return target.calls.size() == 2; }));
    EXPECT_EQ(target.calls.back(), "open");
    PumpFor(50);
    // Control's own KeyDown may be in the list. Letters arrive as their capital's code, so 'O' is
    // the value to look for.
    for (const RecordingWindow::Call& call : pContent->Of("KeyDown"))
        EXPECT_NE(call.iValue, 'O') << "the shortcut's key went on to the window";
    m_pContext->m_pMainFrame = nullptr;
}

TEST_F(ModalX11, AnAlertAnswersReturnNoEscapeAndItsOwnClose)
{
    const struct
    {
        const char* pszHow;
        int iGesture; // 0 Return, 1 click on "No", 2 Escape, 3 the alert's own close
        bool bResult;
        bool bCancelled;
    } cases[] = {{"Return", 0, true, false},
                 {"No", 1, false, false},
                 {"Escape", 2, false, true},
                 {"its own close", 3, false, true}};
    const char* pszCaption = "Save Changes";
    const char* pszText = "The kit \"Demo\" has unsaved changes. Do you want to save them before the "
                          "window closes? Changes you do not save are lost.";
    // The alert belongs to a window inside a host window: it is transient for the host window.
    std::unique_ptr<HostWindow> pHost = MakeHost(Rect(Point(100, 80), Size(300, 200)));
    auto* pParent = new RecordingWindow(pHost->GetFrame(), "Parent", 0x406080);
    pHost->GetFrame()->SetMainWindow(pParent);
    const ::Window xidHost = UI::Native::X11WindowSystem::ToXWindow(pHost->GetNativeWindow());
    for (const auto& c : cases)
    {
        Rect rcAlert;
        ::Window xidAlert = 0;
        ::Window xidOwner = 0;
        std::string strShot;
        // The first step waits until a window with the caption has the focus and stores its
        // rectangle and id for the second step.
        InputScript script(
            m_pClient,
            {[&] { return X11Testing::FocusedWindowNamed(m_pClient, pszCaption, rcAlert, &xidAlert); }, Do([&] {
                 PumpFor(50);
                 // Read while the alert is open, since the hint goes with the window.
                 XGetTransientForHint(m_pClient, xidAlert, &xidOwner);
                 if (c.iGesture == 0)
                     strShot = ScreenshotOf("alert-yes-no-cancel", rcAlert);
                 if (c.iGesture == 0)
                     Tap(XK_Return);
                 else if (c.iGesture == 2)
                     Tap(XK_Escape);
                 else if (c.iGesture == 3)
                     TestSupport::SendDeleteWindow(m_pClient, xidAlert);
                 else // the third button stands at the left edge, 20 pixels in
                     Click(Point(rcAlert.left + 50, rcAlert.bottom - 32));
             })});
        // Starts as the opposite of what is expected, so a call that leaves the flag untouched
        // fails. The flag matters because No and Escape both return false.
        bool bCancelled = !c.bCancelled;
        EXPECT_EQ(UI::Native::AskYesNoCancel(&bCancelled, pParent, pszCaption, pszText), c.bResult) << c.pszHow;
        EXPECT_EQ(xidOwner, xidHost) << c.pszHow;
        EXPECT_EQ(bCancelled, c.bCancelled) << c.pszHow;
        EXPECT_TRUE(script.Finished()) << c.pszHow;
        if (!strShot.empty())
            std::printf("Screenshot: %s\n", strShot.c_str());
    }
    m_pContext->m_pMainFrame = nullptr;
}

namespace UI::Native
{
// Names a reply in a failure's message.
void PrintTo(Reply reply, std::ostream* pOut)
{
    *pOut << (reply == Reply::Yes ? "Yes" : reply == Reply::No ? "No" : "NotAnswered");
}
} // namespace UI::Native

// A Yes/No question tells the user's "No" (the button, Escape) from no answer at all: its own
// close box (a user who decides later), a request to quit, or a close request for the window it
// stands over, ends it unanswered; that window's close then goes on once the question has
// returned.
TEST_F(ModalX11, AYesNoQuestionTellsNoFromNoAnswer)
{
    using UI::Native::Reply;
    enum Gesture
    {
        kReturn,
        kClickNo,
        kEscape,
        kCloseQuestion,
        kQuit,
        kCloseWindowUnder,
    };
    const struct
    {
        const char* pszHow;
        Gesture eGesture;
        Reply reply;
    } cases[] = {
        {"Return", kReturn, Reply::Yes},
        {"a click on No", kClickNo, Reply::No},
        {"Escape", kEscape, Reply::No},
        {"the question's close box", kCloseQuestion, Reply::NotAnswered},
        {"a request to quit", kQuit, Reply::NotAnswered},
        {"a close request for the window under it", kCloseWindowUnder, Reply::NotAnswered},
    };
    const char* pszCaption = "Restore Changes";
    for (const auto& c : cases)
    {
        // A window of its own each time: the last case closes it.
        std::unique_ptr<HostWindow> pHost = MakeHost(Rect(Point(100, 80), Size(300, 200)));
        auto* pParent = new RecordingWindow(pHost->GetFrame(), "Parent", 0x406080);
        pHost->GetFrame()->SetMainWindow(pParent);
        const ::Window xidHost = UI::Native::X11WindowSystem::ToXWindow(pHost->GetNativeWindow());
        Rect rcAlert;
        ::Window xidAlert = 0;
        InputScript script(
            m_pClient,
            {[&] { return X11Testing::FocusedWindowNamed(m_pClient, pszCaption, rcAlert, &xidAlert); }, Do([&] {
                 PumpFor(50);
                 switch (c.eGesture)
                 {
                 case kReturn:
                     Tap(XK_Return);
                     break;
                 case kClickNo: // left of the default button: both 84 wide, 10 apart, 20 in
                     // Counts from the right edge: margin 20, default button 84, gap 10 and half
                     // of No's 84, together 156 pixels, which is the middle of No.
                     Click(Point(rcAlert.left + rcAlert.Width() - 20 - 84 - 10 - 42, rcAlert.bottom - 32));
                     break;
                 case kEscape:
                     Tap(XK_Escape);
                     break;
                 case kCloseQuestion:
                     TestSupport::SendDeleteWindow(m_pClient, xidAlert);
                     break;
                 case kQuit:
                     // Ends the question's nested loop with no answer. The next case runs a loop
                     // again, so the request must not outlast this one.
                     Platform::EventLoop::Instance().Quit();
                     break;
                 case kCloseWindowUnder:
                     // Goes to the window under the question, not to the question itself; the
                     // request has to end the question first.
                     TestSupport::SendDeleteWindow(m_pClient, xidHost);
                     break;
                 }
             })});
        EXPECT_EQ(UI::Native::AskYesNoReply(pParent, pszCaption, "Restore the changes of the kit?"), c.reply)
            << c.pszHow;
        EXPECT_TRUE(script.Finished()) << c.pszHow;
        if (c.eGesture == kCloseWindowUnder)
        {
            // The order matters: the window must still stand when the question returns, and its
            // close is carried out only once the loop runs again.
            EXPECT_NE(pHost->GetNativeWindow(), nullptr) << "closed under the question";
            EXPECT_TRUE(PumpUntil([&] { return pHost->GetNativeWindow() == nullptr; })) << "the close was lost";
        }
        m_pContext->m_pMainFrame = nullptr;
    }
}

namespace
{
// A keycode without symbols, now typing the keysym (the server's keyboard has no é).
KeyCode SpareKeyFor(Display* pClient, KeySym keysym)
{
    // Searches from the highest keycode down and stops at the first whose symbols are all
    // NoSymbol. Returns 0 when there is none; X keycodes start at 8, so 0 is free for that.
    int iMin = 0;
    int iMax = 0;
    XDisplayKeycodes(pClient, &iMin, &iMax);
    int iPerCode = 0;
    KeySym* pMap = XGetKeyboardMapping(pClient, KeyCode(iMin), iMax - iMin + 1, &iPerCode);
    KeyCode spare = 0;
    for (int code = iMax; code >= iMin && !spare; --code)
    {
        bool bEmpty = true;
        // The map holds iPerCode symbols for each keycode in turn, starting at iMin. With seven
        // for each, the code iMin + 2 has entries 14 to 20.
        for (int i = 0; i < iPerCode; ++i)
            bEmpty = bEmpty && pMap[(code - iMin) * iPerCode + i] == NoSymbol;
        if (bEmpty)
            spare = KeyCode(code);
    }
    XFree(pMap);
    if (spare)
        XChangeKeyboardMapping(pClient, spare, 1, &keysym, 1);
    // Sends the change to the server before the caller types with it; the caller then pumps so
    // that the program can learn of the new mapping.
    XSync(pClient, False);
    return spare;
}
} // namespace

TEST_F(ModalX11, TheValueFieldCoversItsRectangleTakesTypedTextAndEndsByReturnEscapeOrAClickOutside)
{
    std::unique_ptr<HostWindow> pHost = MakeHost(Rect(Point(50, 60), Size(400, 300)));
    UI::Frame* pFrame = pHost->GetFrame();
    // The screen coordinates expected below are worked out from this origin.
    ASSERT_EQ(pFrame->GetScreenOrigin(), Point(50, 60));
    const KeyCode eacute = SpareKeyFor(m_pClient, XK_eacute);
    ASSERT_NE(eacute, 0);
    PumpFor(50);
    auto typeEacute = [&] {
        // Goes by keycode, as the key was picked by its code and not by a symbol on the keyboard.
        XTestFakeKeyEvent(m_pClient, eacute, True, CurrentTime);
        XTestFakeKeyEvent(m_pClient, eacute, False, CurrentTime);
        XSync(m_pClient, False);
    };
    auto type = [&](const std::vector<unsigned long>& keysyms) {
        for (unsigned long keysym : keysyms)
            Tap(keysym);
    };

    const struct
    {
        const char* pszHow;
        std::function<void()> input;
        std::vector<uint8_t> rejected;
        bool bAccepted;
        const char* pszText;
    } cases[] = {
        {"12.5 and Return",
         [&] {
             // The first character typed replaces the whole "3.0" the field opens with, so the
             // result is "12.5" with nothing of the old text left.
             type({XK_1, XK_2, XK_period, XK_5, XK_Return});
         },
         {},
         true,
         "12.5"},
        {"9 and Escape",
         [&] {
             // Not accepted, so the caller's string keeps "3.0" although 9 was typed.
             type({XK_9, XK_Escape});
         },
         {},
         false,
         "3.0"},
        {"5 and a request to quit, which ends the editing unaccepted",
         [&] {
             type({XK_5});
             Platform::EventLoop::Instance().Quit();
         },
         {},
         false,
         "3.0"},
        {"7 and a click outside",
         [&] {
             type({XK_7});
             // The point lies outside the field and the host window; the click ends the editing
             // like Return and keeps the 7.
             Click(Point(20, 20));
         },
         {},
         true,
         "7"},
        {"x, e acute and 3 with x rejected",
         [&] {
             // The x is dropped and the rest kept. The e acute is stored as the UTF-8 bytes C3 A9;
             // in the expected text the 3 is a literal of its own, because the hex escape before
             // it would take it as a further digit.
             type({XK_x});
             typeEacute();
             type({XK_3, XK_KP_Enter});
         },
         {'x'},
         true,
         "\xC3\xA9"
         "3"},
    };
    for (const auto& c : cases)
    {
        std::vector<Rect> shown;
        InputScript script(m_pClient, {WaitForGrab(), Do([&] {
                                           shown = X11Testing::ShownPopups(m_pClient);
                                           c.input();
                                       })});
        String strText("3.0");
        EXPECT_EQ(UI::Native::EditValueInPlace(pFrame, Point(200, 100), strText, std::nullopt, c.rejected), c.bAccepted)
            << c.pszHow;
        EXPECT_EQ(std::string(strText.GetCString()), c.pszText) << c.pszHow;
        EXPECT_TRUE(script.Finished()) << c.pszHow;
        ASSERT_EQ(shown.size(), 1u) << c.pszHow;
        // The point (200, 100) of the frame is (250, 160) on the screen, and the field is centred
        // there: 100 wide gives columns 200 to 299, 18 high gives rows 151 to 168.
        EXPECT_EQ(shown[0], Rect(200, 299, 151, 168)) << c.pszHow;
    }
}

TEST_F(ModalX11, TheValueFieldShowsWhatIsTyped)
{
    std::unique_ptr<HostWindow> pHost = MakeHost(Rect(Point(50, 60), Size(400, 300)));
    std::string strShot;
    InputScript script(m_pClient, {WaitForGrab(), Do([&] {
                                       // End drops the selection that typing would replace and
                                       // goes to the end: "120.0" loses its last 0 to BackSpace
                                       // and gains 5 and 5, giving "120.55".
                                       Tap(XK_End);
                                       Tap(XK_BackSpace);
                                       Tap(XK_5);
                                       Tap(XK_5);
                                   }),
                                   Do([&] {
                                       // Lets the field paint the typed text before the grab. The
                                       // pump runs inside the nested loop, and the script does not
                                       // start this step again while it is still running.
                                       PumpFor(50);
                                       strShot = ScreenshotOf("value-field", Rect(Point(190, 140), Size(120, 40)));
                                       Tap(XK_Return);
                                   })});
    String strText("120.0");
    EXPECT_TRUE(UI::Native::EditValueInPlace(pHost->GetFrame(), Point(200, 100), strText, std::nullopt, {}));
    EXPECT_EQ(std::string(strText.GetCString()), "120.55");
    EXPECT_FALSE(strShot.empty());
    std::printf("Screenshot: %s\n", strShot.c_str());
}
