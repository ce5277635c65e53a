#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Util/String.h"

namespace UI
{
// Measures the width in pixels of a piece of text in some font.
using TextWidthFunction = std::function<int32_t(const String&)>;

// One line of a word-wrapped block and its x offset.
struct WrappedLine
{
    String strText;
    int32_t iOffset = 0;

    bool operator==(const WrappedLine&) const = default;
};

// The word wrap of a multi-line text block at width iWidth. A line feed ends a paragraph;
// a tab is removed and marks the hanging indent (the width of the paragraph's text before
// it) of the lines the paragraph wraps onto. A line that overflows breaks at its last break
// character (blank or control character 9 to 13), which is dropped, or else cuts the word
// before the character that did not fit, never inside a UTF-8 sequence. Every line takes
// at least one character, and a hanging indent that leaves no room for a character is dropped for
// the rest of its paragraph, so the wrap always ends. An empty text is one empty line.
std::vector<WrappedLine> WrapParagraphs(const String& strText, int32_t iWidth, const TextWidthFunction& width);

// The positions of a tooltip text at which line feeds go so that no line is wider than
// iMaxWidth: just after the last blank or hyphen that still fits, else one character before
// the character that did not fit, but always after at least one character (and never
// inside a UTF-8 sequence). Explicit line feeds stay and start a new search. Ascending;
// none at all for a width of 0 or less.
std::vector<uint32_t> FindToolTipBreaks(const String& strText, int32_t iMaxWidth, const TextWidthFunction& width);
} // namespace UI
