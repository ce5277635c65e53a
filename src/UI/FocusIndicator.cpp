#include "UI/FocusIndicator.h"

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/WindowAnimator.h"

namespace UI
{
namespace
{
FocusIndicator* CreatePlainIndicator(Frame* pFrame, Window* pParent)
{
    return new FocusIndicator(pFrame, pParent);
}
} // namespace

FocusIndicator::FocusIndicator(Frame* pFrame, Window* pParent) : Window(pFrame, pParent, "FocusIndicator")
{
    SetDesignRole(3);
}

void FocusIndicator::PlaceAt(const Rect& rect)
{
    SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

void FocusIndicator::MoveTo(const Rect& rect, const void* pFocusGroup)
{
    StopAnimation();
    if (pFocusGroup != m_pFocusGroup)
    {
        m_pFocusGroup = pFocusGroup;
        PlaceAt(rect);
        return;
    }
    WindowAnimator* pAnimator = GetFrame()->GetAnimator();
    if (!pAnimator || !pAnimator->AreAnimationsEnabled())
    {
        PlaceAt(rect);
        return;
    }
    // The glide starts from wherever a stopped one has left the indicator.
    m_bAnimating = true;
    m_uAnimation = pAnimator->StartMove(std::nullopt, this, kGlideMs, GetRect(), rect, std::nullopt, this,
                                        "1slotAnimationComplete()");
    // The animator may have finished the move at once (and run the slot already).
    if (m_uAnimation == 0)
        m_bAnimating = false;
}

void FocusIndicator::StopAnimation()
{
    if (!m_bAnimating)
        return;
    // Stops where it stands; the completion slot clears the state.
    if (WindowAnimator* pAnimator = GetFrame()->GetAnimator())
        pAnimator->Finish(m_uAnimation, false);
    slotAnimationComplete();
}

void FocusIndicator::slotAnimationComplete()
{
    m_uAnimation = 0;
    m_bAnimating = false;
}

// The plain indicator only moves; a subclass made by CreateFocusIndicator may paint a mark.
void FocusIndicator::Paint(DrawContext*) {}

FocusIndicator* CreateFocusIndicator(Frame* pFrame, Window* pParent)
{
    const FocusIndicatorFactory pFactory = pFrame->GetContext()->m_pfnFocusIndicatorFactory;
    return (pFactory ? pFactory : &CreatePlainIndicator)(pFrame, pParent);
}

void SetFocusIndicatorFactory(Context* pContext, FocusIndicatorFactory pFactory) noexcept
{
    pContext->m_pfnFocusIndicatorFactory = pFactory;
}
} // namespace UI
