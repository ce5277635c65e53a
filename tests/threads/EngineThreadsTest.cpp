#include "host/engine/EngineFixture.h"

#include "host/engine/commands/EngineAddClipCommand.h"
#include "host/engine/commands/PlayStopCommand.h"
#include "host/engine/commands/PluginInsertCommand.h"
#include "host/engine/commands/SeekCommand.h"
#include "host/engine/commands/SetLoopRegionEngineCommand.h"
#include "host/engine/commands/SetTrackMuteSoloCommand.h"

#include "support/AllocationCounter.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
std::atomic<uint32_t> g_uNowMs{0};
uint32_t FakeClock()
{
    return g_uNowMs.load();
}

// Planar output of one device cycle, filled with a value the callback must overwrite.
struct Outputs
{
    explicit Outputs(uint32_t uFrames) : left(uFrames, 7.0f), right(uFrames, 7.0f) {}
    bool Silent() const
    {
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i] != 0.0f || right[i] != 0.0f)
                return false;
        return true;
    }
    std::vector<float> left, right;
    float* channels[2] = {left.data(), right.data()};
};

struct EngineThreads : EngineFixture
{
    void StartEngine()
    {
        String strError;
        ASSERT_TRUE(Engine().Start(strError));
    }
    // One device cycle on a thread of its own, as the device's I/O thread runs it.
    void CycleOnDeviceThread(Outputs& outputs)
    {
        std::thread device([&] { Device().RunCycle(512, outputs.channels); });
        device.join();
    }
};
} // namespace

TEST(ElementHostThreads, ATryLockFailsWithoutChangesWhileAnotherThreadHoldsTheLock)
{
    Travik::ElementHostImpl host(FakeClock);
    g_uNowMs = 500;
    host.GetProcessingLock()->Lock(); // taken directly: no flag, no stamp
    EXPECT_FALSE(host.IsProcessing());
    bool bTaken = true;
    std::thread other([&] { bTaken = host.TryLockProcessing(); });
    other.join();
    EXPECT_FALSE(bTaken);
    EXPECT_FALSE(host.IsProcessing());
    host.GetProcessingLock()->Unlock();
}

// The UI thread holds the engine's lock (a Start, a Stop, a configuration change) or the
// element host's processing lock (an element running a command itself): the callback does
// not wait, plays silence and leaves the queued commands for the next cycle.
TEST_F(EngineThreads, TheCallbackPlaysSilenceAndWaitsForNoLockAnotherThreadHolds)
{
    StartEngine();
    EXPECT_FALSE(manager.GetElementHost()->IsProcessing());
    Outputs first(512);
    CycleOnDeviceThread(first); // the engine takes the pipe over from the UI thread
    EXPECT_TRUE(first.Silent());
    // Elements now queue their commands for the device thread.
    EXPECT_TRUE(manager.GetElementHost()->IsProcessing());

    for (Util::CriticalSection* pHeld : {Engine().GetLock(), manager.GetElementHost()->GetProcessingLock()})
    {
        pUIPipe->Send(new Travik::PlayStopCommand(true));
        pHeld->Lock();
        Outputs outputs(512);
        CycleOnDeviceThread(outputs);
        EXPECT_TRUE(outputs.Silent());
        bool bPlaying = true;
        EXPECT_FALSE(Engine().IsPlaying(bPlaying)); // still pending
        pHeld->Unlock();

        CycleOnDeviceThread(outputs);
        EXPECT_TRUE(Engine().IsPlaying(bPlaying));
        EXPECT_TRUE(bPlaying);
        pUIPipe->ProcessLowQueue();
        pUIPipe->Send(new Travik::PlayStopCommand(false));
        CycleOnDeviceThread(outputs);
        pUIPipe->ProcessLowQueue();
    }
}

