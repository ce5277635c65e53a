/*
 * Checks how a PcmDevice opens, changes state and fills the sound system's buffers, without sound
 * hardware. Most tests script a fake layer before Open, then play the I/O thread themselves: a
 * cycle goes from the layer through the device to the test's callback, and the rendered channels
 * are scattered into synthetic buffers. The callback writes values that tell channel and frame, so
 * a misplaced sample shows. The order matters: the layer is scripted first, then Open, Start and
 * the cycles follow. The memory test uses the real null layer instead, and the scatter tests call
 * the static copy routine without a device.
 */
#include "FakePcmLayer.h"

#include "host/devices/NullPcmLayer.h"
#include "host/devices/PcmDevice.h"
#include "support/AllocationCounter.h"

#include "Util/GetTimeMs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <atomic>
#include <memory>
#include <thread>

using DeviceFakes::FakePcmLayer;
using DeviceFakes::SyntheticBuffers;
using Travik::DriverBridge::Device;
using Travik::DriverBridge::OutputBufferList;
using Travik::DriverBridge::PcmDevice;

namespace
{
// The callback's side: every call writes channel c, frame k as 100 (c + 1) + k.
struct Renderer
{
    int iCalls = 0;
    uint32_t uLastFrames = 0;
    uint32_t uLastTimeMs = 0;

    static void Callback(void* pContext, uint32_t uFrames, float** ppChannels, uint32_t uTimeMs, int32_t iReserved)
    {
        // The formula keeps two channels apart only up to 100 frames: at frame 100 channel 0 would
        // write 200, which is also frame 0 of channel 1. The tests that compare samples use 64
        // frames, giving 100 to 163 and 200 to 263.
        auto& self = *static_cast<Renderer*>(pContext);
        ++self.iCalls;
        self.uLastFrames = uFrames;
        self.uLastTimeMs = uTimeMs;
        EXPECT_EQ(iReserved, 0);
        for (uint32_t c = 0; c < self.uChannels; ++c)
            for (uint32_t k = 0; k < uFrames; ++k)
                ppChannels[c][k] = float(100 * (c + 1) + k);
    }
    // Must match the channel count the device was opened with, since the callback writes through
    // that many entries of ppChannels. DeviceRig::Open sets it before each open.
    uint32_t uChannels = 2;
};

// A device over a fake layer, with a renderer as its callback.
struct DeviceRig
{
    DeviceRig()
    {
        Travik::DriverBridge::PcmLayerPtr pNew = Travik::DriverBridge::MakePcmLayer<FakePcmLayer>();
        // The plain pointer is taken before ownership moves into the device. It stays usable as
        // long as the device lives and dangles once the device is destroyed.
        layer = static_cast<FakePcmLayer*>(pNew.get());
        device = std::make_unique<PcmDevice>(std::move(pNew));
    }

    int32_t Open(float fRate = 44100.0f, checked_float fallback1 = checked_float(),
                 checked_float fallback2 = checked_float(), uint32_t uChannels = 2, std::vector<uint32_t> map = {0, 1},
                 checked_uint uFrames = checked_uint(64))
    {
        // The error text is dropped here; a test that checks it has to call the device's own Open.
        String strError;
        renderer.uChannels = uChannels;
        return device->Open(&Renderer::Callback, &renderer, fRate, fallback1, fallback2, uChannels, map, uFrames,
                            checked_uint(), strError);
    }

    // Opens and starts; the cycles then run through RunCycle.
    void OpenAndStart()
    {
        // A failed ASSERT returns from this helper alone, so the calling test would still carry on
        // with a device that is not started.
        ASSERT_EQ(Open(), 0);
        ASSERT_EQ(device->Start(), 0);
    }

    // The fake layer zeroes the buffers before it calls the device, so the -9 fill is gone
    // afterwards. The result is the device's own, or -2 when no procedure is installed.
    int32_t RunCycle(SyntheticBuffers& buffers) { return layer->RunCycle(&buffers.list); }

