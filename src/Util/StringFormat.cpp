// Numbered argument substitution and number texts of String.

#include <atomic>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <locale.h>

#include "Util/String.h"

namespace
{
// The index is the digit's value, so 'A' stands at 10 and 'Z' at 35; the 36 entries set the upper
// radix limit in ValidRadix.
const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Room for 64 binary digits, a sign and the NUL.
constexpr size_t kDigitBuffer = 72;

// Falls back to decimal instead of failing. WriteDigits depends on this: radix 0 would divide by
// zero, and radix 1 would never bring the value down to 0.
int ValidRadix(int iRadix) noexcept
{
    return (iRadix >= 2 && iRadix <= 36) ? iRadix : 10;
}

// Writes the digits of uValue backwards, ending just before pEnd; returns the first.
char* WriteDigits(unsigned long long uValue, int iRadix, char* pEnd) noexcept
{
    const unsigned long long uRadix = static_cast<unsigned long long>(iRadix);
    char* p = pEnd;
    // The test comes last so that 0 still yields one digit. 255 in radix 16 writes 'F' (255 % 16 =
    // 15), then 'F' again from 15, and stops at 0.
    do
    {
        *--p = kDigits[uValue % uRadix];
        uValue /= uRadix;
    } while (uValue != 0);
    return p;
}

// The text of one integer: a sign, zeros up to the width, then the digits. Built on the
// stack unless the width asks for more room.
class NumberText
{
public:
    NumberText(bool bNegative, unsigned long long uMagnitude, int iRadix, const checked_uint& uWidth)
    {
        char digits[kDigitBuffer];
        char* pEnd = digits + sizeof digits;
        const char* pFirst = WriteDigits(uMagnitude, ValidRadix(iRadix), pEnd);
        const size_t nDigits = static_cast<size_t>(pEnd - pFirst);
        // The width counts digits without the sign and never cuts: -5 with width 3 has one digit,
        // gets two zeros and becomes "-005", four characters.
        const size_t nZeros = (uWidth.bValid && uWidth.uValue > nDigits) ? uWidth.uValue - nDigits : 0;
        m_n = (bNegative ? 1 : 0) + nZeros + nDigits;
        char* p = m_small;
        if (m_n > sizeof m_small)
        {
            m_big.reset(new char[m_n]);
            p = m_big.get();
        }
        // Taken before p moves past the sign, so that Data() begins at the '-'.
        m_p = p;
        if (bNegative)
            *p++ = '-';
        std::memset(p, '0', nZeros);
        std::memcpy(p + nZeros, pFirst, nDigits);
    }

    // Points into itself: never copied or moved (returned only by guaranteed elision).
    NumberText(const NumberText&) = delete;
    NumberText& operator=(const NumberText&) = delete;

    // No NUL is written after the text, so it must be read together with Size(), and only while
    // this object lives.
    const char* Data() const noexcept { return m_p; }
    size_t Size() const noexcept { return m_n; }
    String ToString() const { return String(m_p, static_cast<uint32_t>(m_n)); }

private:
    char m_small[2 * kDigitBuffer];
    std::unique_ptr<char[]> m_big;
    // Points at m_small or at the block m_big owns, whichever the constructor filled.
    const char* m_p = nullptr;
    size_t m_n = 0;
};

NumberText Unsigned(unsigned long long uValue, int iRadix, const checked_uint& uWidth)
{
    return NumberText(false, uValue, iRadix, uWidth);
}

NumberText Signed(long long iValue, int iRadix, const checked_uint& uWidth)
{
    // The magnitude of the most negative value has no signed form; unsigned arithmetic has it.
    const bool bNegative = iValue < 0;
    // For -5 the cast gives 2^64 - 5, and subtracting that from 0 wraps round to 5.
    const unsigned long long uMagnitude =
        bNegative ? 0ull - static_cast<unsigned long long>(iValue) : static_cast<unsigned long long>(iValue);
    return NumberText(bNegative, uMagnitude, iRadix, uWidth);
}

// The 64-bit forms honour only radix 16; every other radix gives decimal.
NumberText Signed64(long long llValue, int iRadix, const checked_uint& uWidth)
{
    // Hexadecimal shows the 64-bit pattern without a sign, so -1 gives sixteen 'F' digits.
    if (iRadix == 16)
        return Unsigned(static_cast<unsigned long long>(llValue), 16, uWidth);
    return Signed(llValue, 10, uWidth);
}

// ---- The display decimal separator

char ReadSeparatorFromEnvironment() noexcept
{
    char c = '.';
    // The environment's LC_ALL / LC_NUMERIC / LANG, without touching the process locale.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        return c;
    const char* psz = nl_langinfo_l(RADIXCHAR, loc);
    // Only the first byte is taken, and only if it is printable ASCII other than a space; an empty
    // text fails the first comparison with 0. Otherwise '.' stays.
    if (psz && psz[0] > 0 && psz[0] < 0x7F && psz[0] != ' ')
        c = psz[0];
    // psz may point into storage of loc, so its character has to be copied out before this.
    freelocale(loc);
    return c;
}

// 0 means not read yet. No real separator is 0, since the reader falls back to '.' and the setter
// replaces 0.
std::atomic<char> s_cDisplaySeparator{0};

// Reads the separator while the library loads.
const bool s_bSeparatorRead = (Util::GetDisplayDecimalSeparator(), true);
} // namespace

