/*
 * Turns a tip's text into stored lines for a subclass to size and paint: SetText wraps, splits and
 * then calls OnTextChanged, so the line queries already give the new lines there.
 */
#include "UI/ToolTip.h"

#include <algorithm>

#include "UI/Context.h"
#include "UI/Font.h"
#include "UI/Frame.h"
#include "UI/TextWrap.h"

namespace UI
{
ToolTip::ToolTip(Frame* pFrame, Window* pParent) : Window(pFrame, pParent, "ToolTip") {}

int32_t ToolTip::MeasureWidth(const String& strText) const
{
    // Without a font each width is 0, so no text counts as too wide.
    Font* pFont = GetFrame()->GetContext()->GetFont(FontRef());
    return pFont ? pFont->GetTextWidth(strText) : 0;
}

void ToolTip::SetText(const String& strText)
{
    if (strText == m_strText)
        return;
    m_strText = strText;
    if (m_bWrap)
    {
        const std::vector<uint32_t> breaks =
            FindToolTipBreaks(strText, m_iMaxWidth, [this](const String& str) { return MeasureWidth(str); });
        // Inserting from the back keeps the earlier offsets valid: with breaks 6 and 12, a feed
        // put in at 6 first would move the second place to 13.
        for (auto it = breaks.rbegin(); it != breaks.rend(); ++it)
            m_strText.Insert(*it, "\n");
    }
    m_strText.Split('\n', m_Lines);
    OnTextChanged();
    Invalidate();
}

int32_t ToolTip::GetMaxLineWidth() const
{
    int32_t iWidest = 0;
    for (const String& strLine : m_Lines)
        iWidest = std::max(iWidest, MeasureWidth(strLine));
    return iWidest;
}

String ToolTip::GetLine(uint32_t uIndex) const
{
    return uIndex < m_Lines.size() ? m_Lines[uIndex] : String();
}
} // namespace UI
