/*
 * Implements the storage, comparison, search and editing side of the text handle. Operations that
 * need new text get a block from Allocate, with a share count of 1, fill it, and then either wrap
 * it in a new handle or pass it to Repoint, which drops the old block. The fill comes before
 * Repoint because the source bytes may lie in the block being dropped. Results that equal an
 * existing text are often shared instead of copied, and an empty result holds no block. Some
 * operations work by stored length and others stop at the first NUL, so texts with inner NUL bytes
 * need care.
 */
#include "Util/String.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "Util/CharCategoryTable.h"
#include "Util/SharedCount.h"

// One heap block per text: the share count, the byte length, then the bytes and a NUL.
struct String::Rep
{
    Util::SharedCount count;
    // Bytes of text without the closing NUL. It can exceed strlen, since a text may hold NUL bytes
    // inside.
    uint32_t uLength;

    // The text starts right behind the header, so this is valid only for a Rep placed in a block
    // from Allocate, which reserves room for the bytes and the NUL.
    char* Bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
};

namespace
{
// One below the uint32_t maximum, so a length plus one still fits in 32 bits: 0xFFFFFFFE + 1 =
// 0xFFFFFFFF. Loops and index steps here rely on that.
constexpr uint32_t kMaxLength = 0xFFFFFFFEu;

// Leaves bytes of 0x80 and above alone, so folding never alters part of a UTF-8 multi-byte
// character.
char FoldAscii(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Tests the size before narrowing it; a sum of 0x100000005 would otherwise become a length of 5
// and the copy that follows would overrun the block.
uint32_t CheckedLength(size_t n)
{
    if (n > kMaxLength)
        throw std::length_error("String: text longer than 4 GiB");
    return static_cast<uint32_t>(n);
}

// Both sides must have n readable bytes; NUL bytes are compared like others and do not end the
// comparison.
bool SameBytes(const char* a, const char* b, uint32_t n, bool bCaseSensitive) noexcept
{
    if (bCaseSensitive)
        return std::memcmp(a, b, n) == 0;
    for (uint32_t i = 0; i < n; ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}
// Length of the well-formed UTF-8 multi-byte sequence at p (uLeft bytes available), or 0.
uint32_t Utf8Sequence(const char* p, uint32_t uLeft) noexcept
{
    // Reads p[0] without a check, so uLeft must be at least 1. ASCII bytes, stray continuation
    // bytes and the leads C0, C1 and F5 to FF end in the 0 result.
    const uint8_t b0 = static_cast<uint8_t>(p[0]);
    uint32_t uLen;
    uint8_t uLow = 0x80, uHigh = 0xBF; // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF)
        uLen = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        uLen = 3;
        // The second byte's range narrows for four leads: E0 and F0 would otherwise admit overlong
        // forms, ED the surrogates U+D800 to U+DFFF, and F4 values above U+10FFFF.
        if (b0 == 0xE0)
            uLow = 0xA0;
        else if (b0 == 0xED)
            uHigh = 0x9F;
    }
    else if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        uLen = 4;
        if (b0 == 0xF0)
            uLow = 0x90;
        else if (b0 == 0xF4)
            uHigh = 0x8F;
    }
    else
        return 0;
    if (uLeft < uLen)
        return 0;
    const uint8_t b1 = static_cast<uint8_t>(p[1]);
    if (b1 < uLow || b1 > uHigh)
        return 0;
    for (uint32_t k = 2; k < uLen; ++k)
        if ((static_cast<uint8_t>(p[k]) & 0xC0) != 0x80)
            return 0;
    return uLen;
}

// One step of a white-space scan: a whole UTF-8 character, or a single byte where the
// bytes are not UTF-8. The byte 0xA0 is white space on its own (Latin-1) and as the
// UTF-8 no-break space C2 A0, but never as the last byte of another UTF-8 character
// (such as "\xC3\xA0"), which trimming must not cut apart.
struct TextUnit
{
    uint32_t uLen;
    bool bWhite;
};

// Needs i < uEnd. ASCII gives no multi-byte sequence and so takes the single-byte path, as does a
// malformed byte; uLen is therefore at least 1 and a scan always moves on.
TextUnit UnitAt(const char* p, uint32_t i, uint32_t uEnd) noexcept
{
    const uint32_t uSeq = Utf8Sequence(p + i, uEnd - i);
    if (uSeq != 0)
        return {uSeq, uSeq == 2 && static_cast<uint8_t>(p[i]) == 0xC2 && static_cast<uint8_t>(p[i + 1]) == 0xA0};
    return {1, Util::IsWhiteSpace(p[i])};
}

// Steps back from uEnd, which must be greater than uBegin. A final continuation byte may belong to
// a character of 2 to 4 bytes, so each possible start is tried without going below uBegin.
TextUnit UnitBefore(const char* p, uint32_t uBegin, uint32_t uEnd) noexcept
{
    if ((static_cast<uint8_t>(p[uEnd - 1]) & 0xC0) == 0x80)
    {
        // The sequence must end exactly at uEnd. For C3 A0 A0, k = 2 starts on a continuation byte
        // and k = 3 finds a sequence of length 2, not 3, so the last A0 counts as a lone
        // white-space byte and C3 A0 stays whole.
        for (uint32_t k = 2; k <= 4 && k <= uEnd - uBegin; ++k)
            if (Utf8Sequence(p + uEnd - k, k) == k)
                return UnitAt(p, uEnd - k, uEnd);
    }
    return {1, Util::IsWhiteSpace(p[uEnd - 1])};
}
} // namespace

