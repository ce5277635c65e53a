#pragma once

#include <cstdint>

namespace DSP::Drum
{
// One value of a parsed kit, with a byte that the kit reader sets when the stream held it.
template <class T>
struct KitValue
{
    T m_Value{};
    uint8_t m_bPresent = 0;

    // Stores a value read from the stream.
    void Set(const T& value)
    {
        m_Value = value;
        m_bPresent = 1;
    }
    // Empties the value (zero, or the empty text) and its present byte.
    void Clear()
    {
        m_Value = T{};
        m_bPresent = 0;
    }
};
} // namespace DSP::Drum
