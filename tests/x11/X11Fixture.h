#pragma once

// What the X11 smoke tests share: an Xvfb of each test's own (skipped with a message on a
// developer's machine when it cannot start, failed when CI=true), the X11 window system on
// it, a second X client for XTest input and reading pixels back, a UI context, a window
// that records what the frame hands it, and PNG screenshots.

// gtest before Xlib, whose macros (None, Bool, Status) would break gtest's templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Native/X11WindowSystem.h"
#include "UI/PngEncoder.h"
#include "UI/Window.h"
#include "platform/EventLoop.h"
#include "platform/X11Connection.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"
#include "BuildPaths.h"

namespace X11Testing
{
// A filled window that records the mouse and key calls it receives.
class RecordingWindow : public UI::Window
{
public:
    RecordingWindow(UI::Frame* pFrame, const char* pszName, Color fill)
        : UI::Window(pFrame, nullptr, pszName)
        , m_fill(fill)
    {
    }

    struct Call
    {
        std::string strWhat;
        Point pt;
        uint32_t uModifiers = 0;
        int32_t iValue = 0; // wheel delta or key
        bool bRepeat = false;
    };
    std::vector<Call> calls;
    bool bTakeMouse = true;
    bool bTakeKeys = true;
    bool bRecordMoves = false; // moves (with the button down or not) as "Move"

    void Paint(UI::DrawContext* pDC) override
    {
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), UI::DrawContext::Fill, m_fill, 0);
        UI::Window::Paint(pDC);
    }
    bool OnMouseDown(const Point& pt, uint32_t u) override { return Record("Down", pt, u); }
    bool OnMouseUp(const Point& pt, uint32_t u) override { return Record("Up", pt, u); }
    bool OnMouseDoubleClick(const Point& pt, uint32_t u) override { return Record("DoubleClick", pt, u); }
    bool OnRightMouseDown(const Point& pt, uint32_t u) override { return Record("RightDown", pt, u); }
    bool OnRightMouseUp(const Point& pt, uint32_t u) override { return Record("RightUp", pt, u); }
    bool OnRightMouseDoubleClick(const Point& pt, uint32_t u) override { return Record("RightDoubleClick", pt, u); }
    bool OnMouseMove(const Point& pt, uint32_t u) override { return bRecordMoves && Record("Move", pt, u); }
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t u) override { return Record("Wheel", pt, u, iDelta); }
    bool OnKeyDown(uint32_t uKey, uint32_t u, bool bRepeat) override
    {
        calls.push_back({"KeyDown", Point(), u, int32_t(uKey), bRepeat});
        return bTakeKeys;
    }
    bool OnKeyUp(uint32_t uKey, uint32_t u) override
    {
        calls.push_back({"KeyUp", Point(), u, int32_t(uKey), false});
        return bTakeKeys;
    }
    // The calls of one kind.
    std::vector<Call> Of(const std::string& strWhat) const
    {
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.strWhat == strWhat)
                found.push_back(call);
        return found;
    }

private:
    bool Record(const char* pszWhat, const Point& pt, uint32_t uModifiers, int32_t iValue = 0)
    {
        calls.push_back({pszWhat, pt, uModifiers, iValue, false});
        return bTakeMouse;
    }
    Color m_fill;
};

