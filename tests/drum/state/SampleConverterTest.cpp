#include "drum/state/Sample.h"
#include "drum/state/SampleConverter.h"

#include <gtest/gtest.h>

#include <cmath>

using DSP::Drum::Sample;
using DSP::Drum::SampleConverter;

TEST(SampleConverter, ASampleShorterThanTheConvertersDelayKeepsItsContentAtAnyRate)
{
    struct Case
    {
        uint32_t uFrames;
        uint32_t uFileRate;
        float fRate;
    } cases[] = {{1, 44100, 48000.0f}, {1, 48000, 96000.0f}, {3, 22050, 48000.0f}, {2, 96000, 44100.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.uFrames) + " frames " + std::to_string(c.uFileRate));
        Sample sample(1, c.uFrames);
        for (uint32_t i = 0; i < c.uFrames; ++i)
            sample.GetChannel(0)[i] = 1.0f;
        SampleConverter::Convert(sample, c.uFileRate, c.fRate);
        ASSERT_EQ(sample.m_uFrames, SampleConverter::RoundRate(c.fRate * c.uFrames / c.uFileRate));
        float fPeak = 0.0f;
        for (uint32_t i = 0; i < sample.m_uFrames; ++i)
            fPeak = std::max(fPeak, std::fabs(sample.GetChannel(0)[i]));
        EXPECT_GT(fPeak, 0.25f) << "the click is still there";
    }
}
