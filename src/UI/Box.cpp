/*
 * Paints one flat rectangle over the whole window; the constructor settles colour, geometry and
 * fill or outline, and Paint reads them at each repaint.
 */
#include "UI/Box.h"

#include "UI/DrawContext.h"

namespace UI
{
Box::Box(Frame* pFrame, Window* pParent, const String& strName, bool bOutline, int32_t iDesignRole,
         const std::optional<Color>& colour, const std::optional<Rect>& rect)
    : Window(pFrame, pParent, strName)
    , m_bFilled(!bOutline)
{
    SetDesignRole(iDesignRole);
    if (colour)
        SetColor(*colour);
    SetEnabled(false);
    // Width() and Height() turn the inclusive edges into sizes: left 10 and right 19 make 10.
    if (rect)
        SetGeometry(rect->left, rect->top, rect->Width(), rect->Height());
    else
        SetGeometry(GetRect().left, GetRect().top, 100, 100);
}

void Box::Paint(DrawContext* pDC)
{
    pDC->DrawRect(Rect(Point(0, 0), GetSize()), m_bFilled ? DrawContext::Fill : DrawContext::Outline, GetColor(),
                  GetEffectiveTransparency());
}
} // namespace UI
