#pragma once

#include "UI/Window.h"

namespace UI
{
// STAND-IN until the widgets bring the animated focus frame: a top-level window named
// "FocusIndicator" that outlines the focus window. It jumps where the real one glides, and
// the factory below can be replaced by the widgets' own.
class FocusIndicator : public Window
{
    TAMBORO_OBJECT(UI::FocusIndicator, UI::Window)

public:
    FocusIndicator(Frame* pFrame, Window* pParent);

    // Stops a glide, then takes the group and jumps to rect (frame coordinates).
    void MoveTo(const Rect& rect, const void* pFocusGroup);
    // Ends a running glide (none in the stand-in).
    void StopAnimation() {}
    // Lets the indicator adjust the focus rectangle before it is placed; as is here.
    virtual void AdjustFocusRect(Rect& /*rect*/) {}

    const void* GetCurrentFocusGroup() const noexcept { return m_pFocusGroup; }
    void SetCurrentFocusGroup(const void* pGroup) noexcept { m_pFocusGroup = pGroup; }

    void Paint(DrawContext* pDC) override;

private:
    const void* m_pFocusGroup = nullptr;
};

// Makes the frame's focus indicator (a top-level window when pParent is null). The frame
// calls it once from its constructor; it never returns null.
using FocusIndicatorFactory = FocusIndicator* (*)(Frame* pFrame, Window* pParent);
FocusIndicator* CreateFocusIndicator(Frame* pFrame, Window* pParent);
// Replaces the factory (null brings the stand-in back).
void SetFocusIndicatorFactory(FocusIndicatorFactory pFactory) noexcept;
} // namespace UI
