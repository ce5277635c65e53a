// Number parsing of String: normalisation, digit accumulation and the typed parsers.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Util/CharCategoryTable.h"
#include "Util/String.h"

namespace
{
int DigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

bool IsAscii(const char* p, uint32_t n) noexcept
{
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<uint8_t>(p[i]) >= 0x80)
            return false;
    return true;
}

// The value of c as a digit of the radix (2 to 36), or -1.
inline int DigitIn(char c, int iRadix) noexcept
{
    const int d = DigitValue(c);
    return d < iRadix ? d : -1;
}

// Reads digits while they last; overflow of U fails. kRadix 0 means iRadix at run time;
// the usual radices get their limits as constants.
template <typename U, int kRadix>
U AccumulateIn(const char*& pCursor, uint32_t& uLeft, int iRadix, bool& bOk) noexcept
{
    const int iR = kRadix ? kRadix : iRadix;
    constexpr U kMax = std::numeric_limits<U>::max();
    const U uRadix = static_cast<U>(iR);
    const U uLimit = kMax / uRadix;
    const U uLastDigit = kMax % uRadix;
    U uValue = 0;
    int iDigit;
    while (uLeft != 0 && (iDigit = DigitIn(*pCursor, iR)) >= 0)
    {
        const U d = static_cast<U>(iDigit);
        if (uValue > uLimit || (uValue == uLimit && d > uLastDigit))
        {
            bOk = false;
            return 0;
        }
        uValue = static_cast<U>(uValue * uRadix + d);
        ++pCursor;
        --uLeft;
    }
    return uValue;
}

template <typename U>
U Accumulate(const char*& pCursor, uint32_t& uLeft, int iRadix, bool& bOk) noexcept
{
    bOk = true;
    if (iRadix == 10)
        return AccumulateIn<U, 10>(pCursor, uLeft, iRadix, bOk);
    if (iRadix == 16)
        return AccumulateIn<U, 16>(pCursor, uLeft, iRadix, bOk);
    if (iRadix < 2 || iRadix > 36)
        return 0; // no radix: no digits to read
    return AccumulateIn<U, 0>(pCursor, uLeft, iRadix, bOk);
}

// Parses the normalised text as one integer of type T; every refusal returns 0 with
// *pbOk false.
template <typename T>
T ParseInteger(bool* pbOk, int iRadix, const String& strText)
{
    using U = std::make_unsigned_t<T>;
    constexpr bool bSigned = std::is_signed_v<T>;
    if (pbOk)
        *pbOk = false;
    // Plain ASCII needs no normalisation here: a '.' or ',' (which it would turn into the
    // decimal point) fails as a non-digit all the same.
    const char* p = strText.GetCString();
    uint32_t uLeft = strText.GetLength();
    String strNorm;
    if (!IsAscii(p, uLeft))
    {
        strNorm = strText.NormalizeNumber();
        p = strNorm.GetCString();
        uLeft = strNorm.GetLength();
    }
    while (uLeft != 0 && Util::IsWhiteSpace(*p))
        ++p, --uLeft;
    bool bNegative = false;
    if (uLeft != 0 && (*p == '+' || (bSigned && *p == '-')))
    {
        bNegative = *p == '-';
        ++p, --uLeft;
    }
    if (uLeft == 0 || iRadix < 2 || iRadix > 36 || DigitIn(*p, iRadix) < 0)
        return 0;
    bool bOk = false;
    // The accumulator of the type's width (16, 32 or 64 bits), as Util::AccumulateDigitsNN.
    using Acc =
        std::conditional_t<sizeof(U) <= 2, uint16_t, std::conditional_t<sizeof(U) == 4, uint32_t, unsigned long long>>;
    const U uMagnitude = Accumulate<Acc>(p, uLeft, iRadix, bOk);
    if (!bOk)
        return 0;
    while (uLeft != 0 && Util::IsWhiteSpace(*p))
        ++p, --uLeft;
    if (uLeft != 0)
        return 0;
    T result;
    if constexpr (bSigned)
    {
        constexpr U kPositiveMax = static_cast<U>(std::numeric_limits<T>::max());
        if (uMagnitude > kPositiveMax && !(bNegative && uMagnitude == kPositiveMax + 1))
            return 0;
        // Two's complement negation in the unsigned type reaches the most negative value.
        result = static_cast<T>(bNegative ? static_cast<U>(U(0) - uMagnitude) : uMagnitude);
    }
    else
        result = static_cast<T>(uMagnitude);
    if (pbOk)
        *pbOk = true;
    return result;
}

