/*
 * Writes sample blocks as big-endian AIFF, or AIFF-C for float, using the file and chunk state
 * kept by PCMEncoder. WriteHeader leaves the container size and frame count as zeros, the first
 * sample write adds the SSND header with its own open size, and Finish goes back to fill in all
 * three. Sample bytes go straight to the file, not through WriteSampleBytes. Writing a chunk or
 * loop information closes the sample data first, so no samples can follow.
 */
#include "Audio/Encode/AIFF/Encoder_aiff.h"

#include "Audio/Extended80.h"
#include "Audio/FileBytes.h"
#include "Audio/FourCC.h"
#include "Audio/SampleConvert.h"
#include "dsp/VecConvert.h"

#include <algorithm>
#include <ctime>

namespace Audio::Encode::AIFF
{
namespace
{
void WriteZeros(Util::File& file, uint32_t uCount)
{
    // uCount must not exceed this array's 96 bytes; the largest request here is 66.
    const uint8_t zeros[96] = {};
    file.Write(zeros, uCount);
}
} // namespace

Encoder::Encoder(const FilePath& path, const StreamFormat& format) : PCMEncoder(path, format) {}

uint32_t Encoder::GetType()
{
    return kTypeAIFF;
}

void Encoder::WriteHeader()
{
    // StartContainer resets the positions PCMEncoder owns but not this one. An offset left from an
    // earlier header would send the patch in Finish to the wrong place.
    m_soundSizePosition = checked_uint();
    StartContainer(FourCC("FORM"), true);
    WriteFourCC(m_file, m_format.bFloat ? FourCC("AIFC") : FourCC("AIFF"));
    WriteFourCC(m_file, FourCC("COMM"));
    // 18 is 2 bytes of channels, 4 of frame count, 2 of bits and 10 of rate. Float adds a 4-byte
    // compression type and 2 bytes for the empty name.
    WriteU32(m_file, m_format.bFloat ? 24 : 18, true);
    WriteU16(m_file, uint16_t(m_format.uChannels), true);
    m_dataSizePosition = checked_uint(uint32_t(m_file.Tell().uValue));
    WriteU32(m_file, 0, true);
    WriteU16(m_file, uint16_t(m_format.uBytesPerSample * 8), true);
    for (uint16_t w : RateToExtended80(m_format.uSampleRate))
        WriteU16(m_file, w, true);
    if (m_format.bFloat)
    {
        WriteFourCC(m_file, FourCC("fl32"));
        WriteZeros(m_file, 2); // empty compression name and its pad byte
    }
}

void Encoder::WriteDataChunkHeader()
{
    WriteFourCC(m_file, FourCC("SSND"));
    m_soundSizePosition = checked_uint(uint32_t(m_file.Tell().uValue));
    WriteZeros(m_file, 12); // size, offset, block size
}

void Encoder::WriteFloatInterleaved(uint32_t uFrames, const float* pSrc)
{
    // A write of 0 frames still starts the sample data and sets the frame count.
    BeginSamples();
    const size_t count = size_t(uFrames) * m_format.uChannels;
    const uint32_t uBytes = uint32_t(count * m_format.uBytesPerSample);
    // Bit 0x100 marks float, which keeps 32-bit float (0x104) apart from 32-bit integer (4). An
    // unsupported size throws only after BeginSamples has started the chunk.
    switch (m_format.bFloat ? 0x100 | m_format.uBytesPerSample : m_format.uBytesPerSample)
    {
    case 2:
        m_int16.resize(count);
        DSP::Vec::ConvertFloatToInt16(uint32_t(count), pSrc, m_int16.data(), -15, true);
        ReverseSampleBytes(count, 2, reinterpret_cast<uint8_t*>(m_int16.data()));
        m_file.Write(m_int16.data(), uBytes);
        break;
    case 3:
        m_bytes.resize(count * 3);
        Pack24FromFloat(count, pSrc, m_bytes.data(), 8388607.0, true);
        m_file.Write(m_bytes.data(), uBytes);
        break;
    case 4:
        m_int32.resize(count);
        DSP::Vec::ConvertFloatToInt32(uint32_t(count), pSrc, m_int32.data(), -31, true);
        ReverseSampleBytes(count, 4, reinterpret_cast<uint8_t*>(m_int32.data()));
        m_file.Write(m_int32.data(), uBytes);
        break;
    case 0x104:
        // Copied first: the caller's array is never changed.
        m_floats.assign(pSrc, pSrc + count);
        ReverseSampleBytes(count, 4, reinterpret_cast<uint8_t*>(m_floats.data()));
        m_file.Write(m_floats.data(), uBytes);
        break;
    default:
        FailUnsupported(uFrames);
    }
    CountFrames(uFrames);
}

void Encoder::WriteRawInterleaved(uint32_t uFrames, const uint8_t* pSrc)
{
    BeginSamples();
    const uint32_t uBytes = uFrames * m_format.uChannels * m_format.uBytesPerSample;
    // The input is little-endian and const, so its bytes are reversed in a copy.
    m_bytes.assign(pSrc, pSrc + uBytes);
    ReverseSampleBytes(size_t(uFrames) * m_format.uChannels, m_format.uBytesPerSample, m_bytes.data());
    m_file.Write(m_bytes.data(), uBytes);
    CountFrames(uFrames);
}

// AIFF files get no cue points: the list is accepted and the sound data chunk stays open.
void Encoder::WriteCueMarkers(const std::vector<uint32_t>&) {}

void Encoder::WriteChunk(uint32_t uID, const std::vector<uint8_t>& data)
{
    EndWritingData();
    WriteFourCC(m_file, uID);
    WriteU32(m_file, uint32_t(data.size()), true);
    WritePadded(data);
}

void Encoder::WriteChunkNamed(uint32_t uKey, const std::vector<uint8_t>& data)
{
    EndWritingData();
    WriteFourCC(m_file, FourCC("APPL"));
    // The key is part of the body, hence the 4. It leaves the parity unchanged, so padding by data
    // alone is right: 5 data bytes give size 9 and one pad byte.
    WriteU32(m_file, uint32_t(data.size() + 4), true);
    WriteFourCC(m_file, uKey);
    WritePadded(data);
}

void Encoder::WriteLoopInfo(const std::vector<uint32_t>& positions, uint16_t uNumerator, uint16_t uDenominator,
                            uint16_t uBeats)
{
    EndWritingData();
    WriteFourCC(m_file, FourCC("basc"));
    // The seven fields below take 18 bytes and the zeros 66, which makes 84.
    WriteU32(m_file, 84, true);
    WriteU32(m_file, 1, true);
    WriteU32(m_file, uBeats, true);
    WriteU16(m_file, 48, true);
    WriteU16(m_file, 4, true);
    WriteU16(m_file, uNumerator, true);
    WriteU16(m_file, uDenominator, true);
    WriteU16(m_file, 1, true);
    WriteZeros(m_file, 66);

    WriteFourCC(m_file, FourCC("trns"));
    // The fixed part takes 76 bytes and each position 24 (2 + 2 + 4 + 16), so two positions give
    // 124. The size is even for any count and needs no pad.
    WriteU32(m_file, uint32_t(76 + 24 * positions.size()), true);
    WriteU16(m_file, 1, true);
    WriteU16(m_file, 0, true);
    WriteU16(m_file, 4, true);
    WriteU16(m_file, 0, true);
    WriteU32(m_file, uint32_t(std::time(nullptr)), true);
    WriteZeros(m_file, 60);
    WriteU32(m_file, uint32_t(positions.size()), true);
    for (uint32_t uPosition : positions)
    {
        WriteU16(m_file, 1, true);
        WriteU16(m_file, 0, true);
        WriteU32(m_file, uPosition, true);
        WriteZeros(m_file, 16);
    }
}

void Encoder::Finish()
{
    // The sample data must be complete and padded before PatchContainerSize measures the file; the
    // later patches overwrite bytes in place and leave the length alone. For 100 frames of 16-bit
    // stereo, DataBytes is 400 and the SSND size 408, as it includes the offset and block size
    // fields.
    EnsureDataChunk();
    EndWritingData();
    PatchContainerSize(true);
    if (m_dataSizePosition.bValid && m_framesWritten.bValid)
    {
        m_file.Seek(m_dataSizePosition.uValue);
        WriteU32(m_file, m_framesWritten.uValue, true);
    }
    if (m_soundSizePosition.bValid && m_framesWritten.bValid)
    {
        m_file.Seek(m_soundSizePosition.uValue);
        WriteU32(m_file, 8 + DataBytes(), true);
    }
    m_file.Close();
}
} // namespace Audio::Encode::AIFF
