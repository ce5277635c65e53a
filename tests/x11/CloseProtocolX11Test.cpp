#include "X11Fixture.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

#include "UI/Application.h"
#include "support/ContextApplication.h"
#include "support/XRequests.h"
#include "UI/Native/HostWindow.h"
#include "Util/Preferences.h"
#include "object/Object.h"

using UI::Native::HostWindow;
using UI::Native::X11WindowSystem;

namespace UI::Testing
{
// Logs the close protocol's signals in order and plays the receivers' parts.
class CloseLog : public Object
{
    TAMBORO_OBJECT(UI::Testing::CloseLog, Object,
                   SLOTS((slotConfirm), (slotUserClosed), (slotUserClosedWith, (Native::HostWindow*, pInstance)),
                         (slotPreDestroy)))

public:
    CloseLog() : Object("Close Log") {}

    std::vector<std::string> log;
    HostWindow* pWindow = nullptr;
    bool bReject = false;
    bool bDeleteOnClose = false;
    HostWindow* pClosedWith = nullptr;

    void slotConfirm()
    {
        log.push_back("confirm");
        if (bReject)
            pWindow->RejectClose();
    }
    void slotUserClosed()
    {
        log.push_back("user closed");
        if (bDeleteOnClose)
        {
            delete pWindow;
            pWindow = nullptr;
        }
    }
    void slotUserClosedWith(Native::HostWindow* pInstance)
    {
        log.push_back("user closed with window");
        pClosedWith = pInstance;
    }
    void slotPreDestroy() { log.push_back("pre destroy"); }

    void Watch(HostWindow* pHost, bool bPlainUserClosed = true)
    {
        pWindow = pHost;
        Object::Connect(pHost, "2sigConfirmClose()", this, "1slotConfirm()");
        if (bPlainUserClosed)
            Object::Connect(pHost, "2sigUserClosed()", this, "1slotUserClosed()");
        Object::Connect(pHost, "2sigUserClosed(Native::HostWindow*)", this, "1slotUserClosedWith(Native::HostWindow*)");
        Object::Connect(pHost, "2sigPreDestroy()", this, "1slotPreDestroy()");
    }
};
} // namespace UI::Testing

namespace
{
using UI::Testing::CloseLog;

class CloseProtocolX11 : public X11Testing::X11Test
{
protected:
    HostWindow* MakeShown(const char* pszName)
    {
        auto* pWindow = new HostWindow(m_pContext.get(), pszName);
        pWindow->Create(nullptr, pszName, Rect(Point(60, 60), Size(200, 150)), false, true, nullptr, false);
        pWindow->GetFrame()->SetPaintingEnabled(true);
        return pWindow;
    }
    // What a window manager sends when the user clicks the close box.
    void SendDeleteWindow(HostWindow* pWindow)
    {
        TestSupport::SendDeleteWindow(m_pClient, X11WindowSystem::ToXWindow(pWindow->GetNativeWindow()), false);
        XSync(m_pClient, False);
    }
    bool WindowExists(unsigned long xid)
    {
        SyncWithServer();
        XWindowAttributes attributes;
        // Asking for a destroyed window makes the client's default handler complain: use
        // a handler of our own for the one request.
        auto* pfnOld = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const bool bExists = XGetWindowAttributes(m_pClient, xid, &attributes) != 0;
        XSync(m_pClient, False);
        XSetErrorHandler(pfnOld);
        return bExists;
    }
};
} // namespace

TEST_F(CloseProtocolX11, ARejectedCloseKeepsTheWindowAndEmitsNothingElse)
{
    std::unique_ptr<HostWindow> pWindow(MakeShown("Kept"));
    CloseLog log;
    log.Watch(pWindow.get());
    log.bReject = true;
    SendDeleteWindow(pWindow.get());
    ASSERT_TRUE(PumpUntil([&] { return !log.log.empty(); }));
    PumpFor(100);
    EXPECT_EQ(log.log, std::vector<std::string>{"confirm"});
    EXPECT_NE(pWindow->GetNativeWindow(), nullptr);
    EXPECT_TRUE(WindowExists(X11WindowSystem::ToXWindow(pWindow->GetNativeWindow())));
}

TEST_F(CloseProtocolX11, AnAcceptedCloseTellsOneReceiverThenDestroysTheNativeWindow)
{
    std::unique_ptr<HostWindow> pWindow(MakeShown("Closed"));
    const unsigned long xid = X11WindowSystem::ToXWindow(pWindow->GetNativeWindow());
    CloseLog log;
    log.Watch(pWindow.get());
    SendDeleteWindow(pWindow.get());
    ASSERT_TRUE(PumpUntil([&] { return pWindow->GetNativeWindow() == nullptr; }));
    // sigUserClosed() has a receiver, so the variant with the window is not emitted.
    EXPECT_EQ(log.log, (std::vector<std::string>{"confirm", "user closed", "pre destroy"}));
    EXPECT_FALSE(WindowExists(xid));
    EXPECT_FALSE(pWindow->IsClosing());
}

