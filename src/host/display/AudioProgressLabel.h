#pragma once

#include "UI/Window.h"
#include "Util/String.h"

namespace UI
{
// One line of text in the frame context's first font, drawn in the window's colour, the
// window always the size of its text (its width by the font's line height; 0 wide when
// empty), so that its owner places it with SetGeometry without resizing it. The audio
// displays show their progress in two of them, the text over its shadow.
//
// STAND-IN for the widgets' static text window: the display's needs only (set the text,
// keep the size, draw in the window colour). UI thread only.
class AudioProgressLabel : public Window
{
    TAMBORO_OBJECT(UI::AudioProgressLabel, UI::Window)

public:
    AudioProgressLabel(Frame* pFrame, Window* pParent, const String& strName);

    const String& GetText() const noexcept { return m_strText; }
    // Nothing when equal; otherwise stores, fits the window to the text and repaints.
    void SetText(const String& strText);

    void Paint(DrawContext* pDC) override;

private:
    void FitToText();

    String m_strText;
};
} // namespace UI
