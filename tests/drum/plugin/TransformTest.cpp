/*
 * Tests the layer between the plug-in host and the drum element: conversion of host positions and
 * sample rates, creation of the element, and the forwarding of messages, state, audio and MIDI.
 * DSPSet creates the element for a format, and Transform passes the host's calls on to it. Audio
 * may come in several chunks between BeginProcess() and EndProcess(), and the auxiliary buffers
 * are valid for that span only.
 */
#include "drum/engine/Drum.h"
#include "drum/plugin/DSPSet.h"
#include "drum/plugin/Transform.h"
#include "drum/state/DrumState.h"

#include "../engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
TEST(DrumTransport, MusicalPositionsInQuarterNotesBecomeTicksTruncated)
{
    struct Case
    {
        double fMusical;
        int64_t iTicks;
    };
    // Two quarter notes give 960 ticks, so one has 480. The fraction is cut towards zero: 2 +
    // 1/960 quarters are 960.5 ticks and give 960, while -3/960 are -1.5 and give -1. A position
    // that is not a number gives 0.
    for (const Case& c : {Case{2.0, 960}, Case{2.0 + 1.0 / 960.0, 960}, Case{-1.0 / 960.0, 0}, Case{-3.0 / 960.0, -1},
                          Case{0.0, 0}, Case{1919.999 / 960.0, 959}, Case{NAN, 0}})
    {
        double fPosition = 0.0;
        // The sample position 123456 is valid too but has to be ignored, since the musical
        // position comes first.
        ASSERT_TRUE(DSP::Transform::HostPosition(true, c.fMusical, true, 123456, 44100.0, 120.0, fPosition));
        EXPECT_EQ(DSP::Transform::TicksFromPosition(fPosition), c.iTicks) << c.fMusical;
    }
}

TEST(DrumTransport, ASamplePositionStandsInForAMissingMusicalOne)
{
    double fPosition = 0.0;
    ASSERT_TRUE(DSP::Transform::HostPosition(false, 0.0, true, 44100, 44100.0, 120.0, fPosition));
    EXPECT_EQ(fPosition, 2.0) << "one second at 120 beats per minute is two quarter notes";
    EXPECT_EQ(DSP::Transform::TicksFromPosition(fPosition), 960);

    // A missing tempo still counts as a known position, so the call succeeds.
    ASSERT_TRUE(DSP::Transform::HostPosition(false, 0.0, true, 44100, 44100.0, 0.0, fPosition));
    EXPECT_EQ(DSP::Transform::TicksFromPosition(fPosition), 0) << "no tempo gives position 0";

    // With neither position marked valid the call fails, even though a musical value of 5.0 is
    // passed.
    EXPECT_FALSE(DSP::Transform::HostPosition(false, 5.0, false, 44100, 44100.0, 120.0, fPosition));
}

TEST(DrumDSPSet, ANewFormatReplacesTheElementAfterTheNewOneExists)
{
    DSP::DSPSet set(nullptr);
    set.CreateElements(44100.0f, 1);
    ASSERT_EQ(set.GetElementCount(), 1u);
    DSP::Drum::Drum* pFirst = set.GetDrum();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(set.GetElement(0), pFirst);
    EXPECT_EQ(pFirst->GetSampleRate(), 44100.0f);

    set.CreateElements(48000.9f, 2);
    ASSERT_EQ(set.GetElementCount(), 1u);
    // From here on pFirst is no longer used, because the element it pointed to has been replaced.
    EXPECT_EQ(set.GetElement(0), set.GetDrum());
    EXPECT_EQ(set.GetDrum()->GetSampleRate(), 48000.0f) << "the rate is truncated";
    EXPECT_EQ(set.GetDrum()->GetChannelCount(), 6u);
}

TEST(DrumDSPSet, SampleRatesBecomeWholeNumbers)
{
    EXPECT_EQ(DSP::DSPSet::ElementSampleRate(44100.7f), 44100u);
    // Negative rates, rates that are not a number and rates too large are limited explicitly,
    // since converting such a float to an integer is undefined in C++.
    EXPECT_EQ(DSP::DSPSet::ElementSampleRate(-5.0f), 0u);
    EXPECT_EQ(DSP::DSPSet::ElementSampleRate(NAN), 0u);
    EXPECT_EQ(DSP::DSPSet::ElementSampleRate(1e20f), UINT32_MAX);
}

class DrumTransform : public ::testing::Test
{
protected:
    DrumTransform() { transform.CreateElements(44100.0f, 1); }

    DSP::Transform transform{nullptr};
};

