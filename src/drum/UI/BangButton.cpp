#include "drum/UI/BangButton.h"

#include <algorithm>

namespace UI
{
BangButton::BangButton(Frame* pFrame, Window* pParent, const String& strName, const Image& normal, const Image& pressed,
                       const std::optional<Point>& position)
    : PixmapButton(pFrame, pParent, strName, normal, pressed, position)
{
}

void BangButton::SetFlashLevel(const std::optional<uint8_t>& level)
{
    if (level == m_flashLevel)
        return;
    m_flashLevel = level;
    Invalidate();
}

void BangButton::Paint(DrawContext* pDC)
{
    PixmapButton::Paint(pDC);
    if (m_bDown || !m_flashLevel || GetPressedImage().IsEmpty())
        return;
    const uint32_t uLevel = std::min<uint32_t>(uint32_t(GetEffectiveTransparency()) + *m_flashLevel, 255);
    GetPressedImage().DrawTo(*pDC, Point(0, 0), uint8_t(uLevel));
}
} // namespace UI
