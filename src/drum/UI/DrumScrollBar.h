#pragma once

#include "UI/Image.h"
#include "UI/ScrollBar.h"

namespace UI
{
class Skin;

// The skinned vertical scroll bar of the drum UI: a cap image at the top, a track of three
// images, both arrows together at the bottom (up above down, sharing the row H - down
// height, where the up arrow wins), and a thumb whose caps and fill are cut from images
// holding a 16-step pattern that follows the thumb offset, so the pattern stays in place
// relative to the track while the thumb moves. The width is the up arrow's, fixed at
// construction. UI thread only.
class DrumScrollBar : public ScrollBar
{
    TAMBORO_OBJECT(UI::DrumScrollBar, UI::ScrollBar)

public:
    // Named "<prefix> ScrollBar"; images "mac_resources/<prefix>ScrollBar...Image.png";
    // skin integers "<prefix>ScrollBarArrowOverlap", "...ThumbTopExtra" and
    // "...ThumbBottomExtra" (a missing one throws InvalidSkin out of the constructor).
    DrumScrollBar(Frame* pFrame, Window* pParent, const String& strPrefix, Skin* pSkin);

    void Paint(DrawContext* pDC) override;
    Rect GetDecrementArrowRect() const override;
    Rect GetIncrementArrowRect() const override;
    Rect GetTrackRect() const override;
    int32_t GetMinThumbLength() const override;

private:
    Image m_upArrow;
    Image m_upArrowPressed;
    Image m_upArrowPressedExtra;
    Image m_downArrow;
    Image m_downArrowPressed;
    Image m_top;
    Image m_trackTop;
    Image m_trackBottom;
    Image m_trackTile;
    int32_t m_iArrowOverlap;
    int32_t m_iThumbTopExtra;
    int32_t m_iThumbBottomExtra;

protected:
    // The thumb's 16 frames stacked vertically and its 16-row fill; a subclass may draw
    // other ones of the same layout.
    Image m_thumb;
    Image m_thumbFill;
};
} // namespace UI
