// How the disk reader fills a clip's source ring around the play position and the loop.
#include "DiskReaderFixture.h"

#include "host/engine/ClipBuffers.h"
#include "host/engine/ClipStreamer.h"
#include "host/engine/Decode/WAV/Decoder.h"

#include <gtest/gtest.h>

using Travik::SampleIndex;
using Travik::SampleRange;

namespace
{
// A clip of a sox-made file at a timeline position, and a streamer that follows a play
// position and loop region of the test's own.
struct ClipStreamerTest : DiskReaderFixture
{
    void Open(uint32_t uFrames, SampleIndex clipStart)
    {
        const FilePath wav = MakeWav("clip.wav", uFrames);
        pClip =
            std::make_unique<Travik::Clip>(errors, 1, wav, FolderPath((tempBase.Str() + "/").c_str()), 2, clipStart);
        ASSERT_FALSE(errors.IsFailed()) << errors.GetText().GetCString();
        pStreamer = std::make_unique<Travik::ClipStreamer>(*pClip, position, loop);
    }

    // The ranges of the filled chunks, oldest first.
    std::vector<SampleRange> Chunks()
    {
        std::vector<SampleRange> ranges;
        const Travik::ClipBuffers& ring = *pStreamer->GetRing()->pRing;
        for (uint32_t i = ring.ReadIndex(); i != ring.WriteIndex(); i = Travik::ClipBuffers::Next(i))
            ranges.push_back(ring.chunks[i].range);
        return ranges;
    }

    void Release(uint32_t uChunks)
    {
        Travik::ClipBuffers& ring = *pStreamer->GetRing()->pRing;
        for (uint32_t i = 0; i < uChunks; ++i)
            ring.ReleaseAt(ring.ReadIndex());
    }

    Travik::ErrorContext errors{String()};
    std::atomic<SampleIndex> position{0};
    Travik::SeqLocked<SampleRange> loop;
    std::unique_ptr<Travik::Clip> pClip;
    std::unique_ptr<Travik::ClipStreamer> pStreamer;
};

const SampleRange kEmpty{};
} // namespace

TEST_F(ClipStreamerTest, FillsFourChunksInPlayingOrderThenMarksTheRestEmpty)
{
    Open(300000, 0);
    pStreamer->Fill();
    EXPECT_EQ(Chunks(), (std::vector<SampleRange>{{0, 199999}, {200000, 299999}, kEmpty, kEmpty}));
    // The samples are the file's, interleaved.
    bool bOpened = false;
    Travik::Decode::WAV::Decoder decoder(File("clip.wav"), &bOpened);
    std::vector<float> expected(2 * 10);
    int iError = 0;
    ASSERT_TRUE(decoder.ReadFloat(200000, 10, expected.data(), &iError));
    const Travik::ClipBuffers& ring = *pStreamer->GetRing()->pRing;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ring.chunks[1].samples.begin()));
}

TEST_F(ClipStreamerTest, ReadingStarts44100FramesBeforeTheClipAndNotOneFrameEarlier)
{
    Open(1000, 100000);
    position = 100000 - 44100 - 1;
    pStreamer->Fill();
    EXPECT_EQ(Chunks(), (std::vector<SampleRange>{kEmpty, kEmpty, kEmpty, kEmpty}));
    Release(4);
    position = 100000 - 44100;
    pStreamer->Fill();
    EXPECT_EQ(Chunks(), (std::vector<SampleRange>{{0, 999}, kEmpty, kEmpty, kEmpty}));
}

// Chunks end at the loop's last frame, which is read too, and go on at its first frame.
TEST_F(ClipStreamerTest, ALoopEndingInsideTheClipIsReadUpToItsLastFrameThenFromItsStart)
{
    Open(300000, 0);
    loop.Store(SampleRange{1000, 250000});
    position = 240000;
    pStreamer->Fill();
    EXPECT_EQ(Chunks(), (std::vector<SampleRange>{{240000, 250000}, {1000, 200999}, {201000, 250000}, {1000, 200999}}));
}

TEST_F(ClipStreamerTest, AFlushRequestEmptiesTheRingBeforeTheNextRead)
{
    Open(300000, 0);
    pStreamer->Fill();
    position = 123;
    pStreamer->GetRing()->RequestFlush();
    pStreamer->Fill();
    EXPECT_FALSE(pStreamer->GetRing()->IsFlushRequested());
    EXPECT_EQ(Chunks(), (std::vector<SampleRange>{{123, 200122}, {200123, 299999}, kEmpty, kEmpty}));
}

TEST_F(ClipStreamerTest, AFilledChunkIsNotReadAgainAndTheNextFillContinuesAfterIt)
{
    Open(900000, 0);
    pStreamer->Fill();
    ASSERT_EQ(Chunks().size(), 4u);
    Release(1); // the render has played the first chunk
    position = 200000;
    pStreamer->Fill();
    EXPECT_EQ(Chunks(),
              (std::vector<SampleRange>{{200000, 399999}, {400000, 599999}, {600000, 799999}, {800000, 899999}}));
}
