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
    const ByteOrder eHost = std::endian::native == std::endian::little ? ByteOrderLittleEndian : ByteOrderBigEndian;
    return eOrder != ByteOrderNative && eOrder != eHost;
}

// Reverses all the bytes of a value in place (integers, float, double).
template <class T>
inline void SwapBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) == 2)
    {
        uint16_t u;
        std::memcpy(&u, &value, 2);
        u = __builtin_bswap16(u);
        std::memcpy(&value, &u, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t u;
        std::memcpy(&u, &value, 4);
        u = __builtin_bswap32(u);
        std::memcpy(&value, &u, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t u;
        std::memcpy(&u, &value, 8);
        u = __builtin_bswap64(u);
        std::memcpy(&value, &u, 8);
    }
    else
    {
        static_assert(sizeof(T) == 1, "values are 1, 2, 4 or 8 bytes wide");
    }
}
} // namespace Util
