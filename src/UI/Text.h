#pragma once

#include <optional>

#include "UI/FontRef.h"
#include "UI/Window.h"
#include "Util/checked_uint.h"

namespace UI
{
class Font;

// One line of static text in one of the UI context's fonts (entry 0 to 2; unset means 0),
// drawn in the window's colour with its effective transparency. The window always has the
// size of its text: the text's width in its font (0 for an empty text) by the font's line
// height, set with SetSize, so owners move a text with SetGeometry without resizing it.
//
// A text is made disabled, so presses pass through it to the window beneath until its
// owner enables it; enabled, a press emits sigClicked and a double click sigDoubleClicked.
//
// Character positions (GetCharacterIndexAt, ElideText) step over whole UTF-8 characters and
// are byte offsets into the String, which is what String::Left and Mid take.
// UI thread only.
class Text : public Window
{
    TAMBORO_OBJECT(UI::Text, UI::Window, SIGNALS((sigClicked), (sigDoubleClicked)))

public:
    // Design role: 3 for texts that belong to a widget, 1 for free-standing labels. Without a
    // colour the text takes entry 6 of the frame's colour table (white); with a position it
    // is moved there, keeping its size.
    Text(Frame* pFrame, Window* pParent, const String& strName, const String& strText, const FontRef& font = FontRef(),
         int32_t iDesignRole = 0, const std::optional<Point>& position = std::nullopt,
         const std::optional<Color>& colour = std::nullopt);

    const String& GetText() const noexcept { return m_strText; }
    const FontRef& GetFontRef() const noexcept { return m_font; }
    // Nothing when equal; otherwise stores, fits the window and repaints.
    void SetText(const String& strText);
    // Nothing when the reference is unchanged or names an entry above 2; otherwise stores,
    // fits the window and repaints.
    void SetFont(const FontRef& font);
    // The window becomes (width of the text, the font's line height).
    void FitToText();
    // Animations type the text in and out through this: the shown text is the text.
    bool SetShownText(const String& strText) override;

    // The width of any string in this text's font.
    int32_t GetTextWidth(const String& strText) const;
    // Width of strText in that font of the frame's context, and the font's line height.
    static Size MeasureText(Frame* pFrame, const String& strText, const FontRef& font);
    // Where the text is drawn inside the window: centred, (0, 0) while the window has the
    // text's size and for an empty text.
    Point GetTextOrigin() const;
    // The character boundary nearest to pt.x (window coordinates): 0 left of the text, the
    // length right of it; unset for an empty text.
    checked_uint GetCharacterIndexAt(const Point& pt) const;
    // strText when narrower than iMaxWidth; otherwise the longest prefix that still fits
    // with "..." after it, followed by "..." ("..." alone when no character fits).
    String ElideText(const String& strText, int32_t iMaxWidth) const;

    void Paint(DrawContext* pDC) override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseDoubleClick(const Point& pt, uint32_t uModifiers) override;

private:
    Font* GetFont() const;

    String m_strText;
    FontRef m_font;
};
} // namespace UI
