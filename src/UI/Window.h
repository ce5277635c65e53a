#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "UI/Color.h"
#include "UI/Cursor.h"
#include "UI/Point.h"
#include "UI/Rect.h"
#include "Util/String.h"
#include "object/Object.h"

namespace UI
{
class Context;
class DrawContext;
class Frame;

// The base of every widget, view, panel and popup: a node of a tree whose roots are the
// top-level windows of one Frame. A window owns its children (painted first to last, so the
// last is on top; hit-tested last to first), keeps its rectangle in its parent's coordinates
// and its absolute position in frame coordinates for its whole subtree, and carries the
// visible, enabled and focused flags, a colour, a two-part transparency, an optional cursor
// and tooltip, numbered metrics for the layout designer and a layout name.
//
// It never draws on demand: every change of what it shows reports a rectangle to the frame
// (Invalidate), and the frame calls Paint when it paints its dirty rectangles. Subclasses
// take part through the virtual notifications, mouse and key handlers (true = handled; false
// lets the frame offer the event to the next window), OnTimer and a few queries.
//
// Transparency levels are bytes, 0 opaque ... 255 invisible, and add with saturation: the
// propagated level applies to the window and its whole subtree, the own level to the window
// alone; the effective level is what the window paints with, and at 255 the window and its
// subtree are not painted (they still receive mouse events).
//
// UI thread only; nothing here locks (the host window's handler and the UI tick hold the UI
// lock around every call that reaches a window).
class Window : public Object
{
    TAMBORO_OBJECT(UI::Window, Object, SIGNALS((sigToolTipShowing, (Window*, pWindow))),
                   SLOTS((slotSetFocus), (slotUpdate)))

public:
    // A child of pParent (appended on top of its older siblings), or a top-level window of
    // pFrame when pParent is null. One pixel at (0, 0); visible and enabled; colour entry 2
    // of the frame's colour table. Nothing is invalidated until the first change.
    Window(Frame* pFrame, Window* pParent, const String& strName);
    // Repaints the area it covered, leaves its parent (whose OnChildRemoved runs, unless the
    // parent is itself being destroyed), makes the frame forget it (focus, capture, timers,
    // animations, tooltips) and deletes its children first to last.
    ~Window() override;

    // ---- Tree

    Frame* GetFrame() const noexcept { return m_pFrame; }
    Window* GetParent() const noexcept { return m_pParent; }
    Context* GetContext() const;
    uint32_t GetChildCount() const noexcept { return uint32_t(m_Children.size()); }
    // Null when uIndex is beyond the list.
    Window* GetChild(uint32_t uIndex) const noexcept;
    const std::vector<Window*>& GetChildren() const noexcept { return m_Children; }
    // The first child whose object name equals strName; null when none.
    Window* FindChild(const String& strName) const;
    bool HasChild(Window* pChild) const;
    // Appends and notifies OnChildAdded.
    void AddChild(Window* pChild);
    // Erases the first occurrence and notifies OnChildRemoved; nothing while this window is
    // being destroyed or when pChild is not a child.
    void RemoveChild(Window* pChild);
    // Moves the window under pNewParent (null: top level) at pos, keeping its size. Focus and
    // capture of the frame no longer name it; its timers survive.
    void Reparent(Window* pNewParent, const Point& pos);
    // Stacking among siblings: Raise puts the window just above pSibling, or on top when
    // pSibling is null or no sibling; Lower just below, or at the bottom. Top-level windows
    // are moved by the frame.
    void Raise(Window* pSibling = nullptr);
    void Lower(Window* pSibling = nullptr);
    // True when this window and each ancestor below pAncestor (not pAncestor itself; every
    // ancestor when null) are visible, resp. enabled. True for a null window.
    bool IsShownUpTo(const Window* pAncestor = nullptr) const;
    bool IsEnabledUpTo(const Window* pAncestor = nullptr) const;
    bool IsBeingDestroyed() const noexcept { return m_bBeingDestroyed; }

