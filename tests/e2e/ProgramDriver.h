#pragma once

// Drives the shipped programs from outside, as a user and a desktop would: each test starts
// `tamborohost` from its bundle in the build tree (with the real `tamborocore.bundle`) on an X
// server of its own, with a fresh home and XDG folders and the null audio device; it gives
// input only through XTest, and judges only what can be seen from outside the process: files
// on disk, the pixels of the screen, the program's render log, its exit status and stderr.
//
// Editor coordinates come from the default skin's layout table, which the skin generator
// draws from (tools/skingen/DefaultSkinLayout.h).

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "FactoryKit.h"
#include "UI/PngEncoder.h"
#include "skingen/DefaultSkinLayout.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/XRequests.h"
#include "support/XvfbServer.h"
#include "BuildPaths.h"

namespace E2E
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Environment = TestSupport::Environment;

inline fs::path HostBundle()
{
    return fs::path(TAMBORO_BINARY_DIR) / "tamborohost.app";
}
inline fs::path HostProgram()
{
    return HostBundle() / "Contents/Linux/tamborohost";
}
inline fs::path CoreBundle()
{
    return fs::path(TAMBORO_BINARY_DIR) / "tamborocore.bundle";
}
// Where the suite leaves its screenshots for a person to look at.
inline fs::path ScreenshotFolder()
{
    const fs::path folder = fs::path(TAMBORO_BINARY_DIR) / "screenshots" / "e2e";
    fs::create_directories(folder);
    return folder;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline bool WaitFor(const std::function<bool()>& fnCondition, std::chrono::milliseconds limit = 5000ms)
{
    return TestSupport::WaitUntil(fnCondition, limit);
}

// ---- A running program

// One process of the program with its environment, its standard output and error in files of
// its folder. Killed when the object goes, unless it ended before.
using Program = TestSupport::ChildProcess;

// ---- The render log

// One line of the host's render log (TAMBORO_HOST_RENDER_LOG): written about once a second.
struct RenderLine
{
    unsigned uTimeMs = 0;
    long lDeviceBlocks = 0;
    long lCoreBlocks = 0;
    double dPeak = 0.0;
};

inline std::vector<RenderLine> ReadRenderLog(const fs::path& log)
{
    std::vector<RenderLine> lines;
    std::ifstream file(log);
    std::string strLine;
    while (std::getline(file, strLine))
    {
        RenderLine line;
        if (std::sscanf(strLine.c_str(), "t=%ums device-blocks=%ld core-blocks=%ld peak=%lf", &line.uTimeMs,
                        &line.lDeviceBlocks, &line.lCoreBlocks, &line.dPeak) == 4)
            lines.push_back(line);
    }
    return lines;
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

// ---- The drum editor's layout

// A rectangle of the default skin's table by name; fails the test when there is none.
inline DefaultSkin::RectEntry SkinRect(const char* pszName)
{
    for (const DefaultSkin::RectEntry& entry : DefaultSkin::kRects)
        if (std::strcmp(entry.pszName, pszName) == 0)
            return entry;
    ADD_FAILURE() << "no skin rectangle " << pszName;
    return {pszName, 0, 0, 0, 0};
}

struct EditorPoint
{
    int x = 0;
    int y = 0;
};

// The centre of a master view control (a "Master...Rect" of the skin), in editor coordinates:
// the master view lies below the channel view.
inline EditorPoint MasterControl(const char* pszRect)
{
    const DefaultSkin::RectEntry rect = SkinRect(pszRect);
    return {rect.x + rect.width / 2, DefaultSkin::kChannelViewHeight + rect.y + rect.height / 2};
}

// The centre of a control of channel strip i (a "Channel...Rect" of the skin) while the list
// is scrolled to its top.
inline EditorPoint StripControl(int iStrip, const char* pszRect)
{
    const DefaultSkin::RectEntry rect = SkinRect(pszRect);
    return {rect.x + rect.width / 2,
            DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight + rect.y + rect.height / 2};
}

// A point of channel strip i where no control lies: a click there selects the channel.
inline EditorPoint StripBody(int iStrip)
{
    return {130, DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight + 27};
}

// The centre of step cell iStep (0-15 of the shown page) of strip i.
inline EditorPoint StepCell(int iStrip, int iStep)
{
    return {DefaultSkin::kFirstStepX + iStep * DefaultSkin::kStepStride + DefaultSkin::kStepWidth / 2,
            DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight + DefaultSkin::kFirstStepY +
                DefaultSkin::kStepHeight / 2};
}

// The five digit cells of the tempo display, hundreds to hundredths, in a shot of the editor.
inline std::vector<std::vector<uint32_t>> TempoDigitsIn(const Shot& editor)
{
    const DefaultSkin::RectEntry display = SkinRect("MasterTempoDisplayRect");
    std::vector<std::vector<uint32_t>> digits;
    for (const char* pszCell :
         {"MasterTempoDisplayDigitRectHundreds", "MasterTempoDisplayDigitRectTens", "MasterTempoDisplayDigitRectOnes",
          "MasterTempoDisplayDigitRectTenths", "MasterTempoDisplayDigitRectHundredths"})
    {
        const DefaultSkin::RectEntry cell = SkinRect(pszCell);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x)
                pixels.push_back(
                    editor.At(display.x + cell.x + x, DefaultSkin::kChannelViewHeight + display.y + cell.y + y));
        digits.push_back(pixels);
    }
    return digits;
}

// ---- The program's file dialogs and the windows a click opens

// Selects the name a file dialog proposes (Ctrl+A in its name field), for the typing that
// follows to replace it.
inline void SelectTypedName(const Screen& screen)
{
    screen.Chord({XK_Control_L, XK_a});
}

// Answers a file dialog of the program by typing a path (absolute, "~/..." or relative to the
// folder it shows) and Return; true once the dialog is gone.
inline bool AnswerFileDialog(const Screen& screen, ::Window dialog, const std::string& strPath)
{
    if (!dialog)
        return false;
    // The dialog takes the keyboard once it is viewable; the typed path replaces the name it
    // proposes.
    if (!screen.WaitForKeyboard(dialog))
        ADD_FAILURE() << "the dialog never took the keyboard";
    screen.WaitForPainted(dialog);
    SelectTypedName(screen);
    screen.Type(strPath);
    screen.Key(XK_Return);
    return screen.WaitUntilGone(dialog);
}

// Prints the time from the start (a click, a key) to the window it opened, when one came: a
// "[ latency  ]" line of the test's output, never asserted.
inline void ReportLatency(const std::string& strWhat, std::chrono::steady_clock::time_point start, ::Window window)
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (window)
    {
        std::printf("[ latency  ] %s: window after %lld ms\n", strWhat.c_str(), static_cast<long long>(ms));
        std::fflush(stdout); // before a later fork copies the buffer
    }
}

