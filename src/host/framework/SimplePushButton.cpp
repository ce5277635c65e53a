/*
 * Draws a flat button in three layers, outline, body and centred caption, taking its state from
 * the base push button. LooksPressed picks which constant is added to the body's transparency, so
 * the colour itself stays the same in both looks.
 */
#include "host/framework/SimplePushButton.h"

#include <algorithm>

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Font.h"

namespace UI
{
SimplePushButton::SimplePushButton(Frame* pFrame, Window* pParent, const String& strName, const String& strCaption,
                                   const String& strLabel)
    : PushButton(pFrame, pParent, strName, strCaption, strLabel)
{
    SetColor(kColor);
}

bool SimplePushButton::LooksPressed() const noexcept
{
    return m_bDown || (IsCaptured() && m_iMode != Toggle);
}

void SimplePushButton::Paint(DrawContext* pDC)
{
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    const uint8_t t = GetEffectiveTransparency();
    pDC->DrawRect(Rect(0, w - 1, 0, h - 1), DrawContext::Outline, GetColor(), t);
    // Summed as int and capped before narrowing: at transparency 200 the resting body gives 330,
    // held to 255, where a bare uint8_t would wrap to 74 and draw it more solid.
    const int iBody = int(t) + (LooksPressed() ? kBodyPressed : kBodyAtRest);
    pDC->DrawRect(Rect(1, w - 2, 1, h - 2), DrawContext::Fill, GetColor(), uint8_t(std::min(255, iBody)));

    const String strCaption = GetCaption();
    if (strCaption.IsEmpty())
        return;
    Font* pFont = GetContext()->GetFont(FontRef());
    if (!pFont)
        return;
    const int32_t iTextWidth = pFont->GetTextWidth(strCaption);
    pDC->DrawText(pFont, Point((w - iTextWidth) / 2, (h - pFont->GetLineHeight()) / 2), strCaption, kCaptionColor, t);
}
} // namespace UI
