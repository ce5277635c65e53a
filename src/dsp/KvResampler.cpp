/*
 * Chooses converter parameters and creates or destroys converters behind the ResamplerEngine
 * interface. The fixed-output flag is inverted on the way in, because the implementation takes a
 * fixed-input flag.
 */
#include "dsp/KvResampler.h"

#include "dsp/KvResamplerImpl.h"

#include <algorithm>
#include <cmath>

namespace KvResampler
{
ResamplerParams GetDefaultParams()
{
    return ResamplerParams{32, 500000, 1.0f, 175.0f, 1.0f};
}

ResamplerParams GetQualityParams(float fQuality)
{
    // NaN is caught first, since clamp would pass it through.
    const float q = std::isnan(fQuality) ? 0.0f : std::clamp(fQuality, 0.0f, 1.0f);
    // Grows as q to the power 1.5: q = 0.25 gives 18.75, stored as 19.
    const float fLength = float(std::sqrt(q)) * (150.0f * q);
    ResamplerParams params = GetDefaultParams();
    params.uFilterLength = uint32_t(std::round(fLength));
    params.fStopBandAttenuation = 100.0f * q + 100.0f;
    return params;
}

void CreateResampler(void* pOpaque, ResamplerEngine** ppOut, uint32_t uInputRate, uint32_t uOutputRate,
                     uint32_t uChannels, bool bFixedOutput, uint32_t uBlockSize, const ResamplerParams& params)
{
    if (ppOut == nullptr)
        return;
    if (uInputRate == 0 || uOutputRate == 0)
    {
        *ppOut = nullptr;
        return;
    }
    *ppOut = new KvResamplerImpl(pOpaque, uInputRate, uOutputRate, uChannels, !bFixedOutput, uBlockSize, params);
}

void DestroyResampler(ResamplerEngine* pResampler)
{
    delete pResampler;
}
} // namespace KvResampler
