#include "drum/state/SampleConverter.h"

#include "drum/engine/Sample.h"
#include "dsp/KvResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace DSP::Drum
{
uint32_t SampleConverter::RoundRate(float fValue)
{
    const float fRounded = fValue < 0.0f ? fValue - 0.5f : fValue + 0.5f;
    if (!(fRounded > 0.0f))
        return 0;
    if (fRounded >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(fRounded);
}

void SampleConverter::Convert(Sample& sample, uint32_t uFileRate, float fRate)
{
    const uint32_t uRate = RoundRate(fRate);
    if (uRate == uFileRate || uRate == 0 || uFileRate == 0 || sample.m_uChannels == 0)
        return;

    const uint32_t uTarget = RoundRate(fRate * static_cast<float>(sample.m_uFrames) / static_cast<float>(uFileRate));
    if (uTarget == 0)
        return;

    // Blocks no longer than the sample (in whole 64-frame steps): the converter's buffers
    // grow with its block times the ratio of the rates, and a short sample must not pay
    // for a long block.
    const uint32_t uBlock = std::min(kBlockFrames, std::max<uint32_t>(64, (sample.m_uFrames + 63) / 64 * 64));
    KvResampler::ResamplerEngine* pConverter = nullptr;
    KvResampler::CreateResampler(nullptr, &pConverter, uFileRate, uRate, sample.m_uChannels, false, uBlock,
                                 KvResampler::GetQualityParams(0.5f));
    if (!pConverter)
        return;
    struct Release
    {
        KvResampler::ResamplerEngine* p;
        ~Release() { KvResampler::DestroyResampler(p); }
    } release{pConverter};

    const uint32_t uChannels = sample.m_uChannels;
    const uint32_t uLatency = pConverter->GetLatency();
    const uint32_t uMaxOut = std::max<uint32_t>(pConverter->GetMaxVariableFrames(), 1);

    std::vector<float> input(static_cast<size_t>(uChannels) * uBlock);
    std::vector<float> output(static_cast<size_t>(uChannels) * uMaxOut);
    std::vector<float> result(static_cast<size_t>(uChannels) * uTarget, 0.0f);
    std::vector<const float*> inputs(uChannels);
    std::vector<float*> outputs(uChannels);
    for (uint32_t c = 0; c < uChannels; ++c)
    {
        inputs[c] = input.data() + static_cast<size_t>(c) * uBlock;
        outputs[c] = output.data() + static_cast<size_t>(c) * uMaxOut;
    }

    // Enough blocks to pass the delay and the whole target, with room to spare; a converter
    // that yields less than it promises leaves the rest silent instead of looping forever.
    const double dInputNeeded = (static_cast<double>(uTarget) + uLatency) * uFileRate / uRate;
    const uint64_t uMaxBlocks = static_cast<uint64_t>(dInputNeeded / uBlock) + 4;

    uint32_t uRead = 0;
    uint32_t uWritten = 0;
    uint32_t uSkipped = 0;
    for (uint64_t uCall = 0; uWritten < uTarget && uCall < uMaxBlocks; ++uCall)
    {
        const uint32_t uAvailable = std::min(pConverter->GetVariableFrames(0), uMaxOut);
        const uint32_t uCopy = uRead < sample.m_uFrames ? std::min(uBlock, sample.m_uFrames - uRead) : 0;
        for (uint32_t c = 0; c < uChannels; ++c)
        {
            float* pIn = input.data() + static_cast<size_t>(c) * uBlock;
            if (uCopy)
                std::memcpy(pIn, sample.m_ChannelData[c] + uRead, uCopy * sizeof(float));
            std::fill(pIn + uCopy, pIn + uBlock, 0.0f);
        }
        uRead += uCopy;
        pConverter->ProcessFloat(inputs.data(), outputs.data());

        // The converter's delay is skipped from what it yields, whatever is still to write:
        // a sample shorter than the delay is flushed out by the silence fed after it, never
        // dropped with the delay.
        uint32_t uFrom = 0;
        if (uSkipped < uLatency)
        {
            uFrom = std::min(uAvailable, uLatency - uSkipped);
            uSkipped += uFrom;
        }
        const uint32_t uTake = std::min(uAvailable - uFrom, uTarget - uWritten);
        for (uint32_t c = 0; c < uChannels; ++c)
        {
            std::memcpy(result.data() + static_cast<size_t>(c) * uTarget + uWritten,
                        output.data() + static_cast<size_t>(c) * uMaxOut + uFrom, uTake * sizeof(float));
        }
        uWritten += uTake;
    }

    sample.m_Data = std::move(result);
    sample.m_uFrames = uTarget;
    sample.m_ChannelData.resize(uChannels);
    for (uint32_t c = 0; c < uChannels; ++c)
        sample.m_ChannelData[c] = sample.m_Data.data() + static_cast<size_t>(c) * uTarget;
}
} // namespace DSP::Drum
