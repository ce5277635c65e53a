#pragma once

// Input for the modal pieces (menus, alerts, the value field) under Xvfb. A modal piece runs
// a nested loop on the test's thread and returns only when it is answered, so the answer is
// given from inside that loop: the steps of an InputScript run from a timer of the event
// loop, each tried again every 10 ms until it reports done. A step waits for what the
// server shows (a popup mapped, the pointer grabbed, the focus on a dialog) and then sends
// XTest input through the test's own client.

#include "X11Fixture.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace X11Testing
{
// The viewable override-redirect windows on the root (our menus and value fields), in
// stacking order, as screen rectangles.
inline std::vector<Rect> ShownPopups(Display* pClient)
{
    std::vector<Rect> popups;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* pChildren = nullptr;
    unsigned int uCount = 0;
    if (!XQueryTree(pClient, DefaultRootWindow(pClient), &root, &parent, &pChildren, &uCount))
        return popups;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        XWindowAttributes attributes = {};
        if (XGetWindowAttributes(pClient, pChildren[u], &attributes) && attributes.map_state == IsViewable &&
            attributes.override_redirect)
            popups.emplace_back(Point(attributes.x, attributes.y), Size(attributes.width, attributes.height));
    }
    if (pChildren)
        XFree(pChildren);
    return popups;
}

// True while another client holds the pointer grab (a popup that is ready for input).
inline bool PointerGrabbedElsewhere(Display* pClient)
{
    const int iResult = XGrabPointer(pClient, DefaultRootWindow(pClient), False, ButtonPressMask, GrabModeAsync,
                                     GrabModeAsync, 0, 0, CurrentTime);
    if (iResult == GrabSuccess)
    {
        XUngrabPointer(pClient, CurrentTime);
        XSync(pClient, False);
        return false;
    }
    return iResult == AlreadyGrabbed;
}

// The window that has the keyboard focus and its screen rectangle, when it is a viewable
// window named strTitle (a dialog that took the focus).
inline bool FocusedWindowNamed(Display* pClient, const std::string& strTitle, Rect& rcScreen,
                               ::Window* pFocus = nullptr)
{
    ::Window focus = 0;
    int iRevert = 0;
    XGetInputFocus(pClient, &focus, &iRevert);
    if (focus == 0 || focus == PointerRoot)
        return false;
    char* pszName = nullptr;
    if (!XFetchName(pClient, focus, &pszName) || !pszName)
        return false;
    const bool bNamed = strTitle == pszName;
    XFree(pszName);
    XWindowAttributes attributes = {};
    if (!bNamed || !XGetWindowAttributes(pClient, focus, &attributes) || attributes.map_state != IsViewable)
        return false;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(pClient, focus, DefaultRootWindow(pClient), 0, 0, &x, &y, &child);
    rcScreen = Rect(Point(x, y), Size(attributes.width, attributes.height));
    if (pFocus)
        *pFocus = focus;
    return true;
}

// Steps run one after the other from a 10 ms timer of the event loop. When the steps stall
// for longer than the limit, Escape is pressed so that the modal piece ends and the test
// fails instead of hanging.
class InputScript
{
public:
    using Step = std::function<bool()>;

    InputScript(Display* pClient, std::vector<Step> steps, int iLimitMs = 8000)
        : m_pClient(pClient)
        , m_steps(std::move(steps))
        , m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(iLimitMs))
    {
        m_uTimer = Platform::EventLoop::Instance().AddTimer(10, &InputScript::Tick, this, nullptr);
    }
    ~InputScript() { Platform::EventLoop::Instance().RemoveTimer(m_uTimer); }
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    bool Finished() const { return m_uNext == m_steps.size(); }
    bool TimedOut() const { return m_bTimedOut; }

private:
    static void Tick(void* pData)
    {
        auto* pScript = static_cast<InputScript*>(pData);
        if (pScript->m_bRunning || pScript->Finished())
            return;
        if (std::chrono::steady_clock::now() > pScript->m_end)
        {
            if (!pScript->m_bTimedOut)
            {
                pScript->m_bTimedOut = true;
                XTestFakeKeyEvent(pScript->m_pClient, XKeysymToKeycode(pScript->m_pClient, XK_Escape), True,
                                  CurrentTime);
                XTestFakeKeyEvent(pScript->m_pClient, XKeysymToKeycode(pScript->m_pClient, XK_Escape), False,
                                  CurrentTime);
                XSync(pScript->m_pClient, False);
            }
            return;
        }
        // A step may run a nested loop of its own (it waits for a peer): no re-entry.
        pScript->m_bRunning = true;
        if (pScript->m_steps[pScript->m_uNext]())
            ++pScript->m_uNext;
        pScript->m_bRunning = false;
    }

    Display* m_pClient;
    std::vector<Step> m_steps;
    size_t m_uNext = 0;
    std::chrono::steady_clock::time_point m_end;
    uint64_t m_uTimer = 0;
    bool m_bRunning = false;
    bool m_bTimedOut = false;
};
} // namespace X11Testing
