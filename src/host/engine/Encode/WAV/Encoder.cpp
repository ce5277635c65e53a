/*
 * Turns interleaved float frames into a WAVE file whose sizes are known only at the end. The
 * constructor composes the header in small byte buffers, writes it to the replacement file and
 * remembers where the two size fields lie. Later writes append at the file's position, and a
 * failed one clears the ready flag that they and the finish depend on. The finish goes back to the
 * remembered fields, patches them, closes the file and then commits the replacement.
 */
#include "host/engine/Encode/WAV/Encoder.h"

#include "Audio/WaveFormat.h"
#include "Util/Exception/FileIO.h"
#include "Util/FileReplacement.h"
#include "dsp/VecConvert.h"

#include <algorithm>
#include <exception>
#include <unistd.h>

namespace Travik::Encode::WAV
{
namespace
{
// The file's fields, little-endian.
class LittleEndianBytes
{
public:
    // Byte by byte: GCC 12 takes the four-byte range insert for an overflow (a false
    // -Wstringop-overflow under ThreadSanitizer).
    void ID(const char* pszID)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(pszID[i]));
    }
    void U16(uint32_t u)
    {
        m_bytes.push_back(uint8_t(u));
        m_bytes.push_back(uint8_t(u >> 8));
    }
    void U32(uint32_t u)
    {
        // Low half first, so 0x01020304 goes out as 04 03 02 01.
        U16(u & 0xFFFF);
        U16(u >> 16);
    }
    uint32_t Size() const { return uint32_t(m_bytes.size()); }
    const uint8_t* Data() const { return m_bytes.data(); }

private:
    std::vector<uint8_t> m_bytes;
};

using Audio::kWaveTagFloat;
using Audio::kWaveTagPCM;
// Samples per file write, so that a byte count fits 32 bits.
constexpr size_t kPiece = size_t(1) << 26;

// Sizes beyond the 32-bit fields are written as the largest size, which readers take as
// "to the end of the file".
uint32_t SizeField(uint64_t uSize)
{
    return uint32_t(std::min<uint64_t>(uSize, 0xFFFFFFFFu));
}

// The new file beside the path, opened again by name by the engine's file; null when the
// folder refuses it.
std::unique_ptr<Util::FileReplacement> NewFileFor(const FilePath& path)
{
    try
    {
        auto pReplacement = std::make_unique<Util::FileReplacement>(path);
        // Only the new file's name is used from here on, so the descriptor that came with it is
        // closed at once.
        close(pReplacement->TakeDescriptor());
        return pReplacement;
    }
    catch (const Util::Exception::FileIO&)
    {
        return nullptr;
    }
}
} // namespace

// m_file's initializer reads m_pReplacement, so the replacement has to be declared, and thus
// built, before it.
Encoder::Encoder(const Format& format, const FilePath& path, bool* pbOk)
    : m_pReplacement(NewFileFor(path))
    , m_file(m_pReplacement ? m_pReplacement->GetTemporaryPath() : FilePath(), pbOk, Travik::File::kWrite, nullptr)
    , m_uChannels(format.uChannels)
    , m_uBytesPerSample(format.uBytesPerSample)
    , m_uSampleRate(format.uSampleRate)
{
    // Opening the file has set *pbOk. It then stays false until the whole header is out, so each
    // early return below reports a failure.
    if (!*pbOk)
        return;
    *pbOk = false;

    LittleEndianBytes riff;
    riff.ID("RIFF");
    riff.U32(0);
    riff.ID("WAVE");
    // Taken before the write moves the position: the size follows the four ID bytes, at 4 in a new
    // file.
    m_uRiffSizePos = m_file.GetPosition() + 4;
    if (!m_file.WriteAtPosition(riff.Size(), riff.Data(), nullptr))
        return;

    const bool bInt16 = format.uBytesPerSample == 2 && !format.bFloat;
    const bool bFloat32 = format.uBytesPerSample == 4 && format.bFloat;
    if (!bInt16 && !bFloat32)
        return;

    LittleEndianBytes fmt;
    fmt.ID("fmt ");
    fmt.U32(16);
    fmt.U16(format.bFloat ? kWaveTagFloat : kWaveTagPCM);
    fmt.U16(format.uChannels);
    fmt.U32(format.uSampleRate);
    // For stereo 16-bit at 44100: 176400 bytes a second here, then 4 bytes a frame and 16 bits a
    // sample.
    fmt.U32(format.uChannels * format.uSampleRate * format.uBytesPerSample);
    fmt.U16(format.uChannels * format.uBytesPerSample);
    fmt.U16(format.uBytesPerSample * 8);
    fmt.ID("data");
    // Size() is read before the size field is added: 12 bytes of RIFF header and 28 bytes here put
    // the field at 40.
    m_uDataSizePos = m_file.GetPosition() + fmt.Size();
    fmt.U32(0);
    m_bReady = m_file.WriteAtPosition(fmt.Size(), fmt.Data(), nullptr);
    *pbOk = m_bReady;
}

