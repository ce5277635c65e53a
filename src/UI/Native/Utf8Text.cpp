/*
 * Decodes, encodes and steps through UTF-8 by classifying lead bytes with SequenceLength. The
 * boundary functions only skip continuation bytes and don't check that a sequence is whole,
 * whereas DecodeAt does and falls back to a single byte.
 */
#include "UI/Native/Utf8Text.h"

namespace UI::Native::Utf8
{
namespace
{
bool IsContinuation(const std::string& str, size_t uPos)
{
    return SequenceLength(static_cast<unsigned char>(str[uPos])) == 0;
}
} // namespace

size_t SequenceLength(unsigned char c) noexcept
{
    if (c < 0x80)
        return 1;
    if (c < 0xC0)
        return 0;
    if (c < 0xE0)
        return 2;
    if (c < 0xF0)
        return 3;
    return 4;
}

uint32_t DecodeAt(const std::string& str, size_t uPos, size_t& uLength)
{
    const unsigned char c = static_cast<unsigned char>(str[uPos]);
    uLength = SequenceLength(c);
    if (uLength <= 1 || uPos + uLength > str.size())
    {
        uLength = 1;
        return c;
    }
    // The mask keeps the lead byte's payload bits. For C3 A9 the length is 2, the mask 0x1F and
    // the start value 3; the loop then adds 0x29 to give 0xE9.
    uint32_t uCode = c & (0xFFu >> (uLength + 1));
    for (size_t i = 1; i < uLength; ++i)
    {
        const unsigned char cc = static_cast<unsigned char>(str[uPos + i]);
        if ((cc & 0xC0) != 0x80)
        {
            // A broken sequence uses up just its first byte, so a caller that advances by uLength
            // resumes at the next byte.
            uLength = 1;
            return c;
        }
        uCode = (uCode << 6) | (cc & 0x3F);
    }
    return uCode;
}

std::string Encode(uint32_t uCode)
{
    std::string str;
    if (uCode < 0x80)
        str += char(uCode);
    else if (uCode < 0x800)
    {
        str += char(0xC0 | (uCode >> 6));
        str += char(0x80 | (uCode & 0x3F));
    }
    else if (uCode < 0x10000 && (uCode < 0xD800 || uCode > 0xDFFF))
    {
        str += char(0xE0 | (uCode >> 12));
        str += char(0x80 | ((uCode >> 6) & 0x3F));
        str += char(0x80 | (uCode & 0x3F));
    }
    else if (uCode >= 0x10000 && uCode <= 0x10FFFF)
    {
        str += char(0xF0 | (uCode >> 18));
        str += char(0x80 | ((uCode >> 12) & 0x3F));
        str += char(0x80 | ((uCode >> 6) & 0x3F));
        str += char(0x80 | (uCode & 0x3F));
    }
    return str;
}

size_t PreviousBoundary(const std::string& str, size_t uPos)
{
    if (uPos == 0)
        return 0;
    --uPos;
    while (uPos > 0 && IsContinuation(str, uPos))
        --uPos;
    return uPos;
}

size_t NextBoundary(const std::string& str, size_t uPos)
{
    if (uPos >= str.size())
        return str.size();
    ++uPos;
    while (uPos < str.size() && IsContinuation(str, uPos))
        ++uPos;
    return uPos;
}

size_t BoundaryAtMost(const std::string& str, size_t uMax)
{
    if (str.size() <= uMax)
        return str.size();
    size_t uCut = uMax;
    // A continuation byte at the cut means the cut would split a character. For 61 C3 A9 and a
    // limit of 2, byte 2 is A9, so the cut moves back to 1.
    while (uCut > 0 && IsContinuation(str, uCut))
        --uCut;
    return uCut;
}
} // namespace UI::Native::Utf8
