/*
 * Drives an element through its public calls and checks what arrives at its overridable hooks, in
 * its command queue and at its host. RecordingElement sits at the hook end and stores what each
 * call delivers, while its public fields set what the overridden queries answer. FakeElementHost
 * sits at the other end and supplies the processing state and the invalid-input flag. A command
 * passes through stages: PostCommand queues it, Process or RunProcessCommands executes it, and
 * RunUICommands lets the host hear that it is done.
 */
#include "FakeElementHost.h"
#include "TestElement.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using TestSupport::FakeElementHost;
using TestSupport::TestElement;

namespace
{
struct Piece
{
    uint32_t uFrames;
    // Copied out of the array given to the hook, so that a test can still compare the addresses
    // after the call.
    std::vector<float*> pointers;
    uint32_t uFirstValid, uValidEnd;
};

// Records every piece and MIDI call that reaches the hooks.
class RecordingElement : public TestElement
{
public:
    using TestElement::TestElement;
    void OnProcess(uint32_t uFrames, float** ppBuffers) noexcept override
    {
        Piece piece{uFrames, std::vector<float*>(ppBuffers, ppBuffers + GetChannelCount()), 0, 0};
        // The range has to be asked for inside the hook: it describes the call in progress, and
        // the next call may report another one.
        GetBlockValidRange(&piece.uFirstValid, &piece.uValidEnd);
        pieces.push_back(piece);
    }
    void OnProcessMidi(uint32_t uCount, const uint32_t* pEvents, const uint32_t* pOffsets) noexcept override
    {
        // Keeps the addresses and not the events, so the caller's arrays must live until the test
        // has compared them.
        midiCalls.push_back({uCount, pEvents, pOffsets});
    }
    bool CanChangeAudioFormat() override { return bChangeable; }
    void OnAudioFormatChanged(float, uint32_t) override { ++iFormatChanges; }
    bool ProcessesCommandsItself() override { return bOwnCommands; }
    uint32_t GetElementLatency() override { return uOwnLatency; }

    struct Midi
    {
        uint32_t uCount;
        const uint32_t* pEvents;
        const uint32_t* pOffsets;
    };
    std::vector<Piece> pieces;
    std::vector<Midi> midiCalls;
    bool bChangeable = false;
    bool bOwnCommands = false;
    int iFormatChanges = 0;
    uint32_t uOwnLatency = 0;
};

// Counts its runs in an integer owned by the test, which must therefore outlive the command. The
// tests create it with new, hand it to PostCommand and never delete it themselves.
struct CountingCommand : DSP::ElementCommand
{
    explicit CountingCommand(int& iCount) : m_iCount(iCount) {}
    bool Execute() override
    {
        ++m_iCount;
        return false;
    }
    int& m_iCount;
};
} // namespace

TEST(ElementImpl, ALongHostBlockReachesTheElementInPiecesOfAtMost8192Frames)
{
    FakeElementHost host(true);
    RecordingElement element(&host);
    std::vector<float> left(20000), right(20000);
    float* buffers[2] = {left.data(), right.data()};
    element.Process(20000, buffers);
    ASSERT_EQ(element.pieces.size(), 3u);
    // 2 * 8192 = 16384 frames fill two pieces, and the remaining 3616 make the third.
    const uint32_t sizes[] = {8192, 8192, 3616};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(element.pieces[i].uFrames, sizes[i]);
        // The pieces point straight into the caller's buffers, so the element works in place; the
        // third one starts at frame 16384.
        EXPECT_EQ(element.pieces[i].pointers[0], left.data() + 8192 * i);
        EXPECT_EQ(element.pieces[i].pointers[1], right.data() + 8192 * i);
        EXPECT_EQ(element.pieces[i].uFirstValid, 0u);
        // The valid range is that of the whole call and is not cut per piece: the 3616-frame piece
        // also reports an end of 20000.
        EXPECT_EQ(element.pieces[i].uValidEnd, 20000u);
    }
}

TEST(ElementImpl, ACallWithoutAudioStillRunsTheQueuedCommandsOnce)
{
    FakeElementHost host(true);
    RecordingElement element(&host);
    int iExecuted = 0;
    element.PostCommand(new CountingCommand(iExecuted));
    float fSample = 0.0f;
    float* buffers[2] = {&fSample, &fSample};
    // Zero frames with valid buffers is the first way to have no audio; the null buffer array
    // below is the second. Both must drain the queue without reaching OnProcess.
    element.Process(0, buffers);
    EXPECT_EQ(iExecuted, 1);
    element.PostCommand(new CountingCommand(iExecuted));
    element.Process(16, nullptr);
    EXPECT_EQ(iExecuted, 2);
    EXPECT_TRUE(element.pieces.empty());
    // Executing a command does not settle it for this check: the host's count is read only after
    // the replies of both have been handled here.
    element.RunUICommands();
    EXPECT_EQ(host.DoneCount(), 2u);
}

