/*
 * Keeps an integer scroll position and the pixel place of its thumb in step, and turns mouse,
 * wheel and timer input into position changes. Input that moves the bar ends in ScrollTo, which
 * clamps, recomputes the thumb and then reports the position; SetRange is the owner's silent way
 * in. A press runs from StartPress to EndPress, and between them m_iPressState tells OnTimer and
 * OnMouseMove what the held button does.
 */
#include "UI/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"

namespace UI
{
namespace
{
// Half away from zero, then truncated.
int32_t Round(float f)
{
    return int32_t(f >= 0.0f ? f + 0.5f : f - 0.5f);
}
} // namespace

float Distance(const Point& a, const Point& b)
{
    const float dx = float(a.x - b.x);
    const float dy = float(a.y - b.y);
    return float(std::sqrt(double(dx * dx + dy * dy)));
}

// The thumb length stays 0 until UpdateThumb first runs: that needs GetTrackRect, which is pure
// virtual here and can't be called while this constructor runs.
ScrollBar::ScrollBar(Frame* pFrame, Window* pParent, const String& strName, int32_t iOrientation)
    : Window(pFrame, pParent, strName)
    , m_iOrientation(iOrientation)
{
}

int32_t ScrollBar::GetTrackLength() const
{
    const Rect t = GetTrackRect();
    // Rect edges are inclusive, hence the added 1: a track from 10 to 109 is 100 pixels long.
    return m_iOrientation == 0 ? t.right - t.left + 1 : t.bottom - t.top + 1;
}

int32_t ScrollBar::OffsetAlongTrack(const Point& pt) const
{
    const Rect t = GetTrackRect();
    return m_iOrientation == 0 ? pt.x - t.left : pt.y - t.top;
}

int32_t ScrollBar::Clamp(int32_t iPosition) const
{
    if (iPosition < m_range.low)
        return m_range.low;
    return std::min(iPosition, m_range.high);
}

void ScrollBar::SetRange(const int_range& range, int32_t iPosition, int32_t iPage)
{
    if (range == m_range && iPosition == m_iPosition && iPage == m_iPage)
        return;
    m_range = range;
    // std::clamp is undefined when low exceeds high, so an invalid range gets position 0 without
    // it.
    m_iPosition = range.high < range.low ? 0 : std::clamp(iPosition, range.low, range.high);
    m_iPage = iPage;
    UpdateThumb();
}

void ScrollBar::ScrollTo(int32_t iPosition)
{
    const int32_t iNew = Clamp(iPosition);
    if (iNew == m_iPosition)
        return;
    // Position and thumb are stored before the signal goes out, so a receiver that answers with
    // SetRange meets the new position and not the old one.
    m_iPosition = iNew;
    UpdateThumb();
    sigUserScrolled(m_iPosition);
}

void ScrollBar::ScrollBy(int32_t iDelta)
{
    ScrollTo(m_iPosition + iDelta);
}

void ScrollBar::ClearRange()
{
    m_range = {1, 0};
    m_iPosition = 0;
    m_iPage = 0;
    m_iThumbOffset = 0;
    m_iThumbLength = 0;
    UpdateThumb();
}

int32_t ScrollBar::ComputeThumbLength() const
{
    const int32_t L = GetTrackLength();
    if (m_range.high < m_range.low || m_iPage <= 0)
        return L;
    // The thumb gets the page's share of the whole extent: with a track of 100, range {0, 99} and
    // page 50 it is 100 * 50 / 150 = 33.3, so 33.
    const int32_t x = Round(float(L) * float(m_iPage) / float(m_range.high - m_range.low + m_iPage + 1));
    if (x < GetMinThumbLength())
        return GetMinThumbLength();
    return std::min(x, L);
}

void ScrollBar::UpdateThumb()
{
    if (m_range.high < m_range.low)
    {
        m_iThumbOffset = 0;
        m_iThumbLength = 0;
    }
    else
    {
        m_iThumbLength = ComputeThumbLength();
        // A range of one position would divide by zero below. Otherwise the thumb travels over the
        // pixels it leaves free: position 33 in {0, 99} with track 100 and thumb 33 gives 33 / 99
        // * 67 = 22.3, so 22.
        if (m_range.high == m_range.low)
            m_iThumbOffset = 0;
        else
            m_iThumbOffset = Round(float(m_iPosition - m_range.low) / float(m_range.high - m_range.low) *
                                   float(GetTrackLength() - m_iThumbLength));
    }
    Invalidate(GetTrackRect());
}

void ScrollBar::SetFromThumbOffset(int32_t iOffset)
{
    // The inverse of UpdateThumb: offset 22 of 67 free pixels gives 22 / 67 * 99 = 32.51, so
    // position 33. An offset dragged beyond the track is caught by the clamp in ScrollTo.
    const int32_t iFree = GetTrackLength() - m_iThumbLength;
    if (iFree > 0)
        ScrollTo(m_range.low + Round(float(iOffset) / float(iFree) * float(m_range.high - m_range.low)));
}

void ScrollBar::StartPress(int32_t iState)
{
    m_iPressState = iState;
    GetFrame()->SetMouseCapture(this);
    Invalidate();
}

void ScrollBar::StartFirstDelay()
{
    m_firstDelayTimer = GetFrame()->StartTimer(this, GetInitialRepeatDelay(), true);
}

void ScrollBar::EndPress()
{
    m_iPressState = Idle;
    Invalidate();
    m_grabOffset.reset();
    if (m_firstDelayTimer)
        GetFrame()->StopTimer(*m_firstDelayTimer);
    if (m_repeatTimer)
        GetFrame()->StopTimer(*m_repeatTimer);
    m_firstDelayTimer.reset();
    m_repeatTimer.reset();
}

bool ScrollBar::OnMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    if (!IsScrollable())
    {
        if (GetDecrementArrowRect().Contains(pt))
            sigUserExtraArrowClicked(false);
        else if (GetIncrementArrowRect().Contains(pt))
            sigUserExtraArrowClicked(true);
        return true;
    }
    if (GetDecrementArrowRect().Contains(pt))
    {
        StartPress(DecrementArrow);
        if (m_iPosition <= m_range.low)
            sigUserExtraArrowClicked(false);
        else
            ScrollBy(-(m_iPage / 10));
        StartFirstDelay();
    }
    else if (GetIncrementArrowRect().Contains(pt))
    {
        StartPress(IncrementArrow);
        if (m_iPosition >= m_range.high)
            sigUserExtraArrowClicked(true);
        else
            ScrollBy(m_iPage / 10);
        StartFirstDelay();
    }
    else if (GetTrackRect().Contains(pt))
    {
        const int32_t I = OffsetAlongTrack(pt);
        const int32_t J = m_iThumbOffset;
        // K is the last pixel of the thumb. With J = 22 and length 33 it is 54: a press at 10
        // pages back, one at 60 pages forward, and one at 30 grabs the thumb with a grab offset of
        // 8.
        const int32_t K = J + m_iThumbLength - 1;
        if (I < J && I < K)
        {
            StartPress(Paging);
            ScrollBy(-m_iPage);
            StartFirstDelay();
        }
        else if (I > K && I > J)
        {
            StartPress(Paging);
            ScrollBy(m_iPage);
            StartFirstDelay();
        }
        else
        {
            m_grabOffset = I - J;
            StartPress(ThumbDrag);
        }
    }
    return true;
}

