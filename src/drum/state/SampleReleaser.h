#pragma once

#include "drum/state/SampleCache.h"
#include "object/Object.h"

namespace DSP::Drum
{
// Receives the samples that the engine hands back when it clears a channel and releases
// them from the sample cache, on the UI thread where the command returns.
class SampleReleaser : public Object
{
    TAMBORO_OBJECT(DSP::Drum::SampleReleaser, Object, SLOTS((slotClearedSample, (DSP::Drum::Sample*, pSample))))

public:
    explicit SampleReleaser(SampleCache& cache) : Object("Sample Releaser"), m_Cache(cache) {}

    void slotClearedSample(DSP::Drum::Sample* pSample) { m_Cache.ReleaseSample(pSample); }

private:
    SampleCache& m_Cache;
};
} // namespace DSP::Drum
