/*
 * Finds a sample by address and gives back one of its uses.
 */
#include "drum/engine/SampleCache.h"

namespace DSP::Drum
{
void SampleCache::ReleaseSample(Sample* pSample)
{
    if (!pSample)
        return;
    for (auto it = m_Samples.begin(); it != m_Samples.end(); ++it)
    {
        if (it->Get() != pSample)
            continue;
        if (pSample->m_uUseCount > 0)
            --pSample->m_uUseCount;
        if (pSample->m_uUseCount == 0)
            m_Samples.erase(it);
        // Erasing invalidates the iterator, so the loop must end here.
        return;
    }
}
} // namespace DSP::Drum