    FakePcmLayer* layer = nullptr;
    std::unique_ptr<PcmDevice> device;
    Renderer renderer;
};

// Inheriting the rig gives every test a fresh device and lets it name layer, device and renderer
// directly. The aliases below share this one fixture and serve to give each group its own suite
// name.
struct PcmDeviceFixture : ::testing::Test, DeviceRig
{
};

using PcmDeviceOpen = PcmDeviceFixture;
using PcmDeviceStates = PcmDeviceFixture;
using PcmDeviceCycles = PcmDeviceFixture;
using PcmDeviceLockThreads = PcmDeviceFixture;
} // namespace

// ---- Open

TEST_F(PcmDeviceOpen, AnEmptyMapOpensOnThePreferredPairOnlyForTwoChannels)
{
    layer->bHasPreferredPair = true;
    // The layer counts channels from 1 and the map counts from 0, so the pair 3 and 4 has to come
    // out as the map 2, 3.
    layer->uPreferredLeft = 3;
    layer->uPreferredRight = 4;
    layer->layout = {6};
    // A stereo pair cannot fill a map for one or three channels, so an empty map is refused there
    // although the layer offers a pair.
    EXPECT_EQ(Open(44100.0f, {}, {}, 1, {}), Device::kOpenChannelMap);
    EXPECT_EQ(Open(44100.0f, {}, {}, 3, {}), Device::kOpenChannelMap);
    EXPECT_EQ(device->GetState(), Device::kClosed);
    ASSERT_EQ(Open(44100.0f, {}, {}, 2, {}), 0);
    EXPECT_EQ(device->GetChannelMap(), (std::vector<uint32_t>{2, 3}));
}

TEST_F(PcmDeviceOpen, WithoutAPreferredPairTheDefaultMapIsTheFirstTwoChannels)
{
    EXPECT_EQ(device->GetDefaultChannelMap(), (std::vector<uint32_t>{0, 1}));
    layer->bHasPreferredPair = true; // but a channel number 0 is no channel
    layer->uPreferredLeft = 0;
    layer->uPreferredRight = 2;
    EXPECT_EQ(device->GetDefaultChannelMap(), (std::vector<uint32_t>{0, 1}));
}

TEST_F(PcmDeviceOpen, AnOpenDeviceRefusesASecondOpenAndAWrongMapComesFirst)
{
    ASSERT_EQ(Open(), 0);
    // The map is valid, so the refusal comes from the state; the rate of the first open must
    // survive it.
    EXPECT_EQ(Open(48000.0f), Device::kOpenNotClosed);
    EXPECT_EQ(device->GetSampleRate(), 44100.0f);
    // Three entries for two channels on a device that is also open: both errors apply, and the
    // map's is the one reported.
    EXPECT_EQ(Open(44100.0f, {}, {}, 2, {0, 1, 2}), Device::kOpenChannelMap);
    EXPECT_EQ(device->GetState(), Device::kOpen);
    // Neither refused open got as far as acquiring the layer again.
    EXPECT_EQ(layer->iAcquires, 1);
}

TEST_F(PcmDeviceOpen, TriesTheRequestedRateThenEachFallbackThenTheDevicesOwn)
{
    // One row is one open: the rates the layer takes, the rates asked for, the rate it reports as
    // current, and the expected result and rate.
    struct Case
    {
        std::set<double> accepted;
        float fRequested;
        checked_float fallback1, fallback2;
        bool bCurrentReadable;
        double dCurrent;
        int32_t iResult;
        float fRate;
    };
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    // The fourth row shows the order: 44100 and 96000 are refused, 48000 is taken, and the current
    // 22050 is not used. In the fifth nothing can be set, so the device opens at the 22050 it
    // already runs at. A current rate that is zero, negative, not a number or unreadable cannot
    // stand in, and the open fails.
    const Case cases[] = {
        {{44100.0}, 44100.0f, 96000.0f, {}, true, 48000.0, 0, 44100.0f},
        {{96000.0}, 44100.0f, 96000.0f, {}, true, 48000.0, 0, 96000.0f},
        {{48000.0}, 44100.0f, {}, 48000.0f, true, 48000.0, 0, 48000.0f},
        {{48000.0}, 44100.0f, 96000.0f, 48000.0f, true, 22050.0, 0, 48000.0f},
        {{}, 44100.0f, 96000.0f, 48000.0f, true, 22050.0, 0, 22050.0f},
        {{}, 44100.0f, {}, {}, true, 0.0, Device::kOpenSampleRate, 0.0f},
        {{}, 44100.0f, {}, {}, true, -44100.0, Device::kOpenSampleRate, 0.0f},
        {{}, 44100.0f, {}, {}, true, dNaN, Device::kOpenSampleRate, 0.0f},
        {{}, 44100.0f, {}, {}, false, 48000.0, Device::kOpenSampleRate, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "requested " << c.fRequested << ", current " << c.dCurrent);
        // Each row gets its own rig, so an open device or a rate left by one row cannot affect the
        // next.
        DeviceRig fresh;
        fresh.layer->acceptedRates = c.accepted;
        fresh.layer->bCurrentRateReadable = c.bCurrentReadable;
        fresh.layer->dCurrentRate = c.dCurrent;
        EXPECT_EQ(fresh.Open(c.fRequested, c.fallback1, c.fallback2), c.iResult);
        EXPECT_EQ(fresh.device->GetSampleRate(), c.fRate);
        EXPECT_EQ(fresh.device->GetState(), c.iResult == 0 ? Device::kOpen : Device::kClosed);
    }
}

