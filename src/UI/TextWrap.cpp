#include "UI/TextWrap.h"

namespace UI
{
namespace
{
// The length in bytes of the break character that starts at uPos, or 0 when none does.
// Breaks are the blank, the controls 9 to 13 and the Latin-1 separator, the no-break blank
// (U+00A0, two bytes in UTF-8): the set that trimming treats as blank.
uint32_t BreakLength(const String& str, uint32_t uPos)
{
    const char c = str[uPos];
    if (c == ' ' || (c >= 9 && c <= 13))
        return 1;
    if (uint8_t(c) == 0xC2 && uPos + 1 < str.GetLength() && uint8_t(str[uPos + 1]) == 0xA0)
        return 2;
    return 0;
}

bool IsContinuationByte(char c)
{
    return (uint8_t(c) & 0xC0) == 0x80;
}

// Moves a cut position back to the start of the UTF-8 sequence it falls into, but not
// below 1, so that the cut still takes one character.
uint32_t CharacterBoundary(const String& str, uint32_t uPos)
{
    while (uPos > 1 && uPos < str.GetLength() && IsContinuationByte(str[uPos]))
        --uPos;
    // A first character of several bytes is taken whole.
    if (uPos == 1)
        while (uPos < str.GetLength() && IsContinuationByte(str[uPos]))
            ++uPos;
    return uPos;
}
} // namespace

std::vector<WrappedLine> WrapParagraphs(const String& strText, int32_t iWidth, const TextWidthFunction& width)
{
    std::vector<WrappedLine> lines;
    if (strText.IsEmpty())
    {
        lines.push_back({String(), 0});
        return lines;
    }
    String rest = strText;
    int32_t iIndent = 0;
    int32_t iHanging = 0;
    for (;;)
    {
        uint32_t i = 0;
        bool bOverflow = false;
        for (;;)
        {
            if (width(rest.Left(i)) + iIndent > iWidth)
            {
                if (i <= 1 && iIndent > 0)
                {
                    // The indent leaves no room for a character: the paragraph goes on
                    // without it.
                    i = 0;
                    iIndent = 0;
                    iHanging = 0;
                    continue;
                }
                bOverflow = true;
                break;
            }
            if (i == rest.GetLength())
            {
                lines.push_back({rest, iIndent});
                return lines;
            }
            const char c = rest[i];
            if (c == '\n')
            {
                lines.push_back({rest.Left(i), iIndent});
                rest = rest.Mid(i + 1);
                iIndent = 0;
                iHanging = 0;
                break;
            }
            if (c == '\t')
            {
                rest = rest.Left(i) + rest.Mid(i + 1);
                iHanging = width(rest.Left(i));
                continue;
            }
            ++i;
        }
        if (!bOverflow)
            continue;
        const uint32_t q = i >= 2 ? i - 1 : 1;
        uint32_t r = q < rest.GetLength() ? q : rest.GetLength() - 1;
        while (r >= 1 && BreakLength(rest, r) == 0)
            --r;
        if (r >= 1)
        {
            lines.push_back({rest.Left(r), iIndent});
            rest = rest.Mid(r + BreakLength(rest, r));
        }
        else
        {
            const uint32_t uCut = CharacterBoundary(rest, q);
            lines.push_back({rest.Left(uCut), iIndent});
            rest = rest.Mid(uCut);
            if (rest.IsEmpty())
                return lines; // a single character wider than the block was the end
        }
        iIndent = iHanging;
    }
}

std::vector<uint32_t> FindToolTipBreaks(const String& strText, int32_t iMaxWidth, const TextWidthFunction& width)
{
    std::vector<uint32_t> breaks;
    if (iMaxWidth <= 0)
        return breaks;
    uint32_t uOffset = 0;
    const uint32_t uLength = strText.GetLength();
    while (uOffset < uLength)
    {
        const String rest = strText.Mid(uOffset);
        if (width(rest) <= iMaxWidth)
            break;
        checked_uint uCandidate;
        uint32_t uNext = uLength;
        for (uint32_t i = 0; i < rest.GetLength(); ++i)
        {
            if (rest[i] == '\n')
            {
                uNext = uOffset + i + 1;
                break;
            }
            if (width(rest.Left(i + 1)) > iMaxWidth)
            {
                uint32_t c = uCandidate ? uCandidate.uValue : (i >= 2 ? i - 1 : 1);
                if (!uCandidate)
                    c = CharacterBoundary(rest, c);
                if (uOffset + c < uLength)
                    breaks.push_back(uOffset + c);
                uNext = uOffset + c;
                break;
            }
            if (rest[i] == ' ' || rest[i] == '-')
                uCandidate = i + 1;
        }
        uOffset = uNext;
    }
    return breaks;
}
} // namespace UI