// ---- Representation

String::Rep* String::Allocate(uint32_t uLen)
{
    if (uLen > kMaxLength)
        throw std::length_error("String: text longer than 4 GiB");
    void* pBlock = ::operator new(sizeof(Rep) + size_t(uLen) + 1);
    Rep* pRep = new (pBlock) Rep{Util::SharedCount(1), uLen};
    pRep->Bytes()[uLen] = '\0';
    return pRep;
}

String String::FromBytes(const char* p, size_t n)
{
    if (n == 0)
        return String();
    Rep* pRep = Allocate(CheckedLength(n));
    std::memcpy(pRep->Bytes(), p, n);
    return String(pRep);
}

// Takes over the caller's share of pNew without adding one, and gives up this handle's share of
// the old block. Release reports when that share was the last, and the block is then destroyed by
// hand because it was built with placement new.
void String::Repoint(Rep* pNew) noexcept
{
    Rep* pOld = m_pRep;
    m_pRep = pNew;
    if (pOld && pOld->count.Release())
    {
        pOld->~Rep();
        ::operator delete(pOld);
    }
}

// Does not separate shared buffers, so writing is allowed only on a handle whose block was just
// made and has no other holder.
char* String::WritableData() noexcept
{
    return m_pRep ? m_pRep->Bytes() : nullptr;
}

const char* String::Data() const noexcept
{
    return m_pRep ? m_pRep->Bytes() : "";
}

// ---- Making, sharing and reading

String::String(const char* psz) : m_pRep(nullptr)
{
    if (psz && *psz)
        *this = FromBytes(psz, std::strlen(psz));
}

String::String(const char* p, uint32_t uMaxLen) : m_pRep(nullptr)
{
    if (p && *p && uMaxLen)
        *this = FromBytes(p, strnlen(p, uMaxLen));
}

String::String(const String& other) noexcept : m_pRep(other.m_pRep)
{
    if (m_pRep)
        m_pRep->count.Add();
}

String::~String()
{
    Repoint(nullptr);
}

String& String::operator=(const String& other) noexcept
{
    if (other.m_pRep != m_pRep)
    {
        // Repoint takes over a share and adds none, so the new one is counted here. The pointer
        // test above also covers self-assignment.
        if (other.m_pRep)
            other.m_pRep->count.Add();
        Repoint(other.m_pRep);
    }
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other)
    {
        // The share moves without touching the count. If both handles held the same block with
        // count 2, Repoint releases one share and leaves 1, which is right because the other
        // handle is now empty.
        Rep* pTaken = other.m_pRep;
        other.m_pRep = nullptr;
        Repoint(pTaken);
    }
    return *this;
}

String& String::operator=(const char* psz)
{
    // The temporary copies the bytes before the old block is released, so psz may point into this
    // handle's own text.
    return *this = String(psz);
}

uint32_t String::GetLength() const noexcept
{
    return m_pRep ? m_pRep->uLength : 0;
}

const char* String::GetCString() const noexcept
{
    return Data();
}

int32_t String::GetShareCount() const noexcept
{
    return m_pRep ? m_pRep->count.Get() : 1;
}

// ---- Comparing