char Util::GetDisplayDecimalSeparator() noexcept
{
    char c = s_cDisplaySeparator.load(std::memory_order_acquire);
    if (c == 0)
    {
        char cExpected = 0;
        c = ReadSeparatorFromEnvironment();
        // If another thread stored a separator in the meantime, the exchange fails and puts that
        // value into cExpected. Both callers then return the same character, and a separator just
        // set explicitly is not overwritten.
        if (!s_cDisplaySeparator.compare_exchange_strong(cExpected, c, std::memory_order_acq_rel))
            c = cExpected;
    }
    return c;
}

char Util::ReadUserDecimalSeparator() noexcept
{
    // Reads the environment afresh and leaves the stored separator alone, so the result can differ
    // from GetDisplayDecimalSeparator after a Set call.
    return ReadSeparatorFromEnvironment();
}

void Util::SetDisplayDecimalSeparator(char c) noexcept
{
    // Storing 0 would mark the separator as unread, and the next Get would bring back the
    // environment's one.
    s_cDisplaySeparator.store(c ? c : '.', std::memory_order_release);
}

char Util::GetProcessDecimalPoint() noexcept
{
    // nl_langinfo reads the process's current numeric locale like localeconv, without
    // localeconv's shared result buffer.
    const char* psz = nl_langinfo(RADIXCHAR);
    return (psz && psz[0]) ? psz[0] : '.';
}

// ---- Integer and real texts

String String::FromInt(int32_t iValue, int iRadix, const checked_uint& uWidth)
{
    // A negative value keeps its sign in every radix: -1 in radix 16 is "-1" here, while Arg(int)
    // inserts "FFFFFFFF".
    return Signed(iValue, iRadix, uWidth).ToString();
}

String String::FromUInt(uint32_t uValue, int iRadix, const checked_uint& uWidth)
{
    return Unsigned(uValue, iRadix, uWidth).ToString();
}

String String::FromLong(long lValue, int iRadix, const checked_uint& uWidth)
{
    return Signed(lValue, iRadix, uWidth).ToString();
}

String String::FromULong(unsigned long ulValue, int iRadix, const checked_uint& uWidth)
{
    return Unsigned(ulValue, iRadix, uWidth).ToString();
}

String String::FromInt64(long long llValue, int iRadix, const checked_uint& uWidth)
{
    return Signed64(llValue, iRadix, uWidth).ToString();
}

String String::FromUInt64(unsigned long long ullValue, int iRadix, const checked_uint& uWidth)
{
    // Same radix rule as Signed64: 5 in radix 2 stays "5" here, while FromUInt gives "101".
    return Unsigned(ullValue, iRadix == 16 ? 16 : 10, uWidth).ToString();
}

