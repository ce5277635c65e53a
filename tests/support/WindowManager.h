#pragma once

// A window manager on a test's X server, as every desktop runs one. Header-only: only the
// programs that link Xlib include it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/TestSupport.h"

extern char** environ;

namespace TestSupport
{
// openbox with a configuration of the test's own (new windows take the focus; a press on a
// window gives it the focus and raises it before the window gets the press, as the usual
// desktop's configuration does; the title bar moves the window, its close button closes it;
// one desktop) and a home and configuration folder of its own, so that nothing of the
// machine's user is read. Running once it has taken the root (its check window is named on
// the root and on itself) and has framed and listed a probe window of ours. Not running when openbox is missing or does not come up in time;
// Error() then says why. Ended when the object goes.
class WindowManager
{
public:
    explicit WindowManager(const std::string& strDisplay)
    {
        const std::filesystem::path config = m_folder.Path() / "rc.xml";
        std::ofstream(config) << R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar Top Right Bottom Left TLCorner TRCorner BRCorner BLCorner">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";
        std::vector<std::string> environment = {"DISPLAY=" + strDisplay, "HOME=" + m_folder.Str(),
                                                "XDG_CONFIG_HOME=" + m_folder.Str(), "XDG_CACHE_HOME=" + m_folder.Str(),
                                                "PATH=/usr/bin:/bin"};
        std::vector<std::string> args = {"openbox", "--sm-disable", "--config-file", config.string()};
        std::vector<char*> argv, envp;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string strLog = (m_folder.Path() / "openbox.log").string();
        posix_spawn_file_actions_addopen(&actions, 1, strLog.c_str(), O_WRONLY | O_CREAT, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int iSpawn = posix_spawnp(&pid, "openbox", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (iSpawn != 0)
        {
            m_strError = "openbox could not be started (is the package openbox installed?)";
            return;
        }
        m_pid = pid;
        Display* pDisplay = XOpenDisplay(strDisplay.c_str());
        const bool bTaken = pDisplay && WaitUntil([&] { return HasTakenRoot(pDisplay); }, std::chrono::seconds(10));
        // The manager names its check window before it manages new windows: a window mapped in
        // that gap is never framed. It runs once it has framed and listed a window of ours.
        const bool bManaging = bTaken && ManagesProbe(pDisplay);
        if (pDisplay)
            XCloseDisplay(pDisplay);
        if (!bTaken)
            m_strError = "openbox did not take the root within 10 seconds: " + ReadLog();
        else if (!bManaging)
            m_strError = "openbox took the root but did not frame a new window within 10 seconds: " + ReadLog();
        if (!bManaging)
            Stop();
    }
    ~WindowManager() { Stop(); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool IsRunning() const { return m_pid > 0; }
    const std::string& Error() const { return m_strError; }

private:
    // Whether the root names a check window that names itself, as a manager that runs does.
    static bool HasTakenRoot(Display* pDisplay)
    {
        const Atom check = XInternAtom(pDisplay, "_NET_SUPPORTING_WM_CHECK", False);
        const ::Window onRoot = ReadWindow(pDisplay, DefaultRootWindow(pDisplay), check);
        const bool bTaken = onRoot != 0 && ReadWindow(pDisplay, onRoot, check) == onRoot;
        if (!bTaken)
            usleep(10000);
        return bTaken;
    }
    // Maps a probe window and waits until the manager has reparented it into a frame and listed
    // it in _NET_CLIENT_LIST; then destroys it and waits until the list no longer holds it, so
    // that no test sees it. A probe mapped before the manager redirects maps is never framed:
    // each probe gets half a second, then a new one is mapped, for ten seconds in all.
    static bool ManagesProbe(Display* pDisplay)
    {
        const ::Window root = DefaultRootWindow(pDisplay);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool bFramed = false;
        while (!bFramed && std::chrono::steady_clock::now() < end)
        {
            const ::Window probe = XCreateSimpleWindow(pDisplay, root, 0, 0, 16, 16, 0, 0, 0);
            XStoreName(pDisplay, probe, "window manager probe");
            XMapWindow(pDisplay, probe);
            XSync(pDisplay, False);
            bFramed = WaitUntil(
                [&] {
                    const bool bDone = ParentOf(pDisplay, probe) != root && IsListed(pDisplay, probe);
                    if (!bDone)
                        usleep(10000);
                    return bDone;
                },
                std::chrono::milliseconds(500));
            XDestroyWindow(pDisplay, probe);
            XSync(pDisplay, False);
            if (bFramed && !WaitUntil(
                               [&] {
                                   const bool bDone = !IsListed(pDisplay, probe);
                                   if (!bDone)
                                       usleep(10000);
                                   return bDone;
                               },
                               std::chrono::seconds(10)))
                return false;
        }
        return bFramed;
    }
    static ::Window ParentOf(Display* pDisplay, ::Window window)
    {
        ::Window root = 0, parent = 0;
        ::Window* pChildren = nullptr;
        unsigned int uChildren = 0;
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        const Status status = XQueryTree(pDisplay, window, &root, &parent, &pChildren, &uChildren);
        if (pChildren)
            XFree(pChildren);
        XSync(pDisplay, False);
        XSetErrorHandler(previous);
        return status ? parent : root;
    }
    static bool IsListed(Display* pDisplay, ::Window window)
    {
        const Atom list = XInternAtom(pDisplay, "_NET_CLIENT_LIST", False);
        Atom type = None;
        int iFormat = 0;
        unsigned long uItems = 0, uAfter = 0;
        unsigned char* pData = nullptr;
        bool bListed = false;
        if (XGetWindowProperty(pDisplay, DefaultRootWindow(pDisplay), list, 0, 4096, False, XA_WINDOW, &type, &iFormat,
                               &uItems, &uAfter, &pData) == Success &&
            pData && type == XA_WINDOW && iFormat == 32)
        {
            const long* pWindows = reinterpret_cast<const long*>(pData);
            for (unsigned long u = 0; u < uItems && !bListed; ++u)
                bListed = ::Window(pWindows[u]) == window;
        }
        if (pData)
            XFree(pData);
        return bListed;
    }
    static ::Window ReadWindow(Display* pDisplay, ::Window window, Atom property)
    {
        Atom type = None;
        int iFormat = 0;
        unsigned long uItems = 0, uAfter = 0;
        unsigned char* pData = nullptr;
        ::Window found = 0;
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (XGetWindowProperty(pDisplay, window, property, 0, 1, False, XA_WINDOW, &type, &iFormat, &uItems, &uAfter,
                               &pData) == Success &&
            pData && type == XA_WINDOW && iFormat == 32 && uItems == 1)
            found = ::Window(*reinterpret_cast<const long*>(pData));
        if (pData)
            XFree(pData);
        XSync(pDisplay, False);
        XSetErrorHandler(previous);
        return found;
    }
    std::string ReadLog() const
    {
        std::ifstream file(m_folder.Path() / "openbox.log");
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    void Stop()
    {
        if (m_pid <= 0)
            return;
        EndChild(m_pid);
        m_pid = -1;
    }

    TempDir m_folder;
    pid_t m_pid = -1;
    std::string m_strError;
};
} // namespace TestSupport
