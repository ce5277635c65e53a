#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Util/SharedArray.h"
#include "Util/checked_char.h"
#include "Util/checked_uint.h"

namespace Util
{
class CFStringHolder;
}

// The text value of the system: a small handle on a shared, immutable byte buffer.
//
// Copying, assigning and releasing a handle take constant time and never allocate or
// copy text. An operation that changes a handle's text builds a new buffer and points
// that handle at it, so every other handle keeps its text. Lengths and positions count
// bytes; text meeting the operating system is UTF-8.
//
// All empty texts are alike: String(), String(nullptr) and String("") hold no buffer,
// have length 0 and give "" from GetCString. Comparisons, Find, ToLower and ToUpper read
// the text up to its first NUL byte; GetLength, Left, Right, Mid, Split and Resize count
// every byte.
//
// Threads: handles that share a buffer may be used on different threads at once (the
// share count is atomic); one handle object itself is not to be changed by two threads.
class String
{
public:
    // The 8-bit side of the UTF-16 conversions.
    enum Encoding : int32_t
    {
        MacRoman = 0, // any value other than 1 and 2 means Mac Roman too
        UTF8 = 1,
        ApplicationText = 2, // the user's locale character set
    };

    // ---- Making, sharing and reading

    String() noexcept : m_pRep(nullptr) {}
    String(const char* psz);
    // At most uMaxLen bytes before the first NUL; no byte at or past uMaxLen is read
    // (apart from the first), so the bytes need no terminator when uMaxLen bounds them.
    String(const char* p, uint32_t uMaxLen);
    // UTF-16 units ended by a 0 unit, converted into the chosen encoding. Null, an empty
    // array, 100,000 units or more without a terminator, or a failed conversion give
    // the empty text.
    String(const uint16_t* pUnits, int iEncoding);
    String(const String& other) noexcept;
    String(String&& other) noexcept : m_pRep(other.m_pRep) { other.m_pRep = nullptr; }
    ~String();

    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;
    String& operator=(const char* psz);

    uint32_t GetLength() const noexcept;
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    // The bytes and their terminating NUL; never null.
    const char* GetCString() const noexcept;

    // The number of handles sharing this text's buffer (1 for an empty text, which
    // shares nothing).
    int32_t GetShareCount() const noexcept;

    // ---- Comparing: byte-wise on unsigned values, case significant, up to the first NUL

    // 0 when a and b are the same pointer; -1 when a is null; +1 when b is null;
    // otherwise the sign of strcmp(a, b).
    static int Compare(const char* a, const char* b) noexcept;

    bool operator==(const String& other) const noexcept;
    bool operator<(const String& other) const noexcept;
    bool operator<=(const String& other) const noexcept;
    bool operator>(const String& other) const noexcept { return other < *this; }
    bool operator>=(const String& other) const noexcept { return other <= *this; }
    // The forms taking a NUL-terminated string give false for a null pointer.
    bool operator==(const char* psz) const noexcept;
    bool operator<(const char* psz) const noexcept;
    bool operator<=(const char* psz) const noexcept;

    // ---- Searching. Positions are byte indexes; a miss is an invalid checked_uint.
    // Case-insensitive forms fold only 'A' to 'Z'.

    checked_uint FindChar(char c, uint32_t uFrom = 0, bool bCaseSensitive = true) const noexcept;
    // Searches backwards from uStart (the last byte when invalid); position 0 included.
    checked_uint FindCharReverse(char c, const checked_uint& uStart = checked_uint(),
                                 bool bCaseSensitive = true) const noexcept;
    // pszPattern is never null; an empty pattern is found at uFrom when uFrom < length.
    checked_uint Find(const char* pszPattern, uint32_t uFrom = 0, bool bCaseSensitive = true) const noexcept;
    bool StartsWith(const String& strPrefix, bool bCaseSensitive = true) const noexcept;
    bool EndsWith(const String& strSuffix, bool bCaseSensitive = true) const noexcept;

    // ---- New texts from the receiver (the receiver keeps its text)

    String Left(uint32_t n) const;
    String Right(uint32_t n) const;
    // From uPos: uLen bytes when valid (fewer at the end), else all to the end.
    String Mid(uint32_t uPos, const checked_uint& uLen = checked_uint()) const;
    // Without leading and trailing white space (Util::IsWhiteSpace).
    String Trimmed() const;
    // Trimmed, and each inner run of white space replaced by one blank.
    String Simplified() const;
    String ToLower() const;
    String ToUpper() const;
    // Every occurrence of strFrom, left to right and not overlapping, replaced by strTo.
    String Replace(const String& strFrom, const String& strTo) const;
    // Clears vPieces, then fills it with the pieces between the bytes c; a text with s
    // separators gives s + 1 pieces (an empty text gives one empty piece).
    void Split(char c, std::vector<String>& vPieces) const;
    static String Join(const String& strSeparator, const std::vector<String>& vPieces);

