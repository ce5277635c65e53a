/*
 * Paints a horizontal slider in the order track, ticks, handle, so that the handle lies on top.
 * Images, margins and colours are read once, at construction, and fix the height; the rectangles
 * follow the current width on each call. Ticks and handle share one scale, which starts half a
 * handle inside the left margin.
 */
#include "drum/UI/DrumSlider.h"

#include "drum/UI/DrumImages.h"
#include "drum/UI/Skin.h"

namespace UI
{
namespace
{
int32_t SkinInt(const Skin* pSkin, const char* pszPattern, const String& strPrefix)
{
    return pSkin->GetInt(String(pszPattern).Arg(strPrefix));
}
} // namespace

DrumSlider::DrumSlider(Frame* pFrame, Window* pParent, const String& strName, const String& strPrefix, Skin* pSkin)
    : Slider(pFrame, pParent, strName, Horizontal)
    , m_trackLeft(DrumImages::Load("%1/%1SliderTrackLeftImage.png", strPrefix))
    , m_trackRight(DrumImages::Load("%1/%1SliderTrackRightImage.png", strPrefix))
    , m_trackTile(DrumImages::Load("%1/%1SliderTrackHTileImage.png", strPrefix))
    , m_handle(DrumImages::Load("%1/%1SliderHandleUnselectedImage.png", strPrefix))
    , m_handleSelected(DrumImages::Load("%1/%1SliderHandleSelectedImage.png", strPrefix))
    , m_iTopMargin(SkinInt(pSkin, "%1SliderTrackTopMargin", strPrefix))
    , m_iBottomMargin(SkinInt(pSkin, "%1SliderTrackBottomMargin", strPrefix))
    , m_iLeftMargin(SkinInt(pSkin, "%1SliderTrackLeftMargin", strPrefix))
    , m_iRightMargin(SkinInt(pSkin, "%1SliderTrackRightMargin", strPrefix))
    , m_iTickHeight(SkinInt(pSkin, "%1SliderTickHeight", strPrefix))
    , m_tickColour(pSkin->GetColor(String("%1SliderTickColor").Arg(strPrefix)))
{
    // The handle's height plays no part here; the tick row is reserved even while the tick count
    // is 0.
    SetHeight(m_iTopMargin + DrumImages::Height(m_trackTile) + m_iBottomMargin + m_iTickHeight);
}

void DrumSlider::SetTickCount(uint32_t uCount)
{
    // An unchanged count causes no repaint.
    if (uCount == m_uTickCount)
        return;
    m_uTickCount = uCount;
    Invalidate();
}

int32_t DrumSlider::HalfHandle() const
{
    // The selected image is measured in both states, so gaining or losing focus does not shift the
    // range or the ticks.
    return DrumImages::Width(m_handleSelected) / 2;
}

Rect DrumSlider::GetTrackRect() const
{
    return Rect(m_iLeftMargin, m_iLeftMargin + (GetWidth() - m_iRightMargin) - 1, 0, GetHeight() - 1);
}

Rect DrumSlider::GetContentRect() const
{
    const int32_t iLeft = m_iLeftMargin + HalfHandle();
    const int32_t iWidth = GetWidth() - m_iRightMargin - DrumImages::Width(m_handleSelected);
    return Rect(iLeft, iLeft + iWidth - 1, 0, GetHeight() - 1);
}

void DrumSlider::GetHandleExtent(int32_t& iBefore, int32_t& iAfter) const
{
    // Halves round down: a handle 15 wide reaches 7 pixels to each side of its middle column.
    iBefore = HalfHandle();
    iAfter = HalfHandle();
}

void DrumSlider::Paint(DrawContext* pDC)
{
    const uint8_t t = GetEffectiveTransparency();
    DrumImages::DrawThreePiece(pDC, m_trackLeft, m_trackTile, m_trackRight, GetWidth(), m_iTopMargin, t);
    if (m_uTickCount > 0)
    {
        const Rect c = GetContentRect();
        const int32_t cw = c.right - c.left + 1;
        const int32_t y0 = m_iTopMargin + DrumImages::Height(m_trackTile) + m_iBottomMargin;
        for (uint32_t i = 0; i < m_uTickCount; ++i)
        {
            float x = float(c.left);
            // A single tick stays at the left end, which also avoids dividing by zero. Five ticks
            // over a content width of 100 starting at 10 fall at 10, 35, 60, 85 and 110.
            if (m_uTickCount > 1)
                x += float(i) / float(m_uTickCount - 1) * float(cw);
            // The cast cuts towards zero, so the half is added or subtracted by sign to round to
            // the nearest pixel.
            const int32_t ix = int32_t(x >= 0.0f ? x + 0.5f : x - 0.5f);
            pDC->DrawLine(Point(ix, y0), Point(ix, y0 + m_iTickHeight), m_tickColour, false, t);
        }
    }
    // The position is the handle's left edge counted from the margin, which puts its middle at the
    // content's left plus the position, in line with the ticks. Focus, not a press, selects the
    // image.
    DrumImages::Draw(pDC, IsFocused() ? m_handleSelected : m_handle, Point(m_iLeftMargin + int32_t(GetPosition()), 0),
                     t);
}
} // namespace UI