TEST_F(PcmDeviceOpen, APeriodReadBackAsZeroGivesCode6AndTheNextOpenNeedsNoClose)
{
    // The fake echoes the requested period only while this is negative, so 0 is reported as a real
    // answer.
    layer->iPeriodReadBack = 0;
    EXPECT_EQ(Open(), Device::kOpenBufferSize);
    EXPECT_EQ(device->GetState(), Device::kClosed);
    // A period that cannot be read at all fails with the same code as a period of zero.
    layer->bPeriodReadable = false;
    EXPECT_EQ(Open(), Device::kOpenBufferSize);
    layer->bPeriodReadable = true;
    layer->iPeriodReadBack = 256;
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(device->GetBufferFrames(), 256u);
    // Each Open released what the failed one before it had acquired.
    EXPECT_EQ(layer->iAcquires, layer->iReleases + 1);
}

TEST_F(PcmDeviceOpen, AnInvalidBufferSizeAsksForTheDefault)
{
    ASSERT_EQ(Open(44100.0f, {}, {}, 2, {0, 1}, checked_uint()), 0);
    // The fake reports back the period it was asked for, so the default shows both in the request
    // and in the device's buffer size.
    EXPECT_EQ(layer->uPeriodAsked, PcmDevice::kDefaultBufferFrames);
    EXPECT_EQ(device->GetBufferFrames(), PcmDevice::kDefaultBufferFrames);
}

TEST_F(PcmDeviceOpen, LatencyIsTheDevicesOwnWhenItTellsItElseOnePeriod)
{
    ASSERT_EQ(Open(44100.0f, {}, {}, 2, {0, 1}, checked_uint(512)), 0);
    EXPECT_EQ(device->GetLatencyMs(), 12u); // 11.61 ms rounded
    device->Close();
    layer->bLatencyReadable = true;
    // A reported latency of 0 is a valid answer and must not fall back to the 12 ms of one period.
    layer->uLatencyFrames = 0;
    ASSERT_EQ(Open(44100.0f, {}, {}, 2, {0, 1}, checked_uint(512)), 0);
    EXPECT_EQ(device->GetLatencyMs(), 0u);
    device->Close();
    layer->uLatencyFrames = 1024; // 23.2 ms
    ASSERT_EQ(Open(44100.0f, {}, {}, 2, {0, 1}, checked_uint(512)), 0);
    EXPECT_EQ(device->GetLatencyMs(), 23u);
}

