#pragma once

#include <cstdint>
#include <memory>

#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Point.h"
#include "UI/Rect.h"
#include "Util/String.h"

namespace UI
{
class Context;
class Frame;
class MemoryDrawContext;
} // namespace UI

namespace UI::Native
{
// Plays the host window's part for one frame on a HeadlessWindowSystem, so that frames,
// windows and widgets run without a display: it makes a native window record, a memory draw
// context and a frame attached to both (painting enabled), answers the frame's redraw events
// when they are dispatched, and delivers input as the event translation would: it moves the
// fake mouse and buttons, then calls the frame with the content point and the modifier word
// of the moment.
//
// UI thread only; the window system must outlive the host.
class HeadlessHost
{
public:
    // The frame's rectangle is {0, w - 1, 0, h - 1} of the content bounds' size; the native
    // window covers contentBounds on the fake screen and gets the keyboard focus.
    HeadlessHost(HeadlessWindowSystem& system, Context* pContext, const Rect& contentBounds,
                 const String& strName = "Headless");
    // Deletes the frame (and with it every window), the draw context and the native window.
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    Frame* GetFrame() const noexcept { return m_pFrame.get(); }
    MemoryDrawContext* GetDrawContext() const noexcept { return m_pDrawContext.get(); }
    PlatformWindow* GetNativeWindow() const noexcept { return m_hWindow; }
    HeadlessWindowSystem& GetSystem() const noexcept { return m_system; }
    // The content rectangle's top-left corner on the fake screen.
    Point GetContentOrigin() const;

    // Dispatches the queued events (redraws paint); returns how many were delivered.
    size_t Pump();
    // Advances the clock, then runs one UI tick of the context (every frame's timers).
    void Tick(uint32_t uMs);

    // ---- Input at content points

    bool MouseDown(const Point& pt, bool bRight = false);
    bool MouseUp(const Point& pt, bool bRight = false);
    bool DoubleClick(const Point& pt, bool bRight = false);
    // Moves the mouse; the held buttons stay as they are.
    bool MouseMove(const Point& pt);
    // A click: press and release at the same point; true when the press was handled.
    bool Click(const Point& pt, bool bRight = false);
    // iNotches away from the user are positive; 120 per notch reaches the frame.
    bool Wheel(const Point& pt, int32_t iNotches);
    // Key press (type 0), release (type 1) and character (type 2) events, each with the
    // character the event translation gives a key: its code's low byte.
    bool KeyDown(uint32_t uKey, bool bRepeat = false);
    bool KeyUp(uint32_t uKey);
    bool Char(char ch);

private:
    bool SendMouse(int iType, const Point& pt);

    HeadlessWindowSystem& m_system;
    Context* m_pContext;
    PlatformWindow* m_hWindow;
    std::unique_ptr<MemoryDrawContext> m_pDrawContext;
    std::unique_ptr<Frame> m_pFrame;
};
} // namespace UI::Native
