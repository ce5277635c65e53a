/*
 * Checks how the cache counts uses and lets samples go: each release takes one use off, and the
 * entry is dropped when none is left.
 */
#include "drum/engine/SampleCache.h"

#include <gtest/gtest.h>

using namespace DSP::Drum;

TEST(SampleCache, ASampleLoadedTwiceIsFreedAfterTheSecondRelease)
{
    SampleCache cache;
    SharedPtr<Sample> pSample(new Sample(1, 16));
    pSample->m_uUseCount = 2;
    cache.Add(pSample);
    Sample* pRaw = pSample.Get();
    // From here the cache alone holds the sample, so pRaw must not be dereferenced after the
    // second release.
    pSample.Reset();

    cache.ReleaseSample(pRaw);
    ASSERT_EQ(cache.GetSamples().size(), 1u);
    EXPECT_EQ(pRaw->m_uUseCount, 1u);
    cache.ReleaseSample(pRaw);
    EXPECT_TRUE(cache.GetSamples().empty());
}

TEST(SampleCache, ReleasingNullOrAnUnknownSampleChangesNothing)
{
    SampleCache cache;
    SharedPtr<Sample> pFirst(new Sample(2, 8)), pSecond(new Sample(1, 8));
    pFirst->m_uUseCount = 1;
    pSecond->m_uUseCount = 1;
    cache.Add(pFirst);
    cache.Add(pSecond);
    Sample stranger(1, 4);

    cache.ReleaseSample(nullptr);
    // The stranger lives on the stack and was never added, so both entries have to stay.
    cache.ReleaseSample(&stranger);
    ASSERT_EQ(cache.GetSamples().size(), 2u);

    // Dropping the first moves the second up.
    cache.ReleaseSample(pFirst.Get());
    ASSERT_EQ(cache.GetSamples().size(), 1u);
    EXPECT_EQ(cache.GetSamples()[0].Get(), pSecond.Get());
    EXPECT_EQ(pFirst.GetShareCount(), 1) << "the cache let go of its handle";
    EXPECT_EQ(SampleCache::GetMaxSampleSeconds(), 60u);
}