    // ---- Changing the receiver (other holders keep their text)

    String& operator+=(const String& other);
    // Exactly uLen bytes: cut, or padded with NUL bytes.
    void Resize(uint32_t uLen);
    // Resize(uLen) when uLen is less than the length; otherwise nothing.
    void Truncate(uint32_t uLen);
    // Removes uLen bytes at uPos (to the end when uLen is invalid).
    String& Remove(uint32_t uPos, const checked_uint& uLen = checked_uint());
    // The value inserted before position uPos; at or past the end it is appended.
    String& Insert(uint32_t uPos, const String& strValue);
    // A copy (up to the first NUL) with every cFrom replaced by cTo.
    String ReplaceChar(const char& cFrom, const char& cTo) const;

    // Writable access to one byte: the receiver first gets a buffer of its own when it
    // shares one, grown with NUL bytes to uIndex + 1 bytes when it is shorter.
    char& operator[](uint32_t uIndex);
    // Reading one byte: 0 at or past the end.
    char operator[](uint32_t uIndex) const noexcept;

    // ---- Integer and real texts. Radix 2 to 36 (any other radix means 10), digits
    // "0-9A-Z"; a valid width puts 0 digits in front (after any minus sign) up to it.

    static String FromInt(int32_t iValue, int iRadix = 10, const checked_uint& uWidth = checked_uint());
    static String FromUInt(uint32_t uValue, int iRadix = 10, const checked_uint& uWidth = checked_uint());
    // Full-width forms of the platform's long (64 bits here): every radix, never truncated.
    static String FromLong(long lValue, int iRadix = 10, const checked_uint& uWidth = checked_uint());
    static String FromULong(unsigned long ulValue, int iRadix = 10, const checked_uint& uWidth = checked_uint());
    // 64-bit forms: radix 16 gives upper-case hexadecimal (a negative value as its two's
    // complement digits, no sign); every other radix gives decimal.
    static String FromInt64(long long llValue, int iRadix = 10, const checked_uint& uWidth = checked_uint());
    static String FromUInt64(unsigned long long ullValue, int iRadix = 10, const checked_uint& uWidth = checked_uint());
    // printf-style letter f, F, e, E, g or G (any other, or none, means f); iPrecision -1
    // for the default of six, other values limited to 99. The decimal point shows the
    // display separator (Util::GetDisplayDecimalSeparator).
    static String FromDouble(double dValue, int iPrecision = -1, const checked_char& cFormat = checked_char());
    static String FromFloat(float fValue, int iPrecision = -1, const checked_char& cFormat = checked_char());

    // ---- Numbered argument substitution. A placeholder is '%' and one digit. Each call
    // replaces the leftmost occurrence of the lowest digit with the value's text, or
    // appends the text when no placeholder is left. Placeholders inside the value take
    // part in later calls.

    String Arg(const String& strValue) const;
    String Arg(const char* pszValue) const;
    String Arg(char cValue) const;
    String Arg(int16_t iValue, int iRadix = 10, const checked_uint& uWidth = checked_uint()) const;
    String Arg(uint16_t uValue, int iRadix = 10, const checked_uint& uWidth = checked_uint()) const;
    // Radix 16 of a negative value gives the two's complement digits of its width, no sign.
    String Arg(int iValue, int iRadix = 10, const checked_uint& uWidth = checked_uint()) const;
    String Arg(unsigned int uValue, int iRadix = 10, const checked_uint& uWidth = checked_uint()) const;
    String Arg(long lValue, int iRadix = 10, const checked_uint& uWidth = checked_uint()) const;
    String Arg(unsigned long ulValue, int iRadix = 10, const checked_uint& uWidth = checked_uint()) const;
    String Arg(long long llValue, int iRadix = 10, const checked_uint& uWidth = checked_uint()) const;
    String Arg(unsigned long long ullValue, int iRadix = 10, const checked_uint& uWidth = checked_uint()) const;
    String Arg(double dValue, int iPrecision = -1, const checked_char& cFormat = checked_char()) const;
    String Arg(float fValue, int iPrecision = -1, const checked_char& cFormat = checked_char()) const;
    // "%1" and "%2" replaced in one pass: a value that holds a placeholder itself (a file
    // name with "%2" in it) stays as it is.
    String Args(const String& strFirst, const String& strSecond) const;

