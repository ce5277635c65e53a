#include "UI/FocusIndicator.h"

#include "UI/DrawContext.h"

namespace UI
{
namespace
{
FocusIndicator* CreateStandInIndicator(Frame* pFrame, Window* pParent)
{
    return new FocusIndicator(pFrame, pParent);
}

FocusIndicatorFactory s_pFactory = nullptr;
} // namespace

FocusIndicator::FocusIndicator(Frame* pFrame, Window* pParent) : Window(pFrame, pParent, "FocusIndicator")
{
    SetDesignRole(3);
    SetColor(0x3D8EF0);
}

void FocusIndicator::MoveTo(const Rect& rect, const void* pFocusGroup)
{
    StopAnimation();
    m_pFocusGroup = pFocusGroup;
    SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

void FocusIndicator::Paint(DrawContext* pDC)
{
    pDC->DrawRect(Rect(Point(0, 0), GetSize()), DrawContext::Outline, GetColor(), GetEffectiveTransparency());
}

FocusIndicator* CreateFocusIndicator(Frame* pFrame, Window* pParent)
{
    return (s_pFactory ? s_pFactory : &CreateStandInIndicator)(pFrame, pParent);
}

void SetFocusIndicatorFactory(FocusIndicatorFactory pFactory) noexcept
{
    s_pFactory = pFactory;
}
} // namespace UI