TEST(ElementImpl, AnElementThatRunsItsCommandsItselfKeepsThemQueued)
{
    FakeElementHost host(true);
    RecordingElement element(&host);
    element.bOwnCommands = true;
    int iExecuted = 0;
    element.PostCommand(new CountingCommand(iExecuted));
    float fSample = 0.0f;
    float* buffers[2] = {&fSample, &fSample};
    // Two calls, so that a queue which is merely drained one block late would also be caught.
    element.Process(1, buffers);
    element.Process(1, buffers);
    EXPECT_EQ(iExecuted, 0);
    element.RunProcessCommands();
    EXPECT_EQ(iExecuted, 1);
}

// A call flagged as carrying no valid input says so for that call only.
TEST(ElementImpl, InvalidInputAppliesToTheFlaggedCallOnly)
{
    FakeElementHost host(true);
    RecordingElement element(&host);
    std::vector<float> left(64), right(64);
    float* buffers[2] = {left.data(), right.data()};
    // This range stays in force across calls until Reset. The flagged call hides it behind an
    // empty range, 0 to 0, without erasing it, so the second call reports 8 to 16 again.
    element.SetValidRange(8, true, 16, true);
    host.SetInputInvalid(true);
    element.Process(64, buffers);
    host.SetInputInvalid(false);
    element.Process(64, buffers);
    ASSERT_EQ(element.pieces.size(), 2u);
    EXPECT_EQ(element.pieces[0].uFirstValid, 0u);
    EXPECT_EQ(element.pieces[0].uValidEnd, 0u);
    EXPECT_EQ(element.pieces[1].uFirstValid, 8u);
    EXPECT_EQ(element.pieces[1].uValidEnd, 16u);
    // After a reset the whole block counts as valid again, hence an end of 64 for 64 frames.
    element.Reset();
    element.Process(64, buffers);
    EXPECT_EQ(element.pieces[2].uValidEnd, 64u);
}

TEST(ElementImpl, ChannelConfigurationCodesGiveTheirChannelCounts)
{
    // Codes 0, 1 and 2 give 1, 2 and 6 channels, while 3 and 24 give their own number. 25 is the
    // first code past that end and, like 1000, gives no channels.
    const std::pair<uint32_t, uint32_t> table[] = {{0, 1}, {1, 2}, {2, 6}, {3, 3}, {24, 24}, {25, 0}, {1000, 0}};
    FakeElementHost host;
    for (const auto& [uCode, uChannels] : table)
    {
        TestElement element(&host, "Test", 48000.0f, uCode);
        EXPECT_EQ(element.GetChannelCount(), uChannels) << "code " << uCode;
        // The code reads back as it was passed, even where it yields zero channels.
        EXPECT_EQ(element.GetChannelConfig(), uCode);
    }
}

TEST(ElementImpl, AudioFormatChangesOnlyWhereAllowedAndOnlyWhenDifferent)
{
    FakeElementHost host;
    RecordingElement fixed(&host);
    // With bChangeable false the request is dropped whole: rate and channels keep their initial
    // 44100 and 2, and the hook is not called.
    fixed.SetAudioFormat(48000.0f, 0);
    EXPECT_EQ(fixed.GetSampleRate(), 44100.0f);
    EXPECT_EQ(fixed.GetChannelCount(), 2u);
    EXPECT_EQ(fixed.iFormatChanges, 0);

    RecordingElement changeable(&host);
    changeable.bChangeable = true;
    // Equal to the format the element already has, so being allowed to change is not enough to
    // trigger the hook.
    changeable.SetAudioFormat(44100.0f, 1);
    EXPECT_EQ(changeable.iFormatChanges, 0);
    changeable.SetAudioFormat(48000.0f, 2);
    EXPECT_EQ(changeable.iFormatChanges, 1);
    EXPECT_EQ(changeable.GetChannelCount(), 6u);
    EXPECT_FLOAT_EQ(changeable.GetSamplePeriod(), 1.0f / 48000.0f);
    std::vector<std::vector<float>> channels(6, std::vector<float>(10));
    std::vector<float*> buffers;
    for (auto& channel : channels)
        buffers.push_back(channel.data());
    // RecordingElement copies GetChannelCount() pointers, so a sixth one is there to check only if
    // the new format also governs processing.
    changeable.Process(10, buffers.data());
    ASSERT_EQ(changeable.pieces.size(), 1u);
    EXPECT_EQ(changeable.pieces[0].pointers[5], channels[5].data());
}

