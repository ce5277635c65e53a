#pragma once

#include <cstdint>
#include <memory>

#include "UI/Color.h"
#include "UI/Point.h"
#include "UI/Rect.h"
#include "Util/String.h"

namespace UI
{
class PixelBuffer;

// Describes a font: a face name as the design gives it ("Arial"; an empty name or one that
// is not installed gives the system's default face), a size in points (one point is one
// pixel) and a rendering mode: 1 antialiased with fractional glyph positions, any other
// value one-bit glyphs on whole pixels.
struct FontSpec
{
    String strFace;
    float fSize = 12.0f;
    int32_t iMode = 0;
};

// Measures and draws single lines of text into the UI's pixel buffers, with FreeType glyphs
// from the face that fontconfig matches to the requested face name; a character the face lacks comes
// from the first installed face that has it. Glyph bitmaps are cached in the font (one font
// is one face, size and mode), so a text drawn again costs only its blending.
//
// Fonts are shared through SharedPtr; the UI context keeps them in its font table. Not
// copyable. UI thread only: a font keeps per-call state.
class Font
{
public:
    explicit Font(const FontSpec& spec);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const FontSpec& GetSpec() const noexcept { return m_spec; }
    // Pixels from the line box's top to the baseline, and from the baseline to its bottom;
    // each 0..2000. The line height is their sum.
    int32_t GetAscent() const noexcept { return m_iAscent; }
    int32_t GetDescent() const noexcept { return m_iDescent; }
    int32_t GetLineHeight() const noexcept { return m_iAscent + m_iDescent; }
    // The font file that the face name resolved to.
    String GetFaceFile() const;

    // The width of the text's line box: its ink width plus 2 (a text without ink, such as
    // blanks, counts its advance as ink). *pLeftOffset (when given) receives the shift that
    // puts the first ink column at the box's left edge. 0 and offset 0 for an empty text or
    // one that is not valid UTF-8.
    int32_t Measure(const String& strText, int32_t* pLeftOffset);
    int32_t GetTextWidth(const String& strText) { return Measure(strText, nullptr); }

    // Draws the text with the top-left corner of its line box at topLeft (buffer
    // coordinates), only inside clip and the buffer. The drawn area (line box ∩ clip ∩
    // buffer) comes out opaque: every pixel's transparency byte becomes 0, also where no ink
    // fell and also with transparency 255. The colour's own top byte is ignored.
    void DrawText(const Point& topLeft, const String& strText, Color colour, uint8_t uTransparency, const Rect& clip,
                  PixelBuffer* pTarget);

    // Glyph bitmaps held by the cache (for tests and benchmarks).
    size_t GetCachedGlyphCount() const noexcept;

private:
    struct Engine;

    FontSpec m_spec;
    int32_t m_iAscent = 1;
    int32_t m_iDescent = 1;
    std::unique_ptr<Engine> m_pEngine;
};
} // namespace UI
