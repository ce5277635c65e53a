#pragma once

#include "drum/engine/Clock.h"
#include "drum/engine/Controller.h"
#include "drum/engine/Sample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace DrumTest
{
// A mono or stereo sample whose frame n of channel c is fn(c, n).
inline std::unique_ptr<DSP::Drum::Sample> MakeSample(uint32_t uChannels, uint32_t uFrames,
                                                     const std::function<float(uint32_t, uint32_t)>& fn)
{
    auto pSample = std::make_unique<DSP::Drum::Sample>(uChannels, uFrames);
    for (uint32_t c = 0; c < uChannels; ++c)
    {
        for (uint32_t n = 0; n < uFrames; ++n)
            pSample->GetChannel(c)[n] = fn(c, n);
    }
    return pSample;
}

// The sample at which the clock fires tick n (n ≥ 1) after a start at sample 0: the first
// sample after the n-th wrap of the 32-bit phase, ceil(n × 2^32 / increment).
inline uint64_t TickSample(uint64_t uTick, uint32_t uIncrement)
{
    return ((uTick << 32) + uIncrement - 1) / uIncrement;
}

// The clock and the controller driven as the drum element drives them: per host block,
// the clock advances over the whole block first, then the block renders in pieces of at
// most 32 frames.
class OfflineEngine
{
public:
    explicit OfflineEngine(uint32_t uConfiguration = 1, float fSampleRate = 44100.0f)
        : clock(fSampleRate, 120.0)
        , controller(fSampleRate, uConfiguration)
    {
        clock.SetSyncEnable(false);
        clock.AddListener(&controller);
        outputs.assign(controller.GetOutputCount(), {});
    }

    void Play()
    {
        clock.Start();
        controller.SetShuttleState(1);
    }

    // Renders uFrames more frames in host blocks of uBlock frames, appending every output.
    void Render(uint32_t uFrames, uint32_t uBlock = 512)
    {
        std::vector<std::vector<float>> block(outputs.size(), std::vector<float>(uBlock));
        std::vector<float*> pointers(outputs.size());
        for (uint32_t uDone = 0; uDone < uFrames;)
        {
            const uint32_t n = std::min(uBlock, uFrames - uDone);
            clock.Advance(n);
            for (uint32_t uOffset = 0; uOffset < n;)
            {
                const uint32_t uPiece = std::min(32u, n - uOffset);
                for (size_t i = 0; i < outputs.size(); ++i)
                    pointers[i] = block[i].data() + uOffset;
                controller.Process(uPiece, pointers.data(), uOffset);
                uOffset += uPiece;
            }
            for (size_t i = 0; i < outputs.size(); ++i)
                outputs[i].insert(outputs[i].end(), block[i].begin(), block[i].begin() + n);
            uDone += n;
        }
    }

    DSP::Drum::Clock clock;
    DSP::Drum::Controller controller;
    std::vector<std::vector<float>> outputs;
};

// Step word: index, on flag, velocity.
inline uint32_t StepOn(uint32_t uStep, uint32_t uVelocity = 127)
{
    return uStep | 0x100 | (uVelocity << 16);
}

// Frames of the signal whose magnitude exceeds the threshold.
inline std::vector<uint32_t> Peaks(const std::vector<float>& signal, float fThreshold)
{
    std::vector<uint32_t> peaks;
    for (uint32_t i = 0; i < signal.size(); ++i)
    {
        if (std::abs(signal[i]) > fThreshold)
            peaks.push_back(i);
    }
    return peaks;
}
} // namespace DrumTest
