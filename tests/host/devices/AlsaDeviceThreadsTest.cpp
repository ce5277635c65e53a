// The ALSA layer under a real PcmDevice, on ALSA's own plug-ins and on PCMs made in the test
// (ClockedAlsaPcm.h) that keep time like a card, block while they take their configuration,
// stall or fail their writes: its I/O thread, its deadlines and how it fails.
#include "ClockedAlsaPcm.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

#include "host/devices/AlsaDriver.h"
#include "host/devices/AlsaPcmLayer.h"
#include "host/devices/DevicePool.h"
#include "host/devices/DriverBridge.h"
#include "host/devices/PcmDevice.h"
#include "host/devices/PluginManager.h"
#include "host/engine/Engine.h"
#include "host/engine/EngineEnvironment.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Travik::DriverBridge::AlsaDriver;
using Travik::DriverBridge::AlsaPcmLayer;
using Travik::DriverBridge::Device;
using Travik::DriverBridge::DeviceDescriptor;
using Travik::DriverBridge::MakePcmLayer;
using Travik::DriverBridge::PcmDevice;
using Travik::DriverBridge::PeriodClock;

namespace
{
// Records when each callback ran; optionally plays a sine.
struct TimedRenderer
{
    static constexpr size_t kMaxCalls = 8192;

    TimedRenderer() : callTimesNs(kMaxCalls, 0) {}

    static void Callback(void* pContext, uint32_t uFrames, float** ppChannels, uint32_t, int32_t)
    {
        auto& self = *static_cast<TimedRenderer*>(pContext);
        const uint64_t uCall = self.uCalls.load(std::memory_order_relaxed);
        if (uCall < kMaxCalls)
            self.callTimesNs[uCall] = PeriodClock::NowNs();
        for (uint32_t k = 0; k < uFrames; ++k)
        {
            const float fSample =
                self.fHz > 0.0f ? 0.25f * float(std::sin(self.dPhase + 2.0 * M_PI * self.fHz * k / self.fRate)) : 0.0f;
            ppChannels[0][k] = fSample;
            ppChannels[1][k] = fSample;
        }
        if (self.fHz > 0.0f)
            self.dPhase = std::fmod(self.dPhase + 2.0 * M_PI * self.fHz * uFrames / self.fRate, 2.0 * M_PI);
        self.uCalls.store(uCall + 1, std::memory_order_release);
    }

    std::vector<int64_t> callTimesNs;
    std::atomic<uint64_t> uCalls{0};
    float fHz = 0.0f;
    float fRate = 48000.0f;
    double dPhase = 0.0;
};

int32_t OpenDevice(PcmDevice& device, TimedRenderer& renderer, uint32_t uFrames, String& strError)
{
    return device.Open(&TimedRenderer::Callback, &renderer, renderer.fRate, checked_float(44100.0f), {}, 2, {},
                       checked_uint(uFrames), checked_uint(), strError);
}

// Opens the device on the clocked PCM's stereo pair at 48 kHz.
int32_t OpenStereo(PcmDevice& device, TimedRenderer& renderer, uint32_t uFrames, String& strError)
{
    return device.Open(&TimedRenderer::Callback, &renderer, 48000.0f, {}, {}, 2, {0, 1}, checked_uint(uFrames),
                       checked_uint(), strError);
}

// Hands out a fresh clocked PCM at every open, so that a device can be opened again while a
// PCM opened before is still held by a thread stuck in it. A PCM's configuration waits from
// its open on when the test asks for it.
struct ClockedPcms
{
    static int Open(void* pContext, snd_pcm_t** ppPcm, const char* pszName)
    {
        auto& self = *static_cast<ClockedPcms*>(pContext);
        std::lock_guard<std::mutex> guard(self.lock);
        self.pcms.push_back(std::make_unique<DeviceFakes::ClockedAlsaPcm>());
        self.pcms.back()->HoldConfiguration(self.bHoldConfiguration);
        return self.pcms.back()->Create(ppPcm, pszName, SND_PCM_NONBLOCK);
    }
    DeviceFakes::ClockedAlsaPcm& operator[](size_t uIndex)
    {
        std::lock_guard<std::mutex> guard(lock);
        return *pcms.at(uIndex);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return pcms.size();
    }
    // Lets every held configuration and write go on and waits until each PCM was closed, by
    // whichever thread held it last: only then may the PCMs go.
    bool ReleaseAndAwaitClosing()
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto& pPcm : pcms)
        {
            pPcm->HoldConfiguration(false);
            pPcm->HoldWrites(false);
        }
        return TestSupport::WaitUntil(
            [&] { return std::all_of(pcms.begin(), pcms.end(), [](const auto& pPcm) { return pPcm->IsClosed(); }); });
    }

    std::mutex lock;
    std::vector<std::unique_ptr<DeviceFakes::ClockedAlsaPcm>> pcms;
    bool bHoldConfiguration = false;
};

