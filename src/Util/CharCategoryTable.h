#pragma once

#include <cstdint>

namespace Util
{
// The Unicode general category of each byte read as Latin-1 (U+0000 to U+00FF):
// 4 decimal digit, 6 other number, 7 space separator, 10 control, 15 upper-case letter,
// 16 lower-case letter, 20 connector, 21 dash, 22 open, 23 close, 24 initial quote,
// 25 final quote, 26 other punctuation, 27 math symbol, 28 currency, 29 modifier symbol,
// 30 other symbol. 0xA7, 0xB6 (30), 0xAA, 0xBA (16) and 0xAD (21) keep their older
// categories. Constant; any thread may read it.
extern const uint8_t CharCategoryTable[256];

// The white-space rule shared by trimming, the number parsers and the user interface:
// 0x09 to 0x0D, 0x20, and every byte of category 7, 8 or 9 (which adds only 0xA0).
// 0x85 is not white space.
inline bool IsWhiteSpace(char c) noexcept
{
    const uint8_t b = static_cast<uint8_t>(c);
    if (b == 0x20 || (b >= 0x09 && b <= 0x0D))
        return true;
    const uint8_t cat = CharCategoryTable[b];
    return cat == 7 || cat == 8 || cat == 9;
}
} // namespace Util