TEST_F(PcmDeviceOpen, NamesEveryDeviceChannelAndBelievesNoMoreThan10000)
{
    layer->layout = {2, 1};
    // Only the first of the three channels has a name. An index counts from 0 but the label from
    // 1, so index 2 without a name becomes "Channel 3".
    layer->channelNames = {"Out", "", ""};
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(device->GetDeviceChannelCount(), 3u);
    EXPECT_STREQ(device->GetChannelName(0).GetCString(), "[1] Out");
    EXPECT_STREQ(device->GetChannelName(2).GetCString(), "Channel 3");
    // Index 3 is past the last channel and gives an empty string, not a made-up label.
    EXPECT_TRUE(device->GetChannelName(3).IsEmpty());
    device->Close();
    // Still answered from the last Open.
    EXPECT_EQ(device->GetDeviceChannelCount(), 3u);
    EXPECT_STREQ(device->GetChannelName(1).GetCString(), "Channel 2");

    // One channel above the limit: the layout is not believed, and the count comes out as 2, as
    // many as this open asked for.
    layer->layout = {10001};
    layer->channelNames.clear();
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(device->GetDeviceChannelCount(), 2u);
    // An empty layout is a believable answer, so the count is 0 here and not 2.
    layer->layout.clear();
    device->Close();
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(device->GetDeviceChannelCount(), 0u);
}

TEST_F(PcmDeviceOpen, ALayerThatCannotBeHadOrWillNotRunFailsWithItsCode)
{
    layer->bAcquirable = false;
    // Calls the device directly because the rig's Open discards the error text this test compares.
    String strError;
    EXPECT_EQ(device->Open(&Renderer::Callback, &renderer, 44100.0f, {}, {}, 2, {0, 1}, checked_uint(64),
                           checked_uint(), strError),
              PcmDevice::kOpenUnavailable);
    EXPECT_STREQ(strError.GetCString(), "The fake device is busy");
    layer->bAcquirable = true;
    // The layer can now be acquired but refuses the procedure, a later step with its own code; the
    // device must still end up closed.
    layer->bIOProcAccepted = false;
    EXPECT_EQ(Open(), Device::kOpenNoIOProc);
    EXPECT_EQ(device->GetState(), Device::kClosed);
}

// Memory that runs short while the layer installs the I/O procedure (its buffer of a long
// period) fails the open as an unavailable device that says why, and leaves it closed: the
// failure never leaves Open, and the next open with memory to spare plays.
TEST(PcmDeviceMemory, MemoryThatRunsShortWhileTheLayerInstallsFailsTheOpenAndSaysSo)
{
    // The real null layer is used because the fake allocates no buffer when a procedure is
    // installed.
    PcmDevice device(Travik::DriverBridge::MakePcmLayer<Travik::DriverBridge::NullPcmLayer>());
    Renderer renderer;
    renderer.uChannels = 1;
    const auto open = [&](String& strError) {
        return device.Open(&Renderer::Callback, &renderer, 44100.0f, {}, {}, 1, {0},
                           checked_uint(Travik::DriverBridge::NullPcmLayer::kMaxPeriodFrames), checked_uint(),
                           strError);
    };
    {
        // The device's own storage of one channel fits; the layer's stereo buffer does not.
        const TestSupport::FailingAllocations shortage(Travik::DriverBridge::NullPcmLayer::kMaxPeriodFrames * 6);
        String strError;
        // The limit of 6 bytes a frame lies between one channel of floats, 4 bytes a frame, and
        // the layer's stereo buffer, 8 bytes a frame.
        EXPECT_EQ(open(strError), Device::kOpenUnavailable);
        EXPECT_STREQ(strError.GetCString(), "There is not enough memory to open the audio device");
        // Shows that an allocation really was refused, so the error above did not come from some
        // other cause.
        EXPECT_GT(shortage.Failed(), 0u);
    }
    EXPECT_EQ(device.GetState(), Device::kClosed);
    String strError;
    ASSERT_EQ(open(strError), 0) << strError.GetCString();
    EXPECT_EQ(device.GetBufferFrames(), Travik::DriverBridge::NullPcmLayer::kMaxPeriodFrames);
    device.Close();
}

// ---- States

