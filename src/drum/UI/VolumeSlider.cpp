/*
 * Draws a horizontal slider from skin images and tells the base Slider how far its handle reaches.
 * The grab and release signals arrive at the slots here, which set a flag and call Invalidate;
 * Paint then picks the images from the flags.
 */
#include "drum/UI/VolumeSlider.h"

#include "drum/UI/DrumImages.h"
#include "drum/UI/Skin.h"

namespace UI
{
VolumeSlider::VolumeSlider(Frame* pFrame, Window* pParent, const String& strName, Skin* pSkin)
    : Slider(pFrame, pParent, strName, Horizontal)
    , m_backgroundSelected(pSkin->GetImage("SliderBackgroundSelectedImage"))
    , m_background(pSkin->GetImage("SliderBackgroundUnselectedImage"))
    , m_handle(pSkin->GetImage("SliderHandleUnselectedImage"))
    , m_handleSelected(pSkin->GetImage("SliderHandleSelectedImage"))
{
    SetSize(DrumImages::Width(m_backgroundSelected), DrumImages::Height(m_backgroundSelected));
    Connect(this, "2sigMouseGrabbed()", this, "1slotMouseGrabbed()");
    Connect(this, "2sigMouseReleased()", this, "1slotMouseReleased()");
}

void VolumeSlider::slotMouseGrabbed()
{
    m_bGrabbed = true;
    Invalidate();
}

void VolumeSlider::slotMouseReleased()
{
    m_bGrabbed = false;
    Invalidate();
}

void VolumeSlider::OnFocusIn()
{
    Invalidate();
}

void VolumeSlider::OnFocusOut()
{
    Invalidate();
}

Rect VolumeSlider::GetContentRect() const
{
    // The range is inset by half a handle on both sides, leaving room for the whole handle at
    // either end: width 100 with a handle of 20 gives 10 to 89, which is 80 pixels.
    const int32_t hw = DrumImages::Width(m_handleSelected);
    return Rect(hw / 2, hw / 2 + (GetWidth() - hw) - 1, 0, GetHeight() - 1);
}

Rect VolumeSlider::GetTrackRect() const
{
    return Rect(0, GetWidth() - 1, 0, GetHeight() - 1);
}

void VolumeSlider::GetHandleExtent(int32_t& iBefore, int32_t& iAfter) const
{
    // Has to agree with the inset in GetContentRect, so both measure the same image.
    iBefore = DrumImages::Width(m_handleSelected) / 2;
    iAfter = iBefore;
}

void VolumeSlider::Paint(DrawContext* pDC)
{
    const uint8_t t = GetEffectiveTransparency();
    DrumImages::Draw(pDC, m_bSelected ? m_backgroundSelected : m_background, Point(0, 0), t);
    DrumImages::Draw(pDC, m_bGrabbed ? m_handleSelected : m_handle, Point(int32_t(GetPosition()), 0), t);
}
} // namespace UI
