// The render with the threads around it: the output log's writer, a UI thread holding the
// engine's lock, and the audio path's allocations.
#include "GainElement.h"
#include "RenderFixture.h"

#include "host/devices/ElementPlugin.h"
#include "host/engine/Decode/WAV/Decoder.h"
#include "host/engine/OutputLog.h"
#include "host/engine/commands/LogCommand.h"
#include "host/engine/commands/PluginInsertCommand.h"
#include "host/engine/commands/SetBandLimitedPlaybackRangeCommand.h"
#include "host/engine/commands/SetLoopRegionEngineCommand.h"
#include "host/engine/commands/SetStopSampleCommand.h"

#include "Util/ScopedLock.h"
#include "support/AllocationCounter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using RenderTesting::TestClip;
using Travik::SampleIndex;
using Travik::SampleRange;

namespace
{
struct RenderThreads : RenderTesting::RenderFixture
{
    FilePath LogPath(const char* pszName) const { return FilePath((dir.Str() + "/" + pszName).c_str()); }

    // Every frame of a 16-bit WAV file, as floats.
    static std::vector<float> ReadWav(const FilePath& path, uint32_t& uChannels, float& fRate)
    {
        bool bOk = false;
        Travik::Decode::WAV::Decoder decoder(path, &bOk);
        EXPECT_TRUE(bOk) << path.GetString().GetCString();
        if (!bOk)
            return {};
        uChannels = decoder.GetChannelCount();
        fRate = decoder.GetSampleRate();
        std::vector<float> samples(size_t(decoder.GetFrameCount()) * uChannels);
        int iError = 0;
        if (!samples.empty())
        {
            EXPECT_TRUE(decoder.ReadFloat(0, uint32_t(decoder.GetFrameCount()), samples.data(), &iError));
        }
        return samples;
    }

    TestSupport::TempDir dir;
};
} // namespace

// Clips through a loop, a band limit, a channel mute, an element plug-in on the track and
// one on the master bus, the rate converter and the output log: the device's thread
// allocates nothing.
TEST_F(RenderThreads, TheCallbackAllocatesNothingWhilePlayingThroughEverything)
{
    Build();
    Device().fRateInUse = 48000.0f; // the engine runs at 44100: a rate converter
    String strError;
    ASSERT_TRUE(Engine().Start(strError));
    ASSERT_NE(Engine().GetRateConverter(), nullptr);
    Cycle(512);

    TestClip mono(1, 1, 60000), stereo(2, 2, 60000);
    AddClip(mono, 0, 0, SampleRange{0, 59999});
    AddClip(stereo, 1, 1, SampleRange{100, 60099});
    mono.Queue(0, 60000);
    stereo.Queue(0, 60000);
    auto* pTrackGain = new Travik::ElementPlugin(new EngineFakes::GainElement(manager.GetElementHost(), 0.5f, 0),
                                                 manager.GetElementHost());
    auto* pMasterGain = new Travik::ElementPlugin(new EngineFakes::GainElement(manager.GetElementHost(), 0.5f),
                                                  manager.GetElementHost());
    Run(new Travik::PluginInsertCommand(Travik::PluginInsertCommand::kInsert, 1, true, pTrackGain, 0, false));
    Run(new Travik::PluginInsertCommand(Travik::PluginInsertCommand::kInsert, 0, false, pMasterGain, 0, false));
    Run(new Travik::SetLoopRegionEngineCommand(SampleRange{0, 4999}));
    Run(new Travik::SetBandLimitedPlaybackRangeCommand(100.0f, 5000.0f));
    Run(new Travik::LogCommand(LogPath("log.wav"), true));
    Engine().SetChannelMute(1, true);
    Run(new Travik::PlayStopCommand(true));
    ASSERT_TRUE(Engine().IsLogging());

    for (int i = 0; i < 4; ++i) // warm-up: every stage has seen a block
        Cycle(512);
    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    size_t nAllocations = 0;
    for (int i = 0; i < 40; ++i)
    {
        {
            TestSupport::AllocationCounter counter;
            Device().RunCycle(512, channels);
            nAllocations += counter.Count();
        }
        if (i == 20)
            Engine().SetTestToneActive(true); // test-tone blocks too
    }
    EXPECT_EQ(nAllocations, 0u);
    EXPECT_TRUE(Playing());
    Run(new Travik::LogCommand(LogPath("log.wav"), false));
}

TEST_F(RenderThreads, TheCallbackOutputsZerosWhileAnotherThreadHoldsTheEngineLock)
{
    Engine().SetTestToneSignal(3, 0.0f, 0.0f);
    Engine().SetTestToneActive(true);
    ASSERT_GT(std::fabs(Cycle(512)[0][100]), 0.0f);

    std::atomic<bool> bHeld{false}, bRelease{false};
    std::thread ui([&] {
        Util::ScopedLock lock(*Engine().GetLock());
        bHeld = true;
        while (!bRelease)
            std::this_thread::yield();
    });
    while (!bHeld)
        std::this_thread::yield();
    const Block block = Cycle(512);
    bRelease = true;
    ui.join();
    for (const std::vector<float>& channel : block)
        for (float fSample : channel)
            ASSERT_EQ(fSample, 0.0f);
    EXPECT_GT(std::fabs(Cycle(512)[0][100]), 0.0f);
}

