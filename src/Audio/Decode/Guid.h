#pragma once

#include "Util/String.h"

#include <array>
#include <cstdint>

namespace Audio::Decode
{
// A GUID as a WAV file stores it: Data1, Data2 and Data3 little-endian, Data4 as bytes.
struct Guid
{
    uint32_t uData1 = 0;
    uint16_t uData2 = 0;
    uint16_t uData3 = 0;
    std::array<uint8_t, 8> data4{};

    bool operator==(const Guid&) const = default;
};

// "Data1/Data2/Data3/Data4" in upper-case hexadecimal without leading zeros, the eight
// bytes of Data4 run together: 2/0/10/8000AA0389B71.
String GuidToString(const Guid& guid);
} // namespace Audio::Decode
