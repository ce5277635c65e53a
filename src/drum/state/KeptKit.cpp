#include "drum/state/KeptKit.h"

#include "drum/engine/Sample.h"
#include "drum/engine/SampleCache.h"

namespace DSP::Drum
{
KeptKit::~KeptKit()
{
    for (Sample* pSample : m_Held)
        m_pCache->ReleaseSample(pSample);
}

void KeptKit::Hold(Sample* pSample)
{
    if (!pSample)
        return;
    // Counted only once it is held: a push that runs out of memory leaves the count as it was.
    m_Held.push_back(pSample);
    ++pSample->m_uUseCount;
}
} // namespace DSP::Drum
