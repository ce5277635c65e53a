/*
 * Draws a straight line between opposite corners of its window, so the window's size alone sets
 * the line's length and slope.
 */
#include "UI/Line.h"

#include "UI/DrawContext.h"

namespace UI
{
Line::Line(Frame* pFrame, Window* pParent, const String& strName) : Window(pFrame, pParent, strName)
{
    SetEnabled(false);
    SetDesignRole(3);
    SetGeometry(GetRect().left, GetRect().top, 100, 100);
}

void Line::Paint(DrawContext* pDC)
{
    pDC->DrawLine(Point(0, 0), Point(GetWidth() - 1, GetHeight() - 1), GetColor(), false, GetEffectiveTransparency());
}
} // namespace UI
