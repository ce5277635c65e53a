#pragma once
// What the lifecycle tests need to drive the shipped tamborohost from outside: the program
// started from the build tree with a home of its own (the factory kit as its start-up kit),
// on a server of the test's own; a client of the test that finds windows, sends close
// requests, clicks and types through XTest and reads pixels back.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "UI/PngEncoder.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"
#include "BuildPaths.h"

namespace LifecycleE2E
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline const fs::path kBuild = fs::path(TAMBORO_BINARY_DIR);
inline const fs::path kProgram = kBuild / "tamborohost.app/Contents/Linux/tamborohost";

inline std::string ReadText(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A user's home for the program: configuration and data folders, the factory kit as the
// start-up kit (as the run script installs it), and the program's output files.
class Home
{
public:
    explicit Home(const fs::path& folder) : m_folder(folder)
    {
        fs::create_directories(Config());
        fs::create_directories(Data() / "Tamboro/Kits");
        const fs::path kit = kBuild / "generated/factory/Kits/default.tamboro";
        if (fs::exists(kit) && !fs::exists(Data() / "Tamboro/Kits/default.tamboro"))
            fs::copy(kit, Data() / "Tamboro/Kits/default.tamboro", fs::copy_options::recursive);
        std::ofstream(m_folder / "lsan.supp") << "leak:libportmidi\n";
    }
    fs::path Config() const { return m_folder / "config"; }
    fs::path Data() const { return m_folder / "data"; }
    fs::path Skins() const { return Data() / "Tamboro/Skins"; }
    fs::path RenderLog() const { return m_folder / "render.log"; }
    fs::path Folder() const { return m_folder; }
    bool HasStartupKit() const { return fs::exists(Data() / "Tamboro/Kits/default.tamboro"); }

private:
    fs::path m_folder;
};

// One run of the shipped program on the display, its output in files of the home.
class Program
{
public:
    Program(const Home& home, const std::string& strDisplay, const std::string& strRun) : m_home(home)
    {
        m_out = home.Folder() / strRun;
        fs::create_directories(m_out);
        fs::remove(home.RenderLog());
        std::fflush(stdout); // not written twice by the child
        m_pid = fork();
        if (m_pid == 0)
        {
            setenv("DISPLAY", strDisplay.c_str(), 1);
            setenv("HOME", home.Folder().c_str(), 1);
            setenv("XDG_CONFIG_HOME", home.Config().c_str(), 1);
            setenv("XDG_DATA_HOME", home.Data().c_str(), 1);
            setenv("TAMBORO_HOST_RENDER_LOG", home.RenderLog().c_str(), 1);
            unsetenv("TAMBORO_HOST_SCREENSHOT");
            // PortMidi keeps a name of the default device for the process's life.
            setenv("LSAN_OPTIONS", ("suppressions=" + (home.Folder() / "lsan.supp").string()).c_str(), 1);
            if (!freopen((m_out / "stdout.txt").c_str(), "w", stdout) ||
                !freopen((m_out / "stderr.txt").c_str(), "w", stderr))
                _exit(126);
            execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program()
    {
        if (m_pid > 0 && !m_bEnded)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit status (128 + signal for a signal) once the program ended within the limit;
    // -1 while it still runs.
    int Wait(std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        do
        {
            int iStatus = 0;
            if (waitpid(m_pid, &iStatus, WNOHANG) == m_pid)
            {
                m_bEnded = true;
                m_iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
                m_ended = Clock::now();
                return m_iStatus;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (Clock::now() < end);
        return -1;
    }
    bool IsRunning() { return !m_bEnded && Wait(std::chrono::milliseconds(0)) == -1; }
    void Signal(int iSignal) { kill(m_pid, iSignal); }
    // When it ended (after a Wait that saw it end).
    Clock::time_point EndTime() const { return m_ended; }
    std::string Err() const { return ReadText(m_out / "stderr.txt"); }

    // The figures of the render log's newest line: milliseconds since the first poll and the
    // blocks the core processed; {-1, -1} before there is a line.
    std::pair<long, long> RenderLog() const
    {
        std::ifstream log(m_home.RenderLog());
        std::string strLine;
        long t = -1, core = -1;
        while (std::getline(log, strLine))
        {
            unsigned int uTime = 0;
            long device = 0, blocks = 0;
            if (std::sscanf(strLine.c_str(), "t=%ums device-blocks=%ld core-blocks=%ld", &uTime, &device, &blocks) ==
                3)
            {
                t = long(uTime);
                core = blocks;
            }
        }
        return {t, core};
    }
    // Waits until the render log has moved on by at least two lines and the core processed
    // more blocks meanwhile: the program is not frozen.
    bool KeepsRendering(std::chrono::milliseconds limit = std::chrono::milliseconds(6000))
    {
        const auto start = RenderLog();
        return TestSupport::WaitUntil(
            [&] {
                const auto now = RenderLog();
                return now.first >= start.first + 2000 && now.second > start.second;
            },
            limit);
    }

private:
    const Home& m_home;
    fs::path m_out;
    pid_t m_pid = -1;
    bool m_bEnded = false;
    int m_iStatus = -1;
    Clock::time_point m_ended;
};

// The test's own client on the server: it finds the program's windows and acts as a user
// (XTest) or as another client (close requests) would.
class XClient
{
public:
    explicit XClient(const std::string& strDisplay) : m_pDisplay(XOpenDisplay(strDisplay.c_str())) {}
    ~XClient()
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    Display* Get() const { return m_pDisplay; }

    // The viewable top-level windows (children of the root) with their titles.
    std::vector<std::pair<::Window, std::string>> TopLevels()
    {
        std::vector<std::pair<::Window, std::string>> found;
        ::Window root = 0, parent = 0;
        ::Window* pChildren = nullptr;
        unsigned int uCount = 0;
        XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &pChildren, &uCount);
        for (unsigned int i = 0; i < uCount; ++i)
        {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(m_pDisplay, pChildren[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            char* pszName = nullptr;
            std::string strTitle;
            if (XFetchName(m_pDisplay, pChildren[i], &pszName) && pszName)
            {
                strTitle = pszName;
                XFree(pszName);
            }
            found.emplace_back(pChildren[i], strTitle);
        }
        if (pChildren)
            XFree(pChildren);
        return found;
    }
    // The viewable top-level windows titled so.
    std::vector<::Window> WindowsTitled(const std::string& strTitle)
    {
        std::vector<::Window> windows;
        for (const auto& [window, strName] : TopLevels())
            if (strName == strTitle)
                windows.push_back(window);
        return windows;
    }
    ::Window WaitForWindowTitled(const std::string& strTitle,
                                 std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
    {
        ::Window found = 0;
        TestSupport::WaitUntil(
            [&] {
                const std::vector<::Window> windows = WindowsTitled(strTitle);
                found = windows.empty() ? 0 : windows.front();
                return found != 0;
            },
            limit);
        return found;
    }
    // Left, top, width and height of the window on the screen.
    std::vector<int> Rect(::Window window)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_pDisplay, window, &attributes);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_pDisplay, window, DefaultRootWindow(m_pDisplay), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }
    // What another client sends when it asks the window to close.
    void SendDeleteWindow(::Window window, bool bFlush = true)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_pDisplay, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_pDisplay, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_pDisplay, window, False, NoEventMask, &event);
        if (bFlush)
            XFlush(m_pDisplay);
    }
    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
        XSync(m_pDisplay, False);
    }
    void Button(unsigned int uButton, bool bDown)
    {
        XTestFakeButtonEvent(m_pDisplay, uButton, bDown ? True : False, CurrentTime);
        XSync(m_pDisplay, False);
    }
    void Click(int x, int y, unsigned int uButton = 1)
    {
        MoveTo(x, y);
        Button(uButton, true);
        Button(uButton, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    void Key(KeySym key)
    {
        const KeyCode code = XKeysymToKeycode(m_pDisplay, key);
        XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
        XSync(m_pDisplay, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    // True when another client holds the pointer (a menu open, a drag going on).
    bool PointerIsGrabbedElsewhere()
    {
        const int iResult = XGrabPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), False, ButtonPressMask,
                                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (iResult == GrabSuccess)
            XUngrabPointer(m_pDisplay, CurrentTime);
        XSync(m_pDisplay, False);
        return iResult == AlreadyGrabbed;
    }
    // The window as the display shows it, as 0xRRGGBB rows; empty when it cannot be read.
    std::vector<uint32_t> Grab(::Window window, int iWidth, int iHeight)
    {
        std::vector<uint32_t> pixels;
        XImage* pImage = XGetImage(m_pDisplay, window, 0, 0, unsigned(iWidth), unsigned(iHeight), AllPlanes, ZPixmap);
        if (!pImage)
            return pixels;
        pixels.reserve(size_t(iWidth) * size_t(iHeight));
        for (int y = 0; y < iHeight; ++y)
            for (int x = 0; x < iWidth; ++x)
                pixels.push_back(uint32_t(XGetPixel(pImage, x, y)) & 0xFFFFFFu);
        XDestroyImage(pImage);
        return pixels;
    }
    // Grabs the whole window and writes it as build/test/screenshots/<name>.png.
    std::vector<uint32_t> Shoot(::Window window, const std::string& strName)
    {
        const std::vector<int> rect = Rect(window);
        std::vector<uint32_t> pixels = Grab(window, rect[2], rect[3]);
        if (!pixels.empty())
        {
            const fs::path shots = kBuild / "screenshots";
            fs::create_directories(shots);
            UI::WritePngFile((shots / (strName + ".png")).string().c_str(), pixels.data(), rect[2],
                             Size(rect[2], rect[3]), false);
        }
        return pixels;
    }

private:
    Display* m_pDisplay;
};

// The mean of a rectangle of grabbed pixels, as the sum of its three channels (0 to 765).
inline double MeanLightness(const std::vector<uint32_t>& pixels, int iStride, int x, int y, int w, int h)
{
    double dSum = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
        {
            const uint32_t c = pixels[size_t(j) * size_t(iStride) + size_t(i)];
            dSum += double(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
        }
    return dSum / double(w * h);
}
} // namespace LifecycleE2E
