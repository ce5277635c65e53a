#include "host/engine/Encode/WAV/Encoder.h"
#include "host/engine/PlayHeadHistory.h"
#include "host/engine/TestToneGenerator.h"

#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// What the render does on the audio thread: test-tone blocks once the sample is prepared,
// and one play-head record per block into a history that may not grow.
TEST(EngineAudioThread, TestTonesAndPlayHeadRecordsAllocateNothing)
{
    std::vector<int16_t> left(300, 1000), right(200, -1000);
    Travik::TestToneGenerator generator;
    generator.SetSample(300, left.data(), 200, right.data());
    std::vector<float> a(512), b(512);
    float* buffers[2] = {a.data(), b.data()};
    generator.Render(48000.0f, 2, 512, buffers); // prepares the sample: may allocate

    Travik::PlayHeadHistory history("PlayHead Buffer History", 512, true);
    history.SetGrowable(false);
    Travik::PlayHeadRecord record;

    TestSupport::AllocationCounter counter;
    for (int iMode = 0; iMode <= 8; ++iMode)
    {
        generator.SetSignal(iMode, -6.0f, 1234.0f);
        for (int i = 0; i < 4; ++i)
            generator.Render(48000.0f, 2, 512, buffers);
    }
    for (int i = 0; i < 600; ++i)
        history.Push(record);
    EXPECT_EQ(counter.Count(), 0u);
}

// The output log: the device callback writes every block into a reserved encoder.
TEST(EngineAudioThread, OutputLogWritesAllocateNothingOnceReserved)
{
    TestSupport::TempDir dir;
    bool bOk = false;
    Travik::Encode::WAV::Encoder encoder({2, 2, 44100, false}, FilePath((dir.Str() + "/log.wav").c_str()), &bOk);
    ASSERT_TRUE(bOk);
    ASSERT_TRUE(encoder.Reserve(512));
    std::vector<float> block(2 * 512, 0.25f);

    TestSupport::AllocationCounter counter;
    for (uint32_t uFrames : {512u, 100u, 512u})
        ASSERT_TRUE(encoder.WriteFloat(uFrames, block.data()));
    EXPECT_EQ(counter.Count(), 0u);
    ASSERT_TRUE(encoder.Finish());
}
