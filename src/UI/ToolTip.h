#pragma once

#include <cstdint>
#include <vector>

#include "UI/Window.h"

namespace UI
{
// The base of a tooltip window: it keeps the tip's text, breaks it into lines at line
// feeds and, with wrapping on, at the maximum width (line feeds are inserted into the
// stored text; FindToolTipBreaks), and leaves sizing and painting to a subclass, which
// sizes the window in OnTextChanged. Widths are those of the context's font 0. UI thread only.
class ToolTip : public Window
{
    TAMBORO_OBJECT(UI::ToolTip, UI::Window)

public:
    ToolTip(Frame* pFrame, Window* pParent);

    // Nothing when equal to the stored text (which holds the inserted line feeds).
    void SetText(const String& strText);
    const String& GetText() const noexcept { return m_strText; }
    // The widest line; 0 without lines.
    int32_t GetMaxLineWidth() const;
    // Empty past the last line.
    String GetLine(uint32_t uIndex) const;
    size_t GetLineCount() const noexcept { return m_Lines.size(); }

    void Paint(DrawContext* pDC) override = 0;

protected:
    virtual void OnTextChanged() = 0;
    int32_t MeasureWidth(const String& strText) const;

    int32_t m_iMaxWidth = 0;
    bool m_bWrap = false;

private:
    String m_strText;
    std::vector<String> m_Lines;
};
} // namespace UI
