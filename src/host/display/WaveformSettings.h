#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace UI
{
// What a waveform display hands its calculator: the interpolation order (0..64, 30 when the
// display is built) and whether the display is the analog one. Travels to the updater job as
// an 8-byte block: the order in bytes 0-3 in native byte order, the flag in byte 4 (0 or 1),
// bytes 5-7 zero.
struct WaveformSettings
{
    static constexpr int32_t kDefaultOrder = 30;
    static constexpr uint32_t kBytes = 8;

    int32_t iInterpolationOrder = kDefaultOrder;
    bool bAnalog = false;

    std::array<uint8_t, kBytes> ToBytes() const noexcept
    {
        std::array<uint8_t, kBytes> bytes {};
        std::memcpy(bytes.data(), &iInterpolationOrder, sizeof iInterpolationOrder);
        bytes[4] = bAnalog ? 1 : 0;
        return bytes;
    }

    // False, with the record untouched, for a block of another length.
    bool FromBytes(const std::vector<uint8_t>& bytes) noexcept
    {
        if (bytes.size() != kBytes)
            return false;
        std::memcpy(&iInterpolationOrder, bytes.data(), sizeof iInterpolationOrder);
        bAnalog = bytes[4] != 0;
        return true;
    }

    bool operator==(const WaveformSettings&) const = default;
};
} // namespace UI
