#include "Audio/Decode/MP3/Decoder_mp3.h"

#include "Audio/Decode/Exception/BadFormat.h"
#include "Audio/Decode/MP3/MpegFrameHeader.h"
#include "dsp/VecConvert.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Audio::Decode::MP3
{
namespace
{
void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// A handle that decodes to 32-bit floats, silently, without dropping the encoder's delay
// and padding (the length stays frames x samples per frame).
mpg123_handle* NewHandle(int& iError)
{
    InitLibrary();
    mpg123_handle* pHandle = mpg123_new(nullptr, &iError);
    if (!pHandle)
        return nullptr;
    mpg123_param(pHandle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
    mpg123_param(pHandle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    mpg123_format_none(pHandle);
    const long* pRates = nullptr;
    size_t nRates = 0;
    mpg123_rates(&pRates, &nRates);
    for (size_t i = 0; i < nRates; ++i)
        mpg123_format(pHandle, pRates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    return pHandle;
}

// Gives the handle the file to read through the regular-file opener, so that a FIFO or a
// device named as an MP3 is refused without waiting for it. The handle reads the descriptor
// but never closes it: the stream returned is closed once the handle let go (mpg123_close).
// Null when the file cannot be opened or the handle does not take it.
std::FILE* OpenFor(mpg123_handle* pHandle, const FilePath& path)
{
    int iErrno = 0;
    std::FILE* pFile = Util::OpenRegularFileForReading(path.GetString().GetCString(), iErrno);
    if (pFile && mpg123_open_fd(pHandle, fileno(pFile)) != MPG123_OK)
    {
        mpg123_close(pHandle);
        std::fclose(pFile);
        pFile = nullptr;
    }
    return pFile;
}

// The samples of one frame at its own rate, as output at uRate.
uint64_t OutputSamples(uint64_t uSamples, long lFrameRate, long lRate)
{
    if (lFrameRate <= 0 || lFrameRate == lRate)
        return uSamples;
    return (uSamples * uint64_t(lRate) + uint64_t(lFrameRate) / 2) / uint64_t(lFrameRate);
}
} // namespace

bool Decoder::CountSamples(const FilePath& path, long lRate, uint64_t& uSamples)
{
    // A handle of its own walks the frame headers without decoding them.
    int iError = MPG123_OK;
    mpg123_handle* pHandle = NewHandle(iError);
    if (!pHandle)
        return false;
    struct Release
    {
        mpg123_handle* p;
        std::FILE* pFile = nullptr;
        ~Release()
        {
            mpg123_close(p);
            mpg123_delete(p);
            if (pFile)
                std::fclose(pFile);
        }
    } release{pHandle};
    release.pFile = OpenFor(pHandle, path);
    if (!release.pFile)
        return false;
    uSamples = 0;
    for (;;)
    {
        const int iResult = mpg123_framebyframe_next(pHandle);
        if (iResult == MPG123_DONE)
            return true;
        if (iResult != MPG123_OK && iResult != MPG123_NEW_FORMAT)
            return uSamples != 0;
        mpg123_frameinfo info{};
        const int iSamplesPerFrame = mpg123_spf(pHandle);
        if (mpg123_info(pHandle, &info) != MPG123_OK || iSamplesPerFrame <= 0)
            return false;
        uSamples += OutputSamples(uint64_t(iSamplesPerFrame), info.rate, lRate);
    }
}

Decoder::Decoder(const FilePath& path) : m_path(path) {}

Decoder::~Decoder()
{
    try
    {
        if (m_bSynced)
            Close();
    }
    catch (...)
    {
    }
    Release();
}

void Decoder::Fail(const String& strMessage) const
{
    TAMBORO_THROW(Exception::BadFormat(strMessage, m_path, 0));
}

void Decoder::Release()
{
    if (m_pHandle)
    {
        mpg123_close(m_pHandle);
        mpg123_delete(m_pHandle);
        m_pHandle = nullptr;
    }
    if (m_pFile)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
}

bool Decoder::IsMp3File(const FilePath& path)
{
    // The stream has to begin within a short distance of the start (behind an ID3v2 tag):
    // three consecutive layer III frames of one stream, so that WAV, AIFF, text and random
    // bytes are not taken for MPEG data.
    constexpr uint32_t kSearch = 4096;
    constexpr uint32_t kWindow = kSearch + 3 * 1441 + 8;
    try
    {
        Util::File file(path);
        file.Open(Util::File::kOpenRead);
        const uint64_t uSize = file.GetSize().uValue;
        std::vector<uint8_t> head(std::min<uint64_t>(uSize, 10));
        file.Read(head);
        const uint64_t uStart = Id3v2TagSize(head.data(), head.size());
        if (uStart >= uSize)
            return false;
        file.Seek(uStart);
        std::vector<uint8_t> window(std::min<uint64_t>(uSize - uStart, kWindow));
        file.Read(window);
        file.Close();
        if (FindMpegStream(window.data(), window.size(), kSearch) < 0)
            return false;
    }
    catch (const Util::Exception::FileIO&)
    {
        return false;
    }

    int iError = MPG123_OK;
    mpg123_handle* pHandle = NewHandle(iError);
    if (!pHandle)
        return false;
    long lRate = 0;
    int iChannels = 0;
    int iEncoding = 0;
    std::FILE* pFile = OpenFor(pHandle, path);
    const bool bOk = pFile && mpg123_getformat(pHandle, &lRate, &iChannels, &iEncoding) == MPG123_OK;
    mpg123_close(pHandle);
    mpg123_delete(pHandle);
    if (pFile)
        std::fclose(pFile);
    return bOk;
}

uint32_t Decoder::GetType()
{
    return kTypeMP3;
}

StreamFormat Decoder::ReadHeader()
{
    if (m_bSynced)
        return m_format;

    // Whatever an earlier failed attempt left is let go first.
    Release();
    int iError = MPG123_OK;
    m_pHandle = NewHandle(iError);
    if (!m_pHandle)
        Fail(String("Cannot open audio file %1").Arg(iError));

    auto failWith = [this](const char* pszMessage, int iCode) {
        Release();
        Fail(String(pszMessage).Arg(iCode));
    };
    m_pFile = OpenFor(m_pHandle, m_path);
    if (!m_pFile)
        failWith("Cannot open audio file %1", mpg123_errcode(m_pHandle));

    long lRate = 0;
    int iChannels = 0;
    int iEncoding = 0;
    int iResult = mpg123_getformat(m_pHandle, &lRate, &iChannels, &iEncoding);
    if (iResult != MPG123_OK || lRate <= 0 || (iChannels != 1 && iChannels != 2))
        failWith("Cannot get property data format %1", iResult);

    // Every MPEG frame is counted with its own length: a stream that mixes layers or
    // versions has frames of 384, 576 and 1152 samples.
    uint64_t uSamples = 0;
    if (!CountSamples(m_path, lRate, uSamples))
        failWith("Cannot get property packet count %1", MPG123_ERR);

    // From here on the output keeps this one format, whatever later frames say.
    mpg123_format_none(m_pHandle);
    mpg123_format(m_pHandle, lRate, iChannels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32);
    iResult = int(mpg123_seek(m_pHandle, 0, SEEK_SET));
    if (iResult < 0)
        failWith("Cannot get property packet count %1", iResult);

    const uint64_t uTotal = uSamples > kDecoderDelay - 1 ? uSamples - kDecoderDelay : 0;
    m_uTotalFrames = uint32_t(std::min<uint64_t>(uTotal, UINT32_MAX));
    m_uPosition = 0;
    m_uSkip = kDecoderDelay;
    m_format = StreamFormat{};
    m_format.uChannels = uint32_t(iChannels);
    m_format.uBytesPerSample = 4;
    m_format.uSampleRate = uint32_t(lRate);
    m_format.bFloat = true;
    m_bSynced = true;
    return m_format;
}

StreamFormat Decoder::Sync()
{
    return ReadHeader();
}

StreamFormat Decoder::GetFormat()
{
    return m_format;
}

uint32_t Decoder::GetTotalFrames()
{
    return m_bSynced ? m_uTotalFrames : 0;
}

uint32_t Decoder::GetPosition()
{
    return m_uPosition;
}

uint32_t Decoder::GetRemainingFrames()
{
    const uint32_t uTotal = GetTotalFrames();
    return uTotal > m_uPosition ? uTotal - m_uPosition : 0;
}

void Decoder::Seek(uint32_t)
{
    Fail("Seeking not supported.");
}

size_t Decoder::ReadBytes(uint8_t* pOut, size_t nWanted)
{
    // mpg123 keeps a partly delivered MPEG frame for the next call, so a read gets exactly
    // what it asks for until the stream ends.
    size_t nHave = 0;
    int iIdle = 0;
    while (nHave < nWanted)
    {
        size_t nDone = 0;
        const int iResult = mpg123_read(m_pHandle, pOut + nHave, nWanted - nHave, &nDone);
        nHave += nDone;
        if (iResult == MPG123_DONE)
            break;
        if (iResult == MPG123_ERR)
            Fail(String("Could not fill complex buffer %1.").Arg(mpg123_errcode(m_pHandle)));
        // A reader that makes no progress is an error, never an endless loop.
        iIdle = nDone ? 0 : iIdle + 1;
        if (iIdle > 16)
            Fail(String("Could not fill complex buffer %1.").Arg(iResult));
    }
    return nHave;
}

uint32_t Decoder::Decode(uint32_t uFrames, float* pDst)
{
    const size_t uFrameBytes = size_t(m_format.uChannels) * sizeof(float);

    // The synthesis delay at the start of the stream is decoded and dropped.
    if (m_uSkip > 0)
    {
        m_skip.resize(m_uSkip * uFrameBytes);
        const size_t nSkipped = ReadBytes(m_skip.data(), m_skip.size());
        m_uSkip = 0;
        if (nSkipped < m_skip.size())
            return 0;
    }

    // The total counted at the start bounds every read: the decoder never delivers more.
    uFrames = std::min(uFrames, m_uTotalFrames > m_uPosition ? m_uTotalFrames - m_uPosition : 0);
    if (uFrames == 0)
        return 0;
    const size_t nHave = ReadBytes(reinterpret_cast<uint8_t*>(pDst), size_t(uFrames) * uFrameBytes);
    const uint32_t uProduced = uint32_t(nHave / uFrameBytes);
    m_uPosition += uProduced;
    return uProduced;
}

template <class Consume>
uint32_t Decoder::DecodeBlocks(uint32_t uFrames, Consume&& consume)
{
    // Decoding through scratch goes in blocks, so a large request never makes a large
    // buffer: the end of the stream, not the request, bounds the work.
    uint32_t uDone = 0;
    while (uDone < uFrames)
    {
        const uint32_t uBlock = std::min(uFrames - uDone, kBlockFrames);
        m_floats.resize(size_t(uBlock) * m_format.uChannels);
        const uint32_t uGot = Decode(uBlock, m_floats.data());
        consume(m_floats.data(), uDone, uGot);
        uDone += uGot;
        if (uGot < uBlock)
            break;
    }
    return uDone;
}

bool Decoder::StartRead(const char* szOperation, uint32_t uFrames, uint32_t& uFramesRead)
{
    uFramesRead = 0;
    if (!m_bSynced)
        Fail(String("%1 %2 when not sync'd").Arg(szOperation).Arg(uFrames));
    return uFrames != 0;
}

void Decoder::ReadFloatInterleaved(uint32_t uFrames, float* pDst, uint32_t& uFramesRead)
{
    if (!StartRead("ReadFloatInterleaved", uFrames, uFramesRead))
        return;
    uFramesRead = Decode(uFrames, pDst);
}

void Decoder::ReadDoubleInterleaved(uint32_t uFrames, double* pDst, uint32_t& uFramesRead)
{
    if (!StartRead("ReadFloatInterleaved", uFrames, uFramesRead))
        return;
    const uint32_t uChannels = m_format.uChannels;
    uFramesRead = DecodeBlocks(uFrames, [&](const float* pBlock, uint32_t uAt, uint32_t uGot) {
        DSP::Vec::ConvertFloatToDouble(uGot * uChannels, pBlock, pDst + size_t(uAt) * uChannels);
    });
}

void Decoder::ReadInt16Interleaved(uint32_t uFrames, int16_t* pDst, uint32_t& uFramesRead)
{
    if (!StartRead("ReadInt16Interleaved", uFrames, uFramesRead))
        return;
    const uint32_t uChannels = m_format.uChannels;
    uFramesRead = DecodeBlocks(uFrames, [&](const float* pBlock, uint32_t uAt, uint32_t uGot) {
        DSP::Vec::ConvertFloatToInt16(uGot * uChannels, pBlock, pDst + size_t(uAt) * uChannels, -15, false);
    });
}

void Decoder::ReadRawInterleaved(uint32_t uFrames, uint8_t* pDst, uint32_t& uFramesRead)
{
    if (!StartRead("ReadInt16Interleaved", uFrames, uFramesRead))
        return;
    // The caller's bytes need not be aligned for 16-bit values: samples are copied in.
    const uint32_t uChannels = m_format.uChannels;
    uFramesRead = DecodeBlocks(uFrames, [&](const float* pBlock, uint32_t uAt, uint32_t uGot) {
        m_int16.resize(size_t(uGot) * uChannels);
        DSP::Vec::ConvertFloatToInt16(uint32_t(m_int16.size()), pBlock, m_int16.data(), -15, false);
        std::memcpy(pDst + size_t(uAt) * uChannels * 2, m_int16.data(), m_int16.size() * 2);
    });
}

void Decoder::ReadFloatDeinterleaved(uint32_t uFrames, float* const* ppDst, uint32_t& uFramesRead)
{
    if (!StartRead("ReadFloatDeinterleaved", uFrames, uFramesRead))
        return;
    const uint32_t uChannels = m_format.uChannels;
    uFramesRead = DecodeBlocks(uFrames, [&](const float* pBlock, uint32_t uAt, uint32_t uGot) {
        for (uint32_t c = 0; c < uChannels; ++c)
            for (uint32_t i = 0; i < uGot; ++i)
                ppDst[c][uAt + i] = pBlock[size_t(i) * uChannels + c];
    });
}

void Decoder::ReadInt16Deinterleaved(uint32_t uFrames, int16_t* const* ppDst, uint32_t& uFramesRead)
{
    if (!StartRead("ReadInt16Deinterleaved", uFrames, uFramesRead))
        return;
    const uint32_t uChannels = m_format.uChannels;
    uFramesRead = DecodeBlocks(uFrames, [&](const float* pBlock, uint32_t uAt, uint32_t uGot) {
        m_int16.resize(size_t(uGot) * uChannels);
        DSP::Vec::ConvertFloatToInt16(uint32_t(m_int16.size()), pBlock, m_int16.data(), -15, false);
        for (uint32_t c = 0; c < uChannels; ++c)
            for (uint32_t i = 0; i < uGot; ++i)
                ppDst[c][uAt + i] = m_int16[size_t(i) * uChannels + c];
    });
}

uint32_t Decoder::GetChunkCount()
{
    return 0;
}

// An MP3 file offers no chunks: every index is past the (empty) list and nothing is written.
void Decoder::GetChunkInfo(uint32_t, uint32_t&, bool&) {}

// No chunks: the vector stays as it was.
void Decoder::ReadChunk(uint32_t, std::vector<uint8_t>&) {}

bool Decoder::HasChunk(uint32_t)
{
    return false;
}

void Decoder::ReadChunkById(uint32_t, std::vector<uint8_t>& data)
{
    data.clear();
}

bool Decoder::HasChunkNamed(uint32_t)
{
    return false;
}

void Decoder::ReadChunkNamed(uint32_t, std::vector<uint8_t>& data)
{
    data.clear();
}

void Decoder::Close()
{
    Release();
    m_bSynced = false;
}
} // namespace Audio::Decode::MP3