double Percentile(std::vector<double> values, double dFraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(dFraction * double(values.size())))];
}
} // namespace

// ALSA's "null" plug-in takes every write at once: the layer finds that it never waits and
// paces the stream by the clock, so the callback still runs once per period.
TEST(AlsaDeviceThreads, ARealStreamOnTheNullPlugInRunsFor5SecondsAtThePeriodRate)
{
    PcmDevice device(MakePcmLayer<AlsaPcmLayer>("null"));
    TimedRenderer renderer;
    String strError;
    const int32_t iOpen = OpenDevice(device, renderer, 128, strError);
    if (iOpen == PcmDevice::kOpenUnavailable)
        GTEST_SKIP() << "no ALSA null PCM here: " << strError.GetCString();
    ASSERT_EQ(iOpen, 0) << strError.GetCString();
    EXPECT_EQ(device.GetDriverType(), DeviceDescriptor::kDriverALSA);
    EXPECT_EQ(device.GetSampleRate(), 48000.0f);
    const uint32_t uFrames = device.GetBufferFrames();
    ASSERT_GT(uFrames, 0u);
    ASSERT_EQ(device.Start(), 0);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    device.Stop();
    const AlsaPcmLayer::Stream stream = static_cast<AlsaPcmLayer&>(device.GetLayer()).GetStream();
    device.Close();

    const Travik::DriverBridge::PcmStats stats = device.GetStats();
    const uint64_t uCalls = std::min<uint64_t>(renderer.uCalls.load(), TimedRenderer::kMaxCalls);
    const double dPeriodMs = uFrames * 1000.0 / 48000.0;
    std::vector<double> intervalsMs;
    for (uint64_t k = 1; k < uCalls; ++k)
        intervalsMs.push_back(double(renderer.callTimesNs[k] - renderer.callTimesNs[k - 1]) / 1e6);
    // The callback's timing, for the log.
    std::vector<double> paced(intervalsMs.begin() + std::min<size_t>(intervalsMs.size(), 100), intervalsMs.end());
    std::printf("[   INFO   ] ALSA \"null\": %u frames (%.3f ms), %llu calls in 5 s, clock paced %s, real-time %s, "
                "underruns %llu, interval p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                uFrames, dPeriodMs, (unsigned long long)uCalls,
                stream == AlsaPcmLayer::Stream::ClockPaced ? "yes" : "no", stats.bRealTime ? "yes" : "no",
                (unsigned long long)stats.uUnderruns, Percentile(paced, 0.5), Percentile(paced, 0.99),
                paced.empty() ? 0.0 : *std::max_element(paced.begin(), paced.end()));
    EXPECT_EQ(stream, AlsaPcmLayer::Stream::ClockPaced);
    // Paced from the start: the ring fills at once, as any card's does, and then one call
    // comes per period; never seconds of audio rendered ahead in the first milliseconds.
    uint64_t uWithinFirstPeriod = 0;
    for (uint64_t k = 0; k < uCalls; ++k)
        if (double(renderer.callTimesNs[k] - renderer.callTimesNs[0]) < 0.9e6 * dPeriodMs)
            ++uWithinFirstPeriod;
    EXPECT_LE(uWithinFirstPeriod, AlsaPcmLayer::kPeriods + 4);
    const double dPeriods = 5000.0 / dPeriodMs;
    // The ring filled back to back first; then one call per period from the thread's start
    // (some lost on a loaded machine).
    EXPECT_GE(double(uCalls + stats.uLostPeriods), dPeriods - 8.0);
    EXPECT_LE(double(uCalls), dPeriods + AlsaPcmLayer::kPeriods + 8.0);
    EXPECT_NEAR(Percentile(paced, 0.5), dPeriodMs, dPeriodMs / 2);
}

