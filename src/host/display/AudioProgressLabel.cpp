/*
 * Draws one line of text and keeps the window fitted to it: construction and each changed text go
 * through FitToText, so the text has to be set before the label's size is used for placing it.
 */
#include "host/display/AudioProgressLabel.h"

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/FontRef.h"
#include "UI/Frame.h"

namespace UI
{
namespace
{
Font* FontOf(const Window& window)
{
    Context* pContext = window.GetContext();
    return pContext ? pContext->GetFont(FontRef()) : nullptr;
}
} // namespace

AudioProgressLabel::AudioProgressLabel(Frame* pFrame, Window* pParent, const String& strName)
    : Window(pFrame, pParent, strName)
{
    FitToText();
}

void AudioProgressLabel::SetText(const String& strText)
{
    if (strText == m_strText)
        return;
    m_strText = strText;
    FitToText();
    Invalidate();
}

void AudioProgressLabel::FitToText()
{
    Font* pFont = FontOf(*this);
    const int32_t iWidth = pFont && !m_strText.IsEmpty() ? pFont->GetTextWidth(m_strText) : 0;
    const int32_t iHeight = pFont ? pFont->GetLineHeight() : 0;
    // The top left corner is kept, so a new text grows or shrinks to the right. Without a font the
    // size is 0 by 0.
    SetGeometry(GetRect().left, GetRect().top, iWidth, iHeight);
}

void AudioProgressLabel::Paint(DrawContext* pDC)
{
    if (!m_strText.IsEmpty())
        pDC->DrawText(FontOf(*this), Point {0, 0}, m_strText, GetColor(), GetEffectiveTransparency());
    Window::Paint(pDC);
}
} // namespace UI
