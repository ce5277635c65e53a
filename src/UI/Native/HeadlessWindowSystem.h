#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "UI/Cursor.h"
#include "UI/Native/DisplayGeometry.h"
#include "UI/Native/WindowBlit.h"
#include "UI/Native/WindowSystem.h"
#include "UI/PixelBuffer.h"
#include "UI/Rect.h"

namespace UI::Native
{
// A window system without a display, for tests and tools: native windows are records with a
// content rectangle on a fake screen (a pixel buffer), copies to a window land on that screen,
// the clock stands still until the test moves it, the mouse, buttons and modifier keys are
// whatever the test sets, posted events wait in a queue until the test dispatches them, and
// the current cursor is remembered.
//
// While it lives it is the current window system and its copy function is the window blit
// (both seams are restored when it is destroyed). One at a time; UI thread only.
class HeadlessWindowSystem final : public WindowSystem
{
public:
    explicit HeadlessWindowSystem(const Size& screenSize = Size(1280, 800));
    ~HeadlessWindowSystem() override;
    HeadlessWindowSystem(const HeadlessWindowSystem&) = delete;
    HeadlessWindowSystem& operator=(const HeadlessWindowSystem&) = delete;

    // ---- Windows

    // A new window whose content covers contentBounds (global coordinates).
    PlatformWindow* CreateWindow(const Rect& contentBounds);
    // Forgets the window; its queued events are dropped, and it stops being the focus window.
    void DestroyWindow(PlatformWindow* pWindow);
    void SetContentBounds(PlatformWindow* pWindow, const Rect& contentBounds);
    // The window's content rectangle; empty for an unknown window.
    Rect GetContentBounds(PlatformWindow* pWindow) const;
    bool HasWindow(PlatformWindow* pWindow) const;

    // ---- The fake screen

    // Every copy to a window lands here, clipped to the window's content and the screen.
    // Pixels are stored opaque (transparency byte 0). A new screen is all 0.
    const PixelBuffer& GetScreen() const noexcept { return *m_pScreen; }
    uint32_t GetScreenPixel(const Point& global) const;
    // The pixel at a point of the window's content.
    uint32_t GetWindowPixel(PlatformWindow* pWindow, const Point& content) const;
    // Every rectangle copied to a window since the last call, in window coordinates, in order.
    struct Blit
    {
        PlatformWindow* pWindow;
        Rect rect;
    };
    std::vector<Blit> TakeBlits();

    // ---- Displays

    // The monitors GetDisplays reports while this system is current; none unless set (the
    // display functions then leave rectangles as they are).
    void SetDisplays(const DisplayList& displays) { m_displays = displays; }
    const DisplayList& GetDisplays() const noexcept { return m_displays; }

    // ---- Clock and input state

    void SetTimeMs(uint32_t uNow) noexcept { m_uNow = uNow; }
    void AdvanceTimeMs(uint32_t uMs) noexcept { m_uNow += uMs; }
    void SetMousePosition(const Point& global) noexcept { m_mouse = global; }
    void SetMouseButtons(uint32_t uButtons) noexcept { m_uButtons = uButtons; }
    void SetKeyModifiers(uint32_t uModifiers) noexcept { m_uKeyModifiers = uModifiers; }

    // ---- Posted events

    // The handler that receives the window's posted events when they are dispatched.
    using EventHandler = std::function<void(const PostedEvent&)>;
    void SetEventHandler(PlatformWindow* pWindow, EventHandler handler);
    // While set, PostEvent refuses every event (as a full or broken queue would).
    void SetPostingFails(bool bFails) noexcept { m_bPostingFails = bFails; }
    size_t GetQueuedEventCount() const noexcept { return m_queue.size(); }
    const std::deque<PostedEvent>& GetQueuedEvents() const noexcept { return m_queue; }
    // Delivers the events queued now, in order, to their windows' handlers (events for
    // windows without a handler or that are gone are dropped); events posted meanwhile wait
    // for the next call. Returns the number delivered.
    size_t DispatchPostedEvents();

    // ---- Cursor

    const Cursor& GetCurrentCursor() const noexcept { return m_cursor; }
    uint32_t GetCursorApplyCount() const noexcept { return m_uCursorApplies; }
    // The size a named cursor was registered with; (0, 0) for an unknown name.
    Size GetNamedCursorSize(const String& strName) const;

    // ---- WindowSystem

    uint32_t GetTimeMs() override { return m_uNow; }
    PlatformWindow* GetUserFocusWindow() override { return m_pFocusWindow; }
    void SetUserFocusWindow(PlatformWindow* pWindow) override;
    bool GetContentOrigin(PlatformWindow* pWindow, Point& origin) override;
    Point GetGlobalMousePosition() override { return m_mouse; }
    uint32_t GetMouseButtons() override { return m_uButtons; }
    uint32_t GetKeyModifiers() override { return m_uKeyModifiers; }
    bool PostEvent(const PostedEvent& event) override;
    void ApplyCursor(const Cursor& cursor) override;
    // Accepts sizes 1..256 with both planes given; keeps the first size per name.
    bool RegisterNamedCursor(const String& strName, const Size& size, const Point& hotSpot,
                             const uint8_t* pTransparencyBits, const uint8_t* pGreyBits) override;

private:
    struct Record
    {
        Rect content;
        EventHandler handler;
    };

    Record* Find(PlatformWindow* pWindow) const;
    static void BlitToWindow(PlatformWindow* pWindow, const uint32_t* pTopLeft, int32_t iStride,
                             const Rect& windowRect);
    void Copy(PlatformWindow* pWindow, const uint32_t* pTopLeft, int32_t iStride, const Rect& windowRect);

    std::unique_ptr<PixelBuffer> m_pScreen;
    std::vector<std::unique_ptr<Record>> m_windows;
    std::vector<Blit> m_blits;
    std::deque<PostedEvent> m_queue;
    PlatformWindow* m_pFocusWindow = nullptr;
    uint32_t m_uNow = 0;
    Point m_mouse;
    uint32_t m_uButtons = 0;
    uint32_t m_uKeyModifiers = 0;
    bool m_bPostingFails = false;
    Cursor m_cursor;
    uint32_t m_uCursorApplies = 0;
    std::map<String, Size> m_namedCursors;
    DisplayList m_displays;

    WindowSystem* m_pPreviousSystem;
    WindowBlitFunction m_pPreviousBlit;
};
} // namespace UI::Native