// A PCM clocked like a sound card: the layer waits on its poll descriptor for each period;
// an underrun is recovered with snd_pcm_recover, counted, and the stream plays on.
TEST(AlsaDeviceThreads, AnUnderrunIsRecoveredAndCountedAndTheStreamPlaysOn)
{
    DeviceFakes::ClockedAlsaPcm pcm;
    PcmDevice device(MakePcmLayer<AlsaPcmLayer>("clocked", &DeviceFakes::ClockedAlsaPcm::Open, &pcm));
    TimedRenderer renderer;
    String strError;
    ASSERT_EQ(OpenDevice(device, renderer, 128, strError), 0) << strError.GetCString();
    EXPECT_EQ(device.GetSampleRate(), 48000.0f);
    EXPECT_EQ(device.GetBufferFrames(), 128u);
    EXPECT_EQ(device.GetLatencyMs(), 3u); // one period of the two-period ring waits ahead
    const auto& layer = static_cast<AlsaPcmLayer&>(device.GetLayer());
    const auto waitForCalls = [&](uint64_t uMore) {
        const uint64_t uTarget = renderer.uCalls.load() + uMore;
        for (int i = 0; i < 2000 && renderer.uCalls.load() < uTarget; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return renderer.uCalls.load() >= uTarget;
    };

    ASSERT_EQ(device.Start(), 0);
    ASSERT_TRUE(waitForCalls(40));
    EXPECT_EQ(layer.GetStream(), AlsaPcmLayer::Stream::Card); // the PCM keeps the time
    const uint64_t uUnderrunsBefore = device.GetStats().uUnderruns;
    pcm.ForceUnderrun();
    for (int i = 0; i < 2000 && device.GetStats().uUnderruns == uUnderrunsBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(device.GetStats().uUnderruns, uUnderrunsBefore);
    EXPECT_TRUE(waitForCalls(40)) << "the stream stopped after the underrun";
    EXPECT_EQ(layer.GetStream(), AlsaPcmLayer::Stream::Card);
    device.Stop();
    device.Close();
    EXPECT_GE(pcm.Prepares(), 2); // set-up, then the recovery
    // Every cycle's period reached the PCM (rendered, or silent while Start held the lock):
    // at least the 80 rendered ones waited for above.
    EXPECT_GE(pcm.FramesReceived(), 80u * 128u);
    EXPECT_LE(pcm.FramesReceived(), device.GetStats().uCycles * 128u);
}

// A device on a PCM whose configuration waits (a hung sound server) until the test lets it
// go on: opened and started, it plays by the clock, as the null device, and says it has no
// driver.
struct UnansweredDevice
{
    explicit UnansweredDevice(const char* pszName)
        : pDevice(std::make_unique<PcmDevice>(MakePcmLayer<AlsaPcmLayer>(pszName, &ClockedPcms::Open, &pcms)))
    {
        pcms.bHoldConfiguration = true;
    }
    ~UnansweredDevice()
    {
        pDevice.reset();
        pcms.ReleaseAndAwaitClosing();
    }
    void OpenAndStart()
    {
        String strError;
        ASSERT_EQ(OpenStereo(*pDevice, renderer, 256, strError), 0) << strError.GetCString();
        EXPECT_EQ(pcms[0].ConfigurationsWaiting(), 1);
        ASSERT_EQ(pDevice->GetDriverType(), DeviceDescriptor::kNoDriver);
        EXPECT_EQ(pDevice->GetBufferFrames(), 256u);
        EXPECT_EQ(pDevice->GetDeviceChannelCount(), 2u);
        ASSERT_EQ(pDevice->Start(), 0);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return renderer.uCalls.load() >= 8; }));
    }

    ClockedPcms pcms; // outlives the device
    TimedRenderer renderer;
    std::unique_ptr<PcmDevice> pDevice;
};

// A PCM that never answers its configuration: stopping, closing and destroying its device
// wait for nothing. The PCM is closed by the helper that waited in it, once it answers.
TEST(AlsaDeviceThreads, APcmThatNeverAnswersItsConfigurationIsPlayedByTheClockAndLeftToItsHelper)
{
    UnansweredDevice rig("blocking");
    ASSERT_NO_FATAL_FAILURE(rig.OpenAndStart());
    rig.pDevice->Stop();
    rig.pDevice->Close();
    EXPECT_EQ(rig.pDevice->GetState(), Device::kClosed);
    rig.pDevice.reset();
    EXPECT_EQ(rig.pcms[0].FramesReceived(), 0u);
    EXPECT_FALSE(rig.pcms[0].IsClosed());
    EXPECT_TRUE(rig.pcms.ReleaseAndAwaitClosing());
}