    // ---- Geometry

    // Moves and sizes the window (parent coordinates); a locked width or height keeps its
    // current value. One dirty rectangle (the union) when old and new areas overlap, two
    // when they are apart; nothing when nothing changed or the window is hidden.
    void SetGeometry(int32_t x, int32_t y, int32_t iWidth, int32_t iHeight);
    // Sets the size at the current position and locks it against later SetGeometry calls.
    void SetSize(int32_t iWidth, int32_t iHeight);
    void SetWidth(int32_t iWidth);
    void SetHeight(int32_t iHeight);
    // SetGeometry with x and y given in frame coordinates.
    void SetFrameGeometry(int32_t x, int32_t y, int32_t iWidth, int32_t iHeight);
    const Rect& GetRect() const noexcept { return m_rect; }
    int32_t GetWidth() const noexcept { return m_rect.Width(); }
    int32_t GetHeight() const noexcept { return m_rect.Height(); }
    Size GetSize() const noexcept { return m_rect.GetSize(); }
    // Top-left pixel in frame coordinates.
    const Point& GetAbsolutePosition() const noexcept { return m_ptAbsolute; }
    // The window's area in frame coordinates (the frame places the focus indicator around
    // it; subclasses may widen it).
    virtual Rect GetFrameRect() const;
    // The window's own area in frame coordinates, never overridden.
    Rect GetAbsoluteRect() const noexcept { return Rect(m_ptAbsolute, m_rect.GetSize()); }
    void UpdateAbsolutePosition();
    bool IsWidthLocked() const noexcept { return m_bWidthLocked; }
    bool IsHeightLocked() const noexcept { return m_bHeightLocked; }

    // ---- State and appearance

    bool IsVisible() const noexcept { return m_bVisible; }
    bool IsEnabled() const noexcept { return m_bEnabled; }
    bool IsFocused() const noexcept { return m_bFocused; }
    // Show reports the area after OnShow; Hide calls OnHide while still visible, drops the
    // frame's focus when this window has it and reports the area it leaves.
    void Show();
    void Hide();
    void SetVisible(bool bVisible) { bVisible ? Show() : Hide(); }
    void SetEnabled(bool bEnabled);
    // Called by the frame only.
    void SetFocused(bool bFocused);
    Color GetColor() const noexcept { return m_color; }
    void SetColor(Color colour);

    uint8_t GetTransparency() const noexcept { return m_uTransparency; }
    uint8_t GetPropagatedTransparency() const noexcept { return m_uPropagatedTransparency; }
    uint8_t GetInheritedTransparency() const noexcept { return m_uInheritedTransparency; }
    uint8_t GetEffectiveTransparency() const noexcept { return m_uEffectiveTransparency; }
    // The own level: fades this window's drawing only; the children keep theirs.
    void SetTransparency(uint8_t uLevel);
    // The level for the window and its whole subtree; always recomputes and repaints.
    void SetPropagatedTransparency(uint8_t uLevel);
    void UpdateTransparency(uint8_t uParentInherited);

    // Reports an area as dirty: the whole window when rect is absent; a window-local
    // rectangle (clipped to the window), or with bFrameCoords a frame rectangle as it is.
    // Nothing while the window's own visible flag is off, unless bEvenIfHidden.
    void Invalidate(const std::optional<Rect>& rect = std::nullopt, bool bFrameCoords = false,
                    bool bEvenIfHidden = false);
    // Paints the window-local area (the whole window when absent) at once.
    void RepaintNow(const std::optional<Rect>& rect = std::nullopt);

    // ---- Painting

    // Draws the window in its local coordinates; the base paints the visible children that
    // meet the clip and are not fully transparent. Subclasses draw their own content, then
    // call the base to put the children on top.
    virtual void Paint(DrawContext* pDC);
    // Paints one window with the clip cut to it (and to its parent) and the origin at its
    // top-left corner, then restores both.
    static void DrawWindow(DrawContext* pDC, Window* pWindow);