TEST_F(CloseProtocolX11, WithoutAPlainReceiverTheReceiverOfTheWindowVariantHearsIt)
{
    std::unique_ptr<HostWindow> pWindow(MakeShown("Variant"));
    CloseLog log;
    log.Watch(pWindow.get(), false);
    SendDeleteWindow(pWindow.get());
    ASSERT_TRUE(PumpUntil([&] { return pWindow->GetNativeWindow() == nullptr; }));
    EXPECT_EQ(log.log, (std::vector<std::string>{"confirm", "user closed with window", "pre destroy"}));
    EXPECT_EQ(log.pClosedWith, pWindow.get());
}

TEST_F(CloseProtocolX11, AReceiverMayDeleteTheWindowItIsToldAbout)
{
    HostWindow* pWindow = MakeShown("Deleted");
    const unsigned long xid = X11WindowSystem::ToXWindow(pWindow->GetNativeWindow());
    CloseLog log;
    log.Watch(pWindow);
    log.bDeleteOnClose = true;
    SendDeleteWindow(pWindow);
    ASSERT_TRUE(PumpUntil([&] { return log.pWindow == nullptr; }));
    // The destructor ends the native window: sigPreDestroy comes from there.
    EXPECT_EQ(log.log, (std::vector<std::string>{"confirm", "user closed", "pre destroy"}));
    PumpFor(100);
    EXPECT_FALSE(WindowExists(xid));
}

TEST_F(CloseProtocolX11, GeometryIsSavedOnCloseAndRestoredAndAPlaceOffEveryScreenIsPulledBack)
{
    Util::Preferences preferences("com.test.geometry");
    {
        HostWindow window(m_pContext.get(), "Main", nullptr, &preferences);
        window.CreateWithSavedGeometry(nullptr, "Main", Rect(Point(300, 400), Size(450, 300)), false, true, nullptr,
                                       false, true);
        ASSERT_NE(window.GetNativeWindow(), nullptr);
        window.SetGeometry(120, 90, 500, 320);
        window.DisposeNativeWindow();
    }
    EXPECT_EQ(preferences.GetString("HostWindowGeometry/Main.Geometry", ""), String("[(120,90)-(619,409) 500x320]"));
    EXPECT_FALSE(preferences.GetBool("HostWindowGeometry/Main.Maximized", true));
    {
        HostWindow window(m_pContext.get(), "Main", nullptr, &preferences);
        window.CreateWithSavedGeometry(nullptr, "Main", Rect(Point(0, 0), Size(100, 50)), false, true, nullptr, false,
                                       true);
        EXPECT_EQ(window.GetBounds(), Rect(120, 619, 90, 409));
        Rect rcContent;
        ASSERT_TRUE(m_pSystem->GetContentBounds(window.GetNativeWindow(), rcContent));
        EXPECT_EQ(rcContent, Rect(120, 619, 90, 409)) << "no window manager: the content is the whole window";
        EXPECT_EQ(window.GetFrame()->GetSize(), Size(500, 320));
    }
    // A place saved on a monitor that is gone: the window comes back on the screen (1280 x 800).
    preferences.SetString("HostWindowGeometry/Main.Geometry", "[(3000,2000)-(3449,2299) 450x300]");
    {
        HostWindow window(m_pContext.get(), "Main", nullptr, &preferences);
        window.CreateWithSavedGeometry(nullptr, "Main", Rect(Point(0, 0), Size(100, 50)), false, true, nullptr, false,
                                       true);
        const Rect rc = window.GetBounds();
        EXPECT_EQ(rc.GetSize(), Size(450, 300));
        EXPECT_EQ(Rect::Union(Rect(0, 1279, 0, 799), rc), Rect(0, 1279, 0, 799)) << rc.ToString().GetCString();
    }
}

TEST_F(CloseProtocolX11, ClosingTheMainWindowEndsRunAndSigtermAsksTheMainWindowFirst)
{
    Application application("Korvane", "Tamboro");
    const TestSupport::ContextApplication inContext(*m_pContext, application);
    HostWindow* pMain = MakeShown("Main");
    application.SetMainWindow(pMain->GetNativeWindow());
    CloseLog log;
    log.Watch(pMain);
    log.bReject = true; // the first request is refused (the user cancels)
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(getpid(), SIGTERM);
    });
    signaller.join();
    ASSERT_TRUE(PumpUntil([&] { return !log.log.empty(); }));
    EXPECT_EQ(log.log, std::vector<std::string>{"confirm"});
    EXPECT_NE(pMain->GetNativeWindow(), nullptr) << "the program goes on";

    log.bReject = false;
    SendDeleteWindow(pMain);
    EXPECT_EQ(application.Run(), 0); // returns once the main window has closed
    EXPECT_EQ(pMain->GetNativeWindow(), nullptr);
    EXPECT_EQ(log.log, (std::vector<std::string>{"confirm", "confirm", "user closed", "pre destroy"}));
    delete pMain;
}

