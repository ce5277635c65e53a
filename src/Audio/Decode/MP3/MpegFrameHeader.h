#pragma once

#include <cstddef>
#include <cstdint>

namespace Audio::Decode::MP3
{
// The four-byte header of an MPEG audio frame, as far as recognising a layer III stream
// needs it.
struct MpegFrameHeader
{
    uint32_t uVersion = 0;    // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5 (the header's own numbering)
    uint32_t uLayer = 0;      // 1, 2 or 3
    uint32_t uSampleRate = 0; // Hz
    uint32_t uFrameBytes = 0; // the whole frame, header and padding included
    uint32_t uChannels = 0;

    // Fills the header from four bytes; false when they are no valid layer III header
    // (no sync, reserved version, free or bad bitrate, reserved rate).
    bool Parse(const uint8_t* p);
    bool SameStream(const MpegFrameHeader& other) const
    {
        return uVersion == other.uVersion && uLayer == other.uLayer && uSampleRate == other.uSampleRate;
    }
};

// The offset of the first of three consecutive layer III frames of one stream within the
// first uSearch bytes of the buffer (or two frames that end exactly at its end), or -1.
long FindMpegStream(const uint8_t* pData, size_t nSize, size_t uSearch);

// The size of an ID3v2 tag at the start of the buffer, header and footer included; 0 when
// there is none.
uint32_t Id3v2TagSize(const uint8_t* pData, size_t nSize);
} // namespace Audio::Decode::MP3