TEST_F(PcmDeviceStates, FollowTheStateTable)
{
    EXPECT_EQ(device->Start(), Device::kStartNotOpen);
    device->Stop(); // nothing in state 0
    EXPECT_EQ(device->GetState(), Device::kClosed);
    ASSERT_EQ(Open(), 0);
    device->Stop(); // nothing in state 1
    device->Idle();
    EXPECT_EQ(device->GetState(), Device::kOpen);
    // Stop and Idle on a device that is not running must not reach the layer.
    EXPECT_EQ(layer->iStops, 0);

    layer->bStartAccepted = false;
    // A refused start leaves the device open, so the next Start can succeed without another Open.
    EXPECT_EQ(device->Start(), Device::kStartRefused);
    EXPECT_EQ(device->GetState(), Device::kOpen);
    layer->bStartAccepted = true;
    ASSERT_EQ(device->Start(), 0);
    // Starting a started device counts as success and changes nothing.
    EXPECT_EQ(device->Start(), 0);
    EXPECT_EQ(device->GetState(), Device::kStarted);

    device->Close(); // no effect while started
    EXPECT_EQ(device->GetState(), Device::kStarted);
    EXPECT_TRUE(layer->HasIOProc());
    device->Stop();
    EXPECT_EQ(device->GetState(), Device::kOpen);
    EXPECT_FALSE(layer->bRunning);
    device->Close();
    EXPECT_EQ(device->GetState(), Device::kClosed);
    EXPECT_FALSE(layer->HasIOProc());
    EXPECT_EQ(device->GetSampleRate(), 0.0f);
    EXPECT_EQ(device->GetBufferFrames(), 0u);
    EXPECT_TRUE(device->GetChannelMap().empty());
}

TEST_F(PcmDeviceStates, AStopRequestPlaysTwoMoreFullCyclesBeforeIdleStops)
{
    OpenAndStart();
    SyntheticBuffers buffers({2}, 64);
    // The request only sets a flag; the state stays started until the next cycle sees it.
    device->RequestStop();
    EXPECT_TRUE(device->IsStopRequested());
    EXPECT_EQ(device->GetState(), Device::kStarted);
    // This cycle both moves the device to stopping and counts as the first of the two.
    ASSERT_EQ(RunCycle(buffers), 0);
    EXPECT_EQ(device->GetState(), Device::kStopping);
    EXPECT_EQ(device->Start(), Device::kStartNotOpen);
    device->Idle();
    EXPECT_EQ(device->GetState(), Device::kStopping); // one cycle counted
    ASSERT_EQ(RunCycle(buffers), 0);
    EXPECT_EQ(device->GetStoppingCycles(), 2u);
    device->Idle();
    EXPECT_EQ(device->GetState(), Device::kOpen);
    // Both cycles after the request were still rendered, so the sound runs on until the stop.
    EXPECT_EQ(renderer.iCalls, 2);

    // Start clears the request and the count.
    ASSERT_EQ(device->Start(), 0);
    EXPECT_FALSE(device->IsStopRequested());
    EXPECT_EQ(device->GetStoppingCycles(), 0u);
}

// Closing a stopping device stops its I/O before the procedure goes, so no cycle can run
// into a device that is being closed.
TEST_F(PcmDeviceStates, ClosingAStoppingDeviceStopsItsIOFirst)
{
    OpenAndStart();
    SyntheticBuffers buffers({2}, 64);
    device->RequestStop();
    ASSERT_EQ(RunCycle(buffers), 0);
    ASSERT_EQ(device->GetState(), Device::kStopping);
    device->Close();
    EXPECT_EQ(device->GetState(), Device::kClosed);
    EXPECT_FALSE(layer->bRunning);
    EXPECT_FALSE(layer->HasIOProc());
    // The -2 comes from the fake itself: the procedure is gone, so the device is not called.
    EXPECT_EQ(RunCycle(buffers), -2);
}

TEST_F(PcmDeviceStates, CyclesThatNeverDeliverEveryChannelNeverCompleteAStop)
{
    // Open accepts a map entry beyond the device. Channel 5 is in no buffer of the two-channel
    // list, so each cycle fails with -1 and is not counted towards the stop.
    ASSERT_EQ(Open(44100.0f, {}, {}, 2, {0, 5}), 0);
    ASSERT_EQ(device->Start(), 0);
    SyntheticBuffers buffers({2}, 64);
    device->RequestStop();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(RunCycle(buffers), -1);
    EXPECT_EQ(device->GetState(), Device::kStopping);
    EXPECT_EQ(device->GetStoppingCycles(), 0u);
    device->Idle();
    EXPECT_EQ(device->GetState(), Device::kStopping);
    // Stop does not wait for counted cycles, so it ends what Idle cannot.
    device->Stop();
    EXPECT_EQ(device->GetState(), Device::kOpen);
}