// The log holds the engine's render at the engine's rate, though the device runs at
// another: 440 Hz at 44100 Hz, read back by sox and by our decoder.
TEST_F(RenderThreads, TheOutputLogRecordsTheEngineRateRender)
{
    Build();
    Device().fRateInUse = 48000.0f;
    String strError;
    ASSERT_TRUE(Engine().Start(strError));
    Cycle(512);
    // The tone starts (at phase 0) in the block in which the log starts.
    Engine().SetTestToneSignal(2, -12.0f, 0.0f);
    Engine().SetTestToneActive(true);
    Run(new Travik::LogCommand(LogPath("log.wav"), true));
    for (int i = 0; i < 100; ++i)
        Cycle(512);
    Run(new Travik::LogCommand(LogPath("log.wav"), false)); // finishes the file
    ASSERT_FALSE(Engine().IsLogging());

    if (TestSupport::HaveProgram("soxi"))
    {
        EXPECT_EQ(
            TestSupport::CommandOutput(std::string("soxi -r '") + LogPath("log.wav").GetString().GetCString() + "'"),
            "44100\n");
        EXPECT_EQ(
            TestSupport::CommandOutput(std::string("soxi -c '") + LogPath("log.wav").GetString().GetCString() + "'"),
            "2\n");
    }
    uint32_t uChannels = 0;
    float fRate = 0.0f;
    const std::vector<float> samples = ReadWav(LogPath("log.wav"), uChannels, fRate);
    ASSERT_EQ(uChannels, 2u);
    EXPECT_EQ(fRate, 44100.0f);
    // About 100 device blocks of 512 frames at 48000 Hz, in engine frames.
    const size_t nFrames = samples.size() / 2;
    EXPECT_NEAR(double(nFrames), 100.0 * 512.0 * 44100.0 / 48000.0, 1024.0);
    const double dAmplitude = std::pow(10.0, -12.0 / 20.0);
    for (size_t n = 0; n < nFrames; ++n)
    {
        const double dExpected = dAmplitude * std::sin(2.0 * M_PI * 440.0 * double(n) / 44100.0);
        ASSERT_NEAR(samples[2 * n], dExpected, 2.0 / 32768.0) << n;
    }
}

// A change of the engine's rate while logging: the recording so far stays whole and the log
// goes on in a numbered file at the new rate.
TEST_F(RenderThreads, ARateChangeContinuesTheLogInANewNumberedFile)
{
    Run(new Travik::LogCommand(LogPath("log.wav"), true));
    Engine().SetTestToneActive(true);
    for (int i = 0; i < 10; ++i)
        Cycle(512);
    Engine().SetSampleRate(48000.0f); // stops the engine
    String strError;
    ASSERT_TRUE(Engine().Start(strError));
    for (int i = 0; i < 10; ++i)
        Cycle(512);
    Run(new Travik::LogCommand(LogPath("log.wav"), false));

    uint32_t uChannels = 0;
    float fRate = 0.0f;
    // The first file: the block that switched the log on and the ten after it.
    EXPECT_EQ(ReadWav(LogPath("log.wav"), uChannels, fRate).size(), 2u * (16 + 10 * 512));
    EXPECT_EQ(fRate, 44100.0f);
    // The second: ten device blocks at 44100 Hz rendered at 48000 Hz.
    EXPECT_NEAR(double(ReadWav(LogPath("log-2.wav"), uChannels, fRate).size()), 2.0 * 5120.0 * 48000.0 / 44100.0,
                2.0 * 1024.0);
    EXPECT_EQ(fRate, 48000.0f);
}

// A log stops growing before its data would pass what its header can state; the file
// stays valid, and the blocks beyond are counted as dropped.
TEST_F(RenderThreads, TheOutputLogStopsBeforeItsSizeLimitAndStaysValid)
{
    const uint64_t uLimit = 4 * 1000; // bytes of 16-bit stereo: 1000 frames
    Travik::OutputLog log(LogPath("small.wav"), 2, 44100, uLimit);
    ASSERT_TRUE(log.IsOpen());
    std::vector<float> left(100, 0.5f), right(100, -0.5f);
    const float* channels[2] = {left.data(), right.data()};
    for (int i = 0; i < 30; ++i)
    {
        log.Write(100, channels);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    log.Finish();
    uint32_t uChannels = 0;
    float fRate = 0.0f;
    const std::vector<float> samples = ReadWav(LogPath("small.wav"), uChannels, fRate);
    EXPECT_LE(samples.size() * 2, uLimit);
    EXPECT_EQ(samples.size() / 2 + log.GetDroppedFrames(), 3000u);
    if (TestSupport::HaveProgram("soxi"))
    {
        EXPECT_EQ(
            TestSupport::CommandOutput(std::string("soxi -s '") + LogPath("small.wav").GetString().GetCString() + "'"),
            std::to_string(samples.size() / 2) + "\n");
    }
}
