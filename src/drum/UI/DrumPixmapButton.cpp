#include "drum/UI/DrumPixmapButton.h"

namespace UI
{
DrumPixmapButton::DrumPixmapButton(Frame* pFrame, Window* pParent, const String& strName, const Image& normal,
                                   const Image& pressed, const std::optional<Point>& position)
    : PixmapButton(pFrame, pParent, strName, normal, pressed, position)
{
    m_bTakeFocusOnClick = false;
}
} // namespace UI