// ---- The fixture

// A test of the shipped program: a fresh user (home, XDG config, data and cache folders) and a
// screen of its own. Launch starts tamborohost for that user.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // PortMidi keeps a name of the default device for the process's life.
        std::ofstream(m_root.Path() / "lsan.supp") << "leak:libportmidi\n";
        for (const char* pszFolder : {"home", "home/.config", "home/.local/share", "home/.cache", "tmp"})
            fs::create_directories(m_root.Path() / pszFolder);
    }

    // Starts the X server; false (with the test failed in CI, skipped elsewhere) without one.
    bool StartScreen()
    {
        if (m_screen.Start())
            return true;
        if (TestSupport::XvfbServer::MustRun())
            ADD_FAILURE() << "CI needs an X server";
        return false;
    }

    fs::path Root() const { return m_root.Path(); }
    fs::path Home() const { return m_root.Path() / "home"; }
    fs::path ConfigFolder() const { return Home() / ".config"; }
    fs::path DataFolder() const { return Home() / ".local/share"; }
    // The program's own data folder, where its start-up kit lives.
    fs::path TamboroData() const { return DataFolder() / "Tamboro"; }
    // The user's start-up kit, and its kit file, which Save writes back.
    fs::path StartupBundle() const { return TamboroData() / "Kits/default.tamboro"; }
    fs::path KitFile() const { return KitFileOf(StartupBundle()); }
    // Installs the factory kit as the user's start-up kit, as the run command does.
    void InstallFactoryKit() const
    {
        fs::create_directories(StartupBundle().parent_path());
        fs::copy(FactoryKitBundle(), StartupBundle(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The program's system temporary folder.
    fs::path TempFolder() const { return m_root.Path() / "tmp"; }
    fs::path RenderLog(int iRun) const { return m_root.Path() / ("run" + std::to_string(iRun)) / "render.log"; }

    // The environment of a run: the user's folders, a temporary folder (a pattern dragged out
    // is written there), the screen, a render log of its own.
    Environment RunEnvironment(int iRun) const
    {
        return {{"HOME", Home().string()},
                {"XDG_CONFIG_HOME", ConfigFolder().string()},
                {"XDG_DATA_HOME", DataFolder().string()},
                {"XDG_CACHE_HOME", (Home() / ".cache").string()},
                {"XDG_CONFIG_DIRS", (m_root.Path() / "etc-xdg").string()},
                {"XDG_DATA_DIRS", (m_root.Path() / "usr-share").string()},
                {"TMPDIR", TempFolder().string()},
                {"DISPLAY", m_screen.Name()},
                {"TAMBORO_HOST_RENDER_LOG", RenderLog(iRun).string()},
                {"TAMBORO_HOST_SCREENSHOT", ""},
                {"LSAN_OPTIONS", "suppressions=" + (m_root.Path() / "lsan.supp").string()}};
    }

    // Starts tamborohost with the arguments; its output goes to <root>/run<N>/.
    Program& Launch(const std::vector<std::string>& arguments = {}, const Environment& extra = {})
    {
        const int iRun = int(m_runs.size()) + 1;
        Environment environment = RunEnvironment(iRun);
        environment.insert(environment.end(), extra.begin(), extra.end());
        m_runs.push_back(std::make_unique<Program>(HostProgram(), arguments, environment,
                                                   m_root.Path() / ("run" + std::to_string(iRun))));
        return *m_runs.back();
    }

    // Waits for the program's main window and takes it as the editor's: its content origin is
    // the editor's origin.
    bool WaitForEditor(Program& program)
    {
        m_editorWindow = m_screen.WaitForTitledWindow();
        if (!m_editorWindow)
        {
            ADD_FAILURE() << "no window\n" << program.Err();
            return false;
        }
        m_editor = m_screen.Rect(m_editorWindow);
        // The first paint follows the map.
        if (!WaitForPainted(m_editorWindow))
            ADD_FAILURE() << "the editor never drew itself\n" << program.Err();
        return true;
    }
    // Waits until the window shows a steady picture (Screen::WaitForPainted).
    bool WaitForPainted(::Window window, std::chrono::milliseconds limit = 15000ms) const
    {
        return m_screen.WaitForPainted(window, limit);
    }
    bool WaitForPainted(const ScreenRect& rect, std::chrono::milliseconds limit = 15000ms) const
    {
        return m_screen.WaitForPainted(rect, limit);
    }
    ::Window EditorWindow() const { return m_editorWindow; }
    const ScreenRect& Editor() const { return m_editor; }

    void ClickEditor(EditorPoint pt, unsigned uButton = 1) const
    {
        m_screen.Click(m_editor.x + pt.x, m_editor.y + pt.y, uButton);
    }
    // Does the action (a click, a key) and waits until the area (in editor coordinates) is drawn
    // anew; false when it stays as it was.
    bool RedrawnAfter(const std::function<void()>& fnAction, const ScreenRect& area) const
    {
        const ScreenRect rect{m_editor.x + area.x, m_editor.y + area.y, area.width, area.height};
        const Shot before = m_screen.Grab(rect);
        fnAction();
        return WaitFor([&] { return m_screen.Grab(rect).pixels != before.pixels; }, 10000ms);
    }
    // Clicks a step cell (StepCell) and waits until the cell is drawn anew, switched on or
    // off; false when it stays as it was.
    bool ToggleStep(EditorPoint cell) const
    {
        return RedrawnAfter([&] { ClickEditor(cell); },
                            {cell.x - DefaultSkin::kStepWidth / 2, cell.y - DefaultSkin::kStepHeight / 2,
                             DefaultSkin::kStepWidth, DefaultSkin::kStepHeight});
    }
    // The rectangle of a master view control (a "Master...Rect" of the skin) in editor
    // coordinates.
    static ScreenRect MasterArea(const char* pszRect)
    {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        return {rect.x, DefaultSkin::kChannelViewHeight + rect.y, rect.width, rect.height};
    }
    // Clicks a button of the master view (a "Master...ButtonRect" of the skin) and waits until it
    // shows the click: Play turns into Stop and Stop into Play, Record is drawn down or up. False
    // when it stays as it was.
    bool ClickMasterButton(const char* pszRect) const
    {
        return RedrawnAfter([&] { ClickEditor(MasterControl(pszRect)); }, MasterArea(pszRect));
    }
    // Starts the engine (a click on Play, or the action given: Space) and waits until it plays:
    // the step indicator above the grid lights the steps in turn. False when it stays as it was.
    bool StartPlaying(const std::function<void()>& fnStart = nullptr) const
    {
        const DefaultSkin::RectEntry indicator = SkinRect("StepIndicatorRect");
        const ScreenRect rect{m_editor.x + indicator.x, m_editor.y + indicator.y, indicator.width, indicator.height};
        const Shot stopped = m_screen.Grab(rect);
        if (fnStart)
            fnStart();
        else
            ClickEditor(MasterControl("MasterPlayButtonRect"));
        return WaitFor([&] { return !Shot::SameCut(m_screen.Grab(rect).pixels, stopped.pixels); });
    }
    // The editor as the screen shows it, also saved under the name when one is given.
    Shot GrabEditor(const std::string& strSaveAs = std::string()) const
    {
        Shot shot = m_screen.Grab(m_editor);
        if (!strSaveAs.empty())
            shot.Save(strSaveAs);
        return shot;
    }

    // The master view's tempo display as the screen shows it now.
    std::vector<uint32_t> TempoDisplay() const
    {
        const DefaultSkin::RectEntry rect = SkinRect("MasterTempoDisplayRect");
        const Shot shot = GrabEditor();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x)
                pixels.push_back(shot.At(rect.x + x, DefaultSkin::kChannelViewHeight + rect.y + y));
        return pixels;
    }
    // The display's five digit cells, hundreds to hundredths, as the screen shows them now.
    std::vector<std::vector<uint32_t>> TempoDigits() const { return TempoDigitsIn(GrabEditor()); }
    // Learns the pictures of 0, 1 and 2 from the display while it shows 120.00; false (and the
    // pictures unlearnt) when it does not.
    bool LearnTempoDigitsAt120()
    {
        const std::vector<std::vector<uint32_t>> start = TempoDigits();
        m_tempoDigitPictures[0] = start[2];
        m_tempoDigitPictures[1] = start[0];
        m_tempoDigitPictures[2] = start[1];
        if (ShowsTempo(120) && !Shot::SameCut(start[0], start[1]) && !Shot::SameCut(start[0], start[2]))
            return true;
        for (std::vector<uint32_t>& picture : m_tempoDigitPictures)
            picture.clear();
        return false;
    }
    // Whether the display shows the whole tempo iTempo (written with 0, 1 and 2 alone), by the
    // learnt pictures.
    bool ShowsTempo(int iTempo) const
    {
        const std::vector<std::vector<uint32_t>> now = TempoDigits();
        const int digits[] = {iTempo / 100, iTempo / 10 % 10, iTempo % 10, 0, 0};
        for (size_t i = 0; i < now.size(); ++i)
            if (!Shot::SameCut(now[i], m_tempoDigitPictures[size_t(digits[i])]))
                return false;
        return true;
    }

    // Whether strip i shows a name (its name field differs from the empty kit's).
    bool WaitForStripName(int iStrip, const Shot& before, const std::string& strShot) const
    {
        const EditorPoint name = StripControl(iStrip, "ChannelSampleNameRect");
        const DefaultSkin::RectEntry nameRect = SkinRect("ChannelSampleNameRect");
        const int x0 = name.x - nameRect.width / 2, y0 = name.y - nameRect.height / 2;
        Shot after;
        const bool bShown = WaitFor([&] {
            after = GrabEditor();
            int iChanged = 0;
            for (int y = y0; y < y0 + nameRect.height; ++y)
                for (int x = x0; x < x0 + nameRect.width; ++x)
                    iChanged += Shot::Distance(after.At(x, y), before.At(x, y)) > 40;
            return iChanged > 30;
        });
        after.Save(strShot);
        return bShown;
    }
    // Clicks at the point and waits for the window that this opens; 0 when none came.
    // The time from the click to the window's appearance goes to the test's output.
    ::Window ClickForWindow(EditorPoint pt, const std::string& strWhat)
    {
        const auto start = std::chrono::steady_clock::now();
        const ::Window window = m_screen.WaitForWindowAfter([&] { ClickEditor(pt); });
        ReportLatency(strWhat, start, window);
        return window;
    }
    // The same for a key chord.
    ::Window ChordForWindow(const std::vector<KeySym>& keys, const std::string& strWhat)
    {
        const auto start = std::chrono::steady_clock::now();
        const ::Window window = m_screen.WaitForWindowAfter([&] { m_screen.Chord(keys); });
        ReportLatency(strWhat, start, window);
        return window;
    }

    // Opens the add-sample file dialog with the master view's "+" and waits until it has the
    // keyboard and has drawn itself; 0 (with the test failed) when none came.
    ::Window OpenAddSampleDialog(const Program& program)
    {
        const ::Window dialog = ClickForWindow(MasterControl("MasterAddButtonRect"), "add sample (+)");
        EXPECT_NE(dialog, 0u) << "no file dialog opened\n" << program.Err();
        if (dialog)
        {
            EXPECT_TRUE(m_screen.WaitForKeyboard(dialog)) << "the dialog never took the keyboard";
            WaitForPainted(dialog);
        }
        return dialog;
    }

    // Answers a file dialog of the program by typing a path (E2E::AnswerFileDialog).
    bool AnswerFileDialog(::Window dialog, const std::string& strPath) const
    {
        return E2E::AnswerFileDialog(m_screen, dialog, strPath);
    }
    void SelectTypedName() const { E2E::SelectTypedName(m_screen); }

    // Makes a sample with sox: a sine of the frequency for the seconds, at the level in dBFS.
    static bool MakeSample(const fs::path& path, double dFrequency = 440.0, double dSeconds = 0.3,
                           double dLevelDb = -6.0, int iRate = 44100, int iChannels = 1)
    {
        const std::string strCommand = "sox -n -r " + std::to_string(iRate) + " -c " + std::to_string(iChannels) +
                                       " -b 16 '" + path.string() + "' synth " + std::to_string(dSeconds) + " sine " +
                                       std::to_string(dFrequency) + " gain " + std::to_string(dLevelDb) +
                                       " 2>/dev/null";
        return TestSupport::RunCommand(strCommand) == 0;
    }

    // The largest peak the render log reports from the given time on.
    double PeakSince(int iRun, unsigned uFromMs = 0) const
    {
        double dPeak = 0.0;
        for (const RenderLine& line : ReadRenderLog(RenderLog(iRun)))
            if (line.uTimeMs >= uFromMs)
                dPeak = std::max(dPeak, line.dPeak);
        return dPeak;
    }
    unsigned LastLogTime(int iRun) const
    {
        const std::vector<RenderLine> lines = ReadRenderLog(RenderLog(iRun));
        return lines.empty() ? 0 : lines.back().uTimeMs;
    }
    // Waits until the render log has a line at or after the time: what the program played up
    // to then is in the log (a line holds the peak since the line before it).
    bool WaitForLogTime(int iRun, unsigned uMs, std::chrono::milliseconds limit = 15000ms) const
    {
        return WaitFor([&] { return LastLogTime(iRun) >= uMs; }, limit);
    }
    // The largest peak of the lines written after the time, once lines covering the span that
    // follows it have come: what the program played in that span (and a little before).
    double PeakOfSpan(int iRun, unsigned uFromMs, unsigned uSpanMs) const
    {
        if (!WaitForLogTime(iRun, uFromMs + uSpanMs))
            ADD_FAILURE() << "the render log stopped before " << uFromMs + uSpanMs << " ms";
        return PeakSince(iRun, uFromMs + 1);
    }

    Screen m_screen;

private:
    TestSupport::TempDir m_root;
    std::vector<std::unique_ptr<Program>> m_runs;
    ::Window m_editorWindow = 0;
    ScreenRect m_editor;
    std::vector<uint32_t> m_tempoDigitPictures[3];
};

// Ends the test here when what it needs cannot be had: a failure in CI, a skip elsewhere.
#define E2E_REQUIRE(bHave, pszInCi, pszElsewhere)                                                                      \
    if (!(bHave))                                                                                                      \
    {                                                                                                                  \
        if (TestSupport::XvfbServer::MustRun())                                                                        \
            FAIL() << pszInCi;                                                                                         \
        GTEST_SKIP() << pszElsewhere;                                                                                  \
    }
// Ends the test here when no X server can be had.
#define E2E_REQUIRE_SCREEN() E2E_REQUIRE(StartScreen(), "CI needs an X server", "no X server")
} // namespace E2E
