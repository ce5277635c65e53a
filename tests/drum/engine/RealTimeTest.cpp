// The processing path allocates nothing: the counting allocator of the test support, armed
// only around the calls the processing thread makes.
#include "drum/engine/Clock.h"
#include "drum/engine/Controller.h"
#include "drum/engine/Drum.h"
#include "drum/engine/commands/BangChannelCommand.h"
#include "drum/engine/commands/GetRecordedEventsCommand.h"
#include "drum/engine/commands/MeterCommand.h"
#include "drum/engine/commands/SetChannelFiltersCommand.h"
#include "drum/engine/commands/SetChannelParametersCommand.h"
#include "drum/engine/commands/SetChannelSampleCommand.h"
#include "drum/engine/commands/SetPartCommand.h"
#include "drum/engine/commands/SetPatternCommand.h"
#include "drum/engine/commands/SetRecordingCommand.h"
#include "drum/engine/commands/SetSongCommand.h"
#include "drum/engine/commands/SetSongModeCommand.h"
#include "drum/engine/commands/SetStepCommand.h"
#include "drum/engine/commands/SetStepsCommand.h"
#include "drum/engine/commands/StartAutoMapCommand.h"
#include "drum/state/DrumState.h"
#include "dsp/element/FakeElementHost.h"

#include "EngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using TestSupport::AllocationCounter;

// Guards the tests below: a count of zero means something only if the counter does see
// allocations. It counts the new and not the delete, so the pair makes one.
TEST(RealTime, TheCountingAllocatorSeesAnAllocation)
{
    AllocationCounter counter;
    // Through a volatile pointer, so that an optimising compiler cannot drop the pair.
    int* volatile p = new int(3);
    delete p;
    EXPECT_EQ(counter.Count(), 1u);
}

