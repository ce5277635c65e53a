#pragma once

#include <cstdint>

namespace Audio
{
// The samples of an audio stream. A frame is one sample of every channel:
// bytes = frames x uChannels x uBytesPerSample.
struct StreamFormat
{
    uint32_t uChannels = 0;
    uint32_t uBytesPerSample = 0; // bytes of one sample of one channel
    uint32_t uSampleRate = 0;     // Hz
    bool bFloat = false;          // IEEE floating-point samples
    uint32_t uChannelMask = 0;    // speaker mask of an extensible WAV file, else 0

    uint32_t FrameBytes() const { return uChannels * uBytesPerSample; }
};
} // namespace Audio