    // ---- Cursor, tooltip, metrics, layout name

    // The window sets the cursor for the area under it (the outermost such window under the
    // mouse wins); bForce re-applies it at once even when unchanged.
    void SetCursor(const Cursor& cursor, bool bForce = false);
    void ResetCursor();
    // The window's cursor, the arrow when it has none.
    Cursor GetCursor() const;
    bool HasOwnCursor() const noexcept { return m_bOwnCursor; }

    const String& GetToolTip() const noexcept { return m_strToolTip; }
    void SetToolTip(const String& strText) { m_strToolTip = strText; }
    Window* GetToolTipSource() const noexcept { return m_pToolTipSource; }
    void SetToolTipSource(Window* pSource) noexcept { m_pToolTipSource = pSource; }
    bool IsToolTipAlways() const noexcept { return m_bToolTipAlways; }
    void SetToolTipAlways(bool bAlways) noexcept { m_bToolTipAlways = bAlways; }

    // Grows the table to uIndex + 1 entries when needed; with bNotify OnMetricChanged runs,
    // also for an unchanged value.
    void SetMetric(uint32_t uIndex, int32_t iValue, bool bNotify);
    int32_t GetMetric(uint32_t uIndex) const noexcept;
    void SetMetricNamed(uint32_t uIndex, const String& strName, std::optional<int32_t> value = std::nullopt);
    String GetMetricName(uint32_t uIndex) const;
    uint32_t GetMetricCount() const noexcept { return uint32_t(m_Metrics.size()); }

    const String& GetLayoutName() const noexcept { return m_strLayoutName; }
    void SetLayoutName(const String& strName) { m_strLayoutName = strName; }
    // The layout designer's commands: the layout of this window's descendants (with its own
    // geometry when asked) under "<context's layout folder>/<layout name>.layout". Saving
    // writes a loose file and only while the environment variable VIDARA exists; loading
    // reads the resource archive. False without a layout name (Layout.h).
    bool SaveLayout(bool bWithOwnGeometry);
    bool LoadLayout();
    String Translate(const String& strKey, const String& strContext) const;

    // 0 normal, 1 a unit for the layout designer, 3 excluded from its selection.
    int32_t GetDesignRole() const noexcept { return m_iDesignRole; }
    void SetDesignRole(int32_t iRole) noexcept { m_iDesignRole = iRole; }
    bool WantsMouseMoves() const noexcept { return m_bWantsMouseMoves; }
    void SetWantsMouseMoves(bool bWants) noexcept { m_bWantsMouseMoves = bWants; }
    float GetAnimatedValue() const noexcept { return m_fAnimatedValue; }
    // Written by the window animator, which then calls OnAnimatedValueChanged.
    void SetAnimatedValue(float fValue) noexcept { m_fAnimatedValue = fValue; }

    // ---- Slots

    // Asks the frame to focus this window when its own visible and enabled flags are set.
    void slotSetFocus();
    void slotUpdate();

    // ---- Virtual queries and notifications

    // The focus indicator glides between windows of the same group and jumps otherwise.
    virtual const void* GetFocusGroup() const { return nullptr; }
    // A window that receives the focus in place of this one.
    virtual Window* GetFocusProxy() const { return nullptr; }
    virtual bool ReservedQueryA() const { return false; }
    virtual bool ReservedQueryB() const { return false; }
    virtual bool ReservedQueryC() const { return false; }
    virtual bool ReservedQueryD() const { return false; }
    // True keeps Escape from rejecting a dialog while this window has the focus.
    virtual bool WantsEscapeKey() const { return false; }
    // Notifications for subclasses, here and below; the base window does nothing with them.
    virtual void OnAnimatedValueChanged() {}
    // Shows a text (the window animator's text steps, the tooltip service's text); false for
    // windows that show no text, as the base. Text windows override it with their SetText.
    virtual bool SetShownText(const String& /*strText*/) { return false; }
    // Runs while only the Window part of a child being built exists: use it as an identity.
    virtual void OnChildAdded(Window* /*pChild*/) {}
    // Notifications for subclasses: the base window does nothing with them.
    virtual void OnChildRemoved(Window* /*pChild*/) {}
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnEnabledChanged() {}
    virtual void OnGeometryChanged() {}
    virtual void OnColorChanged() {}
    virtual void OnTransparencyChanged() {}
    virtual void OnFocusIn() {}
    virtual void OnFocusOut() {}
    virtual void OnFocusIndicatorChanged() {}
    virtual void OnTimer(uint32_t /*uTimerId*/) {}
    virtual void OnMetricChanged(uint32_t /*uIndex*/, int32_t /*iValue*/) {}

