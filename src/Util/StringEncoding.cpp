// UTF-16 conversions of String through iconv, and reading platform strings.

#include <bit>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <string>

#include "Util/CFStringHolder.h"
#include "Util/String.h"

static_assert(std::endian::native == std::endian::little, "UTF-16 units are exchanged as UTF-16LE");

namespace
{
constexpr size_t kConversionLimit = 100000;      // bytes or units; at or above it fails
constexpr size_t kPlatformStringLimit = 1000000; // UTF-16 units that still convert
constexpr const char* kUTF16 = "UTF-16LE";

// The character set of the user's locale, read once.
const char* ApplicationCharset()
{
    static const std::string s_strCharset = [] {
        std::string str = "UTF-8";
        locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (loc != static_cast<locale_t>(0))
        {
            const char* psz = nl_langinfo_l(CODESET, loc);
            if (psz && *psz)
                str = psz;
            freelocale(loc);
        }
        return str;
    }();
    return s_strCharset.c_str();
}

const char* CharsetOf(int iEncoding)
{
    if (iEncoding == String::UTF8)
        return "UTF-8";
    if (iEncoding == String::ApplicationText)
        return ApplicationCharset();
    return "MACINTOSH";
}

// One conversion in a single call into a buffer sized for the worst case. Returns the
// bytes written, or false when the converter cannot be made, the input is not valid in
// its encoding, or the output does not fit.
bool Convert(const char* pszTo, const char* pszFrom, const char* pIn, size_t nIn, char* pOut, size_t nRoom,
             size_t& nWritten)
{
    iconv_t cd = iconv_open(pszTo, pszFrom);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char* pInCursor = const_cast<char*>(pIn);
    size_t nInLeft = nIn;
    char* pOutCursor = pOut;
    size_t nOutLeft = nRoom;
    bool bOk = iconv(cd, &pInCursor, &nInLeft, &pOutCursor, &nOutLeft) != static_cast<size_t>(-1) && nInLeft == 0;
    if (bOk)
        bOk = iconv(cd, nullptr, nullptr, &pOutCursor, &nOutLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    nWritten = nRoom - nOutLeft;
    return bOk;
}

// UTF-16 units (n of them) into the chosen 8-bit encoding; the empty text on failure.
String FromUnits(const uint16_t* pUnits, size_t n, const char* pszCharset, size_t nRoomPerUnit)
{
    const size_t nRoom = nRoomPerUnit * n;
    std::unique_ptr<char[]> out(new char[nRoom + 1]);
    size_t nWritten = 0;
    if (!Convert(pszCharset, kUTF16, reinterpret_cast<const char*>(pUnits), 2 * n, out.get(), nRoom, nWritten))
        return String();
    out[nWritten] = '\0';
    return String(out.get());
}
} // namespace

SharedArray<uint16_t> String::ToUnicode(int iEncoding) const
{
    const char* pIn = GetCString();
    const size_t n = strnlen(pIn, kConversionLimit);
    if (n == kConversionLimit)
        return SharedArray<uint16_t>();
    if (n == 0)
    {
        // UTF-8 has nothing to convert; the other encodings give just the terminator.
        if (iEncoding == UTF8)
            return SharedArray<uint16_t>();
        SharedArray<uint16_t> units(new uint16_t[1]);
        units[0] = 0;
        return units;
    }
    SharedArray<uint16_t> units(new uint16_t[n + 1]);
    size_t nWritten = 0;
    if (!Convert(kUTF16, CharsetOf(iEncoding), pIn, n, reinterpret_cast<char*>(units.Get()), 2 * n, nWritten))
        return SharedArray<uint16_t>();
    const size_t nUnits = nWritten / 2;
    units[nUnits] = 0;
    units[n] = 0;
    return units;
}

String::String(const uint16_t* pUnits, int iEncoding) : m_pRep(nullptr)
{
    if (!pUnits || pUnits[0] == 0)
        return;
    size_t n = 0;
    while (n < kConversionLimit && pUnits[n] != 0)
        ++n;
    if (n == kConversionLimit)
        return;
    *this = FromUnits(pUnits, n, CharsetOf(iEncoding), 5);
}

String String::FromCFString(const Util::CFStringHolder& holder)
{
    const size_t n = holder.GetLength();
    if (n == 0 || n > kPlatformStringLimit)
        return String();
    return FromUnits(holder.GetUnits(), n, "UTF-8", 4);
}
