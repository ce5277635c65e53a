/*
 * Builds a UTF-16 copy of a text, ended by a 0 unit, and counts its units.
 */
#include "Util/CFStringHolder.h"

#include <cstring>

#include "Util/String.h"

Util::CFStringHolder::CFStringHolder(const String& str) : m_units(str.ToUnicode(String::UTF8))
{
    if (m_units.IsNull())
        return;
    while (m_units[m_nUnits] != 0)
        ++m_nUnits;
}

Util::CFStringHolder::CFStringHolder(const uint16_t* pUnits, size_t nUnits)
    : m_units(new uint16_t[nUnits + 1])
    , m_nUnits(nUnits)
{
    if (nUnits)
        std::memcpy(m_units.Get(), pUnits, nUnits * sizeof(uint16_t));
    m_units[nUnits] = 0;
}

const uint16_t* Util::CFStringHolder::GetUnits() const noexcept
{
    // Static, so that the pointer handed out for a null array stays valid after the call.
    static const uint16_t s_uEmpty = 0;
    return m_units.IsNull() ? &s_uEmpty : m_units.Get();
}
