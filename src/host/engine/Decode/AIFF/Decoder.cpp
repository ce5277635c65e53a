/*
 * Parses the chunks of an AIFF or AIFF-C file into a stream format and the byte range of its
 * samples, then reads runs of frames from that range. ReadHeader walks the chunks and hands COMM
 * to ReadCommon, both moving the shared parse cursor. ReadFloat and ReadDouble meet in ReadFrames,
 * which computes absolute file offsets instead, so reads may come in any order once a header has
 * been parsed.
 */
#include "host/engine/Decode/AIFF/Decoder.h"

#include "host/engine/Decode/SampleConversion.h"

#include "Audio/AiffFormat.h"
#include "Audio/Extended80.h"
#include "Audio/SampleRates.h"
#include "Audio/SampleConvert.h"
#include "Util/ByteLoad.h"
#include "Util/ScopedLock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Travik::Decode::AIFF
{
namespace
{
constexpr auto U16 = Util::LoadBigEndian16;
constexpr auto U32 = Util::LoadBigEndian32;
} // namespace

Decoder::Decoder(const FilePath& path, bool* pbOk) : FileDecoder(path, pbOk)
{
    // Called from this body because ReadHeader is virtual: during the base constructor the call
    // would not reach this class's override.
    ReadHeaderIfOpened(pbOk);
}

Decoder::~Decoder() = default;

void Decoder::GetFormat(int* pnBits, bool* pbFloat)
{
    Util::ScopedLock lock(*m_pLock);
    if (pnBits)
        *pnBits = int(m_uBytesPerSample * 8);
    if (pbFloat)
        *pbFloat = m_bFloat;
}

bool Decoder::ReadHeader()
{
    // Open parses again on the same object, so the former file's values are cleared before
    // anything can fail.
    m_uChannels = 0;
    m_fSampleRate = 0.0f;
    m_uFrames = 0;
    m_bFloat = false;
    m_uBytesPerSample = 0;
    m_uDataStart = 0;
    m_uDataSize = 0;
    m_uFileSize = m_file.GetEndOffset();
    m_uCursor = 0;

    uint8_t form[12];
    if (!ReadAt(12, form) || std::memcmp(form, "FORM", 4) != 0)
        return false;
    const bool bCompressed = std::memcmp(form + 8, "AIFC", 4) == 0;
    if (!bCompressed && std::memcmp(form + 8, "AIFF", 4) != 0)
        return false;

    bool bHaveCommon = false;
    bool bHaveSound = false;
    for (;;)
    {
        uint8_t header[8];
        // Too few bytes for another chunk header end the walk without an error; whether the file
        // is usable is decided after the loop.
        if (BytesLeft() < 4 || !ReadAt(4, header))
            break;
        if (BytesLeft() < 4 || !ReadAt(4, header + 4))
            break;
        uint32_t uStated = U32(header + 4);
        const bool bSound = std::memcmp(header, "SSND", 4) == 0;
        // Sound data that run past the end of the file (a recording cut short) are taken
        // as far as they go; any other chunk that does so ends the walk.
        if (bSound && uStated > BytesLeft())
            uStated = uint32_t(BytesLeft());
        uint64_t uSize = uStated;
        // A chunk of odd size is followed by a pad byte: a stated 5 steps over 6, unless the file
        // ends right after the 5. uStated stays without the pad, so the pad is not taken for sound
        // data.
        if ((uSize & 1) && BytesLeft() > uSize)
            ++uSize;
        if (uSize > BytesLeft())
            break;
        // Fixed before the chunk is parsed, because the reads below move the cursor; the walk then
        // resumes at the next chunk however much of this one was read.
        const uint64_t uNext = m_uCursor + uSize;

        if (std::memcmp(header, "COMM", 4) == 0)
        {
            if (bHaveCommon || !ReadCommon(uStated, bCompressed))
                return false;
            bHaveCommon = true;
        }
        else if (bSound)
        {
            if (bHaveSound)
                return false;
            // The sound data follow the offset and block-size fields, and begin `offset`
            // bytes further in.
            constexpr uint32_t kFields = Audio::Aiff::kSoundFieldBytes;
            uint8_t fields[kFields];
            if (uStated < kFields || !ReadAt(kFields, fields))
                return false;
            // The offset is cut to the bytes there are: with 1000 bytes after the fields, an
            // offset of 16 leaves 984 bytes of samples, and one of 5000 leaves none.
            const uint32_t uOffset = std::min(U32(fields), uStated - kFields);
            m_uDataStart = uint32_t(m_uCursor + uOffset);
            m_uDataSize = uStated - kFields - uOffset;
            bHaveSound = true;
        }
        m_uCursor = uNext;
    }

    if (!bHaveCommon || !bHaveSound)
        return false;
    // Refuses 8-bit files, and the width 0 that ReadCommon stores for a bit count of zero or less,
    // which would make the divisor below zero.
    if (m_uBytesPerSample < 2 || m_uBytesPerSample > 4 || (m_bFloat && m_uBytesPerSample != 4))
        return false;
    // A COMM frame count larger than the sound data (a file cut short) gives the frames there.
    const uint64_t uFrameBytes = uint64_t(m_uChannels) * m_uBytesPerSample;
    // The division drops an incomplete last frame: 1000 bytes of 24-bit stereo, at 6 bytes a
    // frame, give 166 frames.
    m_uFrames = std::min<uint64_t>(m_uFrames, m_uDataSize / uFrameBytes);
    return true;
}

// The members are stored only after the last check, so a refused chunk leaves them as ReadHeader
// cleared them.
bool Decoder::ReadCommon(uint32_t uSize, bool bCompressed)
{
    if (uSize < Audio::Aiff::kCommonBytes || BytesLeft() < 4)
        return false;
    uint8_t comm[Audio::Aiff::kCommonBytes];
    if (!ReadAt(Audio::Aiff::kCommonBytes, comm))
        return false;
    const int16_t nChannels = int16_t(U16(comm));
    const uint32_t uFrames = U32(comm + 2);
    int16_t nBits = int16_t(U16(comm + 6));
    // The 80-bit extended rate, kept with its fraction.
    const double dRate = Audio::Extended80ToDouble(Audio::LoadExtended80(comm + 8));

    bool bFloat = false;
    if (bCompressed)
    {
        uint8_t type[4];
        if (!ReadAt(4, type))
            return false;
        const Audio::Aiff::Compression eCompression = Audio::Aiff::CompressionOf(Audio::FourCCAt(type));
        if (eCompression == Audio::Aiff::Compression::Unsupported)
            return false;
        if (eCompression == Audio::Aiff::Compression::Float32)
        {
            bFloat = true;
            // Overrides whatever bit count COMM states for float data.
            nBits = 32;
        }
    }
    if (nChannels != 1 && nChannels != 2)
        return false;
    // Written so that NaN fails too.
    if (!(dRate >= double(Audio::kMinSampleRate) && dRate <= double(Audio::kMaxSampleRate)))
        return false;
    m_uChannels = uint32_t(nChannels);
    m_bFloat = bFloat;
    // Rounds up to whole bytes: 16 bits give 2, 20 bits give (20 + 7) / 8 = 3.
    m_uBytesPerSample = nBits > 0 ? (uint32_t(nBits) + 7u) / 8u : 0;
    m_uFrames = uFrames;
    m_fSampleRate = float(dRate);
    return true;
}

template <typename T>
bool Decoder::ReadFrames(uint64_t uFrame, uint32_t uFrames, T* pDst, int* pError)
{
    if (uFrames == 0)
        return true;
    // Held until the samples are converted, because all reads share m_buffer.
    Util::ScopedLock lock(*m_pLock);
    const uint64_t uFrameBytes = uint64_t(m_uChannels) * m_uBytesPerSample;
    // The frames that COMM announces, never sound data beyond them (SSND may hold more).
    if (uFrame > m_uFrames || uFrames > m_uFrames - uFrame)
    {
        if (pError)
            *pError = kErrorPastSoundData;
        return false;
    }
    const uint64_t uOffset = m_uDataStart + uFrame * uFrameBytes;
    const uint64_t uLength = uint64_t(uFrames) * uFrameBytes;
    if (uOffset + uLength > uint64_t(m_uDataStart) + m_uDataSize)
    {
        if (pError)
            *pError = kErrorPastSoundData;
        return false;
    }
    if (!ResizeBuffer(m_buffer, uLength))
    {
        if (pError)
            *pError = ENOMEM;
        return false;
    }
    // The sound data are at most 32-bit in size, so is any piece of them.
    if (!m_file.Read(uint32_t(uLength), m_buffer.data(), checked_uint64(uOffset), pError))
        return false;
    const size_t nSamples = size_t(uFrames) * m_uChannels;
    // Must come before ConvertSamples, which takes little-endian samples. The count covers both
    // channels: 100 stereo frames are 200 samples.
    Audio::ReverseSampleBytes(nSamples, m_uBytesPerSample, m_buffer.data());
    ConvertSamples(m_uBytesPerSample, m_bFloat, nSamples, m_buffer.data(), pDst);
    return true;
}

bool Decoder::ReadFloat(uint64_t uFrame, uint32_t uFrames, float* pDst, int* pError)
{
    return ReadFrames(uFrame, uFrames, pDst, pError);
}

bool Decoder::ReadDouble(uint64_t uFrame, uint32_t uFrames, double* pDst, int* pError)
{
    return ReadFrames(uFrame, uFrames, pDst, pError);
}
} // namespace Travik::Decode::AIFF
