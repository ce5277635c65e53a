/*
 * Wraps a text to the window's width and shows each resulting line in a Text child of its own. A
 * new text, font, spacing or size leads to Relayout, which destroys the children and builds them
 * again, so a pointer to a line must not be kept across such a change. m_laidOutSize holds the
 * size last laid out, so that a mere move does not wrap the text again.
 */
#include "UI/MultiText.h"

#include "UI/Text.h"

namespace UI
{
MultiText::MultiText(Frame* pFrame, Window* pParent, const String& strName, const String& strText, uint32_t uFontIndex)
    : Window(pFrame, pParent, strName)
    , m_strText(strText)
    , m_uFontIndex(uFontIndex)
{
    SetDesignRole(1);
    const Rect& rect = GetRect();
    SetGeometry(rect.left, rect.top, 100, 30);
    if (!m_laidOutSize)
        Relayout(); // the window already had that size
}

MultiText::~MultiText()
{
    m_Lines.clear();
}

void MultiText::SetText(const String& strText)
{
    if (strText == m_strText)
        return;
    m_strText = strText;
    Relayout();
}

void MultiText::SetFontIndex(uint32_t uFontIndex)
{
    if (uFontIndex == m_uFontIndex)
        return;
    m_uFontIndex = uFontIndex;
    Relayout();
}

void MultiText::SetLineSpacing(int32_t iSpacing)
{
    if (iSpacing == m_iLineSpacing)
        return;
    m_iLineSpacing = iSpacing;
    Relayout();
}

void MultiText::SetHeightInLines(int32_t iLines)
{
    int32_t iLineHeight = 0;
    {
        Text temp(GetFrame(), this, "Temp Text", String(), FontRef(), 3);
        temp.SetFont(FontRef(m_uFontIndex));
        iLineHeight = temp.GetHeight();
    }
    const Rect& rect = GetRect();
    SetGeometry(rect.left, rect.top, rect.Width(), iLines * (iLineHeight + m_iLineSpacing));
}

void MultiText::FitHeightToLines()
{
    SetHeightInLines(int32_t(m_Lines.size()));
}

Text* MultiText::MakeLine(size_t uIndex)
{
    auto pLine =
        std::make_unique<Text>(GetFrame(), this, String("Text %1").Arg(uint32_t(uIndex)), String(), FontRef(), 3);
    pLine->SetFont(FontRef(m_uFontIndex));
    // The vector owns the line through a pointer, so the address returned stays valid while later
    // lines are added.
    m_Lines.push_back(std::move(pLine));
    return m_Lines.back().get();
}

void MultiText::Relayout()
{
    m_laidOutSize = GetSize();
    m_Lines.clear();
    // The first line is made before wrapping because it measures the text; it remains, empty, even
    // if no lines come back.
    Text* pFirst = MakeLine(0);
    const std::vector<WrappedLine> lines =
        WrapParagraphs(m_strText, GetWidth(), [pFirst](const String& str) { return pFirst->GetTextWidth(str); });
    for (size_t k = 0; k < lines.size(); ++k)
    {
        Text* pLine = k == 0 ? pFirst : MakeLine(k);
        pLine->SetText(lines[k].strText);
        pLine->SetGeometry(lines[k].iOffset, int32_t(k) * (pLine->GetHeight() + m_iLineSpacing), pLine->GetWidth(),
                           pLine->GetHeight());
    }
    OnColorChanged();
}

void MultiText::OnGeometryChanged()
{
    if (m_laidOutSize && *m_laidOutSize == GetSize())
        return;
    Relayout();
}

void MultiText::OnColorChanged()
{
    for (const auto& pLine : m_Lines)
        pLine->SetColor(GetColor());
}

void MultiText::OnTransparencyChanged()
{
    for (const auto& pLine : m_Lines)
        pLine->SetTransparency(GetTransparency());
}
} // namespace UI