TEST_F(PcmDeviceStates, DestroyingAStartedDeviceStopsAndReleasesIt)
{
    OpenAndStart();
    FakePcmLayer::Record record;
    // The layer dies with the device, so its counters are copied into a record on the test's
    // stack; layer must not be used after the reset.
    layer->pRecord = &record;
    device.reset();
    EXPECT_EQ(record.iStops, 1);
    EXPECT_EQ(record.iRemoves, 1);
    EXPECT_EQ(record.iReleases, 1);
}

// ---- Cycles

TEST_F(PcmDeviceCycles, ACycleRendersThenScattersEveryMapEntry)
{
    ASSERT_EQ(Open(44100.0f, {}, {}, 2, {1, 2}), 0);
    ASSERT_EQ(device->Start(), 0);
    SyntheticBuffers buffers({1, 2}, 64); // channel 0 alone, then 1 and 2 interleaved
    // Taken before the cycle, so the stamp can only be later. The difference is unsigned and stays
    // right when the 32-bit millisecond count wraps.
    const uint32_t uBefore = Util::GetTimeMs();
    ASSERT_EQ(RunCycle(buffers), 0);
    EXPECT_EQ(renderer.iCalls, 1);
    EXPECT_EQ(renderer.uLastFrames, 64u);
    // The time stamp is when the block will be heard: now plus the latency (one period).
    EXPECT_GE(renderer.uLastTimeMs - uBefore, device->GetLatencyMs());
    EXPECT_EQ(buffers.storage[0][0], 0.0f); // unmapped: as zeroed
    for (uint32_t k = 0; k < 64; ++k)
    {
        // Map entry 0 goes to device channel 1, the left of the second buffer, and entry 1 to
        // channel 2, its right. Frame 3 therefore lands at indexes 6 and 7 as 103 and 203.
        EXPECT_EQ(buffers.storage[1][2 * k], float(100 + k));
        EXPECT_EQ(buffers.storage[1][2 * k + 1], float(200 + k));
    }
}

// The lock held on another thread (the owner in Open, Stop...): the cycle neither waits nor
// renders, and the layer's zeroed buffer stays silent.
TEST_F(PcmDeviceLockThreads, ACycleIsSkippedWhileTheOwnerHoldsTheLock)
{
    OpenAndStart();
    SyntheticBuffers buffers({2}, 64);
    std::atomic<bool> bHeld{false}, bRelease{false};
    std::thread owner([&] {
        device->GetLock().Lock();
        bHeld = true;
        while (!bRelease)
            std::this_thread::yield();
        device->GetLock().Unlock();
    });
    // Without this wait the cycle could run before the lock is taken and would render.
    while (!bHeld)
        std::this_thread::yield();
    // A skipped cycle reports success, unlike one on a device that is not started.
    EXPECT_EQ(RunCycle(buffers), 0);
    EXPECT_EQ(renderer.iCalls, 0);
    EXPECT_EQ(buffers.storage[0][1], 0.0f);
    bRelease = true;
    // Joining makes sure the lock is free again before the next cycle.
    owner.join();
    EXPECT_EQ(RunCycle(buffers), 0);
    EXPECT_EQ(renderer.iCalls, 1);
    EXPECT_EQ(buffers.storage[0][1], 200.0f);
}

TEST_F(PcmDeviceCycles, ACycleOfAnOpenButUnstartedDeviceRendersNothing)
{
    ASSERT_EQ(Open(), 0);
    SyntheticBuffers buffers({2}, 64);
    // Open has already installed the procedure, so the answer is the device's -1 and not the
    // fake's -2.
    EXPECT_EQ(RunCycle(buffers), -1);
    EXPECT_EQ(renderer.iCalls, 0);
    ASSERT_EQ(device->Start(), 0);
    EXPECT_EQ(layer->RunCycle(nullptr), -1); // no list: rendered, nothing to copy to
    EXPECT_EQ(renderer.iCalls, 1);
}

// ---- Scatter

