#pragma once

// What the end-to-end tests of the UI's process-wide state need to drive the shipped programs
// from outside: an Xvfb of their own, fresh HOME and XDG folders, a program started as a child
// process with them, XTest input, the server's window tree and PNG screenshots of the screen.

// gtest before Xlib, whose macros (None, Bool, Status) would break gtest's templates.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "UI/PngEncoder.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"
#include "BuildPaths.h"

extern char** environ;

namespace UIStateE2E
{
using Clock = std::chrono::steady_clock;

// Polls the condition every 20 ms until it holds or the time is up.
inline bool WaitFor(const std::function<bool()>& fnCondition, std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    for (;;)
    {
        if (fnCondition())
            return true;
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A user's fresh folders: HOME, XDG config, data and cache homes under one temporary folder.
struct UserFolders
{
    TestSupport::TempDir root;
    std::filesystem::path Home() const { return root.Path() / "home"; }
    std::filesystem::path Config() const { return root.Path() / "config"; }
    std::filesystem::path Data() const { return root.Path() / "data"; }
    std::filesystem::path Cache() const { return root.Path() / "cache"; }
    UserFolders()
    {
        for (const auto& folder : {Home(), Config(), Data(), Cache()})
            std::filesystem::create_directories(folder);
    }
    // A preferences file of the domain, written as a user would edit it (one typed line a key).
    void WritePreferences(const std::string& strDomain, const std::vector<std::string>& lines) const
    {
        std::ofstream out(Config() / (strDomain + ".prefs"));
        out << "# Tamboro preferences\n";
        for (const std::string& strLine : lines)
            out << strLine << "\n";
    }
    // The factory kit the build made, copied as a kit bundle of the user's data folder.
    std::filesystem::path InstallFactoryKit(const std::string& strName) const
    {
        const std::filesystem::path kits = Data() / "Tamboro" / "Kits";
        std::filesystem::create_directories(kits);
        const std::filesystem::path target = kits / strName;
        std::filesystem::copy(std::filesystem::path(TAMBORO_BINARY_DIR) / "generated/factory/Kits/default.tamboro",
                              target, std::filesystem::copy_options::recursive);
        return target;
    }
};

// A program run as a child process with its own environment; its standard output goes to a
// pipe the test reads, its standard error to a file.
class Child
{
public:
    Child(const std::vector<std::string>& args, const std::map<std::string, std::string>& overrides,
          const std::filesystem::path& errorFile)
    {
        std::map<std::string, std::string> env;
        for (char** pp = environ; *pp; ++pp)
        {
            const std::string strEntry = *pp;
            const size_t uEq = strEntry.find('=');
            if (uEq != std::string::npos)
                env[strEntry.substr(0, uEq)] = strEntry.substr(uEq + 1);
        }
        for (const auto& [strKey, strValue] : overrides)
            env[strKey] = strValue;
        std::vector<std::string> envStrings;
        for (const auto& [strKey, strValue] : env)
            envStrings.push_back(strKey + "=" + strValue);
        std::vector<char*> argv, envp;
        for (const std::string& str : args)
            argv.push_back(const_cast<char*>(str.c_str()));
        argv.push_back(nullptr);
        for (const std::string& str : envStrings)
            envp.push_back(const_cast<char*>(str.c_str()));
        envp.push_back(nullptr);

        int fds[2] = {-1, -1};
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_outFd = fds[0];
    }
    ~Child()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_outFd >= 0)
            close(m_outFd);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool IsStarted() const { return m_pid > 0; }
    // The next line of its standard output, or nothing when it ends or the time is up.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout)
    {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end)
        {
            const size_t uEnd = m_strOut.find('\n');
            if (uEnd != std::string::npos)
            {
                std::string strLine = m_strOut.substr(0, uEnd);
                m_strOut.erase(0, uEnd + 1);
                return strLine;
            }
            fd_set set;
            FD_ZERO(&set);
            FD_SET(m_outFd, &set);
            timeval tv{0, 20000};
            if (select(m_outFd + 1, &set, nullptr, nullptr, &tv) > 0)
            {
                char buffer[4096];
                const ssize_t n = read(m_outFd, buffer, sizeof buffer);
                if (n <= 0)
                    return std::nullopt;
                m_strOut.append(buffer, size_t(n));
            }
        }
        return std::nullopt;
    }
    // Sends the signal and waits for the end; the exit status, or nothing when it did not end.
    std::optional<int> Stop(int iSignal, std::chrono::milliseconds timeout)
    {
        if (m_pid <= 0)
            return std::nullopt;
        kill(m_pid, iSignal);
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end)
        {
            int iStatus = 0;
            if (waitpid(m_pid, &iStatus, WNOHANG) == m_pid)
            {
                m_pid = -1;
                return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    pid_t m_pid = -1;
    int m_outFd = -1;
    std::string m_strOut;
};

// The test's own connection to the server: XTest input, the window tree, screenshots.
class Screen
{
public:
    explicit Screen(const std::string& strDisplay) : m_pDisplay(XOpenDisplay(strDisplay.c_str())) {}
    ~Screen()
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    Display* Get() const { return m_pDisplay; }

    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
        XSync(m_pDisplay, False);
    }
    void Click(int x, int y)
    {
        MoveTo(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        XTestFakeButtonEvent(m_pDisplay, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_pDisplay, 1, False, CurrentTime);
        XSync(m_pDisplay, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    void Key(KeySym keysym, bool bPress)
    {
        XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, keysym), bPress ? True : False, CurrentTime);
        XSync(m_pDisplay, False);
    }
    void Tap(KeySym keysym, const std::vector<KeySym>& modifiers = {})
    {
        for (KeySym modifier : modifiers)
            Key(modifier, true);
        Key(keysym, true);
        Key(keysym, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            Key(*it, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // Types the text key by key (letters, digits, space, '.', '-' and '_').
    void Type(const std::string& strText)
    {
        for (char c : strText)
        {
            std::vector<KeySym> modifiers;
            KeySym keysym = NoSymbol;
            if (c >= 'a' && c <= 'z')
                keysym = XK_a + (c - 'a');
            else if (c >= 'A' && c <= 'Z')
            {
                keysym = XK_a + (c - 'A');
                modifiers.push_back(XK_Shift_L);
            }
            else if (c >= '0' && c <= '9')
                keysym = XK_0 + (c - '0');
            else if (c == ' ')
                keysym = XK_space;
            else if (c == '.')
                keysym = XK_period;
            else if (c == '-')
                keysym = XK_minus;
            else if (c == '_')
            {
                keysym = XK_minus;
                modifiers.push_back(XK_Shift_L);
            }
            Tap(keysym, modifiers);
        }
    }
    // Whether Caps Lock is locked on the server's keyboard.
    bool CapsLockOn()
    {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int uMask = 0;
        XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &rx, &ry, &wx, &wy, &uMask);
        return (uMask & LockMask) != 0;
    }

    struct TopLevel
    {
        Window id = 0;
        std::string strName;
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The viewable children of the root window, bottom to top, with their titles.
    std::vector<TopLevel> ViewableTopLevels()
    {
        std::vector<TopLevel> found;
        Window root = 0, parent = 0;
        Window* pChildren = nullptr;
        unsigned int uCount = 0;
        if (!XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &pChildren, &uCount))
            return found;
        for (unsigned int i = 0; i < uCount; ++i)
        {
            XWindowAttributes a;
            if (!XGetWindowAttributes(m_pDisplay, pChildren[i], &a) || a.map_state != IsViewable)
                continue;
            TopLevel top{pChildren[i], "", a.x, a.y, a.width, a.height};
            char* pszName = nullptr;
            if (XFetchName(m_pDisplay, pChildren[i], &pszName) && pszName)
            {
                top.strName = pszName;
                XFree(pszName);
            }
            found.push_back(top);
        }
        if (pChildren)
            XFree(pChildren);
        return found;
    }
    std::vector<TopLevel> Named(const std::string& strName)
    {
        std::vector<TopLevel> found;
        for (const TopLevel& top : ViewableTopLevels())
            if (top.strName == strName)
                found.push_back(top);
        return found;
    }
    // The first child of the window with exactly that size (the core's editor in its parent).
    std::optional<TopLevel> ChildOfSize(Window parentWindow, int width, int height)
    {
        Window root = 0, parent = 0;
        Window* pChildren = nullptr;
        unsigned int uCount = 0;
        std::optional<TopLevel> found;
        if (!XQueryTree(m_pDisplay, parentWindow, &root, &parent, &pChildren, &uCount))
            return found;
        for (unsigned int i = 0; i < uCount && !found; ++i)
        {
            XWindowAttributes a;
            Window unused = 0;
            int x = 0, y = 0;
            if (XGetWindowAttributes(m_pDisplay, pChildren[i], &a) && a.width == width && a.height == height &&
                XTranslateCoordinates(m_pDisplay, pChildren[i], DefaultRootWindow(m_pDisplay), 0, 0, &x, &y, &unused))
                found = TopLevel{pChildren[i], "", x, y, width, height};
        }
        if (pChildren)
            XFree(pChildren);
        return found;
    }

    // The screen's pixels as 0x00RRGGBB words, row by row.
    std::vector<uint32_t> Grab(int& width, int& height)
    {
        const int iScreen = DefaultScreen(m_pDisplay);
        width = DisplayWidth(m_pDisplay, iScreen);
        height = DisplayHeight(m_pDisplay, iScreen);
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
        XImage* pImage = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, unsigned(width), unsigned(height),
                                   AllPlanes, ZPixmap);
        if (!pImage)
            return pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(XGetPixel(pImage, x, y)) & 0xFFFFFF;
        XDestroyImage(pImage);
        return pixels;
    }
    // Writes the screen as build/test/screenshots/<name>.png; the path.
    std::string Screenshot(const std::string& strName)
    {
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels = Grab(width, height);
        const std::filesystem::path folder = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        const std::string strPath = (folder / (strName + ".png")).string();
        UI::WritePngFile(strPath.c_str(), pixels.data(), width, UI::Size(width, height), false);
        return strPath;
    }

private:
    Display* m_pDisplay;
};

// The test's X server; fails the test in CI when Xvfb cannot start, skips elsewhere.
#define UISTATE_E2E_SERVER(server)                                                                                     \
    TestSupport::XvfbServer server(1280, 800);                                                                         \
    if (!server.IsRunning())                                                                                           \
    {                                                                                                                  \
        if (TestSupport::XvfbServer::MustRun())                                                                        \
            FAIL() << "the end-to-end tests need Xvfb: " << server.Error();                                            \
        GTEST_SKIP() << "no Xvfb: " << server.Error();                                                                 \
    }
} // namespace UIStateE2E
