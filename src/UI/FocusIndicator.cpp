#include "UI/FocusIndicator.h"

#include "UI/Frame.h"
#include "UI/Native/WindowSystem.h"
#include "UI/WindowAnimator.h"

namespace UI
{
namespace
{
FocusIndicator* CreatePlainIndicator(Frame* pFrame, Window* pParent)
{
    return new FocusIndicator(pFrame, pParent);
}

FocusIndicatorFactory s_pFactory = nullptr;

int32_t Between(int32_t iFrom, int32_t iTo, uint32_t uElapsed, uint32_t uDuration)
{
    return iFrom + int32_t(int64_t(iTo - iFrom) * int64_t(uElapsed) / int64_t(uDuration));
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
    const WindowAnimator* pAnimator = GetFrame()->GetAnimator();
    if (pAnimator && !pAnimator->AreAnimationsEnabled())
    {
        PlaceAt(rect);
        return;
    }
    m_from = GetRect();
    m_to = rect;
    m_uStartMs = Native::GetTimeMs();
    m_uTimer = GetFrame()->StartTimer(this, 0, false); // due at every frame tick
    m_bAnimating = true;
}

void FocusIndicator::StopAnimation()
{
    if (!m_bAnimating)
        return;
    slotAnimationComplete();
}

void FocusIndicator::slotAnimationComplete()
{
    if (m_uTimer)
        GetFrame()->StopTimer(m_uTimer.uValue);
    m_uTimer = checked_uint();
    m_bAnimating = false;
}

void FocusIndicator::OnTimer(uint32_t uTimerId)
{
    if (!m_uTimer || uTimerId != m_uTimer.uValue)
        return;
    const uint32_t uElapsed = Native::GetTimeMs() - m_uStartMs;
    if (uElapsed >= kGlideMs)
    {
        PlaceAt(m_to);
        slotAnimationComplete();
        return;
    }
    PlaceAt(Rect(
        Between(m_from.left, m_to.left, uElapsed, kGlideMs), Between(m_from.right, m_to.right, uElapsed, kGlideMs),
        Between(m_from.top, m_to.top, uElapsed, kGlideMs), Between(m_from.bottom, m_to.bottom, uElapsed, kGlideMs)));
}

void FocusIndicator::Paint(DrawContext*) {}

FocusIndicator* CreateFocusIndicator(Frame* pFrame, Window* pParent)
{
    return (s_pFactory ? s_pFactory : &CreatePlainIndicator)(pFrame, pParent);
}

void SetFocusIndicatorFactory(FocusIndicatorFactory pFactory) noexcept
{
    s_pFactory = pFactory;
}
} // namespace UI
