#pragma once

#include "UI/Image.h"
#include "UI/Slider.h"

namespace UI
{
class Skin;

// The volume control of a channel strip: a horizontal slider drawn from four skin images.
// The background shows whether the strip's channel is selected (SetSelected, read at the
// next paint); the handle shows selected while the mouse holds the slider. The track is
// the whole window and the position runs over width - handle width pixels. The size is the
// selected background's, fixed at construction. Focus changes repaint but emit no focus
// signals. UI thread only.
class VolumeSlider : public Slider
{
    TAMBORO_OBJECT(UI::VolumeSlider, UI::Slider, SLOTS((slotMouseGrabbed), (slotMouseReleased)))

public:
    // Skin images SliderBackgroundSelectedImage, SliderBackgroundUnselectedImage,
    // SliderHandleUnselectedImage, SliderHandleSelectedImage; a missing one throws
    // InvalidSkin out of the constructor.
    VolumeSlider(Frame* pFrame, Window* pParent, const String& strName, Skin* pSkin);

    // Stores the flag without repainting: the strip sets it before its children paint.
    void SetSelected(bool bSelected) noexcept { m_bSelected = bSelected; }
    bool IsSelected() const noexcept { return m_bSelected; }
    bool IsGrabbed() const noexcept { return m_bGrabbed; }
    // From a press that grabs the handle or jumps to the pressed point until its release;
    // the strip leaves the slider alone meanwhile.
    bool IsDragging() const noexcept { return GetMouseState() == Dragging; }

    void slotMouseGrabbed();
    void slotMouseReleased();

    void Paint(DrawContext* pDC) override;
    void OnFocusIn() override;
    void OnFocusOut() override;
    Rect GetContentRect() const override;
    Rect GetTrackRect() const override;
    void GetHandleExtent(int32_t& iBefore, int32_t& iAfter) const override;
    Rect GetHorizontalEditRect() const override { return Rect(); }
    Rect GetVerticalEditRect() const override { return Rect(); }

private:
    Image m_backgroundSelected;
    Image m_background;
    Image m_handle;
    Image m_handleSelected;
    bool m_bSelected = false;
    bool m_bGrabbed = false;
};
} // namespace UI
