#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "UI/Size.h"
#include "UI/TextWrap.h"
#include "UI/Window.h"

namespace UI
{
class Text;

// A word-wrapped text block: the text wrapped to the block's width (WrapParagraphs) and
// shown as one child Text per line ("Text 0", "Text 1" ...), stacked from the top with the
// line spacing between them, all in one font of the context and the block's colour. Every
// change of text, font, spacing or size lays the block out again and replaces all line
// texts. UI thread only.
class MultiText : public Window
{
    TAMBORO_OBJECT(UI::MultiText, UI::Window)

public:
    // Starts 100 x 30 at its position, laid out.
    MultiText(Frame* pFrame, Window* pParent, const String& strName, const String& strText, uint32_t uFontIndex = 0);
    ~MultiText() override;

    void SetText(const String& strText);
    const String& GetText() const noexcept { return m_strText; }
    void SetFontIndex(uint32_t uFontIndex);
    void SetLineSpacing(int32_t iSpacing);
    // Keeps position and width; the height of n lines with their spacing.
    void SetHeightInLines(int32_t iLines);
    void FitHeightToLines();
    void Relayout();

    size_t GetLineCount() const noexcept { return m_Lines.size(); }
    Text* GetLine(size_t uIndex) const { return m_Lines.at(uIndex).get(); }

    void OnGeometryChanged() override;
    void OnColorChanged() override;
    void OnTransparencyChanged() override;

private:
    Text* MakeLine(size_t uIndex);

    String m_strText;
    uint32_t m_uFontIndex;
    int32_t m_iLineSpacing = 0;
    std::vector<std::unique_ptr<Text>> m_Lines;
    std::optional<Size> m_laidOutSize;
};
} // namespace UI
