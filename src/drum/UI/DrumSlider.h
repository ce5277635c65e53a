#pragma once

#include <cstdint>

#include "UI/Image.h"
#include "UI/Slider.h"

namespace UI
{
class Skin;

// The skinned horizontal slider of the info panel: a track of three resource images, tick
// marks spread evenly under it, and a handle that shows selected while the slider has the
// keyboard focus. The track (where presses jump) starts at the left margin and is
// width - right margin wide; the position runs over that less the handle's width, so
// position p puts the handle's left edge at left margin + p. The height is fixed at
// construction: top margin + track height + bottom margin + tick height. UI thread only.
class DrumSlider : public Slider
{
    TAMBORO_OBJECT(UI::DrumSlider, UI::Slider)

public:
    // Images "mac_resources/<prefix>SliderTrack...Image.png" and the skin's
    // "<prefix>SliderTrack...Margin", "<prefix>SliderTickHeight" and "<prefix>SliderTickColor";
    // a missing skin key throws InvalidSkin out of the constructor.
    DrumSlider(Frame* pFrame, Window* pParent, const String& strName, const String& strPrefix, Skin* pSkin);

    // Repaints only when the count changes.
    void SetTickCount(uint32_t uCount);
    uint32_t GetTickCount() const noexcept { return m_uTickCount; }

    void Paint(DrawContext* pDC) override;
    Rect GetContentRect() const override;
    Rect GetTrackRect() const override;
    void GetHandleExtent(int32_t& iBefore, int32_t& iAfter) const override;

private:
    int32_t HalfHandle() const;

    Image m_trackLeft;
    Image m_trackRight;
    Image m_trackTile;
    Image m_handle;
    Image m_handleSelected;
    int32_t m_iTopMargin;
    int32_t m_iBottomMargin;
    int32_t m_iLeftMargin;
    int32_t m_iRightMargin;
    int32_t m_iTickHeight;
    Color m_tickColour;
    uint32_t m_uTickCount = 0;
};
} // namespace UI