// The UTF-16 units that normalisation maps to ASCII.
uint16_t MapNumberUnit(uint16_t u, char cPoint) noexcept
{
    if (u >= 0xFF10 && u <= 0xFF19)
        return static_cast<uint16_t>('0' + (u - 0xFF10));
    if (u == 0x2212 || u == 0xFF0D)
        return '-';
    if (u == 0x3002 || u == 0xFF0E)
        return static_cast<uint8_t>(cPoint);
    return u;
}
} // namespace

bool Util::IsRadixDigit(const char* pc, int iRadix) noexcept
{
    return pc && iRadix >= 2 && iRadix <= 36 && DigitIn(*pc, iRadix) >= 0;
}

uint16_t Util::AccumulateDigits16(const char*& pCursor, uint32_t& uLeft, int iRadix, bool& bOk) noexcept
{
    return Accumulate<uint16_t>(pCursor, uLeft, iRadix, bOk);
}

uint32_t Util::AccumulateDigits32(const char*& pCursor, uint32_t& uLeft, int iRadix, bool& bOk) noexcept
{
    return Accumulate<uint32_t>(pCursor, uLeft, iRadix, bOk);
}

unsigned long long Util::AccumulateDigits64(const char*& pCursor, uint32_t& uLeft, int iRadix, bool& bOk) noexcept
{
    return Accumulate<unsigned long long>(pCursor, uLeft, iRadix, bOk);
}

int16_t Util::ParseInt16(bool* pbOk, int iRadix, const String& strText)
{
    return ParseInteger<int16_t>(pbOk, iRadix, strText);
}

uint16_t Util::ParseUInt16(bool* pbOk, int iRadix, const String& strText)
{
    return ParseInteger<uint16_t>(pbOk, iRadix, strText);
}

int32_t Util::ParseInt32(bool* pbOk, int iRadix, const String& strText)
{
    return ParseInteger<int32_t>(pbOk, iRadix, strText);
}

uint32_t Util::ParseUInt32(bool* pbOk, int iRadix, const String& strText)
{
    return ParseInteger<uint32_t>(pbOk, iRadix, strText);
}

long long Util::ParseInt64(bool* pbOk, int iRadix, const String& strText)
{
    return ParseInteger<long long>(pbOk, iRadix, strText);
}

unsigned long long Util::ParseUInt64(bool* pbOk, int iRadix, const String& strText)
{
    return ParseInteger<unsigned long long>(pbOk, iRadix, strText);
}

int16_t String::ToInt16(bool* pbOk, int iRadix) const
{
    return Util::ParseInt16(pbOk, iRadix, *this);
}

uint16_t String::ToUInt16(bool* pbOk, int iRadix) const
{
    return Util::ParseUInt16(pbOk, iRadix, *this);
}

int32_t String::ToInt(bool* pbOk, int iRadix) const
{
    return Util::ParseInt32(pbOk, iRadix, *this);
}

uint32_t String::ToUInt(bool* pbOk, int iRadix) const
{
    return Util::ParseUInt32(pbOk, iRadix, *this);
}

long long String::ToInt64(bool* pbOk, int iRadix) const
{
    return Util::ParseInt64(pbOk, iRadix, *this);
}

unsigned long long String::ToUInt64(bool* pbOk, int iRadix) const
{
    return Util::ParseUInt64(pbOk, iRadix, *this);
}