String String::FromDouble(double dValue, int iPrecision, const checked_char& cFormat)
{
    char cLetter = 'f';
    // The letter goes into a printf format that is given a double, so only the floating-point
    // conversions pass. The test for 0 is needed because strchr also finds the terminating NUL.
    if (cFormat.bValid && cFormat.cValue && std::strchr("fFeEgG", cFormat.cValue))
        cLetter = cFormat.cValue;
    char szFormat[8];
    if (iPrecision == -1)
        std::snprintf(szFormat, sizeof szFormat, "%%%c", cLetter);
    else
    {
        // Negative precisions other than -1 turn into huge unsigned values and end up as 99. Two
        // digits at most keep the longest format, "%.99f", within szFormat.
        const unsigned uPrecision = static_cast<unsigned>(iPrecision) > 99 ? 99 : static_cast<unsigned>(iPrecision);
        std::snprintf(szFormat, sizeof szFormat, "%%.%u%c", uPrecision, cLetter);
    }
    char buf[1024];
    const int n = std::snprintf(buf, sizeof buf, szFormat, dValue);
    if (n <= 0)
        return String();
    const size_t nLen = static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1;
    // Whatever point the process locale gave the formatter, show the display separator.
    const char cSeparator = Util::GetDisplayDecimalSeparator();
    // The format asks for no digit grouping, so a '.' or ',' in the text can only be the decimal
    // point.
    for (size_t i = 0; i < nLen; ++i)
        if ((buf[i] == '.' && cSeparator != '.') || (buf[i] == ',' && cSeparator != ','))
            buf[i] = cSeparator;
    return String(buf, static_cast<uint32_t>(nLen));
}

String String::FromFloat(float fValue, int iPrecision, const checked_char& cFormat)
{
    // Widening exposes the float's own rounding: 0.1f at precision 10 gives 0.1000000015.
    return FromDouble(static_cast<double>(fValue), iPrecision, cFormat);
}

// ---- Numbered argument substitution

String String::ArgBytes(const char* pValue, size_t nValue) const
{
    const uint32_t uLen = GetLength();
    const char* p = GetCString();
    // The leftmost occurrence of the lowest digit.
    uint32_t uBest = 0;
    // 0 means no marker found; the digit '0' is a different, nonzero character.
    char cBest = 0;
    // Stops one short of the end, so a lone '%' there is no marker. Just one digit is read: "%10"
    // is marker 1 followed by a '0'.
    for (uint32_t i = 0; i + 1 < uLen; ++i)
    {
        if (p[i] != '%')
            continue;
        const char cDigit = p[i + 1];
        // The strict comparison keeps the leftmost of equal digits. One call fills one marker, so
        // "%2 of %1" takes its first value at %1 and the next call's at %2.
        if (cDigit >= '0' && cDigit <= '9' && (cBest == 0 || cDigit < cBest))
        {
            cBest = cDigit;
            uBest = i;
            if (cDigit == '0')
                break;
        }
    }
    // Without a marker the value is appended. For "ab%1c" the marker is at 2, so two bytes stay
    // before the value and 5 - 2 - 2 = 1 after it.
    const size_t nBefore = cBest ? uBest : uLen;
    const size_t nAfter = cBest ? uLen - uBest - 2 : 0;
    const size_t nTotal = nBefore + nValue + nAfter;
    if (nTotal == 0)
        return String();
    if (nValue == 0 && !cBest)
        return *this;
    // A plain cast would wrap a total past 32 bits to a small length, 0x100000005 to 5, and the
    // copies below would overrun it.
    Rep* pRep = Allocate(static_cast<uint32_t>(nTotal <= 0xFFFFFFFEu ? nTotal : 0xFFFFFFFFu));
    String strResult(pRep);
    char* pOut = strResult.WritableData();
    std::memcpy(pOut, p, nBefore);
    std::memcpy(pOut + nBefore, pValue, nValue);
    std::memcpy(pOut + nBefore + nValue, p + nBefore + 2, nAfter);
    return strResult;
}