int String::Compare(const char* a, const char* b) noexcept
{
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    // strcmp promises only a sign, so the result is reduced to -1, 0 or 1.
    const int i = std::strcmp(a, b);
    return (i > 0) - (i < 0);
}

bool String::operator==(const String& other) const noexcept
{
    // Handles on one block are equal without reading it. Otherwise the stored lengths are not
    // consulted: texts that differ only after their first NUL are equal.
    return m_pRep == other.m_pRep || Compare(Data(), other.Data()) == 0;
}

bool String::operator<(const String& other) const noexcept
{
    return Compare(Data(), other.Data()) < 0;
}

bool String::operator<=(const String& other) const noexcept
{
    return Compare(Data(), other.Data()) <= 0;
}

bool String::operator==(const char* psz) const noexcept
{
    return psz && Compare(Data(), psz) == 0;
}

bool String::operator<(const char* psz) const noexcept
{
    return psz && Compare(Data(), psz) < 0;
}

bool String::operator<=(const char* psz) const noexcept
{
    return psz && Compare(Data(), psz) <= 0;
}

// ---- Searching

checked_uint String::FindChar(char c, uint32_t uFrom, bool bCaseSensitive) const noexcept
{
    const uint32_t uLen = GetLength();
    if (uFrom >= uLen)
        return checked_uint();
    const char* p = Data();
    if (bCaseSensitive)
    {
        // Searches by stored length, so it also finds bytes behind an inner NUL, which Find does
        // not.
        const void* pHit = std::memchr(p + uFrom, c, uLen - uFrom);
        if (!pHit)
            return checked_uint();
        return checked_uint(static_cast<uint32_t>(static_cast<const char*>(pHit) - p));
    }
    const char cFolded = FoldAscii(c);
    for (uint32_t i = uFrom; i < uLen; ++i)
        if (FoldAscii(p[i]) == cFolded)
            return checked_uint(i);
    return checked_uint();
}

checked_uint String::FindCharReverse(char c, const checked_uint& uStart, bool bCaseSensitive) const noexcept
{
    const uint32_t uLen = GetLength();
    if (uLen == 0)
        return checked_uint();
    // A valid start at or past the end is a miss; it is not pulled back to the last byte.
    const uint32_t uFrom = uStart.bValid ? uStart.uValue : uLen - 1;
    if (uFrom >= uLen)
        return checked_uint();
    const char* p = Data();
    const char cFolded = bCaseSensitive ? c : FoldAscii(c);
    // The decrement sits in the test, so the body sees uFrom down to 0 and the unsigned index
    // never wraps there. From uFrom = 2 it visits 2, 1, 0.
    for (uint32_t i = uFrom + 1; i-- > 0;)
    {
        const char b = bCaseSensitive ? p[i] : FoldAscii(p[i]);
        if (b == cFolded)
            return checked_uint(i);
    }
    return checked_uint();
}

checked_uint String::Find(const char* pszPattern, uint32_t uFrom, bool bCaseSensitive) const noexcept
{
    const uint32_t uLen = GetLength();
    if (uFrom >= uLen || !pszPattern)
        return checked_uint();
    // The search runs over the NUL-terminated text from uFrom.
    const char* p = Data();
    const size_t nHay = strnlen(p + uFrom, uLen - uFrom);
    const size_t nPat = std::strlen(pszPattern);
    if (nPat == 0)
        return checked_uint(uFrom);
    if (nPat > nHay)
        return checked_uint();
    if (bCaseSensitive)
    {
        const char* pHit = std::strstr(p + uFrom, pszPattern);
        return pHit ? checked_uint(static_cast<uint32_t>(pHit - p)) : checked_uint();
    }
    const char cFirst = FoldAscii(pszPattern[0]);
    // The bound keeps the whole pattern before the first NUL: with uFrom 2, nHay 5 and nPat 3, i
    // runs from 2 to 4. The first-byte test avoids most full comparisons.
    for (size_t i = uFrom; i + nPat <= uFrom + nHay; ++i)
        if (FoldAscii(p[i]) == cFirst && SameBytes(p + i, pszPattern, static_cast<uint32_t>(nPat), false))
            return checked_uint(static_cast<uint32_t>(i));
    return checked_uint();
}

// Compares by stored length, inner NUL bytes included. An empty prefix matches any text.
bool String::StartsWith(const String& strPrefix, bool bCaseSensitive) const noexcept
{
    const uint32_t n = strPrefix.GetLength();
    return n <= GetLength() && SameBytes(Data(), strPrefix.Data(), n, bCaseSensitive);
}