// The main window is closed while a dialog's nested loop runs in one of its handlers (the user
// closes the window under a file dialog; a session ends the program): the dialog ends as not
// answered while the window is still there, and only then is the close answered as always,
// its receiver deleting the window. Through the window manager's request and through SIGTERM.
TEST_F(CloseProtocolX11, AWindowClosedUnderADialogEndsTheDialogFirstAndClosesOnceItReturned)
{
    for (const bool bSignal : {false, true})
    {
        SCOPED_TRACE(bSignal ? "SIGTERM" : "WM_DELETE_WINDOW");
        Application application("Korvane", "Tamboro");
        const TestSupport::ContextApplication inContext(*m_pContext, application);
        HostWindow* pMain = MakeShown("Main");
        application.SetMainWindow(pMain->GetNativeWindow());
        CloseLog log;
        log.Watch(pMain);
        log.bDeleteOnClose = true;
        // A handler of the window's context opens a dialog: a nested loop that nobody answers.
        struct Dialog
        {
            Display* pClient;
            unsigned long xid;
            CloseLog* pLog;
            bool bSignal;
            bool bOpened = false;
        } dialog{m_pClient, X11WindowSystem::ToXWindow(pMain->GetNativeWindow()), &log, bSignal};
        const uint64_t uTimer = Platform::EventLoop::Instance().AddTimer(
            10,
            [](void* p) {
                auto* pDialog = static_cast<Dialog*>(p);
                if (pDialog->bOpened)
                    return;
                pDialog->bOpened = true;
                bool bAsked = false;
                const bool bAnswered = Platform::EventLoop::Instance().RunModal([&] {
                    if (!bAsked)
                    {
                        if (pDialog->bSignal)
                            kill(getpid(), SIGTERM);
                        else
                            TestSupport::SendDeleteWindow(pDialog->pClient, pDialog->xid);
                    }
                    bAsked = true;
                    return false;
                });
                // The handler goes on with its window, which must still be there.
                pDialog->pLog->log.push_back(std::string(bAnswered ? "answered" : "not answered") +
                                             (pDialog->pLog->pWindow && pDialog->pLog->pWindow->GetNativeWindow()
                                                  ? ", window open"
                                                  : ", window gone"));
            },
            &dialog, nullptr);
        EXPECT_EQ(application.Run(), 0); // returns once the main window has closed
        Platform::EventLoop::Instance().RemoveTimer(uTimer);
        EXPECT_EQ(log.log,
                  (std::vector<std::string>{"not answered, window open", "confirm", "user closed", "pre destroy"}));
        EXPECT_EQ(log.pWindow, nullptr);
    }
}

// A window of the context's main window (an info panel) is closed while a dialog runs: a dialog
// for the main window goes on and the panel closes at once under it; a dialog for the panel
// ends as not answered first, and the panel closes once it has returned. The main window stays.
TEST_F(CloseProtocolX11, AWindowsCloseEndsOnlyTheDialogsForItAndClosesBesideTheOthers)
{
    struct Case
    {
        const char* pszDialogFor;
        bool bForPanel;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"the main window", false, {"confirm", "user closed", "pre destroy", "answered, panel gone"}},
        {"the panel", true, {"not answered, panel open", "confirm", "user closed", "pre destroy"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string("a dialog for ") + test.pszDialogFor);
        std::unique_ptr<HostWindow> pMain(MakeShown("Main"));
        m_pContext->m_pMainFrame = pMain->GetFrame();
        std::unique_ptr<HostWindow> pPanel(MakeShown("Panel"));
        CloseLog log;
        log.Watch(pPanel.get());
        // A timer of the context opens the dialog (a nested loop answered once the panel is
        // gone) and, from inside it, the panel is closed as the window manager asks.
        struct Dialog
        {
            Display* pClient;
            HostWindow* pFor;
            HostWindow* pPanel;
            CloseLog* pLog;
            bool bOpened = false;
        } dialog{m_pClient, test.bForPanel ? pPanel.get() : pMain.get(), pPanel.get(), &log};
        const uint64_t uTimer = Platform::EventLoop::Instance().AddTimer(
            10,
            [](void* p) {
                auto* pDialog = static_cast<Dialog*>(p);
                if (pDialog->bOpened)
                    return;
                pDialog->bOpened = true;
                bool bAsked = false;
                const bool bAnswered = Platform::EventLoop::Instance().RunModal(
                    [&] {
                        if (!bAsked)
                            TestSupport::SendDeleteWindow(
                                pDialog->pClient, X11WindowSystem::ToXWindow(pDialog->pPanel->GetNativeWindow()));
                        bAsked = true;
                        return pDialog->pPanel->GetNativeWindow() == nullptr;
                    },
                    {UI::Native::NativeWindowId(pDialog->pFor->GetNativeWindow())});
                pDialog->pLog->log.push_back(std::string(bAnswered ? "answered" : "not answered") +
                                             (pDialog->pPanel->GetNativeWindow() ? ", panel open" : ", panel gone"));
            },
            &dialog, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return log.log.size() == test.log.size() && !pPanel->GetNativeWindow(); }));
        Platform::EventLoop::Instance().RemoveTimer(uTimer);
        EXPECT_EQ(log.log, test.log);
        EXPECT_NE(pMain->GetNativeWindow(), nullptr) << "the main window goes on";
        pPanel.reset();
        m_pContext->m_pMainFrame = nullptr;
    }
}
