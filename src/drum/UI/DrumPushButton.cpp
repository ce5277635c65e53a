/*
 * Loads the images of all three faces once, at construction, then paints one face per call, chosen
 * by the button's state, with the caption over it. The normal face sets the geometry for the other
 * two: its left image gives the height, and its pieces' sizes place and crop theirs, so a state
 * change does not shift the layout.
 */
#include "drum/UI/DrumPushButton.h"

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/Frame.h"
#include "UI/ImageCache.h"
#include "drum/UI/Skin.h"

namespace UI
{
namespace
{
Image LoadPiece(const String& strPrefix, const char* pszState, const char* pszPiece)
{
    // "InfoPanel", "Pressed" and "Left" give mac_resources/InfoPanelButtonPressedLeftImage.png.
    const String strPattern = String("%1/%1Button") + pszState + pszPiece + "Image.png";
    return LoadImage(strPattern.Arg("mac_resources").Arg(strPrefix));
}

// The image whole by the normal piece's size, at pt.
void DrawPiece(DrawContext* pDC, const Image& image, const Image& normal, const Point& pt, uint8_t t)
{
    // The normal piece supplies the crop size, so without it the pressed and disabled pieces are
    // not drawn either.
    if (image.IsEmpty() || normal.IsEmpty())
        return;
    const Size size = normal.GetSize();
    pDC->DrawImage(*image, Rect(0, size.width - 1, 0, size.height - 1), pt, t);
}
} // namespace

DrumPushButton::Face DrumPushButton::LoadFace(const String& strPrefix, const char* pszState)
{
    return Face{LoadPiece(strPrefix, pszState, "Left"), LoadPiece(strPrefix, pszState, "Right"),
                LoadPiece(strPrefix, pszState, "HTile")};
}

DrumPushButton::DrumPushButton(Frame* pFrame, Window* pParent, const String& strName, const String& strPrefix,
                               Skin* pSkin, const String& strCaption)
    : PushButton(pFrame, pParent, strName, strCaption)
    , m_normal(LoadFace(strPrefix, "Normal"))
    , m_pressed(LoadFace(strPrefix, "Pressed"))
    , m_disabled(LoadFace(strPrefix, "Disabled"))
    , m_captionColour(pSkin->GetColor(String("%1ButtonCaptionColor").Arg(strPrefix)))
{
    m_bTakeFocusOnClick = false;
    if (!m_normal.left.IsEmpty())
        SetHeight(m_normal.left.GetSize().height);
}

void DrumPushButton::Paint(DrawContext* pDC)
{
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    const uint8_t t = GetEffectiveTransparency();
    // Disabled wins over pressed.
    const Face& face = !IsEnabled() ? m_disabled : m_bDown ? m_pressed : m_normal;
    const int32_t iLeftWidth = m_normal.left.IsEmpty() ? 0 : m_normal.left.GetSize().width;
    const int32_t xr = W - (m_normal.right.IsEmpty() ? 0 : m_normal.right.GetSize().width);
    DrawPiece(pDC, face.left, m_normal.left, Point(0, 0), t);
    // With W 100, a left end of 8 and a right end of 10, the tile fills columns 8 to 89 and the
    // right end starts at 90.
    for (int32_t x = iLeftWidth; x < xr; ++x)
        DrawPiece(pDC, face.tile, m_normal.tile, Point(x, 0), t);
    DrawPiece(pDC, face.right, m_normal.right, Point(xr, 0), t);
    Font* pFont = GetFrame()->GetContext()->GetFont(FontRef());
    if (!pFont)
        return;
    const String strCaption = GetCaption();
    // A caption wider than the button gets a negative x and overhangs both sides: 130 pixels on a
    // width of 100 start at -15.
    const int32_t x = (W - pFont->GetTextWidth(strCaption)) / 2;
    const int32_t y = (H - pFont->GetLineHeight()) / 2;
    pDC->DrawText(pFont, Point(x, y), strCaption, m_captionColour, t);
}
} // namespace UI
