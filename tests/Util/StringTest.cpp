/*
 * Checks the text class itself: construction, sharing of one buffer between copies, comparison,
 * searching, cutting, trimming, splitting, joining and editing in place. Equal GetCString pointers
 * and the share count serve as evidence that a text was shared or written in place, while content
 * checks go through a helper that uses the stored length and so reveals embedded zero bytes.
 * Several operations stop at the first zero byte although the stored length goes further, and the
 * tests pin down which view each one takes. Tables drive the cases where one rule has many inputs.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Util/CharCategoryTable.h"
#include "Util/String.h"

namespace
{
std::string Bytes(const String& str)
{
    return std::string(str.GetCString(), str.GetLength());
}

// Turns a list into standard strings, so that it can be compared with a literal list and a
// mismatch prints readable pieces.
std::vector<std::string> Bytes(const std::vector<String>& v)
{
    std::vector<std::string> out;
    for (const String& str : v)
        out.push_back(Bytes(str));
    return out;
}
} // namespace

// ---- Making and sharing

TEST(String, EveryEmptyFormBehavesAlike)
{
    const char* pszNull = nullptr;
    // Null pointers, a zero bound, a null pointer with a non-zero bound, and results cut or
    // trimmed to nothing must all end as the same empty text with a readable terminator.
    const String forms[] = {String(),
                            String(pszNull),
                            String(""),
                            String("abc", 0u),
                            String(pszNull, 5u),
                            String("abc").Left(0),
                            String(" \t").Trimmed()};
    for (const String& a : forms)
    {
        EXPECT_EQ(a.GetLength(), 0u);
        EXPECT_TRUE(a.IsEmpty());
        ASSERT_NE(a.GetCString(), nullptr);
        EXPECT_STREQ(a.GetCString(), "");
        // Each pair is compared, including a form with itself, so that no empty form sorts before
        // another.
        for (const String& b : forms)
        {
            EXPECT_TRUE(a == b);
            EXPECT_FALSE(a < b);
            EXPECT_TRUE(a <= b);
        }
        EXPECT_TRUE(a < String("a"));
    }
}

TEST(String, BoundedConstructionReadsNoByteBeyondTheBound)
{
    const char bytes[3] = {'x', 'y', 'z'}; // no terminator
    EXPECT_EQ(Bytes(String(bytes, 3u)), "xyz");
    EXPECT_EQ(Bytes(String(bytes, 2u)), "xy");
    // The bound is an upper limit only: a zero byte before it ends the text, so a bound of 5 gives
    // 2 bytes here.
    EXPECT_EQ(Bytes(String("ab\0cd", 5u)), "ab");
}

TEST(String, CopiesShareUntilOneChanges)
{
    String a("hello");
    String b = a;
    // One buffer with two holders: copying raises the count and copies no characters.
    EXPECT_EQ(a.GetShareCount(), 2);
    EXPECT_EQ(a.GetCString(), b.GetCString());

    // Self-assignment and assigning a sharer change nothing.
    a = a;
    // Both names already hold the same buffer, so the count must stay at 2; a lost or extra
    // reference would show here.
    a = b;
    EXPECT_EQ(a.GetShareCount(), 2);
}

// Each changing operation leaves every other holder's text intact.
struct ChangeCase
{
    // Holds the name shown on failure, the operation applied to a shared "abcdef", and the text
    // the changed holder must end with.
    const char* pszName;
    void (*change)(String&);
    const char* pszAfter;
};

class StringIndependence : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(StringIndependence, OtherHoldersKeepTheirText)
{
    const ChangeCase& c = GetParam();
    String original("abcdef");
    String copy = original;
    String third = original;
    c.change(original);
    EXPECT_EQ(Bytes(original), c.pszAfter) << c.pszName;
    EXPECT_EQ(Bytes(copy), "abcdef") << c.pszName;
    EXPECT_EQ(Bytes(third), "abcdef") << c.pszName;
    // Three holders become two and one: the changed string moved to a buffer of its own, and the
    // others still share the old one.
    EXPECT_EQ(copy.GetShareCount(), 2) << c.pszName;
    EXPECT_EQ(original.GetShareCount(), 1) << c.pszName;
}

// Resizing to the present length is listed because it must detach from the shared buffer too, even
// though the text stays the same.
INSTANTIATE_TEST_SUITE_P(ChangingOperations, StringIndependence,
                         ::testing::Values(ChangeCase{"append", [](String& s) { s += String("gh"); }, "abcdefgh"},
                                           ChangeCase{"resize shorter", [](String& s) { s.Resize(3); }, "abc"},
                                           ChangeCase{"resize same", [](String& s) { s.Resize(6); }, "abcdef"},
                                           ChangeCase{"truncate", [](String& s) { s.Truncate(2); }, "ab"},
                                           ChangeCase{"remove", [](String& s) { s.Remove(1, 2); }, "adef"},
                                           ChangeCase{"insert", [](String& s) { s.Insert(3, String("XY")); },
                                                      "abcXYdef"},
                                           ChangeCase{"write a byte", [](String& s) { s[0] = 'Z'; }, "Zbcdef"},
                                           ChangeCase{"assign text", [](String& s) { s = "zz"; }, "zz"}),
                         [](const ::testing::TestParamInfo<ChangeCase>& paramInfo) {
                             // GoogleTest allows no spaces in the names of parameterised tests, so
                             // they become underscores.
                             std::string str = paramInfo.param.pszName;
                             for (char& c : str)
                                 if (c == ' ')
                                     c = '_';
                             return str;
                         });

TEST(String, ResizeLongerPadsWithNulBytesThatTextReadersStopAt)
{
    String s("AB");
    s.Resize(5);
    EXPECT_EQ(s.GetLength(), 5u);
    EXPECT_EQ(Bytes(s), std::string("AB\0\0\0", 5));
    // Equality reads up to the first zero byte, so lengths 5 and 2 compare equal. ToLower also
    // stops there and returns only 2 bytes.
    EXPECT_TRUE(s == String("AB"));
    EXPECT_EQ(Bytes(s.ToLower()), "ab");
}

TEST(String, WritableAccessPastTheEndGrowsWithNulBytes)
{
    String s("ab");
    const String keep = s;
    // Index 4 in a text of 2 bytes grows it to 5; indexes 2 and 3 are filled with zeros. The other
    // holder keeps its 2 bytes, so growing detaches as well.
    s[4] = 'x';
    EXPECT_EQ(Bytes(s), std::string("ab\0\0x", 5));
    EXPECT_EQ(Bytes(keep), "ab");

    String empty;
    empty[1] = 'q';
    EXPECT_EQ(Bytes(empty), std::string("\0q", 2));
}

TEST(String, WritableAccessOfASoleHolderWritesInPlace)
{
    // The concatenation yields a buffer with a single holder, so the write needs no copy and the
    // address must stay the same.
    String s = String("abc") + "d";
    const char* pBefore = s.GetCString();
    s[1] = 'B';
    EXPECT_EQ(s.GetCString(), pBefore);
    EXPECT_EQ(Bytes(s), "aBcd");
}

TEST(String, AppendToEmptySharesTheArgument)
{
    const String other("xyz");
    String s;
    // Appending to an empty string takes over the argument's buffer instead of copying its bytes.
    s += other;
    EXPECT_EQ(other.GetShareCount(), 2);
    EXPECT_EQ(s.GetCString(), other.GetCString());

    String t("abc");
    const char* p = t.GetCString();
    // Appending nothing must keep the buffer where it is.
    t += String();
    EXPECT_EQ(t.GetCString(), p);
}

// ---- Comparing

TEST(String, OrderIsBytewiseOnUnsignedValues)
{
    EXPECT_TRUE(String("B") < String("a"));
    // As a signed char, 0x80 is -128 and would sort before z; compared as unsigned it is 128 and
    // comes after 122.
    EXPECT_TRUE(String("z") < String("\x80"));
    EXPECT_TRUE(String("ab") < String("abc"));
    EXPECT_FALSE(String("abc") < String("ab"));
    EXPECT_TRUE(String("ab") <= String("ab"));
    EXPECT_TRUE(String("b") > String("a"));

    // The map relies on operator< as a strict order, and the empty key must come first.
    std::map<String, int> m{{String("b"), 2}, {String("a"), 1}, {String(""), 0}};
    EXPECT_EQ(Bytes(m.begin()->first), "");
}

TEST(String, ComparisonWithNullPointerIsAlwaysFalse)
{
    // A null pointer equals no string, not even an empty one, although a String built from null is
    // empty.
    const char* pszNull = nullptr;
    for (const String& s : {String(), String("a")})
    {
        EXPECT_FALSE(s == pszNull);
        EXPECT_FALSE(s < pszNull);
        EXPECT_FALSE(s <= pszNull);
    }
    // The static Compare has its own rule for null: two nulls are equal, and a null sorts before
    // any text.
    EXPECT_EQ(String::Compare(nullptr, nullptr), 0);
    EXPECT_EQ(String::Compare(nullptr, "a"), -1);
    EXPECT_EQ(String::Compare("a", nullptr), 1);
    EXPECT_TRUE(String("abc") == "abc");
    EXPECT_TRUE("abc" == String("abc"));
}

// ---- Searching

struct FindCase
{
    const char* pszText;
    char c;
    uint32_t uFrom;
    bool bCaseSensitive;
    // A default-constructed checked_uint, written as {} in the table, stands for "not found", so
    // position 0 stays a valid answer.
    checked_uint expected;
};

class StringFindChar : public ::testing::TestWithParam<FindCase>
{
};

TEST_P(StringFindChar, FindsTheFirstMatchFromTheStart)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(String(c.pszText).FindChar(c.c, c.uFrom, c.bCaseSensitive), c.expected)
        << c.pszText << " '" << c.c << "' from " << c.uFrom;
}

// A start at or past the end finds nothing and is no error. Ignoring case folds ASCII letters
// only, so 0xE4 does not match 0xC4, while the identical byte still does.
INSTANTIATE_TEST_SUITE_P(Cases, StringFindChar,
                         ::testing::Values(FindCase{"abcabc", 'b', 0, true, 1u}, FindCase{"abcabc", 'b', 2, true, 4u},
                                           FindCase{"abc", 'c', 3, true, {}}, FindCase{"abc", 'a', 99, true, {}},
                                           FindCase{"", 'a', 0, true, {}}, FindCase{"xAx", 'a', 0, false, 1u},
                                           FindCase{"xAx", 'a', 0, true, {}}, FindCase{"x\xC4x", '\xE4', 0, false, {}},
                                           FindCase{"x\xC4x", '\xC4', 0, false, 1u}));

TEST(String, FindCharReverseStartsAtTheGivenOrLastByte)
{
    const String s("abcabc");
    EXPECT_EQ(s.FindCharReverse('a'), checked_uint(3));
    // The search starts on the byte at index 2 and walks down through c and b to the a at 0.
    EXPECT_EQ(s.FindCharReverse('a', 2u), checked_uint(0));
    EXPECT_EQ(s.FindCharReverse('b', 0u), checked_uint());
    EXPECT_EQ(s.FindCharReverse('a', 0u), checked_uint(0));
    // Index 6 is one past the last byte. It finds nothing and is not pulled back to the last byte,
    // which is what an empty start value means on the next line.
    EXPECT_EQ(s.FindCharReverse('a', 6u), checked_uint());
    EXPECT_EQ(s.FindCharReverse('C', checked_uint(), false), checked_uint(5));
    EXPECT_EQ(String().FindCharReverse('a'), checked_uint());
}

TEST(String, FindLocatesPatternsWithOrWithoutCase)
{
    // The text has 18 bytes, with "Hello" at 0 and "hello" at 13.
    const String s("Hello World, hello");
    EXPECT_EQ(s.Find("hello"), checked_uint(13));
    EXPECT_EQ(s.Find("hello", 0, false), checked_uint(0));
    EXPECT_EQ(s.Find("HELLO", 1, false), checked_uint(13));
    EXPECT_EQ(s.Find("world"), checked_uint());
    // An empty pattern matches at the start position as long as a byte stands there; at 18, the
    // length, and in an empty text it finds nothing.
    EXPECT_EQ(s.Find("", 4), checked_uint(4));
    EXPECT_EQ(s.Find("", 18), checked_uint());
    EXPECT_EQ(s.Find("lo", 18), checked_uint());
    EXPECT_EQ(String().Find(""), checked_uint());
    EXPECT_EQ(s.Find("hello!"), checked_uint());
}

TEST(String, StartsAndEndsWith)
{
    const String s("Sample.WAV");
    EXPECT_TRUE(s.StartsWith("Sam"));
    EXPECT_FALSE(s.StartsWith("sam"));
    EXPECT_TRUE(s.StartsWith("sam", false));
    EXPECT_TRUE(s.EndsWith(".wav", false));
    EXPECT_FALSE(s.EndsWith(".wav"));
    // The pattern is one byte longer than the text, so the length must be checked before the tail
    // is compared.
    EXPECT_FALSE(s.EndsWith("xSample.WAV"));
    // An empty prefix or suffix fits even an empty text, whereas Find reports nothing for the same
    // pair.
    EXPECT_TRUE(String().StartsWith(""));
    EXPECT_TRUE(String().EndsWith(String()));
    EXPECT_FALSE(String().StartsWith("a"));
}

// ---- New texts

TEST(String, LeftRightMidClampToTheText)
{
    const String s("abcdef");
    EXPECT_EQ(Bytes(s.Left(2)), "ab");
    EXPECT_EQ(Bytes(s.Left(99)), "abcdef");
    EXPECT_EQ(Bytes(s.Right(2)), "ef");
    EXPECT_EQ(Bytes(s.Right(99)), "abcdef");
    EXPECT_EQ(Bytes(s.Mid(2, 3)), "cde");
    EXPECT_EQ(Bytes(s.Mid(2)), "cdef");
    // A count past the end is cut to what is left, and a start equal to the length, as on the next
    // line, gives the empty text.
    EXPECT_EQ(Bytes(s.Mid(4, 99)), "ef");
    EXPECT_EQ(Bytes(s.Mid(6)), "");
    EXPECT_EQ(Bytes(String().Left(3)), "");
}

TEST(String, TrimmedAndSimplifiedFollowTheWhiteSpaceRule)
{
    EXPECT_EQ(Bytes(String(" \t\n\v\f\r\xA0").Trimmed()), "");
    EXPECT_EQ(Bytes(String("\xA0x\xA0").Trimmed()), "x");
    // 0x85 is a control character that some character sets treat as a line break, but here it is
    // not white space.
    EXPECT_EQ(Bytes(String("\x85x\x85").Trimmed()), "\x85x\x85");
    EXPECT_EQ(Bytes(String("  a\t\nb  ").Simplified()), "a b");
    // A run of mixed white space, 0xA0 included, becomes one ordinary space.
    EXPECT_EQ(Bytes(String("a  b\xA0\xA0 c").Simplified()), "a b c");
    EXPECT_EQ(Bytes(String(" \r\n ").Simplified()), "");

    const String a("a");
    EXPECT_EQ(a.Trimmed().GetCString(), a.GetCString()); // nothing to trim: shared
}

// 0xA0 ends many UTF-8 characters ("\xC3\xA0" is a-grave); trimming must not cut one apart,
// while the UTF-8 no-break space itself is white space.
TEST(String, WhiteSpaceRulesKeepUtf8CharactersWhole)
{
    EXPECT_EQ(Bytes(String("voil\xC3\xA0").Trimmed()), "voil\xC3\xA0");
    EXPECT_EQ(Bytes(String("\xC3\xA0 ").Trimmed()), "\xC3\xA0");
    EXPECT_EQ(Bytes(String("\xC2\xA0x\xC2\xA0").Trimmed()), "x");
    // Here 0xA0 is the middle byte of a three-byte character, so nothing may be cut.
    EXPECT_EQ(Bytes(String("\xE0\xA0\x80").Trimmed()), "\xE0\xA0\x80");
    // Two spaces shrink to one, and the UTF-8 no-break space before b becomes an ordinary one. The
    // literal is split because b is a hexadecimal digit and would join the escape.
    EXPECT_EQ(Bytes(String("d\xC3\xA0  \xC3\xA0\xC2\xA0"
                           "b")
                        .Simplified()),
              "d\xC3\xA0 \xC3\xA0 b");
    EXPECT_EQ(Bytes(String("\xC3\xA0\xA0").Trimmed()), "\xC3\xA0"); // a stray 0xA0 after it still goes
    bool bOk = false;
    // Number parsing follows the same rule and drops the trailing no-break space.
    EXPECT_EQ(String("5\xC2\xA0").ToInt(&bOk), 5);
    EXPECT_TRUE(bOk);
}

TEST(String, WhiteSpaceIsExactlySevenBytes)
{
    std::vector<int> found;
    for (int b = 0; b < 256; ++b)
        if (Util::IsWhiteSpace(static_cast<char>(b)))
            found.push_back(b);
    EXPECT_EQ(found, (std::vector<int>{0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0}));
}

TEST(String, CategoryTableKeepsTheOlderEntries)
{
    // Pins the raw numbers of seven entries, so a table regenerated from other data fails here if
    // any of them changes.
    EXPECT_EQ(Util::CharCategoryTable[0xA7], 30);
    EXPECT_EQ(Util::CharCategoryTable[0xB6], 30);
    EXPECT_EQ(Util::CharCategoryTable[0xAA], 16);
    EXPECT_EQ(Util::CharCategoryTable[0xBA], 16);
    EXPECT_EQ(Util::CharCategoryTable[0xAD], 21);
    EXPECT_EQ(Util::CharCategoryTable['7'], 4);
    EXPECT_EQ(Util::CharCategoryTable[0x85], 10);
}

TEST(String, CaseChangesTouchOnlyAsciiLetters)
{
    // Bytes above ASCII pass through unchanged, which also keeps multi-byte characters intact.
    EXPECT_EQ(Bytes(String("AbZ\xC4\xE4-9").ToLower()), "abz\xC4\xE4-9");
    EXPECT_EQ(Bytes(String("aBz\xC4\xE4-9").ToUpper()), "ABZ\xC4\xE4-9");
    EXPECT_EQ(Bytes(String().ToUpper()), "");
}

TEST(String, ReplaceIsLeftToRightWithoutOverlap)
{
    // The match at 0 uses up two letters and the search resumes at index 2, where a single a is
    // left, so the result is "ba".
    EXPECT_EQ(Bytes(String("aaa").Replace("aa", "b")), "ba");
    EXPECT_EQ(Bytes(String("aaa").Replace("aa", "")), "a");
    EXPECT_EQ(Bytes(String("a.b.c").Replace(".", "::")), "a::b::c");
    EXPECT_EQ(Bytes(String("abc").Replace("abc", "")), "");
    EXPECT_EQ(Bytes(String().Replace("a", "b")), "");
    const String s("abc");
    // An empty pattern replaces nothing and returns the same shared buffer.
    EXPECT_EQ(s.Replace("", "x").GetCString(), s.GetCString());
}

struct SplitCase
{
    const char* pszText;
    // The two lists differ only for the empty text: the member function gives one empty piece, the
    // free function none.
    std::vector<std::string> member; // String::Split
    std::vector<std::string> free;   // Util::Split
};

class StringSplit : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(StringSplit, EmptyPiecesCount)
{
    const SplitCase& c = GetParam();
    // The old entry must be gone afterwards, since Split replaces the contents of the list and
    // does not append to it.
    std::vector<String> v{String("stale")};
    String(c.pszText).Split(',', v);
    EXPECT_EQ(Bytes(v), c.member) << c.pszText;
    EXPECT_EQ(Bytes(Util::Split(',', String(c.pszText))), c.free) << c.pszText;
}

// A text with n separators gives n + 1 pieces, so a separator at either end adds an empty piece
// there.
INSTANTIATE_TEST_SUITE_P(Cases, StringSplit,
                         ::testing::Values(SplitCase{"a,,b", {"a", "", "b"}, {"a", "", "b"}},
                                           SplitCase{",a", {"", "a"}, {"", "a"}}, SplitCase{"a,", {"a", ""}, {"a", ""}},
                                           SplitCase{",", {"", ""}, {"", ""}}, SplitCase{"abc", {"abc"}, {"abc"}},
                                           SplitCase{"", {""}, {}}));

TEST(String, SplitWithoutSeparatorSharesTheText)
{
    const String s("abc");
    std::vector<String> v;
    s.Split(',', v);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].GetCString(), s.GetCString());
}

TEST(String, JoinPutsTheSeparatorBetweenNeighbours)
{
    EXPECT_EQ(Bytes(String::Join(", ", {})), "");
    EXPECT_EQ(Bytes(String::Join(", ", {String("a")})), "a");
    // An empty item keeps its place, with a separator on both sides.
    EXPECT_EQ(Bytes(String::Join(", ", {String("a"), String(), String("c")})), "a, , c");
    EXPECT_EQ(Bytes(String::Join("", {String("a"), String("b")})), "ab");
}

// ---- Changing

TEST(String, RemoveCutsWithinTheText)
{
    auto removed = [](uint32_t uPos, checked_uint uLen) {
        String s("abcdef");
        s.Remove(uPos, uLen);
        return Bytes(s);
    };
    // An empty length removes everything from the position to the end; a length that is too large,
    // such as 99 from position 3, does the same.
    EXPECT_EQ(removed(2, {}), "ab");
    EXPECT_EQ(removed(1, 2u), "adef");
    EXPECT_EQ(removed(6, 1u), "abcdef");
    EXPECT_EQ(removed(1, 0u), "abcdef");
    EXPECT_EQ(removed(3, 99u), "abc");
    EXPECT_EQ(removed(0, {}), "");
}

TEST(String, TruncateNeverLengthens)
{
    String s("abc");
    const char* p = s.GetCString();
    s.Truncate(3);
    // A limit at or above the length does nothing, and the buffer stays the same.
    s.Truncate(10);
    EXPECT_EQ(s.GetCString(), p);
    s.Truncate(1);
    EXPECT_EQ(Bytes(s), "a");
}

TEST(String, InsertAndReplaceChar)
{
    String s("ace");
    // Insert returns the string itself, so calls can be chained, and the second position counts in
    // the changed text: "ace" becomes "abce", then d goes in at 3.
    s.Insert(1, String("b")).Insert(3, String("d"));
    EXPECT_EQ(Bytes(s), "abcde");
    // A position past the end appends, without padding the gap as a write through the index
    // operator does.
    s.Insert(99, String("!"));
    EXPECT_EQ(Bytes(s), "abcde!");
    EXPECT_EQ(Bytes(String("a/b/c").ReplaceChar('/', '\\')), "a\\b\\c");
    EXPECT_EQ(Bytes(String("x.y\0.z", 6u).ReplaceChar('.', ',')), "x,y");
    // Builds the five bytes x . y, zero and a point. ReplaceChar stops at the zero byte and
    // returns only the three bytes before it.
    String withNul("x.y");
    withNul.Resize(5);
    withNul[4] = '.';
    EXPECT_EQ(Bytes(withNul.ReplaceChar('.', ',')), "x,y");
}

TEST(String, ConcatenationOperators)
{
    const String a("ab");
    EXPECT_EQ(Bytes(a + String("cd")), "abcd");
    EXPECT_EQ(Bytes(a + "cd"), "abcd");
    const char* pszNull = nullptr;
    EXPECT_EQ(Bytes(a + pszNull), "ab");
    // Adding an empty text on either side returns the other operand's buffer, shared and not
    // copied.
    EXPECT_EQ((a + String()).GetCString(), a.GetCString());
    EXPECT_EQ((String() + a).GetCString(), a.GetCString());
}