class X11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pServer = std::make_unique<TestSupport::XvfbServer>(1280, 800, ScreenDepth());
        if (!m_pServer->IsRunning())
        {
            if (TestSupport::XvfbServer::MustRun())
                FAIL() << "CI needs an X server for the X11 tests: " << m_pServer->Error();
            GTEST_SKIP() << "X11 test skipped: " << m_pServer->Error()
                         << ". Install xvfb to run it; with CI=true this is a failure.";
        }
        m_env.Set("DISPLAY", m_pServer->Display());
        m_env.Set("XDG_CONFIG_HOME", m_config.Str());
        // The test's thread is the UI thread and runs the loop, as the host's main thread does
        // (unless the test plays a foreign host).
        Platform::EventLoop::Instance().DeclareProgramLoop(ProgramRunsLoop());
        m_pSystem = UI::Native::X11WindowSystem::Install();
        ASSERT_NE(m_pSystem, nullptr);
        m_pClient = XOpenDisplay(m_pServer->Display().c_str());
        ASSERT_NE(m_pClient, nullptr);
        m_pContext = std::make_unique<UI::Context>("Test", 1, 0, "", "UI/Layout");
    }

    void TearDown() override
    {
        m_pContext.reset();
        // Closing an application's main window asks the loop to quit; with no loop running
        // the request waits for the next run, which would end the next test's first wait at
        // once. A run that is done at once takes the request.
        Platform::EventLoop::Instance().RunUntilDone([] { return true; });
        if (m_pClient)
            XCloseDisplay(m_pClient);
        if (m_pSystem)
        {
            EXPECT_EQ(Platform::X11::GetErrorCount(), 0u) << "X protocol errors on the program's connection";
            UI::Native::X11WindowSystem::Uninstall();
        }
        Platform::EventLoop::Instance().DeclareProgramLoop(false);
        m_pServer.reset();
    }

    virtual int ScreenDepth() const { return 24; }
    virtual bool ProgramRunsLoop() const { return true; }

    // The server has carried out every request of the program and of the test's client
    // (requests of two connections are not ordered otherwise).
    void SyncWithServer()
    {
        XSync(Platform::X11::GetDisplay(), False);
        XSync(m_pClient, False);
    }

    // Runs the event loop until the condition holds; false after the time limit or when the
    // loop was asked to quit first.
    bool PumpUntil(const std::function<bool()>& fnDone, int iLimitMs = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iLimitMs);
        bool bTimedOut = false;
        const bool bDone = Platform::EventLoop::Instance().RunUntilDone([&] {
            if (fnDone())
                return true;
            bTimedOut = std::chrono::steady_clock::now() > end;
            return bTimedOut;
        });
        return bDone && !bTimedOut;
    }
    // Runs the loop for a while (events that should not come have their chance).
    void PumpFor(int iMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMs);
        PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, iMs + 1000);
    }

    // The window's pixels as the server has them, 0x00RRGGBB, row by row.
    std::vector<uint32_t> Grab(unsigned long xid, int iWidth, int iHeight)
    {
        SyncWithServer();
        std::vector<uint32_t> pixels;
        XImage* pImage = XGetImage(m_pClient, xid, 0, 0, unsigned(iWidth), unsigned(iHeight), AllPlanes, ZPixmap);
        if (!pImage)
            return pixels;
        pixels.reserve(size_t(iWidth) * size_t(iHeight));
        for (int y = 0; y < iHeight; ++y)
            for (int x = 0; x < iWidth; ++x)
                pixels.push_back(uint32_t(XGetPixel(pImage, x, y)) & 0xFFFFFF);
        XDestroyImage(pImage);
        return pixels;
    }

    // Writes the pixels as an RGB PNG under the build tree's screenshots/x11; its path.
    static std::string Screenshot(const std::string& strName, const std::vector<uint32_t>& pixels, int iWidth,
                                  int iHeight)
    {
        const std::filesystem::path folder = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots" / "x11";
        std::filesystem::create_directories(folder);
        const std::string strPath = (folder / (strName + ".png")).string();
        if (!UI::WritePngFile(strPath.c_str(), pixels.data(), iWidth, Size(iWidth, iHeight), false))
            return std::string();
        return strPath;
    }

    // ---- Input through XTest (root coordinates)

    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_pClient, -1, x, y, CurrentTime);
        XSync(m_pClient, False);
    }
    void Button(unsigned int uButton, bool bPress)
    {
        XTestFakeButtonEvent(m_pClient, uButton, bPress ? True : False, CurrentTime);
        XSync(m_pClient, False);
    }
    void Key(unsigned long keysym, bool bPress)
    {
        XTestFakeKeyEvent(m_pClient, XKeysymToKeycode(m_pClient, keysym), bPress ? True : False, CurrentTime);
        XSync(m_pClient, False);
    }

    std::unique_ptr<TestSupport::XvfbServer> m_pServer;
    TestSupport::EnvironmentGuard m_env;
    TestSupport::TempDir m_config;
    UI::Native::X11WindowSystem* m_pSystem = nullptr;
    Display* m_pClient = nullptr;
    std::unique_ptr<UI::Context> m_pContext;
};
} // namespace X11Testing
