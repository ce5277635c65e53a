#pragma once

// The test's own X server and its connection to it, which every driver uses: windows found and
// waited for from the outside (the one window waiter), input through XTest at a hand's pace
// (clicks, keys, typing, the one drag, the wheel), the pointer as the server has it, and the
// pixels of the screen (Shot), with the one wait for an area to be painted (WaitForDrawn).

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "UI/PngEncoder.h"
#include "support/TestSupport.h"
#include "support/XRequests.h"
#include "support/XvfbServer.h"
#include "BuildPaths.h"

namespace E2E
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where the suite leaves its screenshots for a person to look at.
inline fs::path ScreenshotFolder()
{
    const fs::path folder = fs::path(TAMBORO_BINARY_DIR) / "screenshots" / "e2e";
    fs::create_directories(folder);
    return folder;
}

// Waits until the condition holds, looking again and again up to the limit; false when it never
// did.
inline bool WaitFor(const std::function<bool()>& fnCondition, std::chrono::milliseconds limit = 5000ms)
{
    return TestSupport::WaitUntil(fnCondition, limit);
}

// ---- Pixels

// A grabbed area of the screen as 0xRRGGBB words, row by row.
struct Shot
{
    int iWidth = 0;
    int iHeight = 0;
    std::vector<uint32_t> pixels;

    bool IsEmpty() const { return pixels.empty(); }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(iWidth) + size_t(x)]; }
    // Writes it for a person to look at: build/test/screenshots/e2e/<name>.png (nothing without
    // a name).
    void Save(const std::string& strName) const
    {
        if (IsEmpty() || strName.empty())
            return;
        UI::WritePngFile(String((ScreenshotFolder() / (strName + ".png")).c_str()), pixels.data(), iWidth,
                         Size(iWidth, iHeight), false);
    }
    // Pixels within the rectangle whose colour differs from c by more than the tolerance per
    // channel.
    int CountUnlike(int x, int y, int w, int h, uint32_t c, int iTolerance = 24) const
    {
        int iCount = 0;
        for (int yy = y; yy < y + h && yy < iHeight; ++yy)
            for (int xx = x; xx < x + w && xx < iWidth; ++xx)
                if (Distance(At(xx, yy), c) > iTolerance)
                    ++iCount;
        return iCount;
    }
    static int Distance(uint32_t a, uint32_t b)
    {
        int iMax = 0;
        for (int shift : {0, 8, 16})
            iMax = std::max(iMax, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
        return iMax;
    }
    // Two cuts of pixels (a digit of a display, a cell) show the same picture: at most a few
    // pixels differ noticeably.
    static bool SameCut(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        if (a.size() != b.size())
            return false;
        int iDiffer = 0;
        for (size_t i = 0; i < a.size(); ++i)
            iDiffer += Distance(a[i], b[i]) > 40;
        return iDiffer <= 3;
    }
};

// ---- The screen and its input

struct ScreenRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// X's wheel buttons: 4 turns the wheel away from the user (up), 5 towards (down).
inline constexpr unsigned kWheelUp = 4;
inline constexpr unsigned kWheelDown = 5;

// An X server of the test's own, and the test's connection to it: windows found from the
// outside, input through XTest, pixels through XGetImage.
class Screen
{
public:
    ~Screen()
    {
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }
    bool Start(int iWidth = 1280, int iHeight = 1024)
    {
        m_pServer = std::make_unique<TestSupport::XvfbServer>(iWidth, iHeight);
        if (!m_pServer->IsRunning())
            return false;
        m_pDisplay = XOpenDisplay(m_pServer->Display().c_str());
        if (m_pDisplay)
            XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows vanish under us
        return m_pDisplay != nullptr;
    }
    // The server goes away, as when it crashes or the session closes.
    void StopServer()
    {
        if (m_pDisplay)
        {
            XSetIOErrorHandler([](Display*) -> int { throw std::runtime_error("X server gone"); });
            m_pDisplay = nullptr; // its connection dies with the server
        }
        m_pServer->Stop();
    }
    Display* X() const { return m_pDisplay; }
    const std::string& Name() const { return m_pServer->Display(); }