// A PCM that answers its configuration after the deadline: the I/O thread takes it over from
// the clock while the owner keeps reading the stream's figures, which stay as they were, and
// the periods reach the PCM from then on.
TEST(AlsaDeviceThreads, APcmThatAnswersLateIsTakenOverWhileTheOwnerReadsTheStream)
{
    UnansweredDevice rig("late");
    ASSERT_NO_FATAL_FAILURE(rig.OpenAndStart());
    ClockedPcms& pcms = rig.pcms;
    PcmDevice& device = *rig.pDevice;
    pcms[0].HoldConfiguration(false);
    Travik::DriverBridge::PcmLayer& layer = device.GetLayer();
    bool bTaken = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!bTaken && std::chrono::steady_clock::now() < deadline)
    {
        uint32_t uPeriod = 0, uLatency = 0;
        std::vector<uint32_t> layout;
        ASSERT_TRUE(layer.GetPeriodFrames(uPeriod));
        ASSERT_EQ(uPeriod, 256u);
        ASSERT_TRUE(layer.GetLatencyFrames(uLatency));
        ASSERT_EQ(uLatency, 256u);
        ASSERT_TRUE(layer.GetStreamLayout(layout));
        ASSERT_EQ(layout, std::vector<uint32_t>{2});
        bTaken = layer.GetDriverType() == DeviceDescriptor::kDriverALSA;
    }
    ASSERT_TRUE(bTaken) << "the PCM was never taken over";
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return pcms[0].FramesReceived() >= 8u * 256u; }));
    device.Stop();
    device.Close();
    EXPECT_TRUE(pcms[0].IsClosed());
}

// A write that never returns (a sink that takes no more): Stop gives the I/O thread up after
// its deadline, and the device refuses to open while the thread is still inside the PCM. Once
// the write returned and the thread came back, the device opens again at the first try, on a
// new PCM, and plays; the PCM given up is closed.
TEST(AlsaDeviceThreads, ADeviceGivenUpOnOpensAgainOnceItsThreadCameBack)
{
    for (const bool bTryWhileStuck : {false, true})
    {
        SCOPED_TRACE(bTryWhileStuck ? "opened while stuck, then once back" : "opened once back");
        ClockedPcms pcms;
        PcmDevice device(MakePcmLayer<AlsaPcmLayer>("stalling", &ClockedPcms::Open, &pcms));
        auto& layer = static_cast<AlsaPcmLayer&>(device.GetLayer());
        TimedRenderer renderer;
        String strError;
        ASSERT_EQ(OpenStereo(device, renderer, 256, strError), 0) << strError.GetCString();
        pcms[0].HoldWrites(true);
        ASSERT_EQ(device.Start(), 0);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return pcms[0].WritesWaiting() == 1; }));
        device.Stop();
        EXPECT_TRUE(layer.IsIOAbandoned());
        device.Close();
        if (bTryWhileStuck)
        {
            EXPECT_EQ(OpenStereo(device, renderer, 256, strError), PcmDevice::kOpenUnavailable);
            EXPECT_NE(std::string(strError.GetCString()).find("does not answer"), std::string::npos)
                << strError.GetCString();
            EXPECT_EQ(pcms.Count(), 1u);
        }

        pcms[0].HoldWrites(false);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return !layer.IsIOAbandoned(); }));
        ASSERT_EQ(OpenStereo(device, renderer, 256, strError), 0) << strError.GetCString();
        ASSERT_EQ(pcms.Count(), 2u);
        EXPECT_TRUE(pcms[0].IsClosed());
        EXPECT_EQ(device.GetDriverType(), DeviceDescriptor::kDriverALSA);
        ASSERT_EQ(device.Start(), 0);
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return pcms[1].FramesReceived() >= 8u * 256u; }));
        device.Stop();
        device.Close();
        EXPECT_TRUE(pcms.ReleaseAndAwaitClosing());
    }
}

// A device destroyed while its I/O thread is stuck in a write does not wait for it: the layer
// is left to that thread, which ends it when the write returns, closing the PCM, and nothing
// of the device, its layer or its threads stays behind.
TEST(AlsaDeviceThreads, ADeviceDestroyedWhileItsThreadIsStuckIsEndedByThatThread)
{
    ClockedPcms pcms;
    auto pDevice = std::make_unique<PcmDevice>(MakePcmLayer<AlsaPcmLayer>("stalling", &ClockedPcms::Open, &pcms));
    TimedRenderer renderer;
    String strError;
    ASSERT_EQ(OpenStereo(*pDevice, renderer, 256, strError), 0) << strError.GetCString();
    pcms[0].HoldWrites(true);
    ASSERT_EQ(pDevice->Start(), 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return pcms[0].WritesWaiting() == 1; }));
    pDevice.reset();
    EXPECT_EQ(TestSupport::ThreadsNamed("Device I/O"), 1);
    EXPECT_FALSE(pcms[0].IsClosed());

    pcms[0].HoldWrites(false);
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return pcms[0].IsClosed(); }));
    EXPECT_TRUE(TestSupport::WaitUntil(
        [] { return TestSupport::ThreadsNamed("Device I/O") + TestSupport::ThreadsNamed("Device closer") == 0; }));
    EXPECT_TRUE(TestSupport::NothingLeaked()) << "see the leak report above";
}

