#include "platform/X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/PlatformObjects.h"
#include "platform/X11Clipboard.h"

namespace Platform::X11
{
namespace
{
std::mutex s_mutex; // guards opening, closing and the atom table
std::atomic<Display*> s_pDisplay{nullptr};
bool s_bOpenFailed = false;
bool s_bDetectableRepeat = false;
std::atomic<uint64_t> s_uErrors{0};
std::atomic<bool> s_bTrapping{false};
std::atomic<uint64_t> s_uTrapped{0};
XErrorHandler s_pfnPreviousErrorHandler = nullptr;
XIOErrorHandler s_pfnPreviousIOErrorHandler = nullptr;
std::map<std::string, Atom> s_atoms;
// Counts the connections opened, so that an object knows the connection it was made on.
uint64_t s_uConnection = 0;

// The layer's further connections and whether their errors are expected. Its own mutex,
// never held across an Xlib call: the handlers below run inside Xlib, with a display locked.
std::mutex s_extraMutex;
std::map<Display*, bool> s_extra; // connection -> quiet errors
std::atomic<bool> s_bLost{false};

enum class Owner
{
    Foreign,
    Main,
    Extra,
    QuietExtra,
};

Owner OwnerOf(Display* pDisplay)
{
    if (pDisplay && pDisplay == s_pDisplay.load())
        return Owner::Main;
    std::lock_guard<std::mutex> guard(s_extraMutex);
    auto it = s_extra.find(pDisplay);
    if (it == s_extra.end())
        return Owner::Foreign;
    return it->second ? Owner::QuietExtra : Owner::Extra;
}

// Another client can make errors arrive at any rate (messages naming windows that do not
// exist, sent in a loop), and stderr may be a file: the first error is reported, later ones
// at most once per interval, each report counting those that were not. ReportTrouble
// shares the allowance.
constexpr std::chrono::milliseconds kReportInterval{1000};
std::mutex s_reportMutex;
std::optional<std::chrono::steady_clock::time_point> s_lastReport;
uint64_t s_uUnreported = 0;

// True when this error is reported, with the count of those left unreported before it.
bool TakeReportTurn(uint64_t& uUnreported)
{
    std::lock_guard<std::mutex> guard(s_reportMutex);
    const auto now = std::chrono::steady_clock::now();
    if (s_lastReport && now - *s_lastReport < kReportInterval)
    {
        ++s_uUnreported;
        return false;
    }
    s_lastReport = now;
    uUnreported = std::exchange(s_uUnreported, 0);
    return true;
}

void PrintReport(const char* pszLine, uint64_t uUnreported)
{
    if (uUnreported)
        std::fprintf(stderr, "Tamboro: %s [%llu more X reports since the last one]\n", pszLine,
                     (unsigned long long)uUnreported);
    else
        std::fprintf(stderr, "Tamboro: %s\n", pszLine);
}

int OnXError(Display* pDisplay, XErrorEvent* pError)
{
    const Owner owner = OwnerOf(pDisplay);
    if (owner == Owner::Foreign)
        return s_pfnPreviousErrorHandler ? s_pfnPreviousErrorHandler(pDisplay, pError) : 0;
    if (owner == Owner::QuietExtra)
        return 0;
    if (owner == Owner::Main && s_bTrapping.load())
    {
        ++s_uTrapped;
        return 0;
    }
    ++s_uErrors;
    uint64_t uUnreported = 0;
    if (!TakeReportTurn(uUnreported))
        return 0;
    char szText[256] = {};
    XGetErrorText(pDisplay, pError->error_code, szText, sizeof szText);
    char szLine[512] = {};
    std::snprintf(szLine, sizeof szLine, "X error: %s (request %u.%u, resource 0x%lx, serial %lu)", szText,
                  unsigned(pError->request_code), unsigned(pError->minor_code), pError->resourceid, pError->serial);
    PrintReport(szLine, uUnreported);
    return 0;
}

// Xlib's default ends the process when the server goes away (its handler, then the
// connection's exit handler). Ours mark the loss and return, which leaves the connection
// marked dead inside Xlib so that later requests on it are dropped; the event loop then
// tells the program, outside any Xlib call. Other connections of the process keep the
// handler they had.
int OnIOError(Display* pDisplay)
{
    if (OwnerOf(pDisplay) == Owner::Foreign)
        return s_pfnPreviousIOErrorHandler ? s_pfnPreviousIOErrorHandler(pDisplay) : 0;
    if (!s_bLost.exchange(true))
    {
        const char* pszName = DisplayString(pDisplay);
        std::fprintf(stderr, "Tamboro: the connection to the X server \"%s\" was lost\n", pszName ? pszName : "");
    }
    EventLoop::Instance().NoteXConnectionLost();
    return 0;
}

// Installed so that Xlib does not end the process after a lost connection; OnIOError spoke.
void OnIOErrorExit(Display*, void*) {}

// Our handlers, installed once for all connections; those found before are kept for the
// connections that are not ours.
void InstallHandlers()
{
    XErrorHandler pfnPrevious = XSetErrorHandler(OnXError);
    if (pfnPrevious != OnXError) // a second opening after a close keeps the first chain
        s_pfnPreviousErrorHandler = pfnPrevious;
    XIOErrorHandler pfnPreviousIO = XSetIOErrorHandler(OnIOError);
    if (pfnPreviousIO != OnIOError)
        s_pfnPreviousIOErrorHandler = pfnPreviousIO;
}

// The atoms that every program window asks for as it is made, interned in one round trip
// instead of one each. Xlib keeps them in its own cache too, so its calls that name them
// (XSetWMProtocols) find them there.
void InternStartupAtoms(Display* pDisplay)
{
    static const char* const kNames[] = {
        "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_NAME",
        "UTF8_STRING",  "XdndAware"};
    constexpr int kCount = int(sizeof kNames / sizeof kNames[0]);
    Atom atoms[kCount] = {};
    if (!XInternAtoms(pDisplay, const_cast<char**>(kNames), kCount, False, atoms))
        return; // each is then interned when first asked for
    for (int i = 0; i < kCount; ++i)
        if (atoms[i] != None)
            s_atoms.emplace(kNames[i], atoms[i]);
}
} // namespace

Display* GetDisplay()
{
    if (Display* pDisplay = s_pDisplay.load())
        return pDisplay;
    std::lock_guard<std::mutex> guard(s_mutex);
    if (Display* pDisplay = s_pDisplay.load())
        return pDisplay;
    if (s_bOpenFailed)
        return nullptr;

    XInitThreads();
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
    {
        const char* pszName = std::getenv("DISPLAY");
        std::fprintf(stderr, "Tamboro: cannot open the X display \"%s\"; windows stay hidden\n",
                     pszName ? pszName : "");
        s_bOpenFailed = true;
        return nullptr;
    }
    InstallHandlers();
    XSetIOErrorExitHandler(pDisplay, OnIOErrorExit, nullptr);
    Bool bSupported = False;
    s_bDetectableRepeat = XkbSetDetectableAutoRepeat(pDisplay, True, &bSupported) && bSupported;
    s_uErrors = 0;
    s_bLost = false;
    s_atoms.clear();
    InternStartupAtoms(pDisplay);
    ++s_uConnection;
    // The cursor handles of every module release through the layer, on this connection.
    SetObjectReleaser(&ReleaseCursor);
    s_pDisplay = pDisplay;
    EventLoop::Instance().SetXConnection(pDisplay);
    return pDisplay;
}

Display* GetOpenDisplay()
{
    return s_pDisplay.load();
}

Display* OpenExtraConnection(bool bQuietErrors)
{
    Display* pMain = GetDisplay();
    if (!pMain || s_bLost.load())
        return nullptr;
    Display* pDisplay = XOpenDisplay(DisplayString(pMain));
    if (!pDisplay)
        return nullptr;
    XSetIOErrorExitHandler(pDisplay, OnIOErrorExit, nullptr);
    std::lock_guard<std::mutex> guard(s_extraMutex);
    s_extra[pDisplay] = bQuietErrors;
    return pDisplay;
}

void CloseExtraConnection(Display* pDisplay)
{
    if (!pDisplay)
        return;
    XCloseDisplay(pDisplay);
    std::lock_guard<std::mutex> guard(s_extraMutex);
    s_extra.erase(pDisplay);
}

namespace
{
std::atomic<unsigned long> s_ownDragSource{0};
}

void SetOwnDragSource(unsigned long window)
{
    s_ownDragSource.store(window);
}

bool IsOwnDragSource(unsigned long window)
{
    return window != 0 && window == s_ownDragSource.load();
}

bool IsConnectionLost()
{
    return s_bLost.load();
}

void CloseDisplay()
{
    Display* pDisplay = nullptr;
    {
        std::lock_guard<std::mutex> guard(s_mutex);
        s_bOpenFailed = false;
        pDisplay = s_pDisplay.load();
    }
    if (!pDisplay)
        return;
    // Outside our lock: the loop's thread, which the loop stops here, may be waiting for it.
    EventLoop::Instance().SetXConnection(nullptr);
    Clipboard::OnDisplayClosing();
    {
        std::lock_guard<std::mutex> guard(s_mutex);
        s_pDisplay = nullptr;
        s_atoms.clear();
    }
    // A connection whose server went away is let go without a word to Xlib: its requests
    // may wait forever for a reply another thread was waiting for when the loss came.
    if (s_bLost.load())
    {
        // Kept, not freed (see above), to the process's end: the list is never destroyed, so
        // that what it holds stays reachable.
        static auto* s_abandoned = new std::vector<Display*>;
        s_abandoned->push_back(pDisplay);
        s_bLost = false;
        return;
    }
    // Errors that the closing brings up are still ours to report, never Xlib's to end on.
    {
        std::lock_guard<std::mutex> guard(s_extraMutex);
        s_extra[pDisplay] = false;
    }
    XCloseDisplay(pDisplay);
    {
        std::lock_guard<std::mutex> guard(s_extraMutex);
        s_extra.erase(pDisplay);
    }
    s_bLost = false;
}

void ReportTrouble(const char* pszLine)
{
    uint64_t uUnreported = 0;
    if (TakeReportTurn(uUnreported))
        PrintReport(pszLine, uUnreported);
}

uint64_t GetErrorCount()
{
    return s_uErrors.load();
}

bool HasDetectableKeyRepeat()
{
    std::lock_guard<std::mutex> guard(s_mutex);
    return s_pDisplay.load() && s_bDetectableRepeat;
}

namespace
{
// XCheckIfEvent's predicate: true for the first event of the queue alone, when it is a motion
// of the window (any window when 0).
struct FirstMotion
{
    unsigned long window = 0;
    bool bExamined = false;
};
Bool IsFirstMotion(Display*, XEvent* pEvent, XPointer pArg)
{
    auto* pFirst = reinterpret_cast<FirstMotion*>(pArg);
    if (pFirst->bExamined)
        return False;
    pFirst->bExamined = true;
    return pEvent->type == MotionNotify && (pFirst->window == 0 || pEvent->xmotion.window == pFirst->window);
}
} // namespace

void TakeLatestMotion(Display* pDisplay, XEvent& event, unsigned long window)
{
    for (;;)
    {
        FirstMotion first;
        first.window = window;
        XEvent next;
        if (!XCheckIfEvent(pDisplay, &next, IsFirstMotion, reinterpret_cast<XPointer>(&first)))
            return;
        event = next;
    }
}

void Flush()
{
    Display* pDisplay = s_pDisplay.load();
    if (!pDisplay || s_bLost.load())
        return;
    XFlush(pDisplay);
    EventLoop& loop = EventLoop::Instance();
    if (!loop.IsLoopThread())
        loop.Wake();
}

void BeginErrorTrap()
{
    if (Display* pDisplay = s_pDisplay.load())
        XSync(pDisplay, False); // earlier errors are not the trap's
    s_uTrapped = 0;
    s_bTrapping = true;
}

bool EndErrorTrap()
{
    if (Display* pDisplay = s_pDisplay.load())
        XSync(pDisplay, False);
    s_bTrapping = false;
    return s_uTrapped.load() != 0;
}

namespace
{
struct CursorObject
{
    Cursor cursor;
    uint64_t uConnection;
};
} // namespace

void* AdoptCursor(unsigned long cursor)
{
    if (cursor == 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(s_mutex);
    return new CursorObject{cursor, s_uConnection};
}

unsigned long CursorOf(const void* pObject)
{
    return pObject ? static_cast<const CursorObject*>(pObject)->cursor : 0;
}

void ReleaseCursor(void* pObject)
{
    std::unique_ptr<CursorObject> pCursor(static_cast<CursorObject*>(pObject));
    // Under the lock that closing takes first: the connection cannot close while the cursor
    // is freed on it.
    std::lock_guard<std::mutex> guard(s_mutex);
    Display* pDisplay = s_pDisplay.load();
    if (pDisplay && !s_bLost.load() && pCursor->uConnection == s_uConnection)
        XFreeCursor(pDisplay, pCursor->cursor);
}

unsigned long GetAtom(const char* pszName)
{
    Display* pDisplay = GetDisplay();
    if (!pDisplay || !pszName)
        return 0;
    std::lock_guard<std::mutex> guard(s_mutex);
    auto it = s_atoms.find(pszName);
    if (it != s_atoms.end())
        return it->second;
    const Atom atom = XInternAtom(pDisplay, pszName, False);
    s_atoms.emplace(pszName, atom);
    return atom;
}
} // namespace Platform::X11
