#pragma once

#include "UI/Window.h"

namespace UI
{
// A plain one-pixel line in the window's colour from the window's top-left pixel to its
// bottom-right pixel: a horizontal rule when one pixel high, a vertical one when one pixel
// wide. Disabled and never selected by the layout designer; starts 100 x 100 at its
// position until the owner sets its geometry. Children are not painted. UI thread only.
class Line : public Window
{
    TAMBORO_OBJECT(UI::Line, UI::Window)

public:
    Line(Frame* pFrame, Window* pParent, const String& strName);

    // Always 1: the line is drawn one pixel wide.
    virtual int32_t GetThickness() const { return 1; }

    void Paint(DrawContext* pDC) override;
};
} // namespace UI
