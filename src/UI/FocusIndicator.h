#pragma once

#include <cstdint>

#include "UI/Window.h"

namespace UI
{
// The window that marks the keyboard focus: a top-level window of the frame that the frame
// lays over the focused window's frame rectangle while the focus display is on. Between two
// windows of the same focus group it glides in 125 ms on the frame's window animator, its
// edges moving linearly on the frame's ticks; a window of another group, or animations switched off in the frame's
// animator, makes it jump. A new move starts from wherever the running glide has brought
// it. The plain indicator paints nothing; a subclass made by the factory may paint the
// mark. UI thread only.
class FocusIndicator : public Window
{
    TAMBORO_OBJECT(UI::FocusIndicator, UI::Window, SLOTS((slotAnimationComplete)))

public:
    static constexpr uint32_t kGlideMs = 125;

    FocusIndicator(Frame* pFrame, Window* pParent);

    // Places the indicator on rect (frame coordinates) for a window of the focus group.
    void MoveTo(const Rect& rect, const void* pFocusGroup);
    // Stops a running glide where it stands.
    void StopAnimation();
    bool IsAnimating() const noexcept { return m_bAnimating; }
    // Lets the indicator adjust the focus rectangle before it is placed; as is here.
    virtual void AdjustFocusRect(Rect& /*rect*/) {}

    const void* GetCurrentFocusGroup() const noexcept { return m_pFocusGroup; }
    void SetCurrentFocusGroup(const void* pGroup) noexcept { m_pFocusGroup = pGroup; }

    // Clears the glide's state.
    void slotAnimationComplete();

    void Paint(DrawContext* pDC) override;

private:
    void PlaceAt(const Rect& rect);

    const void* m_pFocusGroup = nullptr;
    uint32_t m_uAnimation = 0; // the glide's id in the frame's animator
    bool m_bAnimating = false;
};

// Makes the frame's focus indicator (a top-level window when pParent is null). The frame
// calls it once from its constructor; it never returns null.
using FocusIndicatorFactory = FocusIndicator* (*)(Frame* pFrame, Window* pParent);
FocusIndicator* CreateFocusIndicator(Frame* pFrame, Window* pParent);
// Replaces the factory of the context's frames (null brings the plain indicator back).
void SetFocusIndicatorFactory(Context* pContext, FocusIndicatorFactory pFactory) noexcept;
} // namespace UI