TEST(ElementImpl, NameIsCutToTheBufferAndNothingIsWrittenWithoutRoom)
{
    FakeElementHost host;
    TestElement element(&host, "Drum::Drum");
    char buffer[16];
    // The filler shows whether a call wrote anything, which an empty buffer could not.
    std::memset(buffer, '#', sizeof buffer);
    element.GetName(0, buffer);
    element.GetName(5, nullptr);
    EXPECT_EQ(buffer[0], '#');
    // The capacity includes the terminator, so 5 leaves room for four characters.
    element.GetName(5, buffer);
    EXPECT_STREQ(buffer, "Drum");
    element.GetName(1024, buffer);
    EXPECT_STREQ(buffer, "Drum::Drum");
    TestElement unnamed(&host, "");
    // The buffer still holds the previous name, so reading it as empty proves that a terminator
    // was written.
    unnamed.GetName(16, buffer);
    EXPECT_STREQ(buffer, "");
}

TEST(ElementImpl, LatencyAddsTheFixedBlockAndTheSecondFigureFollowsTheFirst)
{
    FakeElementHost host;
    RecordingElement element(&host);
    EXPECT_EQ(element.GetLatency(), 0u);
    // A fixed block of N frames adds N - 1 frames of latency: 64 gives 63, and with the element's
    // own 10 the sum is 73.
    element.SetFixedBlockSize(64);
    EXPECT_EQ(element.GetLatency(), 63u);
    element.uOwnLatency = 10;
    EXPECT_EQ(element.GetLatency(), 73u);
    EXPECT_EQ(element.GetSecondaryLatency(), 73u);
    // Zero switches the fixed block off and leaves only the element's own latency.
    element.SetFixedBlockSize(0);
    EXPECT_EQ(element.GetLatency(), 10u);
}

TEST(ElementImpl, MidiReachesTheHookUnchangedEvenWithoutEvents)
{
    FakeElementHost host;
    RecordingElement element(&host);
    const uint32_t events[] = {0x90403C00u};
    const uint32_t offsets[] = {5};
    // A call with no events and null arrays is still passed on, so a hook must look at the count
    // before it reads them.
    element.ProcessMidi(0, nullptr, nullptr);
    element.ProcessMidi(1, events, offsets);
    ASSERT_EQ(element.midiCalls.size(), 2u);
    EXPECT_EQ(element.midiCalls[0].uCount, 0u);
    EXPECT_EQ(element.midiCalls[0].pEvents, nullptr);
    EXPECT_EQ(element.midiCalls[1].pEvents, events);
    EXPECT_EQ(element.midiCalls[1].pOffsets, offsets);
}

// The processing thread allocates nothing, commands included, and runs in one block every
// command posted before it, however many: the poster makes room for their replies. A
// poster faster than the pulse that completes the replies thus never piles commands up.
TEST(ElementImpl, ProcessingNeverAllocatesAndRunsEveryCommandPostedBeforeItsBlock)
{
    FakeElementHost host(true);
    // A plain TestElement, because the push_back in RecordingElement's hook could allocate inside
    // the counted section.
    TestElement element(&host);
    std::vector<float> left(4096), right(4096);
    float* buffers[2] = {left.data(), right.data()};
    int iExecuted = 0;
    int iExpected = 0;
    // The running totals are 100, 1100 and 1400. When the 300 are posted, the replies of the 1000
    // still wait, so there must be room for 1300.
    for (const int iPosted : {100, 1000, 300})
    {
        for (int i = 0; i < iPosted; ++i)
            element.PostCommand(new CountingCommand(iExecuted));
        iExpected += iPosted;
        {
            // Counting starts after the posting loop, since the poster may allocate and only
            // Process may not.
            TestSupport::AllocationCounter counter;
            element.Process(4096, buffers);
            EXPECT_EQ(counter.Count(), 0u);
        }
        EXPECT_EQ(iExecuted, iExpected) << "commands left for a later block";
        // The pulse completes only the first batch: the replies of the others wait.
        if (iPosted == 100)
            element.RunUICommands();
    }
    element.RunUICommands();
    EXPECT_EQ(host.DoneCount(), 1400u);
}
