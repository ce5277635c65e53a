#pragma once

// What the opening tests need beyond the harness (ProgramDriver.h): a file manager's side of
// XDND 5, which, as file managers do, talks only to the top-level window under the pointer; the
// samples a kit file names; the programs a desktop started for the test's user.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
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

#include "KitFileDriver.h"
#include "support/TestSupport.h"
#include "support/XRequests.h"
#include "x11/XdndTarget.h"

namespace Opening
{
namespace fs = std::filesystem;

inline std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The file names of the samples of a kit file, in channel order, as python3 reads it
// (KitFileDriver.h).
inline std::vector<std::string> KitSampleNames(const fs::path& kitFile)
{
    std::vector<std::string> names;
    for (const E2E::KitChannelRead& channel : E2E::ReadKitFile(kitFile).channels)
        names.push_back(channel.strSample);
    return names;
}

// The processes of the program that run for the user whose data folder this is (a program that
// the desktop started is no child of the test): found by their environment.
inline std::vector<pid_t> ProgramsOfUser(const fs::path& dataFolder)
{
    std::vector<pid_t> pids;
    const std::string strMark = "XDG_DATA_HOME=" + dataFolder.string() + std::string(1, '\0');
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error))
    {
        const std::string strPid = entry.path().filename().string();
        if (strPid.empty() || strPid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (linkError || exe.filename() != "tamborohost")
            continue;
        std::ifstream file(entry.path() / "environ", std::ios::binary);
        const std::string strEnvironment((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (strEnvironment.find(strMark) != std::string::npos)
            pids.push_back(pid_t(std::stol(strPid)));
    }
    return pids;
}

// True once the window carries the property (waited for).
inline bool WaitForProperty(Display* pDisplay, ::Window window, const char* pszName,
                            std::chrono::milliseconds limit = std::chrono::milliseconds(30000))
{
    return TestSupport::WaitUntil(
        [&] {
            Atom type = None;
            int iFormat = 0;
            unsigned long uItems = 0, uAfter = 0;
            unsigned char* pData = nullptr;
            const bool bThere =
                XGetWindowProperty(pDisplay, window, XInternAtom(pDisplay, pszName, False), 0, 1, False,
                                   AnyPropertyType, &type, &iFormat, &uItems, &uAfter, &pData) == Success &&
                type != None;
            if (pData)
                XFree(pData);
            if (!bThere)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return bThere;
        },
        limit);
}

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

    // The top-level window under the point of the screen (the client in a window manager's
    // frame), or 0.
    ::Window TopLevelAt(int x, int y)
    {
        int iX = 0, iY = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_pDisplay, DefaultRootWindow(m_pDisplay), DefaultRootWindow(m_pDisplay), x, y, &iX, &iY,
                              &child);
        return child ? TestSupport::ClientWindowIn(m_pDisplay, child) : 0;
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

    // Drops where it hovers; true when the target finished the drop (Finished tells how)
    // within the time.
    bool Drop(int iLimitMs = 15000)
    {
        Send("XdndDrop", 0, CurrentTime, 0, 0);
        return Serve([&] { return m_finished.has_value(); }, iLimitMs);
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
        X11Testing::SendXdndMessage(m_pDisplay, m_target, Named(pszType), m_source, l1, l2, l3, l4);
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
                X11Testing::AnswerUriListRequest(m_pDisplay, event.xselectionrequest, m_strList);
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