    // ---- Parsing. The whole text must be one number of the type and range (white space
    // around it allowed, a comma or a full stop as the decimal point, full-width digits
    // and minus signs accepted). pbOk, when given, is set to false on entry and true on
    // success; every failure returns 0.

    int16_t ToInt16(bool* pbOk = nullptr, int iRadix = 10) const;
    uint16_t ToUInt16(bool* pbOk = nullptr, int iRadix = 10) const;
    int32_t ToInt(bool* pbOk = nullptr, int iRadix = 10) const;
    uint32_t ToUInt(bool* pbOk = nullptr, int iRadix = 10) const;
    long long ToInt64(bool* pbOk = nullptr, int iRadix = 10) const;
    unsigned long long ToUInt64(bool* pbOk = nullptr, int iRadix = 10) const;
    // As strtod. A blank text gives 0 with success; an empty text, or one that is not
    // valid UTF-8 or too long to normalise, fails.
    double ToDouble(bool* pbOk = nullptr) const;
    float ToFloat(bool* pbOk = nullptr) const;

    // The first step of every parser: trimmed, '.' and ',' and the display separator
    // turned into the process decimal point, full-width digits, minus signs and full
    // stops mapped to ASCII. Non-ASCII text that is not valid UTF-8 gives the empty text.
    String NormalizeNumber() const;

    // ---- Encodings

    // The text (up to its first NUL) converted to UTF-16 with a 0 unit after the units.
    // The empty SharedArray on failure, for 100,000 bytes or more, and for the empty
    // text in UTF-8.
    SharedArray<uint16_t> ToUnicode(int iEncoding = UTF8) const;
    // A platform string's text in UTF-8; the empty text for an empty string, one of more
    // than 1,000,000 UTF-16 units, or a failed conversion.
    static String FromCFString(const Util::CFStringHolder& holder);

private:
    struct Rep;
    explicit String(Rep* pRep) noexcept : m_pRep(pRep) {}
    static Rep* Allocate(uint32_t uLen);
    static String FromBytes(const char* p, size_t n);
    void Repoint(Rep* pNew) noexcept;
    char* WritableData() noexcept; // null for the empty text
    const char* Data() const noexcept;
    String ArgBytes(const char* p, size_t n) const;

    Rep* m_pRep;
};

// left shared, then += right.
String operator+(const String& strLeft, const String& strRight);
String operator+(const String& strLeft, const char* pszRight);

namespace Util
{
// The pieces of strText between the bytes c; an empty text gives no piece.
std::vector<String> Split(char c, const String& strText);

// The decimal separator of the user's locale, read once when the library loads
// (LC_NUMERIC of the environment, never through setlocale); '.' when it has none or it
// is not ASCII. Any thread.
char GetDisplayDecimalSeparator() noexcept;
// Reads the user's separator from the environment now, as the load-time read does; it
// does not change the display separator.
char ReadUserDecimalSeparator() noexcept;
// Replaces the display separator (for tests and for a host that knows better).
// Never while another thread formats or parses numbers.
void SetDisplayDecimalSeparator(char c) noexcept;
// The decimal point of the process's current numeric locale ('.' unless someone set it).
char GetProcessDecimalPoint() noexcept;

// The integer parsers behind String::ToInt16 ... ToUInt64 (see there).
int16_t ParseInt16(bool* pbOk, int iRadix, const String& strText);
uint16_t ParseUInt16(bool* pbOk, int iRadix, const String& strText);
int32_t ParseInt32(bool* pbOk, int iRadix, const String& strText);
uint32_t ParseUInt32(bool* pbOk, int iRadix, const String& strText);
long long ParseInt64(bool* pbOk, int iRadix, const String& strText);
unsigned long long ParseUInt64(bool* pbOk, int iRadix, const String& strText);

// True when *pc is a digit of the radix (2 to 36; any other radix has no digits).
bool IsRadixDigit(const char* pc, int iRadix) noexcept;

// Reads the digits at pCursor (uLeft bytes remain) into an accumulator of the width;
// advances pCursor and uLeft past them. Overflow sets bOk false and returns 0.
uint16_t AccumulateDigits16(const char*& pCursor, uint32_t& uLeft, int iRadix, bool& bOk) noexcept;
uint32_t AccumulateDigits32(const char*& pCursor, uint32_t& uLeft, int iRadix, bool& bOk) noexcept;
unsigned long long AccumulateDigits64(const char*& pCursor, uint32_t& uLeft, int iRadix, bool& bOk) noexcept;
} // namespace Util

template <>
struct std::hash<String>
{
    size_t operator()(const String& str) const noexcept;
};
