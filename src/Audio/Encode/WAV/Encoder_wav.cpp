/*
 * Writes sample blocks and extra chunks as a little-endian RIFF WAVE file, using the chunk state
 * and write gathering of PCMEncoder. WriteHeader picks the plain or extensible format chunk, the
 * first sample write opens the data chunk, and Finish patches both sizes. Float and double input
 * is converted to the file's sample type, deinterleaved input usually being interleaved first and
 * passed to the interleaved method. Cue points and chunks close the data chunk before they are
 * written.
 */
#include "Audio/Encode/WAV/Encoder_wav.h"

#include "Audio/FileBytes.h"
#include "Audio/FourCC.h"
#include "Audio/SampleConvert.h"
#include "Audio/WaveFormat.h"
#include "dsp/Vec.h"
#include "dsp/VecConvert.h"

#include <bit>

namespace Audio::Encode::WAV
{
// Converted samples are written from host-order arrays: the host must be little-endian.
static_assert(std::endian::native == std::endian::little);

Encoder::Encoder(const FilePath& path, const StreamFormat& format, const Util::NewFile& newFile)
    : PCMEncoder(path, format, newFile)
{
}

uint32_t Encoder::GetType()
{
    return kTypeWAV;
}

void Encoder::WriteHeader()
{
    StartContainer(FourCC("RIFF"), false);
    WriteFourCC(m_file, FourCC("WAVE"));
    WriteFourCC(m_file, FourCC("fmt "));

    // The plain 16-byte form serves one or two channels with samples of up to 4 bytes, except
    // 3-byte float. The rest use the extensible form, which also stores the channel mask.
    const bool bExtensible =
        m_format.uChannels > 2 || m_format.uBytesPerSample > 4 || (m_format.uBytesPerSample == 3 && m_format.bFloat);
    const uint16_t uBlockAlign = uint16_t(m_format.uChannels * m_format.uBytesPerSample);
    const uint16_t uBits = uint16_t(m_format.uBytesPerSample * 8);
    // 40 is the 16 basic bytes, a 2-byte extension length and the 22 bytes it announces: valid
    // bits 2, mask 4, subtype 16.
    WriteU32(m_file, bExtensible ? 40 : 16, false);
    WriteU16(m_file, bExtensible ? kWaveTagExtensible : (m_format.bFloat ? kWaveTagFloat : kWaveTagPCM), false);
    WriteU16(m_file, uint16_t(m_format.uChannels), false);
    WriteU32(m_file, m_format.uSampleRate, false);
    // Bytes per second: 16-bit stereo at 48000 Hz has a block align of 4 and gives 192000.
    WriteU32(m_file, uint32_t(uBlockAlign) * m_format.uSampleRate, false);
    WriteU16(m_file, uBlockAlign, false);
    WriteU16(m_file, uBits, false);
    if (bExtensible)
    {
        WriteU16(m_file, 22, false);
        WriteU16(m_file, uBits, false);
        WriteU32(m_file, m_format.uChannelMask, false);
        WriteU32(m_file, m_format.bFloat ? 3 : 1, false);
        m_file.Write(kWaveSubFormatTail.data(), uint32_t(kWaveSubFormatTail.size()));
    }
}

void Encoder::WriteDataChunkHeader()
{
    WriteFourCC(m_file, FourCC("data"));
    m_dataSizePosition = checked_uint(uint32_t(m_file.Tell().uValue));
    WriteU32(m_file, 0, false);
}

void Encoder::WriteFloatInterleaved(uint32_t uFrames, const float* pSrc)
{
    BeginSamples();
    // BeginSamples has already run, so an empty write still opens the data chunk, or fails if it
    // was closed. The chunk's size field then simply stays at zero unless samples follow.
    if (uFrames == 0)
        return;
    const size_t count = size_t(uFrames) * m_format.uChannels;
    const uint32_t uBytes = uint32_t(count * m_format.uBytesPerSample);
    switch (m_format.bFloat ? 0x100 | m_format.uBytesPerSample : m_format.uBytesPerSample)
    {
    case 2:
        m_int16.resize(count);
        DSP::Vec::ConvertFloatToInt16(uint32_t(count), pSrc, m_int16.data(), -15, false);
        WriteSampleBytes(m_int16.data(), uBytes);
        break;
    case 3:
        m_bytes.resize(count * 3);
        Pack24FromFloat(count, pSrc, m_bytes.data(), 8388608.0, false);
        WriteSampleBytes(m_bytes.data(), uBytes);
        break;
    case 4:
        m_int32.resize(count);
        DSP::Vec::ConvertFloatToInt32(uint32_t(count), pSrc, m_int32.data(), -31, false);
        WriteSampleBytes(m_int32.data(), uBytes);
        break;
    case 0x104:
        // The floats already have the file's format and byte order, so no conversion buffer is
        // needed.
        WriteSampleBytes(pSrc, uBytes);
        break;
    default:
        FailUnsupported(uFrames);
    }
    CountFrames(uFrames);
}

void Encoder::WriteFloatDeinterleaved(uint32_t uFrames, const float* const* ppSrc)
{
    // Only 16-bit integer output has a direct path that interleaves and converts in one call;
    // other formats go through the base class and WriteFloatInterleaved.
    if (m_format.bFloat || m_format.uBytesPerSample != 2)
    {
        PCMEncoder::WriteFloatDeinterleaved(uFrames, ppSrc);
        return;
    }
    BeginSamples();
    if (uFrames == 0)
        return;
    const size_t count = size_t(uFrames) * m_format.uChannels;
    m_int16.resize(count);
    InterleaveFloatToInt16(m_format.uChannels, uFrames, ppSrc, m_int16.data());
    WriteSampleBytes(m_int16.data(), count * 2);
    CountFrames(uFrames);
}

void Encoder::WriteRawInterleaved(uint32_t uFrames, const uint8_t* pSrc)
{
    BeginSamples();
    if (uFrames == 0)
        return;
    WriteSampleBytes(pSrc, size_t(uFrames) * m_format.uChannels * m_format.uBytesPerSample);
    CountFrames(uFrames);
}

void Encoder::WriteDoubleInterleaved(uint32_t uFrames, const double* pSrc)
{
    if (m_format.uBytesPerSample > 4)
    {
        // Called first so that a write after the data chunk was closed reports that error rather
        // than the unsupported size.
        BeginSamples();
        FailUnsupported(uFrames);
    }
    const size_t count = size_t(uFrames) * m_format.uChannels;
    // 32-bit integers are converted straight from double, since a float's 24-bit significand would
    // lose their low bits.
    if (m_format.uBytesPerSample == 4 && !m_format.bFloat)
    {
        BeginSamples();
        if (uFrames == 0)
            return;
        m_int32.resize(count);
        DoubleToInt32(count, pSrc, m_int32.data());
        WriteSampleBytes(m_int32.data(), count * 4);
        CountFrames(uFrames);
        return;
    }
    // The remaining formats go through float. WriteFloatInterleaved does the chunk start and the
    // frame count, so neither is repeated here.
    m_floats.resize(count);
    DSP::Vec::ConvertDoubleToFloat(uint32_t(count), pSrc, m_floats.data());
    WriteFloatInterleaved(uFrames, m_floats.data());
}

void Encoder::WriteDoubleDeinterleaved(uint32_t uFrames, const double* const* ppSrc)
{
    m_interleavedDoubles.resize(size_t(uFrames) * m_format.uChannels);
    DSP::Vec::InterleaveDouble(m_format.uChannels, uFrames, ppSrc, m_interleavedDoubles.data());
    WriteDoubleInterleaved(uFrames, m_interleavedDoubles.data());
}

void Encoder::WriteCueMarkers(const std::vector<uint32_t>& positions)
{
    // This runs even for an empty list, so the call ends the sample data either way.
    EndWritingData();
    if (positions.empty())
        return;
    WriteFourCC(m_file, FourCC("cue "));
    // The count takes 4 bytes and each cue point six 4-byte fields: 3 positions give 76. The
    // result is even, so no pad byte is needed.
    WriteU32(m_file, uint32_t(4 + 24 * positions.size()), false);
    WriteU32(m_file, uint32_t(positions.size()), false);
    for (uint32_t i = 0; i < positions.size(); ++i)
    {
        WriteU32(m_file, i, false);
        WriteU32(m_file, positions[i], false);
        WriteFourCC(m_file, FourCC("data"));
        WriteU32(m_file, 0, false);
        WriteU32(m_file, 0, false);
        WriteU32(m_file, positions[i], false);
    }
}

void Encoder::WriteChunk(uint32_t uID, const std::vector<uint8_t>& data)
{
    WriteChunkNamed(uID, data);
}

void Encoder::WriteChunkNamed(uint32_t uKey, const std::vector<uint8_t>& data)
{
    EndWritingData();
    WriteFourCC(m_file, uKey);
    WriteU32(m_file, uint32_t(data.size()), false);
    WritePadded(data);
}

void Encoder::Finish()
{
    // The data chunk must exist and be padded before the file is measured. For 100 frames of
    // 16-bit stereo with the plain header, the file has 444 bytes, the RIFF size is 436 and the
    // data size 400. Without a header no position is valid, and only Close runs.
    EnsureDataChunk();
    EndWritingData();
    PatchContainerSize(false);
    if (m_dataSizePosition.bValid && m_framesWritten.bValid)
    {
        m_file.Seek(m_dataSizePosition.uValue);
        WriteU32(m_file, DataBytes(), false);
    }
    m_file.Close();
}
} // namespace Audio::Encode::WAV