    // Mouse handlers get window-local points and the modifier word; OnMouseUp also comes
    // with (0, 0) and no modifiers when the window loses the mouse capture. Double clicks
    // count as presses unless overridden. The wheel delta is 120 per notch.
    virtual bool OnMouseDown(const Point& /*pt*/, uint32_t /*uModifiers*/) { return false; }
    virtual bool OnMouseUp(const Point& /*pt*/, uint32_t /*uModifiers*/) { return false; }
    virtual bool OnMouseDoubleClick(const Point& pt, uint32_t uModifiers) { return OnMouseDown(pt, uModifiers); }
    virtual bool OnRightMouseDown(const Point& /*pt*/, uint32_t /*uModifiers*/) { return false; }
    virtual bool OnRightMouseUp(const Point& /*pt*/, uint32_t /*uModifiers*/) { return false; }
    virtual bool OnRightMouseDoubleClick(const Point& pt, uint32_t uModifiers)
    {
        return OnRightMouseDown(pt, uModifiers);
    }
    virtual bool OnMouseMove(const Point& /*pt*/, uint32_t /*uModifiers*/) { return false; }
    virtual bool OnMouseWheel(const Point& /*pt*/, int32_t /*iDelta*/, uint32_t /*uModifiers*/) { return false; }
    // Program key codes (Native/KeyCodes.h).
    virtual bool OnKeyDown(uint32_t /*uKey*/, uint32_t /*uModifiers*/, bool /*bRepeat*/) { return false; }
    virtual bool OnKeyUp(uint32_t /*uKey*/, uint32_t /*uModifiers*/) { return false; }
    virtual bool OnChar(char /*c*/, uint32_t /*uModifiers*/, bool /*bRepeat*/) { return false; }

    // Moves pWindow within a stacking list just above (bAbove) or below pSibling, or to the
    // top or bottom when pSibling is null or not in the list; false when pWindow is not in it.
    static bool MoveInList(std::vector<Window*>& list, Window* pWindow, Window* pSibling, bool bAbove);

private:
    void StoreCursor(const Cursor& cursor, bool bForce);
    void Restack(Window* pSibling, bool bAbove);

    Frame* const m_pFrame;
    Window* m_pParent;
    int32_t m_iDesignRole = 0;
    std::vector<int32_t> m_Metrics;
    std::vector<String> m_MetricNames;
    String m_strLayoutName;
    std::vector<Window*> m_Children;
    bool m_bBeingDestroyed = false;
    bool m_bWidthLocked = false;
    bool m_bHeightLocked = false;
    Rect m_rect{0, 0, 0, 0};
    Point m_ptAbsolute;
    bool m_bVisible = true;
    bool m_bEnabled = true;
    bool m_bFocused = false;
    bool m_bWantsMouseMoves = false;
    Color m_color = 0;
    uint8_t m_uTransparency = 0;
    uint8_t m_uPropagatedTransparency = 0;
    uint8_t m_uInheritedTransparency = 0;
    uint8_t m_uEffectiveTransparency = 0;
    std::unique_ptr<Cursor> m_pCursor;
    bool m_bOwnCursor = false;
    Window* m_pToolTipSource = nullptr;
    String m_strToolTip;
    bool m_bToolTipAlways = false;
    float m_fAnimatedValue = 0.0f;
};
} // namespace UI
