#pragma once

#include <optional>

#include "UI/Window.h"

namespace UI
{
// A window that fills or outlines its own rectangle in the window's colour with its
// effective transparency (the dialogs' borders, bars and interiors). Made disabled, so
// presses fall through. Children are not painted. UI thread only.
class Box : public Window
{
    TAMBORO_OBJECT(UI::Box, UI::Window)

public:
    // Without a colour the box keeps the window's default; rect is inclusive, in the
    // parent's coordinates; without it the box is 100 x 100 at its position.
    Box(Frame* pFrame, Window* pParent, const String& strName, bool bOutline, int32_t iDesignRole = 0,
        const std::optional<Color>& colour = std::nullopt, const std::optional<Rect>& rect = std::nullopt);

    bool IsFilled() const noexcept { return m_bFilled; }
    // Takes effect at the next repaint; does not repaint by itself.
    void SetFilled(bool bFilled) noexcept { m_bFilled = bFilled; }

    void Paint(DrawContext* pDC) override;

private:
    bool m_bFilled;
};
} // namespace UI
