// The disk reader's thread fills the rings while the device's thread plays them: a clip
// read in place from a sox-made WAV plays sample-exactly against a direct decode.
#include "DiskReaderFixture.h"

#include "host/engine/Decode/WAV/Decoder.h"
#include "host/engine/PlayHeadHistory.h"
#include "host/engine/commands/MoveClipCommand.h"
#include "host/engine/commands/PlayStopCommand.h"
#include "host/engine/commands/SeekCommand.h"
#include "host/engine/commands/SetLoopRegionEngineCommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using Travik::SampleIndex;
using Travik::SampleRange;

namespace
{
struct DiskReaderThreads : DiskReaderFixture
{
    static constexpr uint32_t kFrames = kCycleFrames;

    // Every frame of the file, decoded directly.
    static std::vector<float> Decode(const FilePath& path)
    {
        bool bOk = false;
        Travik::Decode::WAV::Decoder decoder(path, &bOk);
        EXPECT_TRUE(bOk);
        std::vector<float> frames(size_t(decoder.GetFrameCount()) * decoder.GetChannelCount());
        int iError = 0;
        EXPECT_TRUE(decoder.ReadFloat(0, uint32_t(decoder.GetFrameCount()), frames.data(), &iError));
        return frames;
    }

    void Start()
    {
        String strError;
        ASSERT_TRUE(Engine().Start(strError)) << strError.GetCString();
        Cycle();
    }

    // Plays blocks until uBlocks blocks have played, checking each against the reference
    // at the positions the block's record gives; blocks that wait for the rings are silent.
    // The timeline position of a frame is the clip frame (the clip at timeline 0, or at
    // clipStart), wrapping at the loop.
    void PlayAndCompare(const std::vector<float>& reference, uint32_t uBlocks, const SampleRange& loop,
                        SampleIndex clipStart = 0, uint32_t uPaceMs = 0)
    {
        uint32_t uPlayed = 0;
        for (int iCycle = 0; uPlayed < uBlocks && iCycle < 20000; ++iCycle)
        {
            const Travik::PlayHeadRecord record = Cycle();
            if (uPaceMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(uPaceMs));
            bool bPlayed = false;
            CheckBlock(record, reference, loop, clipStart, iCycle, bPlayed);
            if (HasFatalFailure())
                return;
            uPlayed += bPlayed ? 1 : 0;
        }
        ASSERT_EQ(uPlayed, uBlocks);
    }

    // A block that waited for the rings is silent; one that played holds the reference at
    // the timeline positions its record gives.
    void CheckBlock(const Travik::PlayHeadRecord& record, const std::vector<float>& reference, const SampleRange& loop,
                    SampleIndex clipStart, int iCycle, bool& bPlayed)
    {
        bPlayed = record.framesPlayed > 0;
        if (!bPlayed)
        {
            for (uint32_t i = 0; i < kFrames; ++i)
                ASSERT_EQ(cycleLeft[i], 0.0f) << "waiting block " << iCycle;
            return;
        }
        ASSERT_EQ(record.framesPlayed, kFrames);
        SampleIndex position = record.startPosition;
        for (uint32_t i = 0; i < kFrames; ++i)
        {
            float fLeft = 0.0f, fRight = 0.0f;
            if (position >= clipStart && position - clipStart < reference.size() / 2)
            {
                fLeft = reference[2 * (position - clipStart)];
                fRight = reference[2 * (position - clipStart) + 1];
            }
            ASSERT_EQ(cycleLeft[i], fLeft) << "timeline " << position << ", block " << iCycle;
            ASSERT_EQ(cycleRight[i], fRight) << "timeline " << position << ", block " << iCycle;
            position = !loop.IsEmpty() && position == loop.last ? loop.first : position + 1;
        }
    }
};
} // namespace

TEST_F(DiskReaderThreads, AWavClipPlaysSampleExactlyThroughSeeksAndALoopRegion)
{
    const FilePath wav = MakeWav("clip.wav", 300000);
    const std::vector<float> reference = Decode(wav);
    ASSERT_EQ(reference.size(), 600000u);
    Travik::ErrorContext errors((String()));
    ASSERT_NE(AddClip(errors, 1, wav), nullptr) << errors.GetText().GetCString();
    Start();

    const SampleRange loop{0, 200000};
    pUIPipe->Send(new Travik::SetLoopRegionEngineCommand(loop));
    pUIPipe->Send(new Travik::SeekCommand(123456));
    pUIPipe->Send(new Travik::PlayStopCommand(true));
    // From 123456 past the loop's end back to its start and on (about 180 blocks).
    PlayAndCompare(reference, 200, loop);
    SampleIndex position = 0;
    Engine().GetPosition(position);
    EXPECT_LT(position, 123456u);

    // A seek while playing: the render waits for the refilled rings and goes on exactly.
    pUIPipe->Send(new Travik::SeekCommand(199900));
    PlayAndCompare(reference, 20, loop);
}

// A clip that lies beyond the disk reader's look-ahead when playback starts is read in time
// and plays from its first frame, without a gap.
TEST_F(DiskReaderThreads, AClipFurtherAheadStartsOnTimeOnceThePlayPositionComesNear)
{
    const FilePath wav = MakeWav("clip.wav", 20000);
    const std::vector<float> reference = Decode(wav);
    Travik::ErrorContext errors((String()));
    ASSERT_NE(AddClip(errors, 1, wav), nullptr) << errors.GetText().GetCString();
    Start();
    const SampleIndex clipStart = 60000;
    pDiskReaderPipe->Send(new Travik::MoveClipCommand(1, 0, clipStart));
    for (int i = 0; i < 500 && Engine().GetClipSlot(0).range.first != clipStart; ++i)
    {
        Cycle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(Engine().GetClipSlot(0).range, (SampleRange{clipStart, clipStart + 19999}));

    pUIPipe->Send(new Travik::SeekCommand(0));
    pUIPipe->Send(new Travik::PlayStopCommand(true));
    // 160 blocks reach timeline 81920, past the clip's end; paced near real time so the
    // disk reader's passes keep up as they would with a device.
    PlayAndCompare(reference, 160, SampleRange{}, clipStart, 8);
}

// Seeks come every few blocks while the disk reader refills: a block either waits in
// silence or plays exactly the frames of its positions, never a chunk being refilled.
TEST_F(DiskReaderThreads, RapidSeeksWhilePlayingNeverPlayStaleAudio)
{
    const FilePath wav = MakeWav("clip.wav", 300000);
    const std::vector<float> reference = Decode(wav);
    Travik::ErrorContext errors((String()));
    ASSERT_NE(AddClip(errors, 1, wav), nullptr) << errors.GetText().GetCString();
    Start();
    pUIPipe->Send(new Travik::PlayStopCommand(true));
    uint32_t uPlayed = 0;
    uint64_t uState = 12345;
    for (int iCycle = 0; iCycle < 600; ++iCycle)
    {
        if (iCycle % 7 == 3)
        {
            uState = uState * 6364136223846793005ull + 1442695040888963407ull;
            pUIPipe->Send(new Travik::SeekCommand((uState >> 33) % 290000));
        }
        const Travik::PlayHeadRecord record = Cycle();
        bool bPlayed = false;
        CheckBlock(record, reference, SampleRange{}, 0, iCycle, bPlayed);
        ASSERT_FALSE(HasFatalFailure());
        uPlayed += bPlayed ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_GT(uPlayed, 0u);
}