bool String::EndsWith(const String& strSuffix, bool bCaseSensitive) const noexcept
{
    const uint32_t n = strSuffix.GetLength();
    const uint32_t uLen = GetLength();
    return n <= uLen && SameBytes(Data() + (uLen - n), strSuffix.Data(), n, bCaseSensitive);
}

// ---- New texts from the receiver

String String::Left(uint32_t n) const
{
    const uint32_t uLen = GetLength();
    return FromBytes(Data(), n < uLen ? n : uLen);
}

String String::Right(uint32_t n) const
{
    const uint32_t uLen = GetLength();
    const uint32_t uTake = n < uLen ? n : uLen;
    return FromBytes(Data() + (uLen - uTake), uTake);
}

String String::Mid(uint32_t uPos, const checked_uint& uLen) const
{
    const uint32_t uTotal = GetLength();
    if (uPos >= uTotal)
        return String();
    // Works with what remains instead of adding uPos and uLen, a sum that could wrap. For 10
    // bytes, uPos 7 and uLen 5, uRest is 3 and 3 bytes are taken.
    const uint32_t uRest = uTotal - uPos;
    const uint32_t uTake = (uLen.bValid && uLen.uValue < uRest) ? uLen.uValue : uRest;
    return FromBytes(Data() + uPos, uTake);
}

String String::Trimmed() const
{
    const uint32_t uLen = GetLength();
    const char* p = Data();
    uint32_t uFirst = 0;
    while (uFirst < uLen)
    {
        const TextUnit unit = UnitAt(p, uFirst, uLen);
        if (!unit.bWhite)
            break;
        uFirst += unit.uLen;
    }
    uint32_t uEnd = uLen;
    // Stops at uFirst, so a text of white space alone, where uFirst has already reached uLen,
    // skips this loop and yields the empty text.
    while (uEnd > uFirst)
    {
        const TextUnit unit = UnitBefore(p, uFirst, uEnd);
        if (!unit.bWhite)
            break;
        uEnd -= unit.uLen;
    }
    if (uFirst == 0 && uEnd == uLen)
        return *this;
    return FromBytes(p + uFirst, uEnd - uFirst);
}

String String::Simplified() const
{
    const uint32_t uLen = GetLength();
    if (uLen == 0)
        return *this;
    // The input length is always enough: each gap that yields one blank took up at least one byte.
    Rep* pRep = Allocate(uLen);
    // Owns the block from here on, so an early return frees it.
    String strResult(pRep);
    const char* p = Data();
    char* pOut = pRep->Bytes();
    uint32_t k = 0;
    bool bGap = false;
    for (uint32_t i = 0; i < uLen;)
    {
        const TextUnit unit = UnitAt(p, i, uLen);
        // A gap is only noted here and written before the next visible character. Leading white
        // space is dropped because k is still 0, and trailing white space because nothing follows:
        // "  a \t b " becomes "a b".
        if (unit.bWhite)
            bGap = k != 0;
        else
        {
            if (bGap)
                pOut[k++] = ' ';
            bGap = false;
            std::memcpy(pOut + k, p + i, unit.uLen);
            k += unit.uLen;
        }
        i += unit.uLen;
    }
    if (k == 0)
        return String();
    // The new buffer has no other holder yet: cut it in place.
    pRep->uLength = k;
    pRep->Bytes()[k] = '\0';
    return strResult;
}

