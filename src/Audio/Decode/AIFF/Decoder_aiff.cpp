#include "Audio/Decode/AIFF/Decoder_aiff.h"

#include "Audio/AiffFormat.h"
#include "Audio/Extended80.h"
#include "Audio/FileBytes.h"
#include "Audio/FourCC.h"

#include <algorithm>

namespace Audio::Decode::AIFF
{
Decoder::Decoder(const FilePath& path) : PCMStream(path, true) {}

bool Decoder::IsAiffData(const std::vector<uint8_t>& data)
{
    return data.size() >= 12 && FourCCAt(data.data()) == FourCC("FORM") && FourCCAt(data.data() + 8) == FourCC("AIFF");
}

uint32_t Decoder::GetType()
{
    return kTypeAIFF;
}

bool Decoder::Converts(Op op) const
{
    // 32-bit samples, integer or float, are not read as 16-bit integers.
    if (op == Op::Int16 && m_format.uBytesPerSample == 4)
        return false;
    return ConvertsStored(op);
}

String Decoder::UnsupportedText(const char*) const
{
    return "GetNextBlock %1 called, unsupported conversion";
}

void Decoder::ParseHeader()
{
    m_applicationChunks.clear();

    const uint64_t uFileSize = m_file.GetSize().uValue;
    if (uFileSize <= 11)
        Fail(String("File size too small to contain a valid AIFF header: %1 bytes").Arg((unsigned long long)uFileSize));

    uint8_t header[12];
    m_file.Read(header, 12);
    const uint32_t uFormType = FourCCAt(header + 8);
    if (FourCCAt(header) != FourCC("FORM") || (uFormType != FourCC("AIFF") && uFormType != FourCC("AIFC")))
        Fail("Invalid AIFF header");
    const bool bAIFC = uFormType == FourCC("AIFC");

    // The form size is not trusted: the walk runs to the end of the file; a chunk that does
    // not fit ends it. Every step moves at least 8 bytes on.
    bool bCommonSeen = false;
    bool bSoundSeen = false;
    uint32_t uSoundBytes = 0;
    uint32_t uCommonFrames = 0;
    uint64_t uPos = 12;
    for (;;)
    {
        if (uPos >= uFileSize || uFileSize - uPos <= 3)
            break;
        const uint32_t uID = ReadU32(m_file, true);
        if (uFileSize - (uPos + 4) <= 3)
            break;
        const uint32_t uDeclared = ReadU32(m_file, true);
        const uint64_t uBody = uPos + 8;
        // A pad byte that is present counts as chunk data.
        uint64_t uSize = uDeclared;
        if ((uDeclared & 1) && uFileSize - uBody > uDeclared)
            ++uSize;
        if (uFileSize - uBody < uSize || uBody + uSize > 0xFFFFFFFFu)
            break;

        const bool bAfterData = bSoundSeen;
        if (uID == FourCC("COMM"))
        {
            if (!bCommonSeen)
            {
                ParseCommonChunk(uDeclared, bAIFC);
                uCommonFrames = m_uTotalFrames;
                bCommonSeen = true;
            }
        }
        else if (uID == FourCC("SSND"))
        {
            if (!bSoundSeen)
            {
                // The offset and block size fields are not used: samples start right after them.
                m_uDataOffset = uint32_t(uBody + Aiff::kSoundFieldBytes);
                uSoundBytes = uDeclared >= Aiff::kSoundFieldBytes ? uDeclared - Aiff::kSoundFieldBytes : 0;
                bSoundSeen = true;
            }
        }
        else if (uID == FourCC("APPL"))
        {
            // A chunk too short to hold its signature is skipped.
            if (uSize >= 4)
            {
                const uint32_t uSignature = ReadU32(m_file, true);
                m_applicationChunks.push_back({uSignature, uint32_t(uBody + 4), uint32_t(uSize - 4)});
                m_chunks.push_back({uID, uint32_t(uBody), uint32_t(uSize), bAfterData});
            }
        }
        else if (uID != FourCC("basc") && uID != FourCC("trns"))
        {
            m_chunks.push_back({uID, uint32_t(uBody), uint32_t(uSize), bAfterData});
        }
        uPos = uBody + uSize;
        m_file.Seek(uPos);
    }

    if (!bCommonSeen)
        Fail("Didn't find common chunk");
    if (!bSoundSeen)
        Fail("Didn't find sound data chunk");
    // The common chunk's frame count is bounded by the sound data actually present, so
    // reads never run into the chunks that follow.
    m_uTotalFrames = std::min(uCommonFrames, uSoundBytes / m_format.FrameBytes());
}

void Decoder::ParseCommonChunk(uint32_t uSize, bool bAIFC)
{
    if (uSize < Aiff::kCommonBytes)
        Fail(String("Common chunk is %1 bytes, expected at least %2 bytes").Arg(uSize).Arg(Aiff::kCommonBytes));

    const int16_t iChannels = int16_t(ReadU16(m_file, true));
    const uint32_t uFrames = ReadU32(m_file, true);
    int16_t iSampleSize = int16_t(ReadU16(m_file, true));
    Extended80 rate;
    for (uint16_t& w : rate)
        w = ReadU16(m_file, true);

    if (bAIFC)
    {
        // Read behind the common fields whatever the chunk's size says.
        const uint32_t uCompression = ReadU32(m_file, true);
        switch (Aiff::CompressionOf(uCompression))
        {
        case Aiff::Compression::Integer:
            m_format.bFloat = false;
            break;
        case Aiff::Compression::Float32:
            m_format.bFloat = true;
            iSampleSize = 32;
            break;
        case Aiff::Compression::Unsupported:
            Fail(String("Bad compression type: %1").Arg(uCompression));
        }
    }
    else
    {
        m_format.bFloat = false;
    }

    if (iChannels != 1 && iChannels != 2)
        Fail(String("Bad number of channels: %1").Arg(int(iChannels)));
    // A sample of no bytes would make a frame of no bytes.
    if (iSampleSize < 1)
        Fail(String("Bad sample size: %1").Arg(int(iSampleSize)));
    m_format.uChannels = uint32_t(iChannels);
    m_format.uBytesPerSample = uint32_t(iSampleSize + 7) / 8u;
    m_format.uChannelMask = 0;
    m_uTotalFrames = uFrames;

    const uint32_t uRate = Extended80ToRate(rate);
    if (uRate < 1000 || uRate > 1000000)
        Fail(String("Bad sampling rate: %1").Arg(uRate));
    m_format.uSampleRate = uRate;
}

bool Decoder::HasChunkNamed(uint32_t uSignature)
{
    return std::any_of(m_applicationChunks.begin(), m_applicationChunks.end(),
                       [uSignature](const ApplicationChunk& chunk) { return chunk.uSignature == uSignature; });
}

void Decoder::ReadChunkNamed(uint32_t uSignature, std::vector<uint8_t>& data)
{
    for (const ApplicationChunk& chunk : m_applicationChunks)
    {
        if (chunk.uSignature == uSignature)
        {
            try
            {
                ReadBytesAt(chunk.uOffset, chunk.uSize, data);
            }
            catch (const Util::Exception::FileIO& error)
            {
                FailFileIO(error);
            }
            return;
        }
    }
    data.clear();
}
} // namespace Audio::Decode::AIFF
