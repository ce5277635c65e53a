/*
 * Checks how numbers become text and text becomes numbers: placeholder filling, integer digits in
 * radix 2 to 36, real numbers with a chosen decimal separator, and strict parsing with overflow
 * detection. Expected digits come from std::to_chars where radices are swept and from literals
 * elsewhere. The display separator and the environment variables are shared state, so tests that
 * change them do so through guard objects that restore the old value at scope end. Parsers report
 * success through an optional flag and return 0 for refused text, which is why the flag is checked
 * beside the value.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "Util/String.h"
#include "support/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace
{
std::string Bytes(const String& str)
{
    // Takes the stored length instead of stopping at the terminator, so zero bytes inside a text
    // count in comparisons.
    return std::string(str.GetCString(), str.GetLength());
}

// Upper-case digits of v in the radix, from the standard library.
template <typename T>
std::string Reference(T v, int iRadix)
{
    // Radix 2 needs the most room, 64 digits and a sign for a 64-bit value, so 80 characters
    // suffice and the error code needs no check.
    char buf[80];
    auto res = std::to_chars(buf, buf + sizeof buf, v, iRadix);
    std::string str(buf, res.ptr);
    for (char& c : str)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return str;
}

// Sets the display separator for one test and puts the user's back afterwards.
class DisplaySeparator
{
public:
    // The initialiser list runs before the body, so the old separator is saved before it is
    // replaced. Nested guards unwind in reverse order and end at the first saved value.
    explicit DisplaySeparator(char c) : m_cSaved(Util::GetDisplayDecimalSeparator())
    {
        Util::SetDisplayDecimalSeparator(c);
    }
    ~DisplaySeparator() { Util::SetDisplayDecimalSeparator(m_cSaved); }

private:
    char m_cSaved;
};
} // namespace

// ---- Placeholder substitution

TEST(StringArg, FillsTheLeftmostOccurrenceOfTheLowestDigit)
{
    // Each Arg call fills one placeholder, the one with the lowest digit: "a" replaces %1 although
    // %2 stands first, giving "%2 a", then "b" takes %2.
    EXPECT_EQ(Bytes(String("%2 %1").Arg("a").Arg("b")), "b a");
    EXPECT_EQ(Bytes(String("%1-%1").Arg("x").Arg("y")), "x-y");
    // A placeholder has a single digit, so "%10" is %1 followed by a literal 0.
    EXPECT_EQ(Bytes(String("%10").Arg("v")), "v0");
    EXPECT_EQ(Bytes(String("%%1").Arg("v")), "%v");
    // With no placeholder left the value is appended to the text, not dropped.
    EXPECT_EQ(Bytes(String("100%").Arg("v")), "100%v");
    EXPECT_EQ(Bytes(String("plain").Arg("v")), "plainv");
    EXPECT_EQ(Bytes(String().Arg("v")), "v");
    EXPECT_EQ(Bytes(String("[%1]").Arg("")), "[]");
    // Inserted text is searched again by the next call: "<%0> %2" now has %0 as its lowest
    // placeholder, so "z" lands inside the brackets and "w" takes %2. Values that may contain a
    // percent sign and a digit need Args instead.
    EXPECT_EQ(Bytes(String("%1 %2").Arg("<%0>").Arg("z").Arg("w")), "<z> w");
    const char* pszNull = nullptr;
    EXPECT_EQ(Bytes(String("[%1]").Arg(pszNull)), "[]");
    EXPECT_EQ(Bytes(String("%1%2").Arg('c').Arg(String("s"))), "cs");
}

TEST(StringArg, ArgsFillsBothPlaceholdersInOnePassAndLeavesThoseOfTheValues)
{
    EXPECT_EQ(Bytes(String("error bouncing %1: %2.").Args("take %2.aif", "the disk is full")),
              "error bouncing take %2.aif: the disk is full.");
    // Unlike a single Arg call, Args fills each occurrence of a placeholder.
    EXPECT_EQ(Bytes(String("%2 before %1, %1 again").Args("a", "b")), "b before a, a again");
    // Neither %1 nor %2 occurs here, and Args then leaves the text alone where Arg would have
    // appended.
    EXPECT_EQ(Bytes(String("100% %3 %").Args("a", "b")), "100% %3 %");
}

TEST(StringArg, ElevenCallsCompleteAnIdentifier)
{
    String s("%1/%2/%3/%4%4%4%4%4%4%4%4");
    s = s.Arg(0xA1u, 16).Arg(0xB2u, 16).Arg(0xC3u, 16);
    // The format holds %4 eight times, and each pass fills the leftmost one left with two digits,
    // 00 to 07. The hexadecimal digits contain no percent sign, so earlier values cannot disturb
    // later calls.
    for (unsigned u = 0; u < 8; ++u)
        s = s.Arg(u, 16, 2u);
    EXPECT_EQ(Bytes(s), "A1/B2/C3/0001020304050607");
}

TEST(StringArg, IntegerFormsFollowTheirWidth)
{
    const String p("%1");
    // An int in radix 16 shows its 32-bit two's complement pattern, but in decimal it keeps its
    // sign. The 16-bit form below differs: -1 stays "-1" in radix 16 too.
    EXPECT_EQ(Bytes(p.Arg(-1, 16)), "FFFFFFFF");
    EXPECT_EQ(Bytes(p.Arg(-1)), "-1");
    EXPECT_EQ(Bytes(p.Arg(int16_t(-1), 16)), "-1");
    EXPECT_EQ(Bytes(p.Arg(uint16_t(65535), 16)), "FFFF");
    // The third argument is a minimum number of digits, filled with leading zeros: 7 is 111 in
    // binary and becomes 0111.
    EXPECT_EQ(Bytes(p.Arg(7u, 2, 4u)), "0111");
    EXPECT_EQ(Bytes(p.Arg(-1LL, 16)), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Bytes(p.Arg(18446744073709551615ULL)), "18446744073709551615");
    EXPECT_EQ(Bytes(p.Arg(true)), "1");
}

// The platform's long is 64 bits: long and size_t values keep all of them.
TEST(StringArg, LongAndSizeValuesAreNeverTruncated)
{
    // 5000000000 needs 33 bits; cut to 32 bits it would read 705032704.
    const size_t uBig = size_t(5000000000ull);
    EXPECT_EQ(Bytes(String("%1").Arg(uBig)), "5000000000");
    EXPECT_EQ(Bytes(String("%1").Arg(static_cast<long>(-5000000000ll))), "-5000000000");
    EXPECT_EQ(Bytes(String("%1").Arg(static_cast<long>(-1), 16)), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Bytes(String("%1").Arg(int64_t(-5), 16)), "FFFFFFFFFFFFFFFB");
    EXPECT_EQ(Bytes(String("%1").Arg(uint64_t(1) << 40, 2)), "1" + std::string(40, '0'));
    EXPECT_EQ(Bytes(String::FromLong(std::numeric_limits<long>::min())), "-9223372036854775808");
    EXPECT_EQ(Bytes(String::FromULong(std::numeric_limits<unsigned long>::max(), 36)),
              Reference(std::numeric_limits<unsigned long>::max(), 36));
}

TEST(StringArg, RealFormsShowTheDisplaySeparator)
{
    DisplaySeparator comma(',');
    EXPECT_EQ(Bytes(String("%1 s").Arg(1.5, 2)), "1,50 s");
    // The separator is replaced in the mantissa of exponent notation as well: 0.25 is 2.5e-01,
    // shown with a comma.
    EXPECT_EQ(Bytes(String("%1").Arg(0.25f, 1, 'e')), "2,5e-01");
}

// ---- Integer texts

class StringRadix : public ::testing::TestWithParam<int>
{
};

TEST_P(StringRadix, DigitsMatchTheStandardLibraryAndParseBack)
{
    const int iRadix = GetParam();
    // 35 and 36 lie on either side of the step to two digits in radix 36, Z and 10. The larger
    // values are the limits of the 16-bit and 32-bit types.
    const uint32_t uValues[] = {0u, 1u, 35u, 36u, 255u, 65535u, 2147483647u, 4294967295u};
    for (uint32_t u : uValues)
    {
        const String str = String::FromUInt(u, iRadix);
        EXPECT_EQ(Bytes(str), Reference(u, iRadix)) << u;
        bool bOk = false;
        EXPECT_EQ(str.ToUInt(&bOk, iRadix), u);
        EXPECT_TRUE(bOk);
        // The mask keeps the value within the positive int32_t range, so negating it cannot
        // overflow. FromInt writes a minus and the magnitude in each radix, unlike Arg, which
        // shows an int in radix 16 as a bit pattern.
        EXPECT_EQ(Bytes(String::FromInt(-static_cast<int32_t>(u & 0x7FFFFFFF), iRadix)),
                  Reference(-static_cast<long long>(u & 0x7FFFFFFF), iRadix));
    }
    const std::string strMax = Reference(std::numeric_limits<uint32_t>::max(), iRadix);
    // The zeros needed depend on the radix: 9 is 1001 in binary and takes 36 of them, but a single
    // digit from radix 10 upward takes 39.
    EXPECT_EQ(Bytes(String::FromUInt(9, iRadix, 40u)),
              std::string(40 - Reference(9u, iRadix).size(), '0') + Reference(9u, iRadix));
    EXPECT_EQ(Bytes(String::FromUInt(0xFFFFFFFFu, iRadix, 2u)), strMax); // a longer text is not cut
    EXPECT_EQ(Bytes(String::FromULong(0xFFFFFFFFFFFFFFFFul, iRadix)), Reference(0xFFFFFFFFFFFFFFFFull, iRadix));
}

// Range leaves out its end value, so the radices run from 2 to 36.
INSTANTIATE_TEST_SUITE_P(EveryRadix, StringRadix, ::testing::Range(2, 37));

TEST(StringNumber, SignedTextsCountTheWidthInDigits)
{
    EXPECT_EQ(Bytes(String::FromInt(0)), "0");
    // The minus does not count towards the width: four digits and a sign make five characters.
    EXPECT_EQ(Bytes(String::FromInt(-5, 10, 4u)), "-0005");
    // The magnitude 2147483648 does not fit int32_t, so negating the value in its own type would
    // overflow.
    EXPECT_EQ(Bytes(String::FromInt(std::numeric_limits<int32_t>::min())), "-2147483648");
    EXPECT_EQ(Bytes(String::FromInt(std::numeric_limits<int32_t>::min(), 10, 12u)), "-002147483648");
    EXPECT_EQ(Bytes(String::FromInt(std::numeric_limits<int32_t>::min(), 16)), "-80000000");
    EXPECT_EQ(Bytes(String::FromUInt(255, 16)), "FF");
    EXPECT_EQ(Bytes(String::FromUInt(255, 2)), "11111111");
    // A radix outside 2 to 36 falls back to decimal when formatting. Parsing is stricter and
    // refuses such a radix.
    for (int iRadix : {37, 0, 1, -16})
        EXPECT_EQ(Bytes(String::FromUInt(255, iRadix)), "255") << iRadix;
    EXPECT_EQ(Bytes(String::FromUInt(1, 10, 100u)), std::string(99, '0') + "1");
}

TEST(StringNumber, SixtyFourBitTextsAreHexadecimalOrDecimal)
{
    // These forms know only radix 16 and decimal, so radix 2 gives decimal text; FromULong is the
    // 64-bit form that takes the other radices.
    EXPECT_EQ(Bytes(String::FromUInt64(5, 2)), "5");
    EXPECT_EQ(Bytes(String::FromInt64(-5, 16)), "FFFFFFFFFFFFFFFB");
    // A negative value in radix 16 is an unsigned pattern of 16 digits, so the extra width is
    // filled with zeros and not with F.
    EXPECT_EQ(Bytes(String::FromInt64(-5, 16, 20u)), "0000FFFFFFFFFFFFFFFB");
    EXPECT_EQ(Bytes(String::FromInt64(-5, 10, 4u)), "-0005");
    EXPECT_EQ(Bytes(String::FromInt64(std::numeric_limits<long long>::min())), "-9223372036854775808");
    EXPECT_EQ(Bytes(String::FromUInt64(std::numeric_limits<unsigned long long>::max())), "18446744073709551615");
    EXPECT_EQ(Bytes(String::FromUInt64(0xABCull, 16, 6u)), "000ABC");
}

// ---- Real texts

TEST(StringNumber, RealTextsFollowPrecisionLetterAndSeparator)
{
    {
        // The inner block ends before the comma guard below is built, so each guard saves and
        // restores the user's own separator.
        DisplaySeparator point('.');
        EXPECT_EQ(Bytes(String::FromDouble(1.5, 2, 'f')), "1.50");
        EXPECT_EQ(Bytes(String::FromDouble(1.5)), "1.500000");
        // An unknown format letter acts like 'f'.
        EXPECT_EQ(Bytes(String::FromDouble(1.5, 2, 'x')), "1.50");
        EXPECT_EQ(Bytes(String::FromDouble(1.5, 2, 'E')), "1.50E+00");
        // Precision is capped at 99 digits: the 5 and 98 zeros. A negative precision ends at the
        // same 99, not at 0 or at the default of 6.
        EXPECT_EQ(Bytes(String::FromDouble(0.5, 150)), "0.5" + std::string(98, '0'));
        EXPECT_EQ(Bytes(String::FromDouble(0.5, -7)), "0.5" + std::string(98, '0'));
        // The longest text in this form is 410 characters: a minus, 309 integer digits, the
        // separator and 99 decimals.
        EXPECT_EQ(String::FromDouble(-1.7976931348623157e308, 99).GetLength(), 1u + 309u + 1u + 99u);
        EXPECT_EQ(Bytes(String::FromFloat(0.5f, 1)), "0.5");
    }
    DisplaySeparator comma(',');
    EXPECT_EQ(Bytes(String::FromDouble(1.5, 2, 'f')), "1,50");
    EXPECT_EQ(Bytes(String::FromDouble(1234.5, 1, 'g')), "1e+03");
}

// ---- Parsing

struct IntCase
{
    // Holds one input with its radix, the expected success flag and the expected result, which is
    // 0 when the text is refused.
    const char* pszText;
    int iRadix;
    bool bOk;
    long long llValue;
};

class StringToInt : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(StringToInt, AcceptsOnlyOneWholeNumberInRange)
{
    const IntCase& c = GetParam();
    // Starting from the opposite of the expected flag makes the test fail if ToInt returns without
    // writing it.
    bool bOk = !c.bOk;
    EXPECT_EQ(String(c.pszText).ToInt(&bOk, c.iRadix), c.llValue) << c.pszText;
    EXPECT_EQ(bOk, c.bOk) << c.pszText;
    // The flag pointer may be null; the result must be the same without it.
    EXPECT_EQ(String(c.pszText).ToInt(nullptr, c.iRadix), c.llValue) << c.pszText;
}

// Outer white space and one sign are accepted, but a gap after the sign, a 0x prefix, a decimal
// point or any trailing letter refuses the whole text. Literals such as "\xE2\x88\x92" "5" are
// split because a hexadecimal escape would otherwise take the following digit into itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringToInt,
    ::testing::Values(IntCase{" \t42 \n", 10, true, 42}, IntCase{"4 2", 10, false, 0}, IntCase{"+42", 10, true, 42},
                      IntCase{"-", 10, false, 0}, IntCase{"- 5", 10, false, 0},
                      IntCase{"2147483647", 10, true, 2147483647}, IntCase{"2147483648", 10, false, 0},
                      IntCase{"-2147483648", 10, true, -2147483648ll}, IntCase{"-2147483649", 10, false, 0},
                      IntCase{"99999999999", 10, false, 0}, IntCase{"ff", 16, true, 255}, IntCase{"FF", 16, true, 255},
                      IntCase{"0x1F", 16, false, 0},
                      IntCase{"\xEF\xBC\x94\xEF\xBC\x92", 10, true, 42}, // full-width 4 2
                      IntCase{"\xE2\x88\x92"
                              "5",
                              10, true, -5}, // U+2212 minus
                      IntCase{"\xEF\xBC\x8D"
                              "7",
                              10, true, -7}, // full-width hyphen-minus
                      IntCase{"", 10, false, 0}, IntCase{"   ", 10, false, 0}, IntCase{"12a", 10, false, 0},
                      IntCase{"9", 8, false, 0}, IntCase{"z", 36, true, 35}, IntCase{"1", 1, false, 0},
                      IntCase{"1", 99, false, 0},
                      IntCase{"\xFF"
                              "1",
                              10, false, 0},
                      IntCase{"--1", 10, false, 0}, IntCase{"1.0", 10, false, 0}));

TEST(StringParse, EveryWidthCatchesOverflow)
{
    bool bOk = true;
    EXPECT_EQ(String("-32768").ToInt16(&bOk), -32768);
    EXPECT_TRUE(bOk);
    // The first two lie just outside the range. 65536 would wrap to 0 in 16 bits, the very value a
    // refusal returns, so only the flag reveals the overflow.
    for (const char* psz : {"-32769", "32768", "65536"})
    {
        EXPECT_EQ(String(psz).ToInt16(&bOk), 0) << psz;
        EXPECT_FALSE(bOk) << psz;
    }
    EXPECT_EQ(String("65535").ToUInt16(&bOk), 65535);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(String("65536").ToUInt16(&bOk), 0);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(String("FFFF").ToUInt16(&bOk, 16), 0xFFFF);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(String("10000").ToUInt16(&bOk, 16), 0);
    EXPECT_FALSE(bOk);

    EXPECT_EQ(String("4294967295").ToUInt(&bOk), 4294967295u);
    EXPECT_TRUE(bOk);
    // The last text is ten times the largest value. Unchecked 32-bit arithmetic would wrap it to
    // 4294967286, which still looks plausible.
    for (const char* psz : {"-1", "4294967296", "42949672950"})
    {
        EXPECT_EQ(String(psz).ToUInt(&bOk), 0u) << psz;
        EXPECT_FALSE(bOk) << psz;
    }

    EXPECT_EQ(String("-9223372036854775808").ToInt64(&bOk), std::numeric_limits<long long>::min());
    EXPECT_TRUE(bOk);
    EXPECT_EQ(String("9223372036854775807").ToInt64(&bOk), std::numeric_limits<long long>::max());
    EXPECT_TRUE(bOk);
    for (const char* psz : {"9223372036854775808", "-9223372036854775809", "18446744073709551616"})
    {
        EXPECT_EQ(String(psz).ToInt64(&bOk), 0) << psz;
        EXPECT_FALSE(bOk) << psz;
    }
    EXPECT_EQ(String("18446744073709551615").ToUInt64(&bOk), std::numeric_limits<unsigned long long>::max());
    EXPECT_TRUE(bOk);
    EXPECT_EQ(String("FFFFFFFFFFFFFFFF").ToUInt64(&bOk, 16), std::numeric_limits<unsigned long long>::max());
    EXPECT_TRUE(bOk);
    EXPECT_EQ(String("18446744073709551616").ToUInt64(&bOk), 0u);
    EXPECT_FALSE(bOk);
    // A one and sixteen zeros in radix 16 is 2 to the power 64, one more than the largest value.
    EXPECT_EQ(String("10000000000000000").ToUInt64(&bOk, 16), 0u);
    EXPECT_FALSE(bOk);
}

TEST(StringParse, AccumulatorStopsAtTheFirstNonDigit)
{
    const char* psz = "12x";
    const char* p = psz;
    // The pointer and the count of bytes left are updated together: after 1 and 2 are read, the
    // pointer stands on x and one byte remains. The caller can thus see that the text was not used
    // up.
    uint32_t uLeft = 3;
    bool bOk = false;
    EXPECT_EQ(Util::AccumulateDigits32(p, uLeft, 10, bOk), 12u);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(p, psz + 2);
    EXPECT_EQ(uLeft, 1u);

    // With nothing left to read the result is 0 and still a success, so a caller that needs at
    // least one digit must check that itself, as the refusal of empty text by ToInt shows.
    uLeft = 0;
    p = psz;
    EXPECT_EQ(Util::AccumulateDigits16(p, uLeft, 10, bOk), 0u);
    EXPECT_TRUE(bOk);

    // 70000 is above 65535, so the 16-bit form gives 0 and reports failure instead of a wrapped
    // 4464.
    const char* pszBig = "70000";
    p = pszBig;
    uLeft = 5;
    EXPECT_EQ(Util::AccumulateDigits16(p, uLeft, 10, bOk), 0u);
    EXPECT_FALSE(bOk);
}

TEST(StringParse, RadixDigits)
{
    // In radix 8 the digits end at 7; from radix 11 on, letters of either case count. A byte above
    // ASCII is no digit even in radix 36.
    EXPECT_TRUE(Util::IsRadixDigit("7", 8));
    EXPECT_FALSE(Util::IsRadixDigit("8", 8));
    EXPECT_TRUE(Util::IsRadixDigit("f", 16));
    EXPECT_TRUE(Util::IsRadixDigit("F", 16));
    EXPECT_FALSE(Util::IsRadixDigit("g", 16));
    EXPECT_TRUE(Util::IsRadixDigit("z", 36));
    EXPECT_FALSE(Util::IsRadixDigit("\xB2", 36));
}

struct RealCase
{
    const char* pszText;
    bool bOk;
    double dValue;
};

class StringToDouble : public ::testing::TestWithParam<std::tuple<char, RealCase>>
{
};

TEST_P(StringToDouble, ReadsEitherSeparatorUnderEitherDisplaySeparator)
{
    // Each text runs under both display separators with the same expected result, so the user's
    // setting must not change which numbers can be read.
    const auto& [cSeparator, c] = GetParam();
    DisplaySeparator sep(cSeparator);
    bool bOk = !c.bOk;
    const double d = String(c.pszText).ToDouble(&bOk);
    EXPECT_EQ(bOk, c.bOk) << c.pszText;
    if (std::isnan(c.dValue))
        EXPECT_TRUE(std::isnan(d)) << c.pszText;
    else
        EXPECT_EQ(d, c.dValue) << c.pszText;
    // The float result must equal the double rounded to float, with an infinity staying infinite.
    EXPECT_EQ(String(c.pszText).ToFloat(&bOk), static_cast<float>(c.dValue)) << c.pszText;
}

// "1.000,5" holds two separators and is refused, so neither is taken for a thousands mark. Blanks
// alone read as 0 with success although the empty text fails, and ToInt refuses both. "1e400"
// overflows to infinity and counts as read, and 0x1p4 is 1 times 2 to the 4th, 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringToDouble,
    ::testing::Combine(::testing::Values('.', ','),
                       ::testing::Values(RealCase{"1,5", true, 1.5}, RealCase{"1.5", true, 1.5},
                                         RealCase{" -2.25e2 ", true, -225.0}, RealCase{"1.000,5", false, 0.0},
                                         RealCase{"   ", true, 0.0}, RealCase{"", false, 0.0},
                                         RealCase{"2.5x", false, 0.0}, RealCase{"0x1p4", true, 16.0},
                                         RealCase{"inf", true, HUGE_VAL}, RealCase{"+1.5", true, 1.5},
                                         RealCase{"2.5 ", true, 2.5}, RealCase{"1e400", true, HUGE_VAL},
                                         RealCase{"-0.1", true, -0.1}, RealCase{"1.5\xC2\xA0", true, 1.5},
                                         RealCase{"\xEF\xBC\x91\xEF\xBC\x8E\xEF\xBC\x95", true, 1.5},
                                         RealCase{"1\xE3\x80\x82"
                                                  "5",
                                                  true, 1.5},
                                         // Not UTF-8: refused, never read as 0.
                                         RealCase{"\xFF\xFE", false, 0.0}, RealCase{" 1\xC3", false, 0.0})));

TEST(StringParse, FloatsBeyondTheirRangeBecomeInfinite)
{
    bool bOk = false;
    EXPECT_EQ(String("-1e39").ToFloat(&bOk), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(bOk);
    // The largest float is about 3.4028e38, so 3.5e38 becomes infinite while 3.4e38 below is still
    // in range.
    EXPECT_EQ(String("3.5e38").ToFloat(&bOk), std::numeric_limits<float>::infinity());
    EXPECT_EQ(String("3.4e38").ToFloat(&bOk), 3.4e38f);
}

TEST(StringParse, OverlongNonAsciiTextIsRefused)
{
    // A full-width zero, 99,999 zeros and a one: too long to normalise, so refused
    // rather than read as 0 with success.
    String s("\xEF\xBC\x90");
    s += String(std::string(99999, '0').c_str());
    s += String("1");
    bool bOk = true;
    EXPECT_EQ(s.ToDouble(&bOk), 0.0);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(s.ToInt(&bOk), 0);
    EXPECT_FALSE(bOk);

    // The same number in ASCII reads.
    const String ascii = String(std::string(100000, '0').c_str()) + "1";
    EXPECT_EQ(ascii.ToDouble(&bOk), 1.0);
    EXPECT_TRUE(bOk);
    EXPECT_EQ(ascii.ToInt(&bOk), 1);
    EXPECT_TRUE(bOk);
}

TEST(StringParse, NormalisationMapsSeparatorsAndWideForms)
{
    // An apostrophe as display separator shows that three characters become a point: the point
    // itself, the comma and whatever the user's separator is.
    DisplaySeparator sep('\'');
    EXPECT_EQ(Bytes(String(" 1,5 ").NormalizeNumber()), "1.5");
    EXPECT_EQ(Bytes(String("1'5").NormalizeNumber()), "1.5");
    EXPECT_EQ(Bytes(String("\xEF\xBC\x91\xEF\xBC\x90").NormalizeNumber()), "10");
    // A character cut short at the end empties the whole result instead of keeping the leading 1.
    EXPECT_EQ(Bytes(String("\xEF\xBC\x91\xC3").NormalizeNumber()), "");
    // Normalising does not judge whether the text is a number; characters without a mapping pass
    // through unchanged.
    EXPECT_EQ(Bytes(String("x\xC3\xA9").NormalizeNumber()), "x\xC3\xA9");
    EXPECT_EQ(Bytes(String().NormalizeNumber()), "");
}

TEST(StringParse, DisplaySeparatorComesFromTheUsersLocaleWithoutSetlocale)
{
    // The user's separator is one ASCII character; the process locale stays "C".
    const char c = Util::GetDisplayDecimalSeparator();
    EXPECT_GT(c, ' ');
    EXPECT_LT(c, 0x7F);
    EXPECT_EQ(Util::GetProcessDecimalPoint(), '.');
}

namespace
{
// Sets one environment variable for a scope and restores it.
class ScopedEnv
{
public:
    ScopedEnv(const char* pszName, const std::string& strValue) : m_strName(pszName)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid after the variable changes.
        if (const char* psz = std::getenv(pszName))
            m_saved = psz, m_bHad = true;
        setenv(pszName, strValue.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that did not exist is removed again, not left behind as an empty one.
        if (m_bHad)
            setenv(m_strName.c_str(), m_saved.c_str(), 1);
        else
            unsetenv(m_strName.c_str());
    }

private:
    std::string m_strName, m_saved;
    bool m_bHad = false;
};
} // namespace

TEST(StringParse, UserSeparatorFollowsTheEnvironmentsNumericLocale)
{
    // The German locale is compiled on the spot, so the test does not depend on which locales are
    // installed, only on the tool and the locale source.
    if (!TestSupport::HaveProgram("localedef") || !std::filesystem::exists("/usr/share/i18n/locales/de_DE"))
        GTEST_SKIP() << "no locale sources to build a German locale from";
    // Declared before the environment guards and so destroyed after them: LOCPATH is restored
    // before the directory goes away.
    TestSupport::TempDir dir;
    ASSERT_EQ(TestSupport::RunCommand("localedef -i de_DE -f UTF-8 '" + dir.Str() + "/de_DE.UTF-8' >/dev/null 2>&1"),
              0);
#if defined(__SANITIZE_ADDRESS__)
    // The C library keeps the LOCPATH search list it builds for a named locale.
    __lsan::ScopedDisabler libraryKeepsPathList;
#endif
    ScopedEnv path("LOCPATH", dir.Str());
    // A non-empty LC_ALL overrides LC_NUMERIC, and an empty one counts as unset, so this lets the
    // values below take effect.
    ScopedEnv all("LC_ALL", "");
    {
        ScopedEnv numeric("LC_NUMERIC", "de_DE.UTF-8");
        EXPECT_EQ(Util::ReadUserDecimalSeparator(), ',');
    }
    {
        ScopedEnv numeric("LC_NUMERIC", "C");
        EXPECT_EQ(Util::ReadUserDecimalSeparator(), '.');
    }
    {
        // A locale that cannot be loaded falls back to the point.
        ScopedEnv numeric("LC_NUMERIC", "xx_NOWHERE");
        EXPECT_EQ(Util::ReadUserDecimalSeparator(), '.');
    }
    // Reading never touches the process locale.
    EXPECT_EQ(Util::GetProcessDecimalPoint(), '.');
}