double String::ToDouble(bool* pbOk) const
{
    if (pbOk)
        *pbOk = false;
    if (IsEmpty())
        return 0.0;
    const uint32_t uLen = GetLength();
    const char* pText = GetCString();
    if (Util::GetProcessDecimalPoint() == '.' && IsAscii(pText, uLen))
    {
        // Nothing to normalise unless a ',' or the display separator must become '.'.
        const char cDisplay = Util::GetDisplayDecimalSeparator();
        const bool bPlain = !std::memchr(pText, ',', uLen) && (cDisplay == '.' || !std::memchr(pText, cDisplay, uLen));
        if (bPlain)
        {
            uint32_t uFirst = 0;
            while (uFirst < uLen && Util::IsWhiteSpace(pText[uFirst]))
                ++uFirst;
            if (uFirst == uLen)
            {
                if (pbOk)
                    *pbOk = true; // blank text reads as 0
                return 0.0;
            }
            const char* pStop = pText + uLen;
            // The standard reader first (it is several times faster); anything it leaves
            // to strtod (a '+', hexadecimal, a value out of range) goes there.
            double dFast = 0.0;
            const auto fast = std::from_chars(pText + uFirst, pStop, dFast);
            if (fast.ec == std::errc() && fast.ptr == pStop)
            {
                if (pbOk)
                    *pbOk = true;
                return dFast;
            }
            char* pEnd = nullptr;
            const double d = std::strtod(pText + uFirst, &pEnd);
            if (pEnd == pText + uFirst)
                return 0.0;
            for (; pEnd < pStop; ++pEnd)
                if (!Util::IsWhiteSpace(*pEnd))
                    return 0.0;
            if (pbOk)
                *pbOk = true;
            return d;
        }
    }
    const String strNorm = NormalizeNumber();
    if (strNorm.IsEmpty())
    {
        // A blank text reads as 0; text that could not be normalised (not UTF-8, too
        // long to convert) is refused.
        if (pbOk && Trimmed().IsEmpty())
            *pbOk = true;
        return 0.0;
    }
    const char* p = strNorm.GetCString();
    char* pEnd = nullptr;
    const double d = std::strtod(p, &pEnd);
    if (pEnd != p + strNorm.GetLength())
        return 0.0;
    if (pbOk)
        *pbOk = true;
    return d;
}

float String::ToFloat(bool* pbOk) const
{
    const double d = ToDouble(pbOk);
    // Beyond the float range: infinite (a plain narrowing would be undefined there).
    if (std::fabs(d) > std::numeric_limits<float>::max() && !std::isnan(d))
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(d > 0 ? 1 : -1));
    return static_cast<float>(d);
}

String String::NormalizeNumber() const
{
    if (IsEmpty())
        return *this;
    const char cPoint = Util::GetProcessDecimalPoint();
    const char cDisplay = Util::GetDisplayDecimalSeparator();
    String strText = Trimmed();
    if (strText.IsEmpty())
        return strText;
    bool bNonAscii = false;
    bool bChange = false;
    for (uint32_t i = 0, n = strText.GetLength(); i < n; ++i)
    {
        const char c = strText.GetCString()[i];
        if (static_cast<uint8_t>(c) >= 0x80)
            bNonAscii = true;
        else if (c != cPoint && (c == '.' || c == ',' || c == cDisplay))
            bChange = true;
    }
    if (bChange)
    {
        for (uint32_t i = 0, n = strText.GetLength(); i < n; ++i)
        {
            const char c = static_cast<const String&>(strText)[i];
            if (c != cPoint && (c == '.' || c == ',' || c == cDisplay))
                strText[i] = cPoint;
        }
    }
    if (!bNonAscii)
        return strText;
    SharedArray<uint16_t> units = strText.ToUnicode(UTF8);
    if (units.IsNull())
        return String();
    for (uint16_t* pu = units.Get(); *pu; ++pu)
        *pu = MapNumberUnit(*pu, cPoint);
    return String(units.Get(), UTF8);
}
