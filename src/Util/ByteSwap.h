#pragma once

#include "Util/DataStream.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Util
{
// True when values on a stream of this order must be reversed: any order that is neither
// native nor the host's own.
inline bool NeedsSwap(ByteOrder eOrder)
{
    const ByteOrder eHost =
        std::endian::native == std::endian::little ? ByteOrderLittleEndian : ByteOrderBigEndian;
    return eOrder != ByteOrderNative && eOrder != eHost;
}

// Reverses all the bytes of a value in place (integers, float, double).
template <class T>
inline void SwapBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i)
    {
        unsigned char b = bytes[i];
        bytes[i] = bytes[sizeof(T) - 1 - i];
        bytes[sizeof(T) - 1 - i] = b;
    }
    std::memcpy(&value, bytes, sizeof(T));
}
} // namespace Util