String String::Args(const String& strFirst, const String& strSecond) const
{
    String strOut;
    const uint32_t uLength = GetLength();
    uint32_t uFrom = 0;
    // One pass over the original text: every %1 and %2 is replaced, and inserted text is not
    // scanned again. A "%2" inside strFirst therefore survives, which chained Arg calls would
    // replace.
    for (uint32_t u = 0; u + 1 < uLength; ++u)
    {
        if ((*this)[u] != '%' || ((*this)[u + 1] != '1' && (*this)[u + 1] != '2'))
            continue;
        strOut += Mid(uFrom, checked_uint(u - uFrom));
        strOut += (*this)[u + 1] == '1' ? strFirst : strSecond;
        uFrom = u + 2;
        // Together with the loop's own step this skips the marker's digit.
        ++u;
    }
    // The rest after the last marker, or the whole text if there was none; unlike Arg, unused
    // values are not appended.
    strOut += Mid(uFrom);
    return strOut;
}

String String::Arg(const String& strValue) const
{
    if (IsEmpty())
        return strValue;
    return ArgBytes(strValue.GetCString(), strValue.GetLength());
}

String String::Arg(const char* pszValue) const
{
    // Null counts as empty text, so the marker is still removed: "a%1b" becomes "ab".
    return ArgBytes(pszValue ? pszValue : "", pszValue ? std::strlen(pszValue) : 0);
}

String String::Arg(char cValue) const
{
    return ArgBytes(&cValue, 1);
}

String String::Arg(int16_t iValue, int iRadix, const checked_uint& uWidth) const
{
    // Radix 16 is not special here as it is for int: -1 is inserted as "-1".
    const NumberText text = Signed(iValue, iRadix, uWidth);
    return ArgBytes(text.Data(), text.Size());
}

String String::Arg(uint16_t uValue, int iRadix, const checked_uint& uWidth) const
{
    const NumberText text = Unsigned(uValue, iRadix, uWidth);
    return ArgBytes(text.Data(), text.Size());
}

String String::Arg(int iValue, int iRadix, const checked_uint& uWidth) const
{
    // Radix 16 shows the two's complement digits of the 32 bits, without a sign.
    const NumberText text =
        iRadix == 16 ? Unsigned(static_cast<unsigned int>(iValue), 16, uWidth) : Signed(iValue, iRadix, uWidth);
    return ArgBytes(text.Data(), text.Size());
}

String String::Arg(unsigned int uValue, int iRadix, const checked_uint& uWidth) const
{
    const NumberText text = Unsigned(uValue, iRadix, uWidth);
    return ArgBytes(text.Data(), text.Size());
}

String String::Arg(long lValue, int iRadix, const checked_uint& uWidth) const
{
    // Radix 16 shows the two's complement digits of all the bits of a long.
    const NumberText text =
        iRadix == 16 ? Unsigned(static_cast<unsigned long>(lValue), 16, uWidth) : Signed(lValue, iRadix, uWidth);
    return ArgBytes(text.Data(), text.Size());
}

String String::Arg(unsigned long ulValue, int iRadix, const checked_uint& uWidth) const
{
    const NumberText text = Unsigned(ulValue, iRadix, uWidth);
    return ArgBytes(text.Data(), text.Size());
}

String String::Arg(long long llValue, int iRadix, const checked_uint& uWidth) const
{
    // Radices other than 16 fall back to decimal: 8 in radix 8 is inserted as "8", where the int
    // overload inserts "10".
    const NumberText text = Signed64(llValue, iRadix, uWidth);
    return ArgBytes(text.Data(), text.Size());
}

String String::Arg(unsigned long long ullValue, int iRadix, const checked_uint& uWidth) const
{
    const NumberText text = Unsigned(ullValue, iRadix == 16 ? 16 : 10, uWidth);
    return ArgBytes(text.Data(), text.Size());
}

String String::Arg(double dValue, int iPrecision, const checked_char& cFormat) const
{
    // Going through FromDouble gives the inserted number the display separator.
    return Arg(FromDouble(dValue, iPrecision, cFormat));
}

String String::Arg(float fValue, int iPrecision, const checked_char& cFormat) const
{
    return Arg(FromFloat(fValue, iPrecision, cFormat));
}
