// Keys go to the window that has the keyboard focus, as a window manager gives it, wherever the
// pointer is: once openbox has made the editor's window the active one (from a task list, or by
// a click on its title bar), the keys of the manual play and select with the pointer outside the
// editor; while another program's window has the focus, they never reach the drum machine, even
// with the pointer over the editor. What plays is judged by the render log, the selection by the
// screen's pixels.
#include "WindowManagerDriver.h"

#include "OpeningDriver.h" // after the harness: X's None would hide GoogleTest's

#include <X11/Xatom.h>

namespace
{
using namespace E2E;

class KeyboardFocus : public ManagedProgramTest
{
protected:
    ~KeyboardFocus() override
    {
        if (m_other)
            XDestroyWindow(X(), m_other);
    }

    // A window of another program: managed, framed and focused by the manager like any other.
    ::Window OpenOtherProgramWindow()
    {
        m_other = XCreateSimpleWindow(X(), DefaultRootWindow(X()), 900, 60, 300, 200, 0, 0, 0x808080);
        XStoreName(X(), m_other, "another program");
        XWMHints hints{};
        hints.flags = InputHint | StateHint;
        hints.input = True;
        hints.initial_state = NormalState;
        XSetWMHints(X(), m_other, &hints);
        XMapWindow(X(), m_other);
        XSync(X(), False);
        return m_other;
    }

    // The top of the window's frame: its title bar (_NET_FRAME_EXTENTS' top), 0 without one.
    int TitleBarHeight(::Window window) const
    {
        Atom type = None;
        int iFormat = 0;
        unsigned long uItems = 0, uAfter = 0;
        unsigned char* pData = nullptr;
        int iTop = 0;
        if (XGetWindowProperty(X(), window, Named("_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL, &type, &iFormat,
                               &uItems, &uAfter, &pData) == Success &&
            pData && uItems == 4)
            iTop = int(reinterpret_cast<const long*>(pData)[2]);
        if (pData)
            XFree(pData);
        return iTop;
    }

    // Waits until the keys reach the drum editor: the manager gives the focus to the program's
    // top-level window, and the program, once told, hands it on to the editor's window inside;
    // a key typed before that goes to the top-level window, which plays nothing. The server
    // tells where the focus is.
    bool WaitForKeysInEditor(::Window editor) const
    {
        return WaitFor([&] {
            ::Window focus = 0;
            int iRevert = 0;
            XGetInputFocus(X(), &focus, &iRevert);
            return focus != editor && m_screen.HasKeyboard(editor);
        });
    }

    // The pointer goes where no window of the program lies; once the server has it there, the
    // program has been told it left before any key that follows.
    void PointerAway() const { ASSERT_TRUE(m_screen.MovePointer(100, 100)); }

    // Whether a sound starts within the span after the key, by the render log's peaks.
    bool SoundsAfter(unsigned uFromMs, std::chrono::milliseconds limit = 4000ms) const
    {
        return WaitFor([&] { return PeakSince(1, uFromMs + 1) > 0.05; }, limit);
    }

    // The strips' selection as the screen shows it: a column of their backgrounds, left of the
    // steps, down the channel list.
    std::vector<uint32_t> StripBackgrounds() const
    {
        const Shot shot = GrabEditor();
        std::vector<uint32_t> pixels;
        for (int y = DefaultSkin::kChannelTopHeight; y < DefaultSkin::kChannelViewHeight; ++y)
            pixels.push_back(shot.At(StripBody(0).x, y));
        return pixels;
    }

    ::Window m_other = 0;
};

TEST_F(KeyboardFocus, KeysFollowTheWindowManagersFocusWhereverThePointerIs)
{
    E2E_REQUIRE_WINDOW_MANAGER();
    InstallFactoryKit();
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const ::Window editor = EditorWindow();
    ASSERT_NE(FrameOf(editor), editor) << "the manager did not frame the editor's window";

    // Another program has the focus: Space with the pointer over the editor plays nothing.
    const ::Window other = OpenOtherProgramWindow();
    ASSERT_TRUE(ActivateFromTaskList(other)) << "the other program's window never took the keyboard";
    ASSERT_TRUE(m_screen.MovePointer(Editor().x + Editor().width / 2, Editor().y + Editor().height / 2));
    unsigned uKey = LastLogTime(1);
    m_screen.Key(XK_space);
    EXPECT_LT(PeakOfSpan(1, uKey, 2500), 0.001) << "Space reached the drum machine while another window had the focus";

    // Activated from a task list, with the pointer outside: Space plays, and stops again.
    ASSERT_TRUE(ActivateFromTaskList(editor)) << "the editor's window never took the keyboard";
    ASSERT_TRUE(WaitForKeysInEditor(editor)) << "the program never handed the focus on to its editor";
    PointerAway();
    uKey = LastLogTime(1);
    m_screen.Key(XK_space);
    EXPECT_TRUE(SoundsAfter(uKey)) << "Space with the pointer outside the focused editor plays nothing";
    m_screen.Key(XK_space);
    // The log's last line may be a second old: what it writes from 2.5 s after it on covers
    // only the time after the key and the last hit's tail.
    uKey = LastLogTime(1);
    EXPECT_LT(PeakOfSpan(1, uKey + 2500, 1500), 0.001) << "a second Space does not stop";

    // Another program again, then a click on the editor's title bar: the bang key A plays the
    // first channel, and Down selects the next channel, with the pointer outside.
    ASSERT_TRUE(ActivateFromTaskList(other));
    const int iTitle = TitleBarHeight(editor);
    ASSERT_GT(iTitle, 0) << "the editor's frame has no title bar";
    m_screen.Click(Editor().x + 200, Editor().y - iTitle / 2);
    ASSERT_TRUE(WaitForKeysInEditor(editor)) << "a click on the title bar does not give the editor the focus";
    PointerAway();
    uKey = LastLogTime(1);
    m_screen.Key(XK_a);
    EXPECT_TRUE(SoundsAfter(uKey)) << "A with the pointer outside the focused editor plays nothing";

    WaitForPainted(editor);
    const std::vector<uint32_t> before = StripBackgrounds();
    m_screen.Key(XK_Down);
    EXPECT_TRUE(WaitFor([&] { return StripBackgrounds() != before; }))
        << "Down with the pointer outside the focused editor selects nothing";
    GrabEditor("keyboard-focus-down-selects");

    // The focus goes to the editor's window and at once on to the other program's: the editor,
    // told of its focus only after it moved on, leaves it there. A drag's status answered by
    // the editor tells that it has handled the focus events sent before the drag.
    ASSERT_TRUE(ActivateFromTaskList(other));
    XSetInputFocus(X(), editor, RevertToParent, CurrentTime);
    XSetInputFocus(X(), other, RevertToParent, CurrentTime);
    XSync(X(), False);
    {
        Opening::FileManagerDrag drag(m_screen.Name());
        ASSERT_TRUE(drag.Hover(Editor().x + 20, Editor().y + 20, {})) << "the editor answers no drag";
    }
    EXPECT_TRUE(m_screen.HasKeyboard(other)) << "the editor took the focus back from the other program's window";
    PointerAway();
    ASSERT_TRUE(WaitFor([&] { return PeakSince(1, LastLogTime(1)) < 0.001; })) << "the hit of A never died away";
    uKey = LastLogTime(1);
    m_screen.Key(XK_space);
    EXPECT_LT(PeakOfSpan(1, uKey, 2500), 0.001) << "Space typed into the other program's window played";
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}
} // namespace
