// A sample file through the decoder choice (WAV, AIFF, MP3, by content) and the sample
// loader's limits, decoding and rate conversion: what it loads must be finite.
#include "FuzzSupport.h"

#include "drum/state/Sample.h"
#include "drum/state/SampleCache.h"
#include "drum/state/SampleLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static Fuzz::InputFile* s_pFile = new Fuzz::InputFile("sample");
    s_pFile->Write(pData, uSize);
    // The element rate alternates, so that both conversion directions and none are tried.
    static uint32_t s_uCall = 0;
    const float fRates[] = {44100.0f, 48000.0f, 22050.0f};
    DSP::Drum::SampleCache cache;
    DSP::Drum::Sample* pSample = nullptr;
    if (DSP::Drum::SampleLoader::LoadSample(cache, pSample, s_pFile->Path(), fRates[s_uCall++ % 3]) ==
        DSP::Drum::kErrorNone)
    {
        for (uint32_t c = 0; c < pSample->m_uChannels; ++c)
            Fuzz::CheckFinite(pSample->GetChannel(c), pSample->m_uFrames, "non-finite sample");
    }
    return 0;
}
