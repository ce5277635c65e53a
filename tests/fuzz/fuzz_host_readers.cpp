// A source file through the host engine's WAV and AIFF readers: the header, then every
// frame in blocks, as the clip reads them; the samples must be finite.
#include "FuzzSupport.h"

#include "host/engine/Decode/AIFF/Decoder.h"
#include "host/engine/Decode/WAV/Decoder.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr uint64_t kMostFramesRead = 1 << 16;
// Samples per read: a file may declare up to 65535 channels.
constexpr uint32_t kBlockSamples = 16384;

void ReadAll(Travik::Decode::Decoder& decoder)
{
    const uint32_t uChannels = decoder.GetChannelCount();
    const uint64_t uFrames = std::min(decoder.GetFrameCount(), kMostFramesRead);
    const uint32_t uBlock = std::max<uint32_t>(1, kBlockSamples / std::max<uint32_t>(uChannels, 1));
    std::vector<float> samples(size_t(uBlock) * uChannels);
    std::vector<double> doubles(size_t(uBlock) * uChannels);
    for (uint64_t uFrame = 0; uFrame < uFrames; uFrame += uBlock)
    {
        const uint32_t uCount = uint32_t(std::min<uint64_t>(uBlock, uFrames - uFrame));
        int iError = 0;
        if (decoder.ReadFloat(uFrame, uCount, samples.data(), &iError))
            Fuzz::CheckFinite(samples.data(), size_t(uCount) * uChannels, "non-finite float");
        if (decoder.ReadDouble(uFrame, uCount, doubles.data(), &iError))
            Fuzz::CheckFinite(doubles.data(), size_t(uCount) * uChannels, "non-finite double");
    }
    // Reads at and past the end are refused, never read beyond the data.
    int iError = 0;
    decoder.ReadFloat(decoder.GetFrameCount(), 1, samples.data(), &iError);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static Fuzz::InputFile* s_pFile = new Fuzz::InputFile("source");
    s_pFile->Write(pData, uSize);
    bool bOk = false;
    {
        Travik::Decode::WAV::Decoder decoder(s_pFile->Path(), &bOk);
        if (bOk)
            ReadAll(decoder);
    }
    {
        Travik::Decode::AIFF::Decoder decoder(s_pFile->Path(), &bOk);
        if (bOk)
            ReadAll(decoder);
    }
    return 0;
}
