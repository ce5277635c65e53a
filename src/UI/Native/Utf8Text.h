#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Steps through UTF-8 bytes by whole characters, as the modal pieces edit, wrap and cut text
// (the value field's caret and 1023-byte limit, an alert's long words, typed characters).
// Bytes that do not form a character count as one character each.
namespace UI::Native::Utf8
{
// The length of the sequence that starts with byte c; 0 for a continuation byte.
size_t SequenceLength(unsigned char c) noexcept;
// The code point of the character at str[uPos] and its length in uLength (1 and the byte
// itself for a sequence that is not whole).
uint32_t DecodeAt(const std::string& str, size_t uPos, size_t& uLength);
// The bytes of a code point; empty for surrogates and values beyond Unicode.
std::string Encode(uint32_t uCode);
// The boundary before, resp. after, the character at uPos (0 and str.size() at the ends).
size_t PreviousBoundary(const std::string& str, size_t uPos);
size_t NextBoundary(const std::string& str, size_t uPos);
// The length of the longest prefix of at most uMax bytes that ends at a boundary.
size_t BoundaryAtMost(const std::string& str, size_t uMax);
} // namespace UI::Native::Utf8
