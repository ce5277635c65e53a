#include "platform/X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/EventLoop.h"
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

int OnXError(Display* pDisplay, XErrorEvent* pError)
{
    if (pDisplay != s_pDisplay.load())
        return s_pfnPreviousErrorHandler ? s_pfnPreviousErrorHandler(pDisplay, pError) : 0;
    if (s_bTrapping.load())
    {
        ++s_uTrapped;
        return 0;
    }
    ++s_uErrors;
    char szText[256] = {};
    XGetErrorText(pDisplay, pError->error_code, szText, sizeof szText);
    std::fprintf(stderr, "Tamboro: X error: %s (request %u.%u, resource 0x%lx, serial %lu)\n", szText,
                 unsigned(pError->request_code), unsigned(pError->minor_code), pError->resourceid, pError->serial);
    return 0;
}

// Xlib's default ends the process when the server goes away (its handler, then the
// connection's exit handler). Ours report and return for our connection, which leaves it
// marked dead so that later requests on it are dropped; other connections of the process
// keep the handler they had.
int OnIOError(Display* pDisplay)
{
    if (pDisplay != s_pDisplay.load())
        return s_pfnPreviousIOErrorHandler ? s_pfnPreviousIOErrorHandler(pDisplay) : 0;
    std::fprintf(stderr, "Tamboro: the connection to the X server was lost; windows no longer show\n");
    return 0;
}

// Installed so that Xlib does not end the process after a lost connection; OnIOError spoke.
void OnIOErrorExit(Display*, void*) {}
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
    XErrorHandler pfnPrevious = XSetErrorHandler(OnXError);
    if (pfnPrevious != OnXError) // a second opening after a close keeps the first chain
        s_pfnPreviousErrorHandler = pfnPrevious;
    XIOErrorHandler pfnPreviousIO = XSetIOErrorHandler(OnIOError);
    if (pfnPreviousIO != OnIOError)
        s_pfnPreviousIOErrorHandler = pfnPreviousIO;
    XSetIOErrorExitHandler(pDisplay, OnIOErrorExit, nullptr);
    Bool bSupported = False;
    s_bDetectableRepeat = XkbSetDetectableAutoRepeat(pDisplay, True, &bSupported) && bSupported;
    s_uErrors = 0;
    s_atoms.clear();
    s_pDisplay = pDisplay;
    EventLoop::Instance().SetXConnection(pDisplay);
    return pDisplay;
}

Display* GetOpenDisplay()
{
    return s_pDisplay.load();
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
    XCloseDisplay(pDisplay);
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

void Flush()
{
    Display* pDisplay = s_pDisplay.load();
    if (!pDisplay)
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