// A PCM that fails for good while it plays (a card unplugged, a pipe whose reader left, which
// raises SIGPIPE on the writing thread) fails as a device: the stream goes on by the clock,
// as the null device's, the device says it has no driver now, and the process lives on.
TEST(AlsaDeviceThreads, APcmThatFailsForGoodHandsTheStreamToTheClock)
{
    ClockedPcms pcms;
    // The file plug-in pipes the frames into a command that ends after 4 KiB.
    struct PipeSink
    {
        static int Open(void* pContext, snd_pcm_t** ppPcm, const char*)
        {
            return snd_pcm_open_lconf(ppPcm, "sink", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK,
                                      static_cast<PipeSink*>(pContext)->pConfig);
        }
        PipeSink()
        {
            const char* pszConfig = "pcm.sink { type file slave.pcm { type null } file \"|head -c 4096 >/dev/null\" "
                                    "format raw }";
            snd_input_t* pInput = nullptr;
            if (snd_config_top(&pConfig) == 0 && snd_input_buffer_open(&pInput, pszConfig, -1) == 0)
            {
                snd_config_load(pConfig, pInput);
                snd_input_close(pInput);
            }
        }
        ~PipeSink()
        {
            if (pConfig != nullptr)
                snd_config_delete(pConfig);
        }
        snd_config_t* pConfig = nullptr;
    } pipeSink;
    const struct
    {
        const char* pszWhat;
        AlsaPcmLayer::Opener opener;
        void* pContext;
        std::function<void()> fnBreak;
    } cases[] = {
        {"every write fails", &ClockedPcms::Open, &pcms, [&] { pcms[0].FailWrites(); }},
        {"the pipe's reader left", &PipeSink::Open, &pipeSink, [] {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        PcmDevice device(MakePcmLayer<AlsaPcmLayer>("failing", c.opener, c.pContext));
        TimedRenderer renderer;
        String strError;
        ASSERT_EQ(OpenStereo(device, renderer, 256, strError), 0) << strError.GetCString();
        ASSERT_EQ(device.GetDriverType(), DeviceDescriptor::kDriverALSA);
        ASSERT_EQ(device.Start(), 0);
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return renderer.uCalls.load() >= 4; }));
        c.fnBreak();
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return device.GetDriverType() == DeviceDescriptor::kNoDriver; }));
        const uint64_t uCalls = renderer.uCalls.load();
        EXPECT_TRUE(TestSupport::WaitUntil([&] { return renderer.uCalls.load() >= uCalls + 8; }))
            << "the stream stopped with the PCM";
        device.Stop();
        device.Close();
    }
    EXPECT_TRUE(pcms.ReleaseAndAwaitClosing());
}