TEST(PcmDeviceScatter, CopiesAChannelIntoTheBufferThatHoldsIt)
{
    // In rows that expect -1 the landing buffer, stride and offset are not used.
    struct Case
    {
        const char* pszWhat;
        std::vector<uint32_t> layout;
        std::vector<int64_t> byteSizes; // -1: as laid out
        bool bNullData;
        uint32_t uChannel;
        int32_t iResult;
        size_t uBuffer;   // where the samples land
        uint32_t uStride; // 1 for a plain buffer
        uint32_t uOffset; // channel within the buffer
    };
    // Channels are counted across the buffers: channel 3 of {1, 4} is past the one plain channel,
    // so it is offset 2 of the second buffer, and frame 5 lands at 5 * 4 + 2 = 22. The byte size
    // must match exactly: 64 stereo frames need 512 bytes and 256 fail, while a plain buffer needs
    // 256 and even 260 fail.
    const Case cases[] = {
        {"plain buffer", {1}, {-1}, false, 0, 0, 0, 1, 0},
        {"second plain buffer", {1, 1}, {-1, -1}, false, 1, 0, 1, 1, 0},
        {"interleaved left", {2}, {-1}, false, 0, 0, 0, 2, 0},
        {"interleaved right", {2}, {-1}, false, 1, 0, 0, 2, 1},
        {"after a plain buffer", {1, 4}, {-1, -1}, false, 3, 0, 1, 4, 2},
        {"beyond the device", {2}, {-1}, false, 2, -1, 0, 0, 0},
        {"an empty buffer holds nothing", {0, 1}, {-1, -1}, false, 0, 0, 1, 1, 0},
        {"interleaved, wrong size", {2}, {64 * 4}, false, 0, -1, 0, 0, 0},
        {"plain, wrong size", {1}, {64 * 4 + 4}, false, 0, -1, 0, 0, 0},
        {"no data", {2}, {-1}, true, 1, -1, 0, 0, 0},
        {"no buffers", {}, {}, false, 0, -1, 0, 0, 0},
    };
    constexpr uint32_t uFrames = 64;
    std::vector<float> source(uFrames);
    // Values start at 1, so no source sample equals the -9 fill or a zero.
    for (uint32_t k = 0; k < uFrames; ++k)
        source[k] = float(k + 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        SyntheticBuffers buffers(c.layout, uFrames);
        for (size_t b = 0; b < c.layout.size(); ++b)
        {
            // The list points at these same entries, so changes made after construction reach the
            // call.
            if (c.byteSizes[b] >= 0)
                buffers.buffers[b].uByteSize = uint32_t(c.byteSizes[b]);
            if (c.bNullData)
                buffers.buffers[b].pData = nullptr;
        }
        EXPECT_EQ(PcmDevice::ScatterChannel(uFrames, source.data(), &buffers.list, c.uChannel), c.iResult);
        if (c.iResult != 0)
            continue;
        const std::vector<float>& landed = buffers.storage[c.uBuffer];
        for (uint32_t k = 0; k < uFrames; ++k)
        {
            ASSERT_EQ(landed[size_t(k) * c.uStride + c.uOffset], float(k + 1)) << "frame " << k;
            for (uint32_t other = 0; other < c.uStride; ++other)
            {
                // The other channels of an interleaved buffer must keep their fill, which shows
                // that the copy steps over them.
                if (other != c.uOffset)
                {
                    ASSERT_EQ(landed[size_t(k) * c.uStride + other], -9.0f) << "frame " << k;
                }
            }
        }
    }
}

TEST(PcmDeviceScatter, ZeroFramesWriteNothingAndSucceedWhenTheSizeHolds)
{
    SyntheticBuffers buffers({2}, 0);
    float sample = 1.0f, untouched = -9.0f;
    // Storage for zero frames may have a null data pointer, which would fail as missing data. A
    // real float avoids that and also shows any stray write.
    buffers.buffers[0].pData = &untouched;
    EXPECT_EQ(PcmDevice::ScatterChannel(0, &sample, &buffers.list, 1), 0);
    EXPECT_EQ(untouched, -9.0f);
    // A missing list fails even when there is nothing to copy.
    EXPECT_EQ(PcmDevice::ScatterChannel(0, &sample, nullptr, 0), -1);
}
