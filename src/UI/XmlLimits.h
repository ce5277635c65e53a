#pragma once

#include "Util/String.h"

#include <cstdint>

namespace UI
{
// What a TinyXML document read from outside may hold. The parser recurses once per level of
// nesting (while reading and again while freeing the tree), so a deep document overflows the
// stack; it looks up every new attribute among the element's earlier ones, so many
// attributes on one element cost their square; and every node is an allocation. Within
// these limits parsing costs time and memory in proportion to the text.
struct XmlLimits
{
    uint32_t uMaxDepth = 0;                // elements inside elements, the outermost counting 1
    uint32_t uMaxElements = 0;             // in the whole document
    uint32_t uMaxAttributesPerElement = 0; // on one element
    uint32_t uMaxAttributes = 0;           // in the whole document
};

// How the parser is told to read the text: TIXML_ENCODING_UNKNOWN (a byte order mark or the
// declaration decides) or TIXML_ENCODING_UTF8.
enum class XmlEncoding
{
    Detect,
    Utf8,
};

// Reads the text as TinyXML would (the same lexical rules, the same encoding detection;
// TinyXML's own routines read names, attributes, text, comments and the rest) but without
// recursion and without building anything, and counts the nesting, the elements and the
// attributes up to the point where TinyXML would stop. Empty when the text stays within the
// limits; otherwise a sentence saying which limit it passes and on which line, for the
// caller's message. pszText is NUL-terminated; it must be followed by four more NULs, as
// for TinyXML itself (a character's lead byte may claim up to three bytes past the end).
// Any thread; it keeps no state.
String CheckXmlLimits(const char* pszText, XmlEncoding encoding, const XmlLimits& limits);
} // namespace UI