// What ALSA itself counts as queued ahead of each cycle (snd_pcm_delay, taken as the cycle's
// frames are about to be written) is never more than the latency the device reports, and
// reaches it: the reported latency is the queue. The PCM keeps time like a card (ALSA's null
// and file plug-ins have no clock and report no delay).
TEST(AlsaDeviceThreads, WhatWaitsAheadOfEachCycleIsTheLatencyTheDeviceReports)
{
    struct DelayProbe
    {
        static void Observe(void* pContext, const float*, uint32_t, uint32_t, int64_t)
        {
            auto& self = *static_cast<DelayProbe*>(pContext);
            snd_pcm_sframes_t iDelay = 0;
            if (snd_pcm_delay(self.pPcm, &iDelay) == 0)
            {
                self.iMaxDelay = std::max<int64_t>(self.iMaxDelay, iDelay);
                self.uDelays.fetch_add(1, std::memory_order_release);
            }
        }
        snd_pcm_t* pPcm = nullptr;
        int64_t iMaxDelay = -1;
        std::atomic<uint64_t> uDelays{0};
    };
    for (const uint32_t uFrames : {64u, 256u, 2048u})
    {
        SCOPED_TRACE(uFrames);
        DeviceFakes::ClockedAlsaPcm pcm;
        PcmDevice device(MakePcmLayer<AlsaPcmLayer>("clocked", &DeviceFakes::ClockedAlsaPcm::Open, &pcm));
        TimedRenderer renderer;
        String strError;
        ASSERT_EQ(OpenDevice(device, renderer, uFrames, strError), 0) << strError.GetCString();
        DelayProbe probe;
        probe.pPcm = pcm.Pcm();
        static_cast<AlsaPcmLayer&>(device.GetLayer()).SetCycleObserver(&DelayProbe::Observe, &probe);
        ASSERT_EQ(device.GetBufferFrames(), uFrames);
        EXPECT_EQ(device.GetLatencyMs(), uint32_t(std::lround(uFrames * 1000.0 / 48000.0)));
        ASSERT_EQ(device.Start(), 0);
        // The ring's fill and then a few periods of play.
        for (int i = 0; i < 5000 && probe.uDelays.load(std::memory_order_acquire) < 8; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device.Stop();
        EXPECT_GE(probe.uDelays.load(), 8u);
        EXPECT_EQ(probe.iMaxDelay, int64_t(uFrames));
        device.Close();
    }
}

// Every buffer size from 64 frames up opens on ALSA's null plug-in as a ring of two periods
// of that size (read back from ALSA), reports one period of latency and plays.
TEST(AlsaDeviceThreads, EveryBufferSizeFrom64FramesOpensAsARingOfTwoPeriods)
{
    struct Opened
    {
        static int Open(void* pContext, snd_pcm_t** ppPcm, const char* pszName)
        {
            const int iError = AlsaPcmLayer::OpenPcm(ppPcm, pszName);
            static_cast<Opened*>(pContext)->pPcm = iError < 0 ? nullptr : *ppPcm;
            return iError;
        }
        snd_pcm_t* pPcm = nullptr;
    };
    const struct
    {
        checked_uint uAsked;
        uint32_t uFrames;
    } cases[] = {{checked_uint(64), 64},     {checked_uint(96), 96},     {checked_uint(128), 128},
                 {checked_uint(256), 256},   {checked_uint(512), 512},   {checked_uint(1000), 1000},
                 {checked_uint(1024), 1024}, {checked_uint(2048), 2048}, {checked_uint(4096), 4096},
                 {checked_uint(8192), 8192}, {checked_uint(), 2048}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.uFrames);
        Opened opened;
        PcmDevice device(MakePcmLayer<AlsaPcmLayer>("null", &Opened::Open, &opened));
        TimedRenderer renderer;
        String strError;
        const int32_t iOpen = device.Open(&TimedRenderer::Callback, &renderer, 48000.0f, {}, {}, 2, {}, c.uAsked,
                                          checked_uint(), strError);
        if (iOpen == PcmDevice::kOpenUnavailable)
            GTEST_SKIP() << "no ALSA null PCM here: " << strError.GetCString();
        ASSERT_EQ(iOpen, 0) << strError.GetCString();
        EXPECT_EQ(device.GetBufferFrames(), c.uFrames);
        EXPECT_EQ(device.GetLatencyMs(), uint32_t(std::lround(c.uFrames * 1000.0 / 48000.0)));
        snd_pcm_uframes_t uBuffer = 0, uPeriod = 0;
        ASSERT_NE(opened.pPcm, nullptr);
        ASSERT_EQ(snd_pcm_get_params(opened.pPcm, &uBuffer, &uPeriod), 0);
        EXPECT_EQ(uPeriod, c.uFrames);
        EXPECT_EQ(uBuffer, 2u * c.uFrames);
        ASSERT_EQ(device.Start(), 0);
        for (int i = 0; i < 5000 && renderer.uCalls.load() < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device.Stop();
        EXPECT_GE(renderer.uCalls.load(), 4u);
        device.Close();
    }
}

TEST(AlsaDeviceThreads, ADeviceThatCannotBeOpenedSaysWhich)
{
    PcmDevice device(MakePcmLayer<AlsaPcmLayer>("tamboro_no_such_pcm"));
    TimedRenderer renderer;
    String strError;
    EXPECT_EQ(OpenDevice(device, renderer, 128, strError), PcmDevice::kOpenUnavailable);
    EXPECT_NE(std::string(strError.GetCString()).find("tamboro_no_such_pcm"), std::string::npos);
    EXPECT_EQ(device.GetState(), Device::kClosed);
}

// What the kernel offers: the playback devices of /proc/asound/pcm whose card this process
// may open, keyed "hw:c,d" and mapped to "card name: device name".
std::map<std::string, std::string> KernelPlaybackDevices()
{
    std::map<int, std::string> cardNames;
    std::ifstream cards("/proc/asound/cards");
    for (std::string strLine; std::getline(cards, strLine);)
    {
        // " 0 [PCH            ]: HDA-Intel - HDA Intel PCH"
        int iCard = -1;
        const std::size_t uDash = strLine.find(" - ");
        if (std::sscanf(strLine.c_str(), "%d [", &iCard) == 1 && uDash != std::string::npos)
            cardNames[iCard] = strLine.substr(uDash + 3);
    }
    std::map<std::string, std::string> devices;
    std::ifstream pcm("/proc/asound/pcm");
    for (std::string strLine; std::getline(pcm, strLine);)
    {
        // "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1"
        int iCard = -1, iDevice = -1;
        if (std::sscanf(strLine.c_str(), "%d-%d:", &iCard, &iDevice) != 2 ||
            strLine.find(": playback ") == std::string::npos)
            continue;
        const std::string strControl = "/dev/snd/controlC" + std::to_string(iCard);
        if (access(strControl.c_str(), R_OK | W_OK) != 0)
            continue;
        const std::size_t uName = strLine.find(" : ") + 3;
        const std::string strName = strLine.substr(uName, strLine.find(" : ", uName) - uName);
        devices["hw:" + std::to_string(iCard) + "," + std::to_string(iDevice)] = cardNames[iCard] + ": " + strName;
    }
    return devices;
}

// The enumeration under an ALSA configuration of the test's own: the system's alsa.conf
// without the machine's additions (/etc/asound.conf, conf.d, ~/.asoundrc), and a default PCM
// that opens or does not.
struct DefaultPcmCase
{
    const char* pName;
    const char* pDefinition;
    bool bListed;
};

class AlsaEnumeration : public ::testing::TestWithParam<DefaultPcmCase>
{
};

TEST_P(AlsaEnumeration, ListsTheDefaultWhenItOpensAndEverySoundCardAndNothingElse)
{
    const char* const pSystemConfig = "/usr/share/alsa/alsa.conf";
    if (access(pSystemConfig, R_OK) != 0)
        GTEST_SKIP() << pSystemConfig << " is missing";
    TestSupport::TempDir folder;
    const std::string strConfig = folder.Str() + "/asound.conf";
    std::ofstream(strConfig) << "!@hooks []\npcm.!default " << GetParam().pDefinition << "\n";
    TestSupport::EnvironmentGuard environment;
    environment.Set("ALSA_CONFIG_PATH", std::string(pSystemConfig) + ":" + strConfig);

    AlsaDriver driver;
    std::vector<DeviceDescriptor> devices{DeviceDescriptor()};
    driver.EnumerateDevices(devices);
    for (const DeviceDescriptor& device : devices)
    {
        EXPECT_EQ(device.iDriverType, DeviceDescriptor::kDriverALSA);
        std::printf("[   INFO   ] %s%s\n", device.strName.GetCString(), device.bDefault ? " (default)" : "");
    }
    std::size_t uFirstCard = 0;
    if (GetParam().bListed)
    {
        ASSERT_FALSE(devices.empty());
        EXPECT_TRUE(devices[0].bDefault);
        EXPECT_EQ(devices[0].uDeviceId, AlsaDriver::kDefaultDeviceId);
        EXPECT_STREQ(devices[0].strName.GetCString(), "Default output");
        EXPECT_TRUE(devices[0].uOutputChannels.IsValid());
        uFirstCard = 1;
    }
    // The rest are the kernel's playback devices that this process may open, each as plughw.
    const std::map<std::string, std::string> kernel = KernelPlaybackDevices();
    ASSERT_EQ(devices.size() - uFirstCard, kernel.size());
    for (std::size_t k = uFirstCard; k < devices.size(); ++k)
    {
        const DeviceDescriptor& device = devices[k];
        EXPECT_FALSE(device.bDefault);
        const std::string strHw =
            "hw:" + std::to_string(device.uDeviceId >> 8) + "," + std::to_string(device.uDeviceId & 0xFFu);
        ASSERT_EQ(kernel.count(strHw), 1u) << strHw;
        EXPECT_EQ(std::string(device.strName.GetCString()), kernel.at(strHw) + " (" + strHw + ")");
        EXPECT_EQ(AlsaDriver::PcmName(device.uDeviceId), "plug" + strHw);
    }
}

INSTANTIATE_TEST_SUITE_P(DefaultPcm, AlsaEnumeration,
                         ::testing::Values(DefaultPcmCase{"Null", "{ type null }", true},
                                           DefaultPcmCase{"Unknown", "\"tamboro_no_such_pcm\"", false}),
                         [](const auto& testCase) { return std::string(testCase.param.pName); });

TEST(AlsaEnumeration, DeviceIdsOpenTheDefaultPcmOrACardsDeviceThroughPlug)
{
    EXPECT_EQ(AlsaDriver::PcmName(AlsaDriver::kDefaultDeviceId), "default");
    EXPECT_EQ(AlsaDriver::PcmName((2u << 8) | 3u), "plughw:2,3");
}

// The standard environment's pool: with no sound card the default descriptor gives the null
// device, and the engine runs its callback on it.
TEST(AlsaDeviceThreads, TheStandardEngineRunsOnTheDefaultDeviceOrTheNullDevice)
{
    Travik::PluginManager manager;
    bool bOk = false;
    Travik::EngineUI* pEngine = nullptr;
    Travik::DevicePoolUI* pPool = nullptr;
    Atomic::CommandPipeLow *pUIPipe = nullptr, *pDiskReaderPipe = nullptr;
    Travik::Engine engine(bOk, pEngine, pPool, pUIPipe, pDiskReaderPipe, &manager,
                          Travik::EngineEnvironment::Standard());
    ASSERT_TRUE(bOk);
    ASSERT_NE(pPool, nullptr);
    EXPECT_EQ(pPool->GetMIDIInputCount(), 0u); // the engine's pool is audio only
    DeviceDescriptor device;
    pPool->GetDefaultAudioDevice(device);
    std::vector<DeviceDescriptor> devices;
    pPool->GetAudioDevices(devices);
    if (devices.empty())
    {
        EXPECT_EQ(device.iDriverType, DeviceDescriptor::kNoDriver);
    }
    // The null device always, so that the test runs the same on every machine.
    pPool->SelectAudioDevice(DeviceDescriptor::kNoDriver, 0);
    String strError;
    ASSERT_TRUE(pEngine->Start(strError)) << strError.GetCString();
    auto* pDevice = static_cast<PcmDevice*>(pPool->GetAudioDevice());
    while (pDevice->GetStats().uCycles < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pEngine->Stop();
    EXPECT_EQ(pDevice->GetState(), Device::kClosed);
    EXPECT_EQ(pEngine->GetDeviceSampleRate(), pEngine->GetSampleRate());
}

// The manual check on a machine with a sound card (docs/devices.md): TAMBORO_SOUND_CHECK=1
// plays 3 s of a 440 Hz tone on the default device.
TEST(AlsaDeviceThreads, PlaysA440HzToneOnTheDefaultDeviceWhenAskedTo)
{
    if (std::getenv("TAMBORO_SOUND_CHECK") == nullptr)
        GTEST_SKIP() << "set TAMBORO_SOUND_CHECK=1 to hear a 440 Hz tone on the default device";
    Travik::DriverBridge::DriverBridge bridge;
    bridge.RefreshDevices();
    DeviceDescriptor chosen;
    for (const DeviceDescriptor& device : bridge.GetDevices())
    {
        if (device.bDefault || chosen.iDriverType == DeviceDescriptor::kNoDriver)
            chosen = device;
    }
    if (chosen.iDriverType == DeviceDescriptor::kNoDriver)
        GTEST_SKIP() << "no sound card";
    std::printf("[   INFO   ] playing 440 Hz on %s\n", chosen.strName.GetCString());
    std::unique_ptr<Device> pDevice = bridge.CreateDevice(chosen.iDriverType, chosen.uDeviceId);
    TimedRenderer renderer;
    renderer.fHz = 440.0f;
    String strError;
    auto& device = static_cast<PcmDevice&>(*pDevice);
    ASSERT_EQ(OpenDevice(device, renderer, 512, strError), 0) << strError.GetCString();
    renderer.fRate = device.GetSampleRate();
    ASSERT_EQ(device.Start(), 0);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    device.Stop();
    std::printf("[   INFO   ] %.0f Hz, %u frames, %llu calls, %llu underruns\n", device.GetSampleRate(),
                device.GetBufferFrames(), (unsigned long long)renderer.uCalls.load(),
                (unsigned long long)device.GetStats().uUnderruns);
    EXPECT_EQ(device.GetStats().uUnderruns, 0u);
}
