#pragma once

// The program under a window manager, as on every desktop: openbox runs on the test's screen
// before the program starts, puts each window it manages into a frame of its own, places it,
// gives it the focus and asks it to close. What the tests read of a window is what a pager or a
// window manager reads: its client size and place, its size hints, the window it is transient
// for, the manager's frame around it.

#include "MenuDriver.h"
#include "ProgramDriver.h"

#include <X11/Xatom.h>
#include <signal.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "support/WindowManager.h"

namespace E2E
{
// The size hints of a window (WM_NORMAL_HINTS) as a window manager reads them.
struct SizeHints
{
    int iMinWidth = 0;
    int iMinHeight = 0;
    int iMaxWidth = 0;
    int iMaxHeight = 0;
};

// How a user (or the session) asks the program to close a window.
enum class CloseBy
{
    DeleteWindow, // WM_DELETE_WINDOW from another client, no window manager
    Manager,      // _NET_CLOSE_WINDOW to openbox, which asks the window (a task bar's Close)
    Sigterm,      // the process is told to terminate (a session that ends)
};

inline const char* CloseName(CloseBy eBy)
{
    switch (eBy)
    {
    case CloseBy::DeleteWindow:
        return "ByDeleteWindow";
    case CloseBy::Manager:
        return "ByManager";
    case CloseBy::Sigterm:
        return "BySigterm";
    }
    return "";
}

inline void PrintTo(CloseBy eBy, std::ostream* pOut)
{
    *pOut << CloseName(eBy);
}

// Nothing of the sanitizers in what a program said (the sanitizer build's end-to-end runs).
inline void ExpectNoMemoryFault(const std::string& strErr)
{
    for (const char* pszReport : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_EQ(strErr.find(pszReport), std::string::npos) << strErr;
}

class ManagedProgramTest : public ProgramTest
{
protected:
    // Starts openbox on the test's screen and waits until it manages the root; false (with the
    // test failed in CI, skipped elsewhere) when it cannot run.
    bool StartWindowManager()
    {
        m_pManager = std::make_unique<TestSupport::WindowManager>(m_screen.Name());
        if (m_pManager->IsRunning())
            return true;
        std::printf("%s\n", m_pManager->Error().c_str());
        return false;
    }
    bool HasWindowManager() const { return m_pManager && m_pManager->IsRunning(); }

    Display* X() const { return m_screen.X(); }
    Atom Named(const char* pszName) const { return XInternAtom(X(), pszName, False); }

    std::optional<SizeHints> NormalHints(::Window window) const
    {
        XSizeHints hints{};
        long lSupplied = 0;
        if (!XGetWMNormalHints(X(), window, &hints, &lSupplied))
            return std::nullopt;
        SizeHints result;
        if (hints.flags & PMinSize)
        {
            result.iMinWidth = hints.min_width;
            result.iMinHeight = hints.min_height;
        }
        if (hints.flags & PMaxSize)
        {
            result.iMaxWidth = hints.max_width;
            result.iMaxHeight = hints.max_height;
        }
        return result;
    }
    ::Window TransientFor(::Window window) const
    {
        ::Window owner = 0;
        return XGetTransientForHint(X(), window, &owner) ? owner : 0;
    }
    // The child of the root that holds the window (the manager's frame, or the window itself).
    ::Window FrameOf(::Window window) const
    {
        for (int i = 0; i < 16; ++i)
        {
            ::Window root = 0, parent = 0;
            ::Window* pChildren = nullptr;
            unsigned int uCount = 0;
            if (!XQueryTree(X(), window, &root, &parent, &pChildren, &uCount))
                return 0;
            if (pChildren)
                XFree(pChildren);
            if (parent == root)
                return window;
            window = parent;
        }
        return 0;
    }
    // The window the manager says is active (_NET_ACTIVE_WINDOW on the root), or 0.
    ::Window ActiveWindow() const
    {
        Atom type = None;
        int iFormat = 0;
        unsigned long uItems = 0, uAfter = 0;
        unsigned char* pData = nullptr;
        ::Window active = 0;
        if (XGetWindowProperty(X(), DefaultRootWindow(X()), Named("_NET_ACTIVE_WINDOW"), 0, 1, False, XA_WINDOW, &type,
                               &iFormat, &uItems, &uAfter, &pData) == Success &&
            pData && uItems == 1)
            active = ::Window(*reinterpret_cast<const long*>(pData));
        if (pData)
            XFree(pData);
        return active;
    }
    // Asks the program to close the window the way eBy says (for SIGTERM, the whole program).
    void RequestClose(Program& program, ::Window window, CloseBy eBy) const
    {
        switch (eBy)
        {
        case CloseBy::DeleteWindow:
            m_screen.SendDeleteWindow(window);
            break;
        case CloseBy::Manager:
            RequestCloseThroughManager(window);
            break;
        case CloseBy::Sigterm:
            program.Signal(SIGTERM);
            break;
        }
    }
    // Asks the window manager to close the window, as a pager or a task bar does
    // (_NET_CLOSE_WINDOW to the root); the manager then asks the window.
    void RequestCloseThroughManager(::Window window) const
    {
        SendToManager(window, "_NET_CLOSE_WINDOW", CurrentTime, 2); // from a pager
    }
    // Asks the manager to make the window the active one, as a task list or pager does
    // (_NET_ACTIVE_WINDOW to the root), and waits until it has the keyboard.
    bool ActivateFromTaskList(::Window window) const
    {
        SendToManager(window, "_NET_ACTIVE_WINDOW", 2, CurrentTime); // from a pager or task list
        return m_screen.WaitForKeyboard(window);
    }
    // A request about the window to the manager, as a pager sends it: a client message of the
    // type to the root, with its first two values.
    void SendToManager(::Window window, const char* pszType, long lFirst, long lSecond) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = Named(pszType);
        event.xclient.format = 32;
        event.xclient.data.l[0] = lFirst;
        event.xclient.data.l[1] = lSecond;
        XSendEvent(X(), DefaultRootWindow(X()), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(X(), False);
    }
    // The command menu of the channel view's folder icon, opened by a click; its screen rectangle.
    std::optional<ScreenRect> OpenCommandMenu(const ScreenRect& editor)
    {
        const ::Window menu = MenuDriver(m_screen).OpenCommandMenu(editor);
        if (!menu)
            return std::nullopt;
        // A menu is no window of the manager's: never framed, moved or focused by it.
        XWindowAttributes attributes{};
        XGetWindowAttributes(X(), menu, &attributes);
        EXPECT_TRUE(attributes.override_redirect) << "the menu is a managed window";
        EXPECT_EQ(FrameOf(menu), menu) << "the manager framed the menu";
        m_menu = menu;
        return m_screen.Rect(menu);
    }
    // Chooses a command of the command menu and waits for the window it opens.
    ::Window ChooseCommand(const ScreenRect& editor, const std::string& strEntry, const std::string& strWhat)
    {
        return ChooseCommand(editor, CommandMenuRowCentre(strEntry), strWhat);
    }
    // The same by the row's centre below the menu's top edge (CommandMenuRowCentre).
    ::Window ChooseCommand(const ScreenRect& editor, int iRowCentre, const std::string& strWhat)
    {
        if (!OpenCommandMenu(editor))
        {
            ADD_FAILURE() << "the command menu did not open for " << strWhat;
            return 0;
        }
        const ::Window window = MenuDriver(m_screen).ClickRowForWindow(m_menu, iRowCentre, 10000ms);
        if (!window)
            ADD_FAILURE() << "no window for " << strWhat;
        return window;
    }
    // The menu OpenCommandMenu opened last.
    ::Window LastMenu() const { return m_menu; }

private:
    std::unique_ptr<TestSupport::WindowManager> m_pManager;
    ::Window m_menu = 0;
};

// The rows' centres in the command menu (MenuDriver.h's map).
inline const int kOpenRow = CommandMenuRowCentre("Open...");
inline const int kSaveAsRow = CommandMenuRowCentre("Save As...");
inline const int kBouncePatternRow = CommandMenuRowCentre("Bounce Pattern...");

// Ends the test here when no window manager can run on the screen (a failure in CI, a skip
// elsewhere).
#define E2E_REQUIRE_WINDOW_MANAGER()                                                                                   \
    E2E_REQUIRE_SCREEN();                                                                                              \
    E2E_REQUIRE(StartWindowManager(), "CI needs a window manager (openbox)", "no window manager (openbox)")
} // namespace E2E
