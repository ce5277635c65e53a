/*
 * Measures, sizes, centres and draws one line of text. Changing the text or the font stores it
 * first, then refits the window through FitToText and repaints. The measuring helpers accept a
 * missing font and yield 0. Hit testing and eliding walk the string character by character and
 * compare the widths of growing prefixes.
 */
#include "UI/Text.h"

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/Frame.h"

namespace UI
{
namespace
{
// The highest font table entry a text may name.
constexpr uint32_t kLastFontEntry = 2;

int32_t Measure(Font* pFont, const String& strText)
{
    return pFont && !strText.IsEmpty() ? pFont->GetTextWidth(strText) : 0;
}

int32_t LineHeight(Font* pFont)
{
    return pFont ? pFont->GetLineHeight() : 0;
}

// The byte offset just after the UTF-8 character that starts at uPos (continuation bytes
// of a broken sequence count as characters of their own).
uint32_t NextCharacter(const String& strText, uint32_t uPos)
{
    const uint32_t uLength = strText.GetLength();
    uint32_t uNext = uPos + 1;
    // A lead byte takes its continuation bytes along: C3 A9 at 0 gives 2, while a lone A9 gives 1.
    while (uNext < uLength && (uint8_t(strText[uNext]) & 0xC0) == 0x80 && uint8_t(strText[uPos]) >= 0xC0)
        ++uNext;
    return uNext;
}

bool SameFont(const FontRef& a, const FontRef& b)
{
    // Two unset references match whatever their index; unset and a set 0 differ, even though both
    // name entry 0.
    return a.bSet == b.bSet && (!a.bSet || a.uIndex == b.uIndex);
}
} // namespace

Text::Text(Frame* pFrame, Window* pParent, const String& strName, const String& strText, const FontRef& font,
           int32_t iDesignRole, const std::optional<Point>& position, const std::optional<Color>& colour)
    : Window(pFrame, pParent, strName)
    , m_strText(strText)
    , m_font(font)
{
    SetDesignRole(iDesignRole);
    SetEnabled(false);
    SetColor(colour ? *colour : pFrame->m_Colors[6]);
    // Must come before SetGeometry below, which passes on the size fitted here.
    FitToText();
    if (position)
        SetGeometry(position->x, position->y, GetWidth(), GetHeight());
}

Font* Text::GetFont() const
{
    // Looked up on every call rather than cached; after a font is exchanged in the context,
    // FitToText has to be called again.
    return GetContext()->GetFont(m_font);
}

void Text::SetText(const String& strText)
{
    if (strText == m_strText)
        return;
    m_strText = strText;
    FitToText();
    Invalidate();
}

bool Text::SetShownText(const String& strText)
{
    SetText(strText);
    return true;
}

void Text::SetFont(const FontRef& font)
{
    if (SameFont(font, m_font) || (font.bSet && font.uIndex > kLastFontEntry))
        return;
    m_font = font;
    FitToText();
    Invalidate();
}

void Text::FitToText()
{
    Font* pFont = GetFont();
    SetSize(Measure(pFont, m_strText), LineHeight(pFont));
}

int32_t Text::GetTextWidth(const String& strText) const
{
    return Measure(GetFont(), strText);
}

Size Text::MeasureText(Frame* pFrame, const String& strText, const FontRef& font)
{
    Font* pFont = pFrame->GetContext()->GetFont(font);
    return Size(Measure(pFont, strText), LineHeight(pFont));
}

Point Text::GetTextOrigin() const
{
    if (m_strText.IsEmpty())
        return Point(0, 0);
    Font* pFont = GetFont();
    // The + 1 puts an odd spare pixel before the text: window 51 and text 40 give 6, while equal
    // sizes give 1 / 2, which is 0.
    return Point((GetWidth() - Measure(pFont, m_strText) + 1) / 2, (GetHeight() - LineHeight(pFont) + 1) / 2);
}

checked_uint Text::GetCharacterIndexAt(const Point& pt) const
{
    if (m_strText.IsEmpty())
        return checked_uint();
    Font* pFont = GetFont();
    const int32_t iOrigin = GetTextOrigin().x;
    const uint32_t uLength = m_strText.GetLength();
    int32_t iBefore = 0; // width of the characters before the boundary at uPos
    for (uint32_t uPos = 0; uPos < uLength;)
    {
        const uint32_t uNext = NextCharacter(m_strText, uPos);
        const int32_t iAfter = Measure(pFont, m_strText.Left(uNext));
        // The dividing line is each character's middle: with two one-byte characters 10 wide and
        // origin 0, x 4 gives 0, 12 gives 1 and 15 gives the length, 2.
        if (pt.x < (iBefore + iAfter) / 2 + iOrigin)
            return uPos;
        iBefore = iAfter;
        uPos = uNext;
    }
    return uLength;
}

String Text::ElideText(const String& strText, int32_t iMaxWidth) const
{
    Font* pFont = GetFont();
    if (Measure(pFont, strText) < iMaxWidth)
        return strText;
    const String strEllipsis("...");
    const uint32_t uLength = strText.GetLength();
    uint32_t uKept = 0;
    while (uKept < uLength)
    {
        const uint32_t uNext = NextCharacter(strText, uKept);
        // A width equal to the limit does not fit. With 10 pixels a character, 12 for the dots and
        // a limit of 50, a 60-pixel text keeps three characters: 42 fits, 52 does not.
        if (Measure(pFont, strText.Left(uNext) + strEllipsis) >= iMaxWidth)
            break;
        uKept = uNext;
    }
    return strText.Left(uKept) + strEllipsis;
}

void Text::Paint(DrawContext* pDC)
{
    if (m_strText.IsEmpty())
        return;
    pDC->DrawText(GetFont(), GetTextOrigin(), m_strText, GetColor(), GetEffectiveTransparency());
}

bool Text::OnMouseDown(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    sigClicked();
    return true;
}

bool Text::OnMouseDoubleClick(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    sigDoubleClicked();
    return true;
}
} // namespace UI