Encoder::~Encoder()
{
    // The file closes before the replacement removes it.
    m_file.Close();
}

bool Encoder::Written(bool bOk)
{
    // The flag is only cleared here, so a success after a failure can't make an incomplete file
    // eligible for Finish.
    if (!bOk)
        m_bReady = false;
    return bOk;
}

bool Encoder::WriteFloat(uint32_t uFrames, const float* pInterleaved)
{
    const size_t nSamples = size_t(uFrames) * m_uChannels;
    if (nSamples == 0)
        return true;
    if (!m_bReady || !pInterleaved)
        return false;
    for (size_t uDone = 0; uDone < nSamples;)
    {
        const uint32_t n = uint32_t(std::min(kPiece, nSamples - uDone));
        if (m_uBytesPerSample == 2)
        {
            // A piece need not hold whole frames, and the division rounds down; the extra frame
            // makes up for it. With 3 channels, 64 samples give 21 + 1 frames, room for 66.
            if (m_buffer.size() < n && !Reserve(n / m_uChannels + 1))
                return false;
            DSP::Vec::ConvertFloatToInt16(n, pInterleaved + uDone, m_buffer.data(), -15, false);
            if (!Written(m_file.WriteAtPosition(n * 2, m_buffer.data(), nullptr)))
                return false;
        }
        else if (!Written(m_file.WriteAtPosition(n * 4, pInterleaved + uDone, nullptr)))
            return false;
        uDone += n;
    }
    m_uFramesWritten += uFrames;
    return true;
}

bool Encoder::Reserve(uint32_t uFrames)
{
    try
    {
        const size_t nSamples = size_t(uFrames) * m_uChannels;
        // The buffer only grows, and a failed resize leaves it as it was.
        if (m_buffer.size() < nSamples)
            m_buffer.resize(nSamples);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool Encoder::WriteCue(const std::vector<uint32_t>& positions)
{
    if (positions.empty())
        return true;
    if (!m_bReady)
        return false;
    LittleEndianBytes cue;
    // The size leaves out the chunk's own ID and size field: two points give 4 + 48 = 52, and 60
    // bytes in the file.
    const uint32_t uSize = 4 + 24 * uint32_t(positions.size());
    cue.ID("cue ");
    cue.U32(uSize);
    cue.U32(uint32_t(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i)
    {
        cue.U32(uint32_t(i));  // identifier
        cue.U32(positions[i]); // position
        cue.ID("data");        // chunk holding the point
        cue.U32(0);            // chunk start
        cue.U32(0);            // block start
        cue.U32(positions[i]); // sample offset
    }
    if (!Written(m_file.WriteAtPosition(cue.Size(), cue.Data(), nullptr)))
        return false;
    m_uCueBytes += uint64_t(uSize) + 8;
    return true;
}

bool Encoder::Finish()
{
    if (!m_bReady)
        return false; // no header to patch
    // Derived from the frames and not from the file position, which would count a cue chunk as
    // audio.
    const uint64_t uDataBytes = m_uFramesWritten * m_uChannels * m_uBytesPerSample;
    LittleEndianBytes dataSize;
    dataSize.U32(SizeField(uDataBytes));
    LittleEndianBytes riffSize;
    // The RIFF size covers all but the file's first 8 bytes, so 36 of the 44 header bytes count.
    // 100 stereo 16-bit frames give 400 and 436, or 496 with a cue chunk of two points.
    riffSize.U32(SizeField(uDataBytes + m_uCueBytes + 36));
    // Cleared before patching: whether or not the steps below succeed, the encoder takes no more
    // frames and no second Finish.
    m_bReady = false;
    if (!(m_file.Seek(m_uDataSizePos) && m_file.WriteAtPosition(4, dataSize.Data(), nullptr) &&
          m_file.Seek(m_uRiffSizePos) && m_file.WriteAtPosition(4, riffSize.Data(), nullptr) && m_file.Close()))
        return false;
    try
    {
        m_pReplacement->Commit();
        return true;
    }
    catch (const Util::Exception::FileIO&)
    {
        return false;
    }
}
} // namespace Travik::Encode::WAV
