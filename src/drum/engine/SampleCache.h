#pragma once

#include "Util/SharedPtr.h"
#include "drum/engine/Sample.h"

#include <cstdint>
#include <vector>

namespace DSP::Drum
{
// The drum element's loaded samples. Each sample's use count tells how many loads handed it
// out to a channel or to the preview channel; the cache drops a sample when the last of them
// is released. UI thread only: samples are made and freed there, and the engine hands a
// sample back (through a command that signals on the UI thread) before it may be freed.
class SampleCache
{
public:
    SampleCache() = default;
    SampleCache(const SampleCache&) = delete;
    SampleCache& operator=(const SampleCache&) = delete;

    // The longest sample accepted by sample loading, in seconds.
    static uint32_t GetMaxSampleSeconds() { return 60; }

    // Lowers the sample's use count and drops the cache's handle when it reaches 0 (the
    // sample is freed unless someone else still holds it). Null, or a sample the cache does
    // not hold, changes nothing.
    void ReleaseSample(Sample* pSample);

    // Adds a loaded sample; its use count is the caller's to set.
    void Add(const SharedPtr<Sample>& pSample) { m_Samples.push_back(pSample); }

    const std::vector<SharedPtr<Sample>>& GetSamples() const { return m_Samples; }

private:
    std::vector<SharedPtr<Sample>> m_Samples;
};
} // namespace DSP::Drum