// What the device thread does for the commands the UI queued: execution under both locks,
// nothing allocated (every list has its room reserved; the pipe's return queue was grown by
// the sender).
TEST_F(EngineThreads, TheCallbackExecutesCommandsWithoutAllocating)
{
    StartEngine();
    Outputs outputs(512);
    CycleOnDeviceThread(outputs);

    Travik::SourceRingHolder source;
    std::vector<std::string> deleted;
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        for (int i = 0; i < 600; ++i)
        {
            pUIPipe->Send(new Travik::PlayStopCommand(i % 2 == 0));
            pUIPipe->Send(new Travik::SeekCommand(uint64_t(i) * 100));
            pUIPipe->Send(
                new Travik::SetTrackMuteSoloCommand(i % 128, checked_bool(), checked_bool(i % 3 == 0), false));
            pUIPipe->Send(new Travik::SetLoopRegionEngineCommand(Travik::SampleRange{0, uint64_t(i)}));
        }
        auto* pPlugin = new EngineFakes::FakePlugin(&deleted);
        pUIPipe->Send(
            new Travik::PluginInsertCommand(Travik::PluginInsertCommand::kInsert, iRound, true, pPlugin, 0, false));
        pUIPipe->Send(new Travik::EngineAddClipCommand(uint32_t(iRound), uint32_t(iRound), iRound, 2,
                                                       Travik::SampleRange{0, 99}, &source, nullptr));
        pUIPipe->Send(
            new Travik::PluginInsertCommand(Travik::PluginInsertCommand::kRemove, iRound, true, pPlugin, 0, false));

        size_t nAllocations = 1;
        std::thread device([&] {
            TestSupport::AllocationCounter counter;
            Device().RunCycle(512, outputs.channels);
            nAllocations = counter.Count();
        });
        device.join();
        EXPECT_EQ(nAllocations, 0u) << iRound;
        pUIPipe->ProcessLowQueue();
    }
    EXPECT_EQ(deleted.size(), 3u); // removed on the audio thread, deleted on the UI thread
    EXPECT_EQ(Engine().GetTrack(2).clipSlots, (std::vector<uint32_t>{2}));
}

// A UI thread streams commands (inserting and removing plug-ins among them) while the
// device thread runs callbacks; every plug-in ends on the UI thread and the transport state
// the UI reads is whole.
TEST_F(EngineThreads, CommandsFromTheUIThreadMeetTheDeviceThreadSafely)
{
    StartEngine();
    std::atomic<bool> bStop{false};
    std::thread device([&] {
        Outputs outputs(256);
        while (!bStop.load())
        {
            Device().RunCycle(256, outputs.channels);
            std::this_thread::yield();
        }
    });

    std::vector<std::string> deleted;
    const int iDeletedElsewhereBefore = EngineFakes::FakePlugin::DeletedOffTheirThread();
    constexpr int kRounds = 2000;
    for (int i = 0; i < kRounds; ++i)
    {
        pUIPipe->Send(new Travik::PlayStopCommand(i % 2 == 0));
        pUIPipe->Send(new Travik::SeekCommand(uint64_t(i)));
        auto* pPlugin = new EngineFakes::FakePlugin(&deleted);
        pUIPipe->Send(
            new Travik::PluginInsertCommand(Travik::PluginInsertCommand::kInsert, 0, false, pPlugin, 0, false));
        pUIPipe->Send(
            new Travik::PluginInsertCommand(Travik::PluginInsertCommand::kRemove, 0, false, pPlugin, 0, false));
        pUIPipe->ProcessLowQueue();
        bool bPlaying = false;
        Engine().IsPlaying(bPlaying);
        Travik::SampleIndex position = 0;
        Engine().GetPosition(position);
    }
    // Let the device thread drain what is left, then complete it here.
    for (int i = 0; i < 1000 && deleted.size() < size_t(kRounds); ++i)
    {
        std::this_thread::yield();
        pUIPipe->ProcessLowQueue();
    }
    bStop = true;
    device.join();
    Engine().Stop();
    pUIPipe->ProcessLowQueue();
    pUIPipe->ProcessLowQueue();

    EXPECT_EQ(deleted.size(), size_t(kRounds));
    EXPECT_EQ(EngineFakes::FakePlugin::DeletedOffTheirThread(), iDeletedElsewhereBefore);
    EXPECT_EQ(Engine().GetMasterInserts().GetCount(), 0u);
    bool bPlaying = true;
    EXPECT_TRUE(Engine().IsPlaying(bPlaying));
    Travik::SampleIndex position = 0;
    EXPECT_TRUE(Engine().GetPosition(position));
    EXPECT_EQ(position, uint64_t(kRounds - 1));
}
