/*
 * Checks that text converts between stored bytes and UTF-16 units in both directions, for UTF-8,
 * Mac Roman and the platform's string objects. Two helpers turn results into standard containers,
 * units up to their zero terminator and bytes by stored length. A refused conversion appears as a
 * null array on the way to units and as empty text on the way back, and the size limits are probed
 * one unit to either side.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Util/CFStringHolder.h"
#include "Util/String.h"

namespace
{
std::vector<uint16_t> Units(const SharedArray<uint16_t>& a)
{
    std::vector<uint16_t> v;
    // A null array gives an empty vector, the same as an empty text, so tests that must tell the
    // two apart check IsNull first.
    for (const uint16_t* p = a.Get(); p && *p; ++p)
        v.push_back(*p);
    return v;
}

std::string Bytes(const String& str)
{
    return std::string(str.GetCString(), str.GetLength());
}

String Repeated(char c, size_t n)
{
    return String(std::string(n, c).c_str());
}
} // namespace

TEST(StringEncoding, Utf8RoundTripsThroughUtf16)
{
    // A, e acute, euro sign, a character outside the basic plane (a surrogate pair).
    const String s("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5");
    const SharedArray<uint16_t> units = s.ToUnicode(String::UTF8);
    ASSERT_FALSE(units.IsNull());
    // The last character is U+1F3B5: less 0x10000 that leaves 0xF3B5, whose upper ten bits 0x3C
    // give 0xD83C and lower ten bits 0x3B5 give 0xDFB5.
    EXPECT_EQ(Units(units), (std::vector<uint16_t>{0x41, 0xE9, 0x20AC, 0xD83C, 0xDFB5}));
    EXPECT_EQ(Bytes(String(units.Get(), String::UTF8)), Bytes(s));
}

TEST(StringEncoding, MacRomanMapsItsUpperHalf)
{
    const String s("\x80\x8E\xA5\xD0");
    const SharedArray<uint16_t> units = s.ToUnicode(String::MacRoman);
    EXPECT_EQ(Units(units), (std::vector<uint16_t>{0xC4, 0xE9, 0x2022, 0x2013}));
    EXPECT_EQ(Bytes(String(units.Get(), 0)), Bytes(s));
    EXPECT_EQ(Units(s.ToUnicode(57)), Units(units)); // any other selector means Mac Roman

    // A character Mac Roman lacks cannot be written: the empty text.
    const uint16_t cyrillic[] = {0x416, 0};
    EXPECT_EQ(Bytes(String(cyrillic, String::MacRoman)), "");
}

TEST(StringEncoding, RefusedInputGivesTheEmptyResult)
{
    for (const char* psz : {"\xFF", "a\xC3", "\xC0\xAF", "\xED\xA0\x80"}) // bad byte, cut, overlong, surrogate
        EXPECT_TRUE(String(psz).ToUnicode(String::UTF8).IsNull()) << Bytes(String(psz)).size();
    EXPECT_TRUE(String().ToUnicode(String::UTF8).IsNull());

    // The other encodings hand over an empty text as just the terminator.
    const SharedArray<uint16_t> empty = String().ToUnicode(String::MacRoman);
    ASSERT_FALSE(empty.IsNull());
    EXPECT_EQ(empty[0], 0);

    // 0xD800 needs a low surrogate after it and 0x42 is none, so the whole text is refused; the
    // leading A is not kept.
    const uint16_t loneSurrogate[] = {0x41, 0xD800, 0x42, 0};
    EXPECT_EQ(Bytes(String(loneSurrogate, String::UTF8)), "");
    const uint16_t* pNull = nullptr;
    EXPECT_EQ(Bytes(String(pNull, String::UTF8)), "");
    const uint16_t emptyUnits[] = {0};
    EXPECT_TRUE(String(emptyUnits, String::UTF8).IsEmpty());
}

TEST(StringEncoding, ConversionsStopAtOneHundredThousand)
{
    EXPECT_FALSE(Repeated('a', 99999).ToUnicode(String::UTF8).IsNull());
    EXPECT_TRUE(Repeated('a', 100000).ToUnicode(String::UTF8).IsNull());
    EXPECT_TRUE(Repeated('a', 100000).ToUnicode(String::MacRoman).IsNull());

    // With the zero at index 100000 the text is 100000 units long and refused; moving it to 99999
    // leaves the longest accepted length.
    std::vector<uint16_t> units(100001, u'b');
    units[100000] = 0;
    EXPECT_EQ(String(units.data(), String::UTF8).GetLength(), 0u);
    units[99999] = 0;
    EXPECT_EQ(String(units.data(), String::UTF8).GetLength(), 99999u);
}

TEST(StringEncoding, PlatformStringsConvertUpToOneMillionUnits)
{
    // Three-byte characters: the output needs the full worst-case room.
    std::vector<uint16_t> units(1000001, 0x20AC);
    EXPECT_EQ(String::FromCFString(Util::CFStringHolder(units.data(), 1000000)).GetLength(), 3000000u);
    EXPECT_EQ(String::FromCFString(Util::CFStringHolder(units.data(), 1000001)).GetLength(), 0u);
    EXPECT_EQ(String::FromCFString(Util::CFStringHolder(nullptr, 0)).GetLength(), 0u);

    const String s("Kit \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Bytes(String::FromCFString(Util::CFStringHolder(s))), Bytes(s));
}
