#pragma once

#include <cstdint>

namespace Travik::Encode::WAV
{
// The sample format of a WAV file the engine writes: 16-bit integer (2 bytes, not float)
// or 32-bit float (4 bytes, float).
struct Format
{
    uint32_t uChannels = 2;
    uint32_t uBytesPerSample = 2;
    uint32_t uSampleRate = 44100;
    bool bFloat = false;
};
} // namespace Travik::Encode::WAV
