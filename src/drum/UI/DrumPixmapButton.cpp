/*
 * Reads an image button's two images and corner from the skin under one key, and builds a button
 * that takes no focus on a click.
 */
#include "drum/UI/DrumPixmapButton.h"

#include "drum/UI/Skin.h"

namespace UI
{
SkinButtonLook SkinButtonLook::Read(const Skin& skin, const String& strKey)
{
    // Only the rectangle's corner is kept.
    const Rect rect = skin.GetRect(strKey + String("Rect"));
    return {skin.GetImage(strKey + String("UnselectedImage")), skin.GetImage(strKey + String("SelectedImage")),
            Point(rect.left, rect.top)};
}

DrumPixmapButton::DrumPixmapButton(Frame* pFrame, Window* pParent, const String& strName, const Image& normal,
                                   const Image& pressed, const std::optional<Point>& position)
    : PixmapButton(pFrame, pParent, strName, normal, pressed, position)
{
    m_bTakeFocusOnClick = false;
}
} // namespace UI