void ScrollBar::OnTimer(uint32_t uTimerId)
{
    if (m_firstDelayTimer && *m_firstDelayTimer == uTimerId)
    {
        m_firstDelayTimer.reset();
        m_repeatTimer = GetFrame()->StartTimer(this, GetRepeatInterval(), false);
        return;
    }
    if (!m_repeatTimer || *m_repeatTimer != uTimerId)
        return;
    // The pointer's present place counts, not the pressed one: off the arrow the steps pause while
    // the timer runs on, and paging halts once the thumb lies under the pointer.
    const Point local = GetFrame()->GetMousePosition() - GetAbsolutePosition();
    switch (m_iPressState)
    {
    case DecrementArrow:
        if (GetDecrementArrowRect().Contains(local))
            ScrollBy(-(m_iPage / 10));
        break;
    case IncrementArrow:
        if (GetIncrementArrowRect().Contains(local))
            ScrollBy(m_iPage / 10);
        break;
    case Paging:
        if (GetTrackRect().Contains(local))
        {
            const int32_t w = OffsetAlongTrack(local);
            if (w < m_iThumbOffset)
                ScrollBy(-m_iPage);
            else if (w >= m_iThumbOffset + m_iThumbLength)
                ScrollBy(m_iPage);
        }
        break;
    default:
        break;
    }
}

bool ScrollBar::OnMouseUp(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    // Every release ends the press, also one whose range stopped being scrollable meanwhile.
    if (GetFrame()->GetMouseCapture() == this)
        GetFrame()->ReleaseMouseCapture();
    if (m_iPressState != Idle || m_firstDelayTimer || m_repeatTimer)
        EndPress();
    return true;
}

bool ScrollBar::OnMouseMove(const Point& pt, uint32_t /*uModifiers*/)
{
    if (IsScrollable() && m_iPressState == ThumbDrag)
        SetFromThumbOffset(OffsetAlongTrack(pt) - m_grabOffset.value_or(0));
    return true;
}

bool ScrollBar::OnMouseWheel(const Point& /*pt*/, int32_t iDelta, uint32_t uModifiers)
{
    if (!IsScrollable())
        return true;
    // A delta of -240 gives n = 2: 6 pixels forward, 60 with Shift, 2 with Control, 20 with both.
    // These are track pixels, so the same turn covers more positions in a longer range.
    const int32_t n = (-iDelta) / 120;
    int32_t iPixels = (uModifiers & kModShift) ? 30 * n : 3 * n;
    if (uModifiers & kModControl)
        iPixels /= 3;
    SetFromThumbOffset(m_iThumbOffset + iPixels);
    return true;
}

void ScrollBar::OnGeometryChanged()
{
    UpdateThumb();
}

ScrollBar* CreateCustomScrollBar(Frame* pFrame, ScrollView* pView, const String& strName, int iOrientation)
{
    const CustomScrollBarFactory pFactory = pFrame->GetContext()->m_pfnScrollBarFactory;
    return pFactory ? pFactory(pFrame, pView, strName, iOrientation) : nullptr;
}

void SetCustomScrollBarFactory(Context* pContext, CustomScrollBarFactory pFactory) noexcept
{
    // The pointer is read at each CreateCustomScrollBar call, so bars already made are unaffected.
    pContext->m_pfnScrollBarFactory = pFactory;
}
} // namespace UI
