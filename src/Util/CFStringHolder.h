#pragma once

#include <cstddef>
#include <cstdint>

#include "Util/SharedArray.h"

class String;

namespace Util
{
// Hands a platform string to String::FromCFString. On this platform a platform string is
// a run of UTF-16 units (what toolkits and file dialogs deliver); the holder keeps its
// own copy, ended by a 0 unit, and frees it when it goes.
class CFStringHolder
{
public:
    // The text of str, converted from UTF-8. Text that does not convert gives the empty
    // platform string.
    explicit CFStringHolder(const String& str);
    // A copy of nUnits UTF-16 units (pUnits may be null when nUnits is 0).
    CFStringHolder(const uint16_t* pUnits, size_t nUnits);

    // The units and their count (the terminating 0 unit not counted).
    const uint16_t* GetUnits() const noexcept;
    size_t GetLength() const noexcept { return m_nUnits; }

private:
    SharedArray<uint16_t> m_units;
    size_t m_nUnits = 0;
};
} // namespace Util