TEST_F(DrumTransform, AnswersOnlyTheOpenDocumentMessage)
{
    EXPECT_FALSE(transform.HostMessage(1, 0x12345678u, 1, "x"));
    EXPECT_FALSE(transform.HostMessage(1, 0x800680a3u, 0, nullptr));
    const size_t uChannels = transform.GetDrum()->GetDrumState()->GetChannelCount();
    // True means that the message was recognised, not that a document was opened, so the channel
    // count is compared at the end.
    EXPECT_TRUE(transform.HostMessage(1, DSP::Transform::kOpenDocumentMessage, 0, "/")) << "flag 0: nothing";
    EXPECT_TRUE(transform.HostMessage(1, DSP::Transform::kOpenDocumentMessage, 1, nullptr));
    EXPECT_TRUE(transform.HostMessage(1, DSP::Transform::kOpenDocumentMessage, 1, ""));
    // A path that names nothing opens nothing (never the start-up kit); a text without its
    // zero byte is read no further than the 1024 bytes a host sends.
    const std::vector<char> unterminated(DSP::Transform::kOpenDocumentMaxBytes, 'x');
    EXPECT_TRUE(transform.HostMessage(1, DSP::Transform::kOpenDocumentMessage, 1, unterminated.data()));
    EXPECT_EQ(transform.GetDrum()->GetDrumState()->GetChannelCount(), uChannels);
}

TEST_F(DrumTransform, LoadsTheStateChunkAsKitData)
{
    DSP::Drum::Drum& drum = *transform.GetDrum();
    std::vector<uint8_t> state(drum.GetStateSize());
    // The element's own state is the simplest valid chunk, and loading it back shows that both
    // directions agree.
    drum.GetState(static_cast<uint32_t>(state.size()), state.data());
    EXPECT_TRUE(transform.LoadStateChunk(static_cast<uint32_t>(state.size()), state.data()));
    EXPECT_FALSE(transform.LoadStateChunk(0, nullptr));
    const uint8_t damaged[] = {1, 2, 3};
    EXPECT_FALSE(transform.LoadStateChunk(sizeof damaged, damaged));
}

TEST_F(DrumTransform, EveryChunkOfAHostCallWritesItsOwnPartOfTheAuxiliaryBuses)
{
    // A click on auxiliary pair 2, triggered at frame 5 of the second chunk of a host call,
    // lands at that chunk's offset in the whole-call buffer.
    DSP::Drum::Drum& drum = *transform.GetDrum();
    drum.SetSyncEnable(false);
    // A sample of a single frame, so that the first peak marks the exact frame where it was
    // played.
    const auto pClick = DrumTest::MakeSample(1, 1, [](uint32_t, uint32_t) { return 1.0f; });
    drum.GetController().SetChannelSample(0, true, pClick.get());
    drum.GetController().SetChannelBus(0, 2);

    constexpr uint32_t kCall = 300;
    // Seven stereo pairs with left and right side by side. Bus 2 is looked for in aux[2], the left
    // buffer of the second table entry.
    std::array<std::vector<float>, 14> aux;
    std::array<std::array<float*, 2>, 7> pairs;
    std::array<float**, 7> table;
    for (uint32_t k = 0; k < 7; ++k)
    {
        aux[2 * k].assign(kCall, 0.0f);
        aux[2 * k + 1].assign(kCall, 0.0f);
        pairs[k] = {aux[2 * k].data(), aux[2 * k + 1].data()};
        table[k] = pairs[k].data();
    }
    std::vector<float> left(kCall), right(kCall);
    // Only the table's address is passed, so the table, the pairs and the buffers all have to stay
    // alive until EndProcess().
    transform.BeginProcess(7, table.data());
    float* first[] = {left.data(), right.data()};
    transform.Process(100, first);
    drum.GetController().TriggerChannel(0, 127, 5);
    // The caller moves the main buffers forward itself, but the auxiliary buffers are given once
    // for the whole call, so the transform has to add the 100 frames already done: 100 + 5 gives
    // the peak at 105.
    float* second[] = {left.data() + 100, right.data() + 100};
    transform.Process(200, second);
    transform.EndProcess();

    const std::vector<uint32_t> peaks = DrumTest::Peaks(aux[2], 0.01f);
    ASSERT_FALSE(peaks.empty());
    EXPECT_EQ(peaks.front(), 105u);

    // After the call nothing is written to the buses any more.
    std::fill(aux[2].begin(), aux[2].end(), 0.0f);
    drum.GetController().TriggerChannel(0, 127, 5);
    transform.Process(100, first);
    EXPECT_TRUE(DrumTest::Peaks(aux[2], 0.0f).empty());
}

TEST_F(DrumTransform, MidiReachesTheElementAfterTheTransportIsFollowed)
{
    DSP::Drum::Drum& drum = *transform.GetDrum();
    // Puts channel 3 into learning mode: the next note, here 44, becomes that channel's note,
    // which shows that the MIDI word reached the element.
    drum.StartAutoMap(3);
    const uint32_t word = 0x90000000u | (44u << 16) | (90u << 8);
    const uint32_t offset = 0;
    transform.ProcessMidi(1, &word, &offset);
    EXPECT_TRUE(drum.IsAutoMapLearned());
    EXPECT_EQ(drum.GetController().GetChannel(3).m_uNote, 44);
}
} // namespace