    // The viewable top-level windows (children of the root), bottom to top. Under a window
    // manager that puts windows into frames of its own, a frame stands for the client in it.
    // The first child window of the parent that has the size (the core's editor in the window
    // a host gave it).
    std::optional<ScreenRect> ChildOfSize(::Window parentWindow, int iWidth, int iHeight) const
    {
        ::Window root = 0, parent = 0;
        ::Window* pChildren = nullptr;
        unsigned int uCount = 0;
        std::optional<ScreenRect> found;
        if (!XQueryTree(m_pDisplay, parentWindow, &root, &parent, &pChildren, &uCount))
            return found;
        for (unsigned int i = 0; i < uCount && !found; ++i)
        {
            const ScreenRect rect = Rect(pChildren[i]);
            if (rect.width == iWidth && rect.height == iHeight)
                found = rect;
        }
        if (pChildren)
            XFree(pChildren);
        return found;
    }
    std::vector<::Window> TopLevels() const
    {
        std::vector<::Window> windows;
        ::Window root = 0, parent = 0;
        ::Window* pChildren = nullptr;
        unsigned int uCount = 0;
        if (!XQueryTree(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &parent, &pChildren, &uCount))
            return windows;
        for (unsigned int i = 0; i < uCount; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_pDisplay, pChildren[i], &attributes) && attributes.map_state == IsViewable)
                windows.push_back(TestSupport::ClientWindowIn(m_pDisplay, pChildren[i]));
        }
        if (pChildren)
            XFree(pChildren);
        return windows;
    }
    std::string Title(::Window window) const
    {
        char* pszName = nullptr;
        std::string strTitle;
        if (XFetchName(m_pDisplay, window, &pszName) && pszName)
        {
            strTitle = pszName;
            XFree(pszName);
        }
        return strTitle;
    }
    // ---- Waiting for windows: the one waiter every driver uses.

    // The viewable top-level windows that match, bottom to top.
    std::vector<::Window> TopLevelsWhere(const std::function<bool(::Window)>& fnMatch) const
    {
        std::vector<::Window> windows;
        for (::Window window : TopLevels())
            if (fnMatch(window))
                windows.push_back(window);
        return windows;
    }
    // The topmost viewable top-level window that matches, waited for; 0 when none came in time.
    ::Window WaitForWindow(const std::function<bool(::Window)>& fnMatch, std::chrono::milliseconds limit = 5000ms) const
    {
        ::Window found = 0;
        WaitFor(
            [&] {
                const std::vector<::Window> windows = TopLevelsWhere(fnMatch);
                found = windows.empty() ? 0 : windows.back();
                return found != 0;
            },
            limit);
        return found;
    }
    // The top-level windows titled so.
    std::vector<::Window> WindowsTitled(const std::string& strTitle) const
    {
        return TopLevelsWhere([&](::Window window) { return Title(window) == strTitle; });
    }
    ::Window WaitForWindowTitled(const std::string& strTitle, std::chrono::milliseconds limit = 15000ms) const
    {
        return WaitForWindow([&](::Window window) { return Title(window) == strTitle; }, limit);
    }
    // The first viewable top-level window with a title, waited for.
    ::Window WaitForTitledWindow(std::chrono::milliseconds limit = 15000ms) const
    {
        return WaitForWindow([&](::Window window) { return !Title(window).empty(); }, limit);
    }
    // A viewable top-level window that is not among the given ones, waited for.
    ::Window WaitForNewWindow(const std::vector<::Window>& before, std::chrono::milliseconds limit = 5000ms) const
    {
        return WaitForWindow(
            [&](::Window window) { return std::find(before.begin(), before.end(), window) == before.end(); }, limit);
    }
    // Does the action (a click, a key) and waits for a top-level window that was not there
    // before it and is none of the ones to ignore (a menu the action clicked in); 0 when none came.
    ::Window WaitForWindowAfter(const std::function<void()>& fnAction, std::chrono::milliseconds limit = 5000ms,
                                const std::vector<::Window>& ignore = {}) const
    {
        std::vector<::Window> before = TopLevels();
        before.insert(before.end(), ignore.begin(), ignore.end());
        fnAction();
        return WaitForNewWindow(before, limit);
    }
    // Waits until the area shows a picture that is drawn -- not one flat colour, and what the
    // caller asks of it besides (fnDrawn: a dialog's last row, an alert's first line of text) --
    // and that stays nearly the same from one look to the next (a meter or a light may move):
    // drawn, and not in the middle of drawing. The last look goes to shot, also when the area
    // never got there in time (false then).
    bool WaitForDrawn(const ScreenRect& rect, Shot& shot, const std::function<bool(const Shot&)>& fnDrawn = nullptr,
                      std::chrono::milliseconds limit = 15000ms) const
    {
        return WaitForDrawnAt([&] { return rect; }, shot, fnDrawn, limit);
    }
    // The same for a window, wherever it stands at each look (a manager may still move it).
    bool WaitForDrawn(::Window window, Shot& shot, const std::function<bool(const Shot&)>& fnDrawn = nullptr,
                      std::chrono::milliseconds limit = 15000ms) const
    {
        return WaitForDrawnAt([&] { return Rect(window); }, shot, fnDrawn, limit);
    }
    // The same without a condition of the caller's, the last look thrown away.
    bool WaitForPainted(const ScreenRect& rect, std::chrono::milliseconds limit = 15000ms) const
    {
        Shot shot;
        return WaitForDrawn(rect, shot, nullptr, limit);
    }
    bool WaitForPainted(::Window window, std::chrono::milliseconds limit = 15000ms) const
    {
        Shot shot;
        return WaitForDrawn(window, shot, nullptr, limit);
    }
    // The window once it has drawn itself down to its last row (a dialog's background is light,
    // a window not yet drawn is black) and stays so, saved for a person to look at.
    Shot ShootWhenDrawn(::Window window, const std::string& strSaveAs) const
    {
        Shot shot;
        WaitForDrawn(window, shot, [](const Shot& drawn) {
            return drawn.CountUnlike(0, drawn.iHeight - 1, drawn.iWidth, 1, 0x000000, 0) > drawn.iWidth / 2;
        });
        shot.Save(strSaveAs);
        return shot;
    }
    // Whether the window, or a window inside it, has the keyboard focus.
    bool HasKeyboard(::Window window) const
    {
        ::Window focus = 0;
        int iRevert = 0;
        XGetInputFocus(m_pDisplay, &focus, &iRevert);
        for (int iDepth = 0; focus != None && focus != PointerRoot && iDepth < 16; ++iDepth)
        {
            if (focus == window)
                return true;
            ::Window root = 0, parent = 0;
            ::Window* pChildren = nullptr;
            unsigned int uCount = 0;
            if (!XQueryTree(m_pDisplay, focus, &root, &parent, &pChildren, &uCount))
                return false;
            if (pChildren)
                XFree(pChildren);
            if (parent == root)
                return false;
            focus = parent;
        }
        return false;
    }
    bool WaitForKeyboard(::Window window, std::chrono::milliseconds limit = 5000ms) const
    {
        return WaitFor([&] { return HasKeyboard(window); }, limit);
    }
    // Whether the window is still a viewable top-level window.
    bool IsShown(::Window window) const
    {
        const std::vector<::Window> windows = TopLevels();
        return std::find(windows.begin(), windows.end(), window) != windows.end();
    }
    bool WaitUntilGone(::Window window, std::chrono::milliseconds limit = 5000ms) const
    {
        return WaitFor([&] { return !IsShown(window); }, limit);
    }
    // Asks the window to close, as a window manager or another client does (WM_DELETE_WINDOW).
    void SendDeleteWindow(::Window window, bool bFlush = true) const
    {
        TestSupport::SendDeleteWindow(m_pDisplay, window, bFlush);
    }
    // The window's content rectangle on the screen.
    ScreenRect Rect(::Window window) const
    {
        const TestSupport::WindowArea area = TestSupport::ContentArea(m_pDisplay, window);
        return {area.x, area.y, area.width, area.height};
    }

    // A part of the screen as it shows now (the root window's pixels).
    Shot Grab(const ScreenRect& rect) const
    {
        Shot shot;
        XImage* pImage = XGetImage(m_pDisplay, DefaultRootWindow(m_pDisplay), rect.x, rect.y, unsigned(rect.width),
                                   unsigned(rect.height), AllPlanes, ZPixmap);
        if (!pImage)
            return shot;
        shot.iWidth = rect.width;
        shot.iHeight = rect.height;
        shot.pixels.reserve(size_t(rect.width) * size_t(rect.height));
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x)
                shot.pixels.push_back(uint32_t(XGetPixel(pImage, x, y)) & 0xFFFFFFu);
        XDestroyImage(pImage);
        return shot;
    }
    Shot Grab(::Window window) const { return Grab(Rect(window)); }

    void MoveTo(int x, int y) const
    {
        XTestFakeMotionEvent(m_pDisplay, -1, x, y, CurrentTime);
        XSync(m_pDisplay, False);
    }
    void Button(unsigned uButton, bool bDown) const
    {
        XTestFakeButtonEvent(m_pDisplay, uButton, bDown ? True : False, CurrentTime);
        XSync(m_pDisplay, False);
    }
    // The pointer from (x0, y0) to (x1, y1) in iSteps even moves, each after the pause of a
    // hand's pace (none for a flick): the moves of a drag, which a program takes one by one as
    // they come, as it does a musician's.
    void MoveAlong(int x0, int y0, int x1, int y1, int iSteps, std::chrono::milliseconds pace) const
    {
        for (int i = 1; i <= iSteps; ++i)
        {
            if (pace.count() > 0)
                std::this_thread::sleep_for(pace);
            MoveTo(x0 + (x1 - x0) * i / iSteps, y0 + (y1 - y0) * i / iSteps);
        }
    }
    // A drag: the button pressed at (x0, y0), the pointer moved along to (x1, y1), let go there.
    void Drag(int x0, int y0, int x1, int y1, int iSteps, std::chrono::milliseconds pace, unsigned uButton = 1) const
    {
        MoveTo(x0, y0);
        Button(uButton, true);
        MoveAlong(x0, y0, x1, y1, iSteps, pace);
        Button(uButton, false);
    }
    // Notches of the wheel where the pointer is (X's button 4 turns it away from the user, 5
    // towards), the given time apart: a finger's pace on the wheel.
    void TurnWheel(unsigned uButton, int iNotches, std::chrono::milliseconds gap) const
    {
        for (int i = 0; i < iNotches; ++i)
        {
            Button(uButton, true);
            Button(uButton, false);
            std::this_thread::sleep_for(gap);
        }
    }
    // Whether the server has the pointer at the point of the screen.
    bool PointerIsAt(int x, int y) const
    {
        ::Window root = 0, child = 0;
        int xRoot = 0, yRoot = 0, xWindow = 0, yWindow = 0;
        unsigned int uMask = 0;
        return XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &xRoot, &yRoot, &xWindow,
                             &yWindow, &uMask) &&
               xRoot == x && yRoot == y;
    }
    // The pointer moved to the point, once the server has it there: what the pointer enters or
    // leaves on the way reaches the program before any input that follows.
    bool MovePointer(int x, int y) const
    {
        MoveTo(x, y);
        return WaitFor([&] { return PointerIsAt(x, y); });
    }
    // Whether a client holds the pointer (a menu open, a drag under way): a grab of the test's
    // own fails then.
    bool PointerIsGrabbed() const
    {
        const int iResult = XGrabPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), False, ButtonPressMask,
                                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (iResult == GrabSuccess)
            XUngrabPointer(m_pDisplay, CurrentTime);
        XSync(m_pDisplay, False);
        return iResult == AlreadyGrabbed;
    }
    bool WaitUntilPointerFree(std::chrono::milliseconds limit = 5000ms) const
    {
        return WaitFor([&] { return !PointerIsGrabbed(); }, limit);
    }
    // A click at a hand's pace: the pointer goes there, presses and lets go, and the next input
    // comes no sooner than a hand's would.
    void Click(int x, int y, unsigned uButton = 1) const
    {
        MoveTo(x, y);
        std::this_thread::sleep_for(20ms);
        Button(uButton, true);
        std::this_thread::sleep_for(20ms);
        Button(uButton, false);
        std::this_thread::sleep_for(60ms);
    }
    // Presses the keys in order and lets them go in the reverse order (a chord), the next input
    // no sooner than a hand's.
    void Chord(const std::vector<KeySym>& keys) const
    {
        for (KeySym key : keys)
            XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, key), True, CurrentTime);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            XTestFakeKeyEvent(m_pDisplay, XKeysymToKeycode(m_pDisplay, *it), False, CurrentTime);
        XSync(m_pDisplay, False);
        std::this_thread::sleep_for(30ms);
    }
    void Key(KeySym key) const { Chord({key}); }
    // One key press and release with the short pause of quick typing, not a chord's (X keeps
    // the order).
    void Tap(KeySym key, bool bShift = false) const
    {
        const KeyCode code = XKeysymToKeycode(m_pDisplay, key);
        const KeyCode shift = XKeysymToKeycode(m_pDisplay, XK_Shift_L);
        if (bShift)
            XTestFakeKeyEvent(m_pDisplay, shift, True, CurrentTime);
        XTestFakeKeyEvent(m_pDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(m_pDisplay, code, False, CurrentTime);
        if (bShift)
            XTestFakeKeyEvent(m_pDisplay, shift, False, CurrentTime);
        XSync(m_pDisplay, False);
        std::this_thread::sleep_for(5ms);
    }
    // Types the text key by key (printable ASCII), with Shift where the keyboard map needs it, at
    // a typist's pace.
    void Type(const std::string& strText) const
    {
        for (char c : strText)
        {
            const KeySym key = KeySymOf(c);
            const KeyCode code = XKeysymToKeycode(m_pDisplay, key);
            if (code == 0)
            {
                ADD_FAILURE() << "no key types '" << c << "'";
                continue;
            }
            Tap(key, KeySymAt(code, 0) != key);
        }
        std::this_thread::sleep_for(30ms);
    }

private:
    bool WaitForDrawnAt(const std::function<ScreenRect()>& fnRect, Shot& shot,
                        const std::function<bool(const Shot&)>& fnDrawn, std::chrono::milliseconds limit) const
    {
        Shot last;
        return WaitFor(
            [&] {
                shot = Grab(fnRect());
                const bool bDrawn = !shot.IsEmpty() &&
                                    shot.CountUnlike(0, 0, shot.iWidth, shot.iHeight, shot.At(0, 0)) >
                                        shot.iWidth * shot.iHeight / 100 &&
                                    (!fnDrawn || fnDrawn(shot));
                size_t uDiffer = 0;
                if (bDrawn && shot.pixels.size() == last.pixels.size())
                    for (size_t i = 0; i < shot.pixels.size(); ++i)
                        uDiffer += shot.pixels[i] != last.pixels[i] ? 1 : 0;
                const bool bSteady =
                    bDrawn && shot.pixels.size() == last.pixels.size() && uDiffer <= shot.pixels.size() / 200;
                last = shot;
                // The next look after the time a frame takes to draw.
                if (!bSteady)
                    std::this_thread::sleep_for(20ms);
                return bSteady;
            },
            limit);
    }
    static KeySym KeySymOf(char c)
    {
        switch (c)
        {
        case ' ':
            return XK_space;
        case '\n':
            return XK_Return;
        default:
            return KeySym(uint8_t(c)); // Latin-1 keysyms are the characters themselves
        }
    }
    KeySym KeySymAt(KeyCode code, int iIndex) const
    {
        int iPerCode = 0;
        KeySym* pSyms = XGetKeyboardMapping(m_pDisplay, code, 1, &iPerCode);
        const KeySym key = pSyms && iIndex < iPerCode ? pSyms[iIndex] : NoSymbol;
        if (pSyms)
            XFree(pSyms);
        return key;
    }

    std::unique_ptr<TestSupport::XvfbServer> m_pServer;
    Display* m_pDisplay = nullptr;
};
} // namespace E2E
