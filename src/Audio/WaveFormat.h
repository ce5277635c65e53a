#pragma once

#include <array>
#include <cstdint>

// The format codes of a WAV file's "fmt " chunk, shared by every WAV reader and writer.
namespace Audio
{
constexpr uint16_t kWaveTagPCM = 1;
constexpr uint16_t kWaveTagFloat = 3;
constexpr uint16_t kWaveTagExtensible = 0xFFFE;

// The "fmt " chunk's basic fields: tag, channels, rate, byte rate, block alignment and bits.
constexpr uint32_t kWaveFormatBytes = 16;
// The extensible format's extension after its size field: valid bits, channel mask and the
// sub-format GUID. A smaller extension size is refused.
constexpr uint32_t kWaveExtensionBytes = 22;

// The sub-format GUID of the extensible format is xxxxxxxx-0000-0010-8000-00AA00389B71, its
// first field the format tag (1 integer PCM, 3 IEEE float). These are its last twelve bytes as
// a file stores them, after the four little-endian bytes of the tag.
constexpr std::array<uint8_t, 12> kWaveSubFormatTail = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                        0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
} // namespace Audio