TEST(RealTime, PlayingAndRenderingAllocateNothing)
{
    const auto pSample = DrumTest::MakeSample(
        2, 3000, [](uint32_t c, uint32_t n) { return static_cast<float>(std::sin(n * 0.05 + c)); });
    const auto pClick = DrumTest::MakeSample(1, 1, [](uint32_t, uint32_t) { return 1.0f; });
    // The clock and controller are driven here without an element or a host, so a failure points
    // at the engine itself and not at the command queues.
    DSP::Drum::Clock clock(44100.0, 120.0);
    DSP::Drum::Controller controller(44100.0f, 1);
    clock.AddListener(&controller);
    clock.SetSyncEnable(false);

    std::vector<std::vector<float>> aux(14, std::vector<float>(512));
    std::vector<std::array<float*, 2>> pairs(7);
    std::vector<float**> pairPointers(7);
    for (uint32_t k = 0; k < 7; ++k)
    {
        pairs[k] = {aux[2 * k].data(), aux[2 * k + 1].data()};
        pairPointers[k] = pairs[k].data();
    }
    std::vector<float> left(512), right(512);
    std::vector<uint8_t> lights(16), flashes(128);
    DSP::Drum::Song song;
    song.SetEntry(1, 3);
    song.SetLength(4);
    const uint32_t words[] = {0x90000000u | (60u << 16) | (100u << 8), 0x80000000u | (60u << 16)};
    const uint32_t offsets[] = {10, 20};

    // Counts until the end of the test. The samples, buffers, tables and song are therefore made
    // above, because the test's own allocations would count as well.
    AllocationCounter counter;
    // The factors and remainders spread the settings over the 128 channels: pitches from -1000 to
    // 1159, choke groups 0 to 9, buses 0 to 7 and bit depths 0 to 3. Every fifth channel gets the
    // one-frame click, whose voices end almost as soon as they start.
    for (uint32_t c = 0; c < 128; ++c)
    {
        controller.SetChannelSample(c, true, c % 5 == 0 ? pClick.get() : pSample.get());
        controller.SetStep(c, controller.GetCurrentPattern(), DrumTest::StepOn(c % 64));
        controller.SetChannelPitch(c, static_cast<int32_t>(c * 17) - 1000);
        controller.SetChannelDecay(c, 0.2f);
        controller.SetChannelChokeGroup(c, static_cast<int32_t>(c % 10));
        controller.SetChannelBus(c, static_cast<int32_t>(c % 8));
        controller.SetChannelBitDepth(c, static_cast<int32_t>(c % 4));
        controller.SetChannelFilters(c, 200.0f, 9000.0f);
        controller.SetChannelMixer(c, false, c == 3, 0.2f, 0.9f);
    }
    // Clears the flag that the loop set for channel 3 alone, passing nullopt for the other
    // settings.
    controller.SetChannelMixer(3, std::nullopt, false, std::nullopt, std::nullopt);
    controller.SetChannelSample(0, false, pSample.get());
    controller.SetSong(song);
    controller.SetSongMode(true);
    controller.SetClockMap(7);
    controller.SetAuxOutputBuffers(7, pairPointers.data());
    clock.Start();
    controller.SetShuttleState(1);
    // 400 blocks of 512 frames are about 4.6 s, and a bar at 120 BPM takes 2 s, so bar ends, where
    // queued patterns take over, fall within the counted stretch.
    for (int iBlock = 0; iBlock < 400; ++iBlock)
    {
        clock.Advance(512);
        controller.HandleMIDI(2, words, offsets);
        if (iBlock % 50 == 0)
        {
            controller.TriggerPreview(100);
            // Asks for patterns 0 to 6 in turn and then 0 again, as 50 leaves a remainder of 1
            // when divided by 7.
            controller.SetPattern(static_cast<uint32_t>(iBlock % 7));
            controller.GetMeterData(lights.data(), flashes.data());
        }
        for (uint32_t uOffset = 0; uOffset < 512; uOffset += 32)
        {
            float* outputs[] = {left.data() + uOffset, right.data() + uOffset};
            // The main pointers are moved on by hand, while the auxiliary buffers were handed over
            // once for the whole block, so the offset has to go along with each piece.
            controller.Process(32, outputs, uOffset);
        }
    }
    // Takes a sample away and stops the voices while the engine is still playing, so that the
    // clean-up is counted too.
    controller.SetChannelSample(9, true, nullptr);
    controller.StopAllVoices();
    clock.Stop();
    controller.SetShuttleState(0);
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(RealTime, TheDrumElementProcessesCommandsMIDIAndBlocksWithoutAllocating)
{
    using namespace DSP::Drum;
    const auto pSample = DrumTest::MakeSample(
        2, 3000, [](uint32_t c, uint32_t n) { return static_cast<float>(std::sin(n * 0.05 + c)); });
    TestSupport::FakeElementHost host(true);
    Drum drum(&host, 44100, 1);
    DrumState::AttachTo(drum, nullptr);
    drum.SetSyncEnable(true);

    std::vector<std::vector<float>> aux(14, std::vector<float>(512));
    std::vector<std::array<float*, 2>> pairs(7);
    std::vector<float* const*> pairPointers(7);
    for (uint32_t k = 0; k < 7; ++k)
    {
        pairs[k] = {aux[2 * k].data(), aux[2 * k + 1].data()};
        pairPointers[k] = pairs[k].data();
    }
    std::vector<float> left(512), right(512);
    float* buffers[] = {left.data(), right.data()};
    const uint32_t words[] = {0x90000000u | (60u << 16) | (100u << 8), 0x80000000u | (60u << 16)};
    const uint32_t offsets[] = {10, 20};
    Song song;
    song.SetEntry(1, 3);
    song.SetLength(4);
    std::vector<uint32_t> part(64, DrumTest::StepOn(0));

    // These are made and posted before any counter exists: new allocates, and posting may make
    // room in the queues. That work belongs to the user-interface side.
    drum.PostCommand(new GetRecordedEventsCommand(&drum));
    drum.PostCommand(new MeterCommand(&drum));
    drum.PostCommand(new SetRecordingCommand(&drum, true));
    drum.PostCommand(new SetSongModeCommand(&drum, true));
    drum.PostCommand(new StartAutoMapCommand(&drum, 5));
    for (int iBlock = 0; iBlock < 200; ++iBlock)
    {
        // User-interface side: make and post this block's commands, collect the last ones.
        const uint32_t c = static_cast<uint32_t>(iBlock) % 128;
        if (iBlock % 20 == 0)
        {
            drum.PostCommand(new SetChannelSampleCommand(&drum, c, true, pSample.get()));
            // Carries 64 steps for each of 100 patterns, a large load whose memory is all obtained
            // here and not in the block that applies it.
            drum.PostCommand(new SetStepsCommand(&drum, c, SetStepsCommand::PatternList(100, part)));
            drum.PostCommand(new SetSongCommand(&drum, song));
            drum.PostCommand(new SetPartCommand(&drum, c, 3, part.data()));
            drum.PostCommand(new SetStepCommand(&drum, (c + 7) % 128, 3, 5, DrumTest::StepOn(5)));
            drum.PostCommand(new SetChannelParametersCommand(&drum, c, false, iBlock % 40 == 0, 0.3f, 0.9f));
            drum.PostCommand(new SetChannelFiltersCommand(&drum, c, 100.0f + iBlock, 12000.0f));
            drum.PostCommand(new SetPatternCommand(&drum, c % 100));
            drum.PostCommand(new BangChannelCommand(&drum, c));
        }
        if (iBlock % 50 == 25)
            drum.PostCommand(new SetChannelSampleCommand(&drum, (c + 127) % 128, true, nullptr));
        // Takes back the commands executed in the previous block, outside the counter because this
        // too is user-interface work.
        drum.RunUICommands();

        // Processing side, as the plug-in adapter drives a block.
        AllocationCounter counter;
        // At 128 BPM a block of 512 frames lasts about 11.9 ticks, but the host reports only 11
        // more each time. The two keep drifting apart, so following the host has something to
        // correct while allocations are counted.
        drum.UpdateTransport(2, iBlock * 11, 128.0, true, 4, true, 4);
        // Applies the host's report without moving time on, so that the MIDI events meet a clock
        // already in step with the host. The block's own 512 frames follow after them.
        drum.AdvanceClock(0);
        drum.ProcessMidi(2, words, offsets);
        drum.SetAuxOutputBuffers(7, pairPointers.data());
        drum.AdvanceClock(512);
        {
            // Process is called directly here, so the test has to take the host's processing lock
            // itself. The lock covers only the rendering and is released before the auxiliary
            // buffers are cleared.
            Util::ScopedLock lock(*host.GetProcessingLock());
            drum.Process(512, buffers);
        }
        drum.ClearAuxOutputBuffers();
        ASSERT_EQ(counter.Count(), 0u) << "block " << iBlock;
    }
    // Collects the commands that the last block executed, as the loop collects only before a
    // block.
    drum.RunUICommands();
}

TEST(RealTime, ThreeHundredCommandsPostedBetweenBlocksAllRunInTheNextBlockWithoutAllocating)
{
    using namespace DSP::Drum;
    TestSupport::FakeElementHost host(true);
    Drum drum(&host, 44100, 1);
    DrumState::AttachTo(drum, nullptr);
    const size_t uBefore = host.PostedCount(); // the drum state's own collector
    // The patterns repeat from 0 to 99, and the last command, number 299, asks for 99.
    for (uint32_t i = 0; i < 300; ++i)
        drum.PostCommand(new SetPatternCommand(&drum, i % 100));
    ASSERT_EQ(host.PostedCount(), uBefore + 300);

    // More than the UI FIFO first held, and no user-interface side yet: the poster made room
    // for the replies, so the next block runs them all, and no block allocates.
    std::vector<float> left(512), right(512);
    float* buffers[] = {left.data(), right.data()};
    // The first block runs all the commands. The other two show that replies still waiting for the
    // idle cause no allocation later.
    for (int iBlock = 0; iBlock < 3; ++iBlock)
    {
        AllocationCounter counter;
        host.ProcessLocked(drum, 512, buffers);
        ASSERT_EQ(counter.Count(), 0u) << "block " << iBlock;
        // Seeing 99 after the first block already means that the commands were neither spread over
        // several blocks nor run out of order at the end.
        EXPECT_EQ(drum.GetCurrentPattern(), 299u % 100) << "block " << iBlock;
    }
    drum.RunUICommands();
    // Exactly the 300 posted here have finished; the collector counted in uBefore is not among
    // them.
    EXPECT_EQ(host.DoneCount(), 300u);
}
