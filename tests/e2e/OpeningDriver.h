#pragma once

// What the opening tests need to play the user and the desktop around the shipped
// tamborohost: the program started with arguments in a working folder of their choice, on
// an Xvfb of the test's own, with fresh configuration and data folders and the null audio
// device; its windows found and grabbed from outside; and a file manager's side of XDND 5,
// which, as file managers do, talks only to the top-level window under the pointer.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "UI/PngEncoder.h"
#include "UI/Size.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"
#include "BuildPaths.h"

namespace Opening
{
namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The file names of the samples of a kit file, in channel order, as python3 reads the
// big-endian kit stream: a 2024-byte header holding the channel count at byte 8, then per
// channel two texts (a 32-bit count of UTF-16 units, the units) and 25,636 bytes of settings.
inline std::vector<std::string> KitSampleNames(const fs::path& kitFile)
{
    const std::string strOut = TestSupport::PythonReads(ReadBytes(kitFile), R"(
n = struct.unpack('>I', b[8:12])[0]
o = 2024
for i in range(n):
    k = struct.unpack('>I', b[o:o + 4])[0]
    path = b[o + 4:o + 4 + 2 * k].decode('utf-16-be')
    o += 4 + 2 * k
    k = struct.unpack('>I', b[o:o + 4])[0]
    o += 4 + 2 * k + 25636
    print(path.split('/')[-1])
)");
    std::vector<std::string> names;
    std::istringstream lines(strOut);
    for (std::string strLine; std::getline(lines, strLine);)
        names.push_back(strLine);
    return names;
}

// One run of the shipped program.
class Program
{
public:
    Program(const std::vector<std::string>& arguments, const fs::path& workingFolder,
            const std::vector<std::pair<std::string, std::string>>& environment, const fs::path& outputFolder)
        : m_output(outputFolder)
    {
        const std::string strProgram =
            (fs::path(TAMBORO_BINARY_DIR) / "tamborohost.app/Contents/Linux/tamborohost").string();
        m_pid = fork();
        if (m_pid == 0)
        {
            for (const auto& [strName, strValue] : environment)
                setenv(strName.c_str(), strValue.c_str(), 1);
            if (chdir(workingFolder.c_str()) != 0 || !freopen((outputFolder / "stdout.txt").c_str(), "w", stdout) ||
                !freopen((outputFolder / "stderr.txt").c_str(), "w", stderr))
                _exit(126);
            std::vector<char*> argv{const_cast<char*>(strProgram.c_str())};
            for (const std::string& strArgument : arguments)
                argv.push_back(const_cast<char*>(strArgument.c_str()));
            argv.push_back(nullptr);
            execv(strProgram.c_str(), argv.data());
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

    // The exit status once the program ended within the limit; -1 otherwise.
    int Wait(int iLimitMs = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iLimitMs);
        while (std::chrono::steady_clock::now() < end)
        {
            int iStatus = 0;
            if (waitpid(m_pid, &iStatus, WNOHANG) == m_pid)
            {
                m_bEnded = true;
                return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    std::string Err() const { return ReadText(m_output / "stderr.txt"); }

private:
    fs::path m_output;
    pid_t m_pid = -1;
    bool m_bEnded = false;
};

// The desktop around the program: the X server, the folders of a fresh user and the
// program's own folder for its output.
class Desktop
{
public:
    Desktop()
    {
        for (const char* pszFolder : {"config", "data", "home", "run", "work"})
            fs::create_directories(m_root.Path() / pszFolder);
        std::ofstream(m_root.Path() / "lsan.supp") << "leak:libportmidi\n";
        m_pServer = std::make_unique<TestSupport::XvfbServer>(1280, 1024);
        if (m_pServer->IsRunning())
            m_pClient = XOpenDisplay(m_pServer->Display().c_str());
        // The program's windows come and go while the test looks at them: a window gone
        // between two requests is no error of the test's.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Desktop()
    {
        if (m_pClient)
            XCloseDisplay(m_pClient);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool IsUp() const { return m_pClient != nullptr; }
    std::string Why() const { return m_pServer->Error(); }
    Display* Client() const { return m_pClient; }
    fs::path Folder(const std::string& strName) const { return m_root.Path() / strName; }
    // The user's data folder of the program ("Tamboro" below XDG_DATA_HOME).
    fs::path DataFolder() const { return Folder("data") / "Tamboro"; }

    std::vector<std::pair<std::string, std::string>> Environment() const
    {
        return {{"DISPLAY", m_pServer->Display()},
                {"HOME", Folder("home").string()},
                {"XDG_CONFIG_HOME", Folder("config").string()},
                {"XDG_DATA_HOME", Folder("data").string()},
                {"XDG_RUNTIME_DIR", Folder("run").string()},
                {"TAMBORO_HOST_RENDER_LOG", Folder("render.log").string()},
                // PortMidi keeps a name of the default device for the process's life.
                {"LSAN_OPTIONS", "suppressions=" + Folder("lsan.supp").string()}};
    }
    std::unique_ptr<Program> Start(const std::vector<std::string>& arguments = {}, const fs::path& working = {})
    {
        return std::make_unique<Program>(arguments, working.empty() ? Folder("work") : working, Environment(),
                                         m_root.Path());
    }

    // The viewable top-level windows with a title, as (window, title).
    std::vector<std::pair<::Window, std::string>> TopLevels()
    {
        std::vector<std::pair<::Window, std::string>> windows;
        ::Window root = 0, parent = 0;
        ::Window* pChildren = nullptr;
        unsigned int uCount = 0;
        XQueryTree(m_pClient, DefaultRootWindow(m_pClient), &root, &parent, &pChildren, &uCount);
        for (unsigned int i = 0; i < uCount; ++i)
        {
            XWindowAttributes attributes{};
            char* pszName = nullptr;
            if (XGetWindowAttributes(m_pClient, pChildren[i], &attributes) && attributes.map_state == IsViewable &&
                XFetchName(m_pClient, pChildren[i], &pszName) && pszName)
            {
                windows.emplace_back(pChildren[i], pszName);
                XFree(pszName);
            }
        }
        if (pChildren)
            XFree(pChildren);
        return windows;
    }
    // The first viewable top-level window with that title, waited for.
    ::Window WaitForWindow(const std::string& strTitle, int iLimitMs = 15000)
    {
        ::Window found = 0;
        TestSupport::WaitUntil(
            [&] {
                for (const auto& [window, strName] : TopLevels())
                    if (strName == strTitle)
                        found = window;
                return found != 0;
            },
            std::chrono::milliseconds(iLimitMs));
        return found;
    }
    // True once the window carries the property (waited for).
    bool WaitForProperty(::Window window, const char* pszName, int iLimitMs = 30000)
    {
        return TestSupport::WaitUntil(
            [&] {
                Atom type = None;
                int iFormat = 0;
                unsigned long uItems = 0, uAfter = 0;
                unsigned char* pData = nullptr;
                const bool bThere =
                    XGetWindowProperty(m_pClient, window, XInternAtom(m_pClient, pszName, False), 0, 1, False,
                                       AnyPropertyType, &type, &iFormat, &uItems, &uAfter, &pData) == Success &&
                    type != None;
                if (pData)
                    XFree(pData);
                if (!bThere)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return bThere;
            },
            std::chrono::milliseconds(iLimitMs));
    }
    // The window's content rectangle on the screen: left, top, width, height.
    std::vector<int> ContentRect(::Window window)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_pClient, window, &attributes);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_pClient, window, DefaultRootWindow(m_pClient), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }
    // The window as the display shows it, 0xRRGGBB row by row; written as a PNG into
    // build/test/screenshots when a name is given.
    std::vector<uint32_t> Grab(::Window window, const std::string& strShot = {})
    {
        const std::vector<int> rect = ContentRect(window);
        std::vector<uint32_t> pixels;
        XImage* pImage = XGetImage(m_pClient, window, 0, 0, unsigned(rect[2]), unsigned(rect[3]), AllPlanes, ZPixmap);
        if (!pImage)
            return pixels;
        for (int y = 0; y < rect[3]; ++y)
            for (int x = 0; x < rect[2]; ++x)
                pixels.push_back(uint32_t(XGetPixel(pImage, x, y)) & 0xFFFFFFu);
        XDestroyImage(pImage);
        if (!strShot.empty())
        {
            const fs::path shots = fs::path(TAMBORO_BINARY_DIR) / "screenshots";
            fs::create_directories(shots);
            UI::WritePngFile((shots / strShot).string().c_str(), pixels.data(), rect[2], Size(rect[2], rect[3]), false);
        }
        return pixels;
    }
    void MovePointer(int x, int y)
    {
        XTestFakeMotionEvent(m_pClient, -1, x, y, CurrentTime);
        XSync(m_pClient, False);
    }
    void PressKey(KeySym key)
    {
        XTestFakeKeyEvent(m_pClient, XKeysymToKeycode(m_pClient, key), True, CurrentTime);
        XTestFakeKeyEvent(m_pClient, XKeysymToKeycode(m_pClient, key), False, CurrentTime);
        XSync(m_pClient, False);
    }
    // The close box of the window manager: WM_DELETE_WINDOW.
    void Close(::Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_pClient, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_pClient, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_pClient, window, False, NoEventMask, &event);
        XFlush(m_pClient);
    }

private:
    TestSupport::TempDir m_root;
    std::unique_ptr<TestSupport::XvfbServer> m_pServer;
    Display* m_pClient = nullptr;
};

// A file manager dragging files onto the screen, on a connection of its own: it looks for
// the top-level window under the pointer, and speaks XDND 5 with it when that window says
// XdndAware.
class FileManagerDrag
{
public:
    explicit FileManagerDrag(const std::string& strDisplay) : m_pDisplay(XOpenDisplay(strDisplay.c_str()))
    {
        m_source = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, 10, 10, 0, 0, 0);
        XSetSelectionOwner(m_pDisplay, Named("XdndSelection"), m_source, CurrentTime);
        XSync(m_pDisplay, False);
    }
    ~FileManagerDrag() { XCloseDisplay(m_pDisplay); }
    FileManagerDrag(const FileManagerDrag&) = delete;
    FileManagerDrag& operator=(const FileManagerDrag&) = delete;

    // The top-level window under the point of the screen, or 0.
    ::Window TopLevelAt(int x, int y)
    {
        int iX = 0, iY = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_pDisplay, DefaultRootWindow(m_pDisplay), DefaultRootWindow(m_pDisplay), x, y, &iX, &iY,
                              &child);
        return child;
    }
    bool IsAware(::Window window)
    {
        Atom type = None;
        int iFormat = 0;
        unsigned long uItems = 0, uAfter = 0;
        unsigned char* pData = nullptr;
        const bool bAware = XGetWindowProperty(m_pDisplay, window, Named("XdndAware"), 0, 1, False, XA_ATOM, &type,
                                               &iFormat, &uItems, &uAfter, &pData) == Success &&
                            pData && iFormat == 32 && uItems == 1 && *reinterpret_cast<const long*>(pData) >= 5;
        if (pData)
            XFree(pData);
        return bAware;
    }

    // Enters the window under the point with the files' URI list and moves there: true when
    // an aware window answered the position with a status (Accepted tells what it said).
    bool Hover(int x, int y, const std::vector<std::string>& paths)
    {
        m_strList.clear();
        for (const std::string& strPath : paths)
            m_strList += "file://" + strPath + "\r\n";
        m_target = TopLevelAt(x, y);
        if (!m_target || !IsAware(m_target))
            return false;
        Send("XdndEnter", 5L << 24, long(Named("text/uri-list")), 0, 0);
        Send("XdndPosition", 0, long(x) << 16 | long(y & 0xFFFF), CurrentTime, long(Named("XdndActionCopy")));
        return Serve([&] { return !m_status.empty(); });
    }
    bool Accepted() const { return !m_status.empty() && (m_status.back().first & 1) != 0; }
    // The window that the answers named.
    ::Window AnsweredFor() const { return m_status.empty() ? 0 : m_status.back().second; }

    // Drops where it hovers; true when the target finished the drop (Finished tells how).
    bool Drop()
    {
        Send("XdndDrop", 0, CurrentTime, 0, 0);
        return Serve([&] { return m_finished.has_value(); }, 15000);
    }
    // The XdndFinished words: flags (bit 0: accepted) and the action taken.
    std::pair<long, long> Finished() const { return m_finished.value_or(std::pair<long, long>{-1, -1}); }
    ::Window FinishedFor() const { return m_finishedFrom; }
    ::Window Target() const { return m_target; }
    long ActionCopy() { return long(Named("XdndActionCopy")); }

private:
    Atom Named(const char* psz) { return XInternAtom(m_pDisplay, psz, False); }
    void Send(const char* pszType, long l1, long l2, long l3, long l4)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_target;
        event.xclient.message_type = Named(pszType);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(m_source);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(m_pDisplay, m_target, False, NoEventMask, &event);
        XSync(m_pDisplay, False);
    }
    // Answers requests for the list and notes status and finish until fnDone holds.
    bool Serve(const std::function<bool()>& fnDone, int iLimitMs = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(iLimitMs);
        while (!fnDone())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (!XPending(m_pDisplay))
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            if (event.type == SelectionRequest)
            {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XEvent answer = {};
                answer.xselection.type = SelectionNotify;
                answer.xselection.requestor = request.requestor;
                answer.xselection.selection = request.selection;
                answer.xselection.target = request.target;
                answer.xselection.time = request.time;
                answer.xselection.property = None;
                if (request.target == Named("text/uri-list"))
                {
                    XChangeProperty(m_pDisplay, request.requestor, request.property, request.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(m_strList.data()), int(m_strList.size()));
                    answer.xselection.property = request.property;
                }
                XSendEvent(m_pDisplay, request.requestor, False, NoEventMask, &answer);
                XSync(m_pDisplay, False);
            }
            else if (event.type == ClientMessage && event.xclient.message_type == Named("XdndStatus"))
                m_status.emplace_back(event.xclient.data.l[1], ::Window(event.xclient.data.l[0]));
            else if (event.type == ClientMessage && event.xclient.message_type == Named("XdndFinished"))
            {
                m_finished = std::pair<long, long>{event.xclient.data.l[1], event.xclient.data.l[2]};
                m_finishedFrom = ::Window(event.xclient.data.l[0]);
            }
        }
        return true;
    }

    Display* m_pDisplay;
    ::Window m_source = 0;
    ::Window m_target = 0;
    std::string m_strList;
    std::vector<std::pair<long, ::Window>> m_status;
    std::optional<std::pair<long, long>> m_finished;
    ::Window m_finishedFrom = 0;
};
} // namespace Opening