String String::ToLower() const
{
    // Built from the characters, not from the handle, because copying the handle would share the
    // block and the loop would then change every holder's text. The copy ends at the first NUL.
    String strCopy(GetCString());
    for (char* p = strCopy.WritableData(); p && *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            *p = static_cast<char>(*p + 32);
    return strCopy;
}

String String::ToUpper() const
{
    String strCopy(GetCString());
    for (char* p = strCopy.WritableData(); p && *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 32);
    return strCopy;
}

String String::Replace(const String& strFrom, const String& strTo) const
{
    const uint32_t n = GetLength();
    const uint32_t m = strFrom.GetLength();
    if (n == 0)
        return String();
    if (m == 0)
        return *this;
    const char* p = Data();
    const char* pFrom = strFrom.Data();
    // First pass counts the result, second writes it: one allocation.
    size_t nResult = 0;
    // Both passes must decide alike, or the block would be the wrong size. With "aaa", "aa" to
    // "b", the hit at 0 adds 1 and the leftover "a" adds 1, giving 2 bytes, "ba". Inserted text is
    // not searched again.
    uint32_t uHits = 0;
    for (uint32_t i = 0; i < n;)
    {
        // The length test comes first so that memcmp cannot read past the end.
        if (m <= n - i && std::memcmp(p + i, pFrom, m) == 0)
        {
            ++uHits;
            nResult += strTo.GetLength();
            i += m;
        }
        else
        {
            ++nResult;
            ++i;
        }
    }
    if (uHits == 0)
        return *this;
    if (nResult == 0)
        return String();
    Rep* pRep = Allocate(CheckedLength(nResult));
    String strResult(pRep);
    char* pOut = pRep->Bytes();
    for (uint32_t i = 0; i < n;)
    {
        if (m <= n - i && std::memcmp(p + i, pFrom, m) == 0)
        {
            std::memcpy(pOut, strTo.Data(), strTo.GetLength());
            pOut += strTo.GetLength();
            i += m;
        }
        else
            *pOut++ = p[i++];
    }
    return strResult;
}

// The receiver must not be an element of vPieces, since clearing the vector would destroy it. For
// "a,,b" the pieces are Mid(0, 1), Mid(2, 0) and Mid(3): "a", "" and "b".
void String::Split(char c, std::vector<String>& vPieces) const
{
    vPieces.clear();
    checked_uint uHit = FindChar(c, 0, true);
    if (!uHit.bValid)
    {
        vPieces.push_back(*this);
        return;
    }
    uint32_t uStart = 0;
    while (uHit.bValid)
    {
        vPieces.push_back(Mid(uStart, checked_uint(uHit.uValue - uStart)));
        uStart = uHit.uValue + 1;
        uHit = FindChar(c, uStart, true);
    }
    // After a closing separator uStart equals the length, and Mid then gives the empty last piece.
    vPieces.push_back(Mid(uStart));
}

String String::Join(const String& strSeparator, const std::vector<String>& vPieces)
{
    if (vPieces.size() == 1)
        return vPieces.front();
    if (vPieces.empty())
        return String();
    // Relies on the empty case having returned already, as size() - 1 would wrap. Joining "a" and
    // "" with "," counts 1 + 1 = 2 bytes for "a,".
    size_t nTotal = strSeparator.GetLength() * (vPieces.size() - 1);
    for (const String& str : vPieces)
        nTotal += str.GetLength();
    if (nTotal == 0)
        return String();
    Rep* pRep = Allocate(CheckedLength(nTotal));
    String strResult(pRep);
    char* pOut = pRep->Bytes();
    for (size_t i = 0; i < vPieces.size(); ++i)
    {
        if (i != 0)
        {
            std::memcpy(pOut, strSeparator.Data(), strSeparator.GetLength());
            pOut += strSeparator.GetLength();
        }
        std::memcpy(pOut, vPieces[i].Data(), vPieces[i].GetLength());
        pOut += vPieces[i].GetLength();
    }
    return strResult;
}

// ---- Changing the receiver

String& String::operator+=(const String& other)
{
    const uint32_t uOther = other.GetLength();
    if (uOther == 0)
        return *this;
    const uint32_t uLen = GetLength();
    if (uLen == 0)
        return *this = other;
    // A new block is built on each call, so appending in a loop copies the growing text every
    // time. Both sources are read before Repoint, which makes appending a text to itself work.
    Rep* pRep = Allocate(CheckedLength(size_t(uLen) + uOther));
    std::memcpy(pRep->Bytes(), Data(), uLen);
    std::memcpy(pRep->Bytes() + uLen, other.Data(), uOther);
    Repoint(pRep);
    return *this;
}

void String::Resize(uint32_t uLen)
{
    if (uLen == 0)
    {
        Repoint(nullptr);
        return;
    }
    const uint32_t uOld = GetLength();
    // Allocates even when the length stays the same, so afterwards the handle is the only holder
    // of its block.
    Rep* pRep = Allocate(uLen);
    const uint32_t uKeep = uOld < uLen ? uOld : uLen;
    std::memcpy(pRep->Bytes(), Data(), uKeep);
    std::memset(pRep->Bytes() + uKeep, 0, uLen - uKeep);
    Repoint(pRep);
}

void String::Truncate(uint32_t uLen)
{
    if (uLen < GetLength())
        Resize(uLen);
}

String& String::Remove(uint32_t uPos, const checked_uint& uLen)
{
    const uint32_t uTotal = GetLength();
    if (uPos >= uTotal)
        return *this;
    const uint32_t uRest = uTotal - uPos;
    const uint32_t uCut = (uLen.bValid && uLen.uValue < uRest) ? uLen.uValue : uRest;
    if (uCut == 0)
        return *this;
    const uint32_t uNew = uTotal - uCut;
    if (uNew == 0)
    {
        Repoint(nullptr);
        return *this;
    }
    Rep* pRep = Allocate(uNew);
    std::memcpy(pRep->Bytes(), Data(), uPos);
    // Copies the tail behind the cut. Removing 3 bytes at 2 from "abcdef" keeps "ab", then copies
    // 6 - 2 - 3 = 1 byte from position 5, giving "abf".
    std::memcpy(pRep->Bytes() + uPos, Data() + uPos + uCut, uTotal - uPos - uCut);
    Repoint(pRep);
    return *this;
}

String& String::Insert(uint32_t uPos, const String& strValue)
{
    const uint32_t uLen = GetLength();
    const uint32_t uAdd = strValue.GetLength();
    if (uAdd == 0)
        return *this;
    if (uLen == 0)
        return *this = strValue;
    if (uPos > uLen)
        uPos = uLen;
    Rep* pRep = Allocate(CheckedLength(size_t(uLen) + uAdd));
    char* pOut = pRep->Bytes();
    std::memcpy(pOut, Data(), uPos);
    std::memcpy(pOut + uPos, strValue.Data(), uAdd);
    std::memcpy(pOut + uPos + uAdd, Data() + uPos, uLen - uPos);
    // Comes after all three copies because strValue may be the receiver itself or share its block.
    Repoint(pRep);
    return *this;
}

String String::ReplaceChar(const char& cFrom, const char& cTo) const
{
    String strCopy(GetCString());
    // When cTo is NUL the loop still goes on, since it steps past the byte just written; the
    // length stays and the text then holds inner NUL bytes.
    for (char* p = strCopy.WritableData(); p && *p; ++p)
        if (*p == cFrom)
            *p = cTo;
    return strCopy;
}

// Any use on a non-const handle picks this overload, so even a read can allocate or lengthen the
// text. The reference points into the current block: it ends when the handle is repointed, and a
// handle copied meanwhile shares the bytes written through it.
char& String::operator[](uint32_t uIndex)
{
    const uint32_t uLen = GetLength();
    if (!m_pRep || uIndex >= uLen || m_pRep->count.Get() != 1)
    {
        // Computed in size_t so that the largest index cannot wrap to 0. Writing index 4 of "ab"
        // gives length 5 with NUL bytes at 2 and 3. For a block that is merely shared the length
        // stays and nothing is padded.
        const uint32_t uNew = uIndex >= uLen ? CheckedLength(size_t(uIndex) + 1) : uLen;
        Rep* pRep = Allocate(uNew);
        std::memcpy(pRep->Bytes(), Data(), uLen);
        std::memset(pRep->Bytes() + uLen, 0, uNew - uLen);
        Repoint(pRep);
    }
    return m_pRep->Bytes()[uIndex];
}

char String::operator[](uint32_t uIndex) const noexcept
{
    return uIndex < GetLength() ? Data()[uIndex] : '\0';
}

// ---- Free functions

String operator+(const String& strLeft, const String& strRight)
{
    String strResult(strLeft);
    strResult += strRight;
    return strResult;
}

String operator+(const String& strLeft, const char* pszRight)
{
    // A null pszRight becomes the empty text, so the result just shares strLeft's block.
    return strLeft + String(pszRight);
}

std::vector<String> Util::Split(char c, const String& strText)
{
    std::vector<String> vPieces;
    if (!strText.IsEmpty())
        strText.Split(c, vPieces);
    return vPieces;
}

size_t std::hash<String>::operator()(const String& str) const noexcept
{
    // FNV-1a over the bytes up to the first NUL, as equality reads them.
    uint64_t h = 1469598103934665603ull;
    // The cast keeps bytes of 0x80 and above from being sign-extended where char is signed, which
    // would flip the upper bits of h.
    for (const char* p = str.GetCString(); *p; ++p)
        h = (h ^ static_cast<uint8_t>(*p)) * 1099511628211ull;
    return static_cast<size_t>(h);
}
