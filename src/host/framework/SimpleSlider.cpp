/*
 * Ties a float value to the base slider's integer pixel position and paints the result from
 * images. A drag arrives as a position and is turned into a value; typed entry, Option-click and
 * the setters go the other way, from value to position through UpdatePosition. m_fValue is the
 * state that both the position and the read-out are derived from, with the arithmetic left to
 * SliderScale and SliderReadout. The label and read-out are siblings, so this class has to move
 * and dim them itself. Paint chooses one of two looks, both driven by the current position.
 */
#include "host/framework/SimpleSlider.h"

#include <algorithm>

#include "UI/DrawContext.h"
#include "UI/ImageCache.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Text.h"

namespace UI
{
namespace
{
int32_t WidthOf(const Image& image)
{
    return image.IsEmpty() ? 0 : image->width;
}

int32_t HeightOf(const Image& image)
{
    return image.IsEmpty() ? 0 : image->height;
}

// Columns first..last (inclusive) of the image, its full height, with their left edge at x.
void DrawColumns(DrawContext* pDC, const Image& image, int32_t iFirst, int32_t iLast, int32_t x, uint8_t t)
{
    // The emptiness test must come first, since the image is dereferenced for its height; a
    // reversed column range draws nothing.
    if (!image.IsEmpty() && iLast >= iFirst)
        pDC->DrawImage(*image, Rect(iFirst, iLast, 0, image->height - 1), Point(x, 0), t);
}

void DrawAt(DrawContext* pDC, const Image& image, const Point& pt, uint8_t t)
{
    if (!image.IsEmpty())
        image.DrawTo(*pDC, pt, t);
}

// Left image at (0, y), the fill at every column between, the right image at the right edge
// with its bottom y pixels above the window's bottom.
void DrawBar(DrawContext* pDC, const Image& left, const Image& fill, const Image& right, int32_t w, int32_t h,
             int32_t y, uint8_t t)
{
    DrawAt(pDC, left, Point(0, y), t);
    // With w = 100 and end images 5 wide, the fill runs over x = 5..94, leaving 95..99 to the
    // right image.
    if (!fill.IsEmpty())
        for (int32_t x = WidthOf(left); x <= w - 1 - WidthOf(right); ++x)
            fill.DrawTo(*pDC, Point(x, y), t);
    DrawAt(pDC, right, Point(w - WidthOf(right), h - y - HeightOf(right)), t);
}
} // namespace

SimpleSlider::SimpleSlider(Frame* pFrame, Window* pParent, bool bCentred, const String& strName, const String& strLabel,
                           bool bSliderLook)
    : Slider(pFrame, pParent, strName, Horizontal)
    , m_bCentred(bCentred)
    , m_bSliderLook(bSliderLook)
    , m_scale{bCentred ? -1.0f : 0.0f, 1.0f}
    , m_background(LoadImage(bCentred ? "UI/png/Slider_Center_Background.png" : "UI/png/Slider_Left_Background.png"))
    , m_overlay(LoadImage(bCentred ? "UI/png/Slider_Center_Overlay.png" : "UI/png/Slider_Left_Overlay.png"))
    , m_trackLeft(LoadImage("UI/png/ScrollBar_TrackLeft.png"))
    , m_trackRight(LoadImage("UI/png/ScrollBar_TrackRight.png"))
    , m_trackFill(LoadImage("UI/png/ScrollBar_TrackHFill.png"))
    , m_thumbLeft(LoadImage("UI/png/ScrollBar_ThumbLeft.png"))
    , m_thumbRight(LoadImage("UI/png/ScrollBar_ThumbRight.png"))
    , m_thumbFill(LoadImage("UI/png/ScrollBar_ThumbHFill.png"))
{
    if (!strLabel.IsEmpty())
        m_pLabel = new Text(pFrame, pParent, String("%1 Label").Arg(strName), strLabel, FontRef(), 3);
    m_pValueReadout = new Text(pFrame, pParent, String("%1 Readout").Arg(strName), String(), FontRef(), 3);
    m_pValueReadout->SetEnabled(true);
    // The click opens the base slider's typed entry, whose text comes back through sigEdited to
    // slotEdited, connected below.
    Connect(m_pValueReadout, "2sigClicked()", this, "1slotEditDialog()");

    if (m_bSliderLook)
        SetSize(WidthOf(m_background), HeightOf(m_background));
    else
    {
        SetSize(100, GetHeight());
        // The track image decides the height in this look; without that image HeightOf gives 0.
        SetHeight(HeightOf(m_trackLeft));
    }
    Connect(this, "2sigUserPositionChanged(uint)", this, "1slotUserPositionChanged(uint)");
    Connect(this, "2sigEdited(const String&)", this, "1slotEdited(const String&)");
    WriteReadout();
    OnGeometryChanged();
    // A centred slider starts at its middle, not at the base slider's position 0.
    UpdatePosition();
}

void SimpleSlider::SetRange(float fMinimum, float fMaximum)
{
    m_scale.minimum = fMinimum;
    m_scale.maximum = fMaximum;
    if (m_fValue < fMinimum)
        m_fValue = fMinimum;
    else if (m_fValue > fMaximum)
        m_fValue = fMaximum;
    // The same value sits elsewhere in a new range: 0.5 is half way along 0..1 but a quarter along
    // 0..2.
    UpdatePosition();
}

void SimpleSlider::SetValue(float fValue)
{
    if (fValue == m_fValue)
        return;
    m_fValue = fValue;
    UpdatePosition();
    WriteReadout();
}

void SimpleSlider::SetReadoutText(const String& strText)
{
    m_pValueReadout->SetText(strText);
    // Nothing in this class turns the flag back on. The format setters still store their settings
    // afterwards, but WriteReadout leaves the fixed text alone.
    m_bAutomaticReadout = false;
}

String SimpleSlider::GetReadoutText() const
{
    return m_pValueReadout->GetText();
}

void SimpleSlider::SetShowPlusSign(bool bShow)
{
    m_readout.showPlus = bShow;
    WriteReadout();
}

void SimpleSlider::SetDisplayScale(float fScale)
{
    m_readout.scale = fScale;
    WriteReadout();
}

void SimpleSlider::SetDecimals(const std::optional<int32_t>& decimals)
{
    m_readout.decimals = decimals;
    WriteReadout();
}

void SimpleSlider::SetUnit(const String& strUnit)
{
    m_readout.unit = strUnit;
    WriteReadout();
}

void SimpleSlider::slotUserPositionChanged(uint uPosition)
{
    // Slider::GetMaximum is qualified because this class's own GetMaximum, the float end of the
    // range, hides the pixel maximum. Over -1..1, position 75 of 100 gives 0.5.
    m_fValue = m_scale.ValueAt(uPosition, Slider::GetMaximum());
    sigUserValueChanged();
    sigUserValueChanged(m_fValue);
    // Written after the signals from m_fValue as it then stands, so a value or fixed text set by a
    // listener during them is respected.
    WriteReadout();
}

void SimpleSlider::slotEdited(const String& strText)
{
    const std::optional<float> typed = m_scale.TypedValue(strText);
    if (typed)
        SetUserValue(*typed);
}

void SimpleSlider::SetUserValue(float fValue)
{
    // Only the store, position and read-out depend on a change; the signals below go out
    // regardless, so listeners also hear of a user confirming the current value.
    if (fValue != m_fValue)
    {
        m_fValue = fValue;
        UpdatePosition();
        WriteReadout();
    }
    sigUserValueChanged();
    sigUserValueChanged(fValue);
}

void SimpleSlider::UpdatePosition()
{
    // This rounds to a whole pixel, but m_fValue keeps its exact value, so a value set by call is
    // not coarsened by the slider's width.
    SetPosition(m_scale.PositionFor(m_fValue, Slider::GetMaximum()));
}

void SimpleSlider::WriteReadout()
{
    if (m_bAutomaticReadout)
        m_pValueReadout->SetText(m_readout.TextFor(m_fValue));
}

bool SimpleSlider::OnMouseDown(const Point& pt, uint32_t uModifiers)
{
    // Returning here keeps the press from the base slider. Without a reset value, or without the
    // key, the press goes on to it.
    if (m_resetValue && IsOptionKeyDown())
    {
        SetUserValue(*m_resetValue);
        return true;
    }
    return Slider::OnMouseDown(pt, uModifiers);
}

void SimpleSlider::OnEnabledChanged()
{
    const uint8_t t = IsEnabled() ? 0 : kDisabledTransparency;
    SetPropagatedTransparency(t);
    // The texts are not children of the slider, so they are given the same transparency one by
    // one.
    if (m_pLabel)
        m_pLabel->SetPropagatedTransparency(t);
    m_pValueReadout->SetPropagatedTransparency(t);
}

void SimpleSlider::OnGeometryChanged()
{
    const Rect r = GetRect();
    const auto centre = [&](Text* pText) { return r.top + (GetHeight() - pText->GetHeight()) / 2; };
    if (m_pLabel)
        m_pLabel->SetGeometry(r.left - m_pLabel->GetWidth() - kTextGap, centre(m_pLabel), m_pLabel->GetWidth(),
                              m_pLabel->GetHeight());
    // Rect's right edge is inclusive: a slider at left 50 and 100 wide ends at 149, so the
    // read-out starts at 154, leaving columns 150..153 as the gap.
    m_pValueReadout->SetGeometry(r.right + 1 + kTextGap, centre(m_pValueReadout), m_pValueReadout->GetWidth(),
                                 m_pValueReadout->GetHeight());
    Slider::OnGeometryChanged();
}

// Children (the base slider's own read-out) are not drawn.
void SimpleSlider::Paint(DrawContext* pDC)
{
    const uint8_t t = GetEffectiveTransparency();
    if (m_bSliderLook)
        PaintSliderLook(pDC, GetWidth(), GetHeight(), t, GetPosition());
    else
        PaintScrollBarLook(pDC, GetWidth(), GetHeight(), t, GetPosition());
}

void SimpleSlider::PaintSliderLook(DrawContext* pDC, int32_t w, int32_t h, uint8_t t, uint32_t p)
{
    if (!m_background.IsEmpty())
        pDC->DrawImage(*m_background, Rect(0, w - 1, 0, h - 1), Point(0, 0), t);
    if (const std::optional<OverlayColumns> columns = SliderOverlayColumns(p, m_bCentred))
        DrawColumns(pDC, m_overlay, columns->first, columns->last, columns->first, t);
}

void SimpleSlider::PaintScrollBarLook(DrawContext* pDC, int32_t w, int32_t h, uint8_t t, uint32_t p)
{
    DrawBar(pDC, m_trackLeft, m_trackFill, m_trackRight, w, h, 0, t);
    const Rect previous = pDC->GetClipRect();
    // The clip is in surface coordinates; the origin is where this window's (0, 0) lands.
    const Point origin = pDC->GetOrigin();
    // With the origin at x = 200 and p = 40 the clip covers columns 200..239. Position 0 gives a
    // right edge one below the left, an empty range.
    const Rect filled(origin.x, origin.x + int32_t(p) - 1, origin.y, origin.y + h - 1);
    // The whole thumb bar is drawn and the clip cuts it at the position. Intersecting keeps it
    // from painting outside the area already set by the caller.
    pDC->SetClipRect(Rect::Intersect(filled, previous));
    DrawBar(pDC, m_thumbLeft, m_thumbFill, m_thumbRight, w, h, 2, uint8_t(std::min(255, t + kThumbFade)));
    // The context is shared with whatever is painted next, so the narrowed clip must not outlive
    // this method.
    pDC->SetClipRect(previous);
}
} // namespace UI
