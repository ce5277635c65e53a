/*
 * Recognises layer III audio in raw bytes without decoding it. Parse turns four bytes into a frame
 * length, and FindMpegStream uses that length to hop from header to header, because a chance sync
 * pattern rarely leads to further matching ones. Id3v2TagSize works apart from both and measures a
 * leading tag. Nothing here reads files or keeps state between calls.
 */
#include "Audio/Decode/MP3/MpegFrameHeader.h"

namespace Audio::Decode::MP3
{
bool MpegFrameHeader::Parse(const uint8_t* p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const uint32_t uVersionBits = (p[1] >> 3) & 3;
    const uint32_t uLayerBits = (p[1] >> 1) & 3;
    const uint32_t uBitrateIndex = p[2] >> 4;
    const uint32_t uRateIndex = (p[2] >> 2) & 3;
    const uint32_t uPadding = (p[2] >> 1) & 1;
    // A rate index of 3 would read past kRates, and bitrate indexes 0 and 15 yield no frame length
    // to hop by.
    if (uVersionBits == 1 || uLayerBits != 1 || uBitrateIndex == 0 || uBitrateIndex == 15 || uRateIndex == 3)
        return false;

    static const uint16_t kBitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const uint16_t kBitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const uint32_t kRates[3] = {44100, 48000, 32000};

    const bool bMpeg1 = uVersionBits == 3;
    // MPEG-1 index 9 gives 128000 bit/s, which at 44100 Hz makes a frame of 417 bytes, or 418 with
    // padding.
    const uint32_t uBitrate = (bMpeg1 ? kBitratesV1 : kBitratesV2)[uBitrateIndex] * 1000u;
    uint32_t uRate = kRates[uRateIndex];
    if (!bMpeg1)
        uRate /= (uVersionBits == 2) ? 2 : 4;

    // Fields are written only after the checks pass, so a refused header leaves the object as it
    // was.
    uVersion = uVersionBits;
    uLayer = 3;
    uSampleRate = uRate;
    uChannels = ((p[3] >> 6) == 3) ? 1 : 2;
    // 1152 samples per frame for MPEG-1, 576 otherwise: 144 or 72 bytes per bit/s/Hz.
    uFrameBytes = (bMpeg1 ? 144 : 72) * uBitrate / uRate + uPadding;
    return true;
}

long FindMpegStream(const uint8_t* pData, size_t nSize, size_t uSearch)
{
    for (size_t i = 0; i < uSearch && i + 4 <= nSize; ++i)
    {
        MpegFrameHeader first;
        if (!first.Parse(pData + i))
            continue;
        size_t uNext = i + first.uFrameBytes;
        int iFound = 1;
        while (iFound < 3)
        {
            if (uNext == nSize && iFound >= 2)
                break; // the stream ends with its last whole frame
            MpegFrameHeader next;
            if (uNext + 4 > nSize || !next.Parse(pData + uNext) || !next.SameStream(first))
                break;
            uNext += next.uFrameBytes;
            ++iFound;
        }
        if (iFound == 3 || (iFound >= 2 && uNext == nSize))
            return long(i);
    }
    return -1;
}

uint32_t Id3v2TagSize(const uint8_t* pData, size_t nSize)
{
    if (nSize < 10 || pData[0] != 'I' || pData[1] != 'D' || pData[2] != '3')
        return 0;
    // The size is four 7-bit bytes ("synchsafe"); a set top bit means no tag.
    for (int i = 6; i < 10; ++i)
        if (pData[i] & 0x80)
            return 0;
    // Bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so without a footer the result is 267. It may
    // exceed nSize.
    const uint32_t uSize = uint32_t(pData[6]) << 21 | uint32_t(pData[7]) << 14 | uint32_t(pData[8]) << 7 | pData[9];
    const bool bFooter = (pData[5] & 0x10) != 0;
    return 10 + uSize + (bFooter ? 10 : 0);
}
} // namespace Audio::Decode::MP3
