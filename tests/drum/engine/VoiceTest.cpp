/*
 * Checks, sample by sample, how triggered voices turn a sample into sound: pitch and
 * interpolation, start offsets, decay, choke groups, pan and the choice of voice. A typical test
 * gives a controller channel a sample and settings, triggers it, then lets VoiceRig render in
 * pieces and compares the collected frames with values worked out by hand. Settings come before
 * the trigger, because gains such as pan are already fixed in the voice when it starts. The
 * controller is handed a raw sample pointer, so each test declares the sample first and it
 * outlives the controller that plays it.
 */
#include "drum/engine/Controller.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using DSP::Drum::Controller;
using DSP::Drum::Sample;

namespace
{
// Collects what the voices write into the render buffers of one channel, before any
// filtering, over pieces of 32 frames.
struct VoiceRig
{
    // Configuration 1 renders at least two outputs, so both sides fill; with 0 there is one output
    // and side[1] stays empty.
    explicit VoiceRig(uint32_t uConfiguration = 1) : controller(44100.0f, uConfiguration) {}

    void Render(uint32_t uFrames, uint32_t uChannel = 0)
    {
        // There are only two vectors to collect into, so further outputs are left out.
        const uint32_t uOutputs = std::min(controller.GetOutputCount(), 2u);
        for (uint32_t uDone = 0; uDone < uFrames; uDone += 32)
        {
            // The last piece may be shorter: 1000 frames become 31 pieces of 32 and one of 8.
            const uint32_t n = std::min(32u, uFrames - uDone);
            controller.RenderVoices(n);
            for (uint32_t j = 0; j < uOutputs; ++j)
            {
                // The buffer starts at the current piece, not at the start of the run, so it is
                // appended before the next RenderVoices call.
                const float* p = controller.GetChannel(uChannel).GetRenderBuffer(j);
                side[j].insert(side[j].end(), p, p + n);
            }
        }
    }

    Controller controller;
    std::vector<float> side[2];
};

// 0.7 head-room × velocity 127 × the pan gain of the centre.
const float kCentreGain = 0.7f * (127.0f * (1.0f / 127.0f)) * static_cast<float>(std::sqrt(0.5));

// The period is in frames at the sample's own rate. The sample is mono.
std::unique_ptr<Sample> Sine(uint32_t uFrames, double fPeriod)
{
    return DrumTest::MakeSample(
        1, uFrames, [=](uint32_t, uint32_t n) { return static_cast<float>(std::sin(2.0 * M_PI * n / fPeriod)); });
}

// The mean distance between rising zero crossings.
double MeanPeriod(const std::vector<float>& signal, size_t uFrom, size_t uTo)
{
    // The window must hold at least two rising crossings, otherwise the division below has no
    // period to measure.
    std::vector<double> crossings;
    for (size_t i = uFrom + 1; i < uTo; ++i)
    {
        // The crossing is placed between the two frames by a straight line. With -0.25 before and
        // 0.75 after, the fraction is -0.25 / -1.0 = 0.25, so it lies a quarter frame after i - 1.
        // Without this the result would only be good to whole frames.
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
            crossings.push_back(static_cast<double>(i - 1) + signal[i - 1] / (signal[i - 1] - signal[i]));
    }
    // N crossings enclose N - 1 periods.
    return (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
}
} // namespace

TEST(Voices, PitchInCentsScalesTheSinesPeriod)
{
    // At 2400 cents the voice reads four source frames per output frame, so 8000 frames use up
    // 32000. A length of 40000 keeps the sample from ending inside the measurement.
    const auto pSine = Sine(40000, 100.0);
    struct Case
    {
        int32_t iCents;
        double fPeriod;
    };
    // The period is 100 / 2^(cents / 1200): 1200 cents halve it to 50, and 700 cents give about
    // 66.74.
    for (const Case& c : {Case{0, 100.0}, Case{1200, 50.0}, Case{-1200, 200.0}, Case{2400, 25.0},
                          Case{700, 100.0 / std::pow(2.0, 7.0 / 12.0)}, Case{-2400, 400.0}})
    {
        VoiceRig rig;
        rig.controller.SetChannelSample(0, true, pSine.get());
        rig.controller.SetChannelPitch(0, c.iCents);
        rig.controller.TriggerChannel(0, 127, 0);
        rig.Render(8000);
        EXPECT_NEAR(MeanPeriod(rig.side[0], 0, 8000), c.fPeriod, c.fPeriod * 1e-4) << c.iCents;
    }
}

TEST(Voices, AtPitchZeroTheSampleIsCopiedFrameByFrame)
{
    // Neighbouring frames and the two sides differ strongly, so a shift by one frame, a blend of
    // neighbours or swapped sides would show.
    const auto pNoise = DrumTest::MakeSample(
        2, 300, [](uint32_t c, uint32_t n) { return static_cast<float>(std::sin(n * 12.9898 + c * 78.233)); });
    VoiceRig rig;
    rig.controller.SetChannelSample(0, true, pNoise.get());
    rig.controller.TriggerChannel(0, 127, 0);
    // Ten pieces, with the sample ending 12 frames into the last one, so the end falls inside a
    // piece.
    rig.Render(320);
    for (uint32_t n = 0; n < 300; ++n)
    {
        ASSERT_FLOAT_EQ(rig.side[0][n], pNoise->GetChannel(0)[n] * kCentreGain) << n;
        ASSERT_FLOAT_EQ(rig.side[1][n], pNoise->GetChannel(1)[n] * kCentreGain) << n;
    }
    // The first frame after the data is silent, so the last value is neither held nor repeated.
    EXPECT_EQ(rig.side[0][300], 0.0f);
    EXPECT_TRUE(rig.controller.GetVoice(0).IsFree());
}

TEST(Voices, TheInterpolationReproducesALinearRamp)
{
    // Interpolating between points of a straight line must give the line itself, so the expected
    // value at any fractional position is known exactly. At 1234 cents the rate is about 2.04 and
    // 2000 frames reach about position 4079, still inside the 5000.
    const auto pRamp = DrumTest::MakeSample(1, 5000, [](uint32_t, uint32_t n) { return 0.0002f * n - 0.5f; });
    for (int32_t iCents : {300, -700, 1234, -50})
    {
        VoiceRig rig;
        rig.controller.SetChannelSample(0, true, pRamp.get());
        rig.controller.SetChannelPitch(0, iCents);
        rig.controller.TriggerChannel(0, 127, 0);
        rig.Render(2000);
        const double fRate = std::pow(2.0, iCents / 1200.0);
        // From the first frame whose sample before lies inside the sample.
        for (uint32_t k = static_cast<uint32_t>(std::ceil(1.0 / fRate)); k < 2000; ++k)
        {
            const double fPosition = k * fRate;
            ASSERT_NEAR(rig.side[0][k] / kCentreGain, 0.0002 * fPosition - 0.5, 2e-6) << iCents << " frame " << k;
        }
    }
}

TEST(Voices, ATenFrameSampleTriggeredAtOffsetFiveFillsFramesFiveToFourteen)
{
    const auto pTen = DrumTest::MakeSample(1, 10, [](uint32_t, uint32_t n) { return 1.0f + n; });
    VoiceRig rig;
    rig.controller.SetChannelSample(0, true, pTen.get());
    rig.controller.TriggerChannel(0, 127, 5);
    rig.Render(32);
    for (uint32_t k = 0; k < 32; ++k)
    {
        // Frame 5 carries the sample's value 1 and frame 14 its value 10; everything around them
        // is silent.
        const float fExpected = k >= 5 && k < 15 ? (1.0f + (k - 5)) * kCentreGain : 0.0f;
        EXPECT_FLOAT_EQ(rig.side[0][k], fExpected) << k;
    }
    EXPECT_TRUE(rig.controller.GetVoice(0).IsFree());
}

TEST(Voices, AStartOffsetBeyondThePieceWaitsForLaterPieces)
{
    const auto pOne = DrumTest::MakeSample(1, 4, [](uint32_t, uint32_t) { return 1.0f; });
    VoiceRig rig;
    rig.controller.SetChannelSample(0, true, pOne.get());
    rig.controller.TriggerChannel(0, 127, 100);
    rig.Render(128);
    // Three pieces use up 96 frames of the delay, so the voice starts at frame 4 of the fourth
    // piece, and the delay has to carry over from piece to piece.
    EXPECT_EQ(DrumTest::Peaks(rig.side[0], 0.1f), (std::vector<uint32_t>{100, 101, 102, 103}));
}

TEST(Voices, AOneFrameSampleStaysInsideItsData)
{
    // Every neighbour of the interpolation is clamped into the sample (the sanitizer
    // build sees any read past it), whatever the pitch.
    const auto pOne = DrumTest::MakeSample(2, 1, [](uint32_t, uint32_t) { return 1.0f; });
    // At -3900 cents the rate is 2^-3.25, about 0.105, so the single frame lasts roughly ten
    // output frames; 512 are ample for the voice to end. The highest pitches step far past the end
    // at once.
    for (int32_t iCents : {0, -2400, -3900, 1, 2400, 9299, 20000})
    {
        VoiceRig rig;
        rig.controller.SetChannelSample(0, true, pOne.get());
        rig.controller.SetChannelPitch(0, iCents);
        rig.controller.TriggerChannel(0, 127, 3);
        rig.Render(512);
        EXPECT_TRUE(rig.controller.GetVoice(0).IsFree()) << iCents;
        for (float f : rig.side[0])
            ASSERT_TRUE(std::isfinite(f) && std::abs(f) <= 1.0f) << iCents;
    }
}

TEST(Voices, DecayFadesLinearlyAndFreesTheVoice)
{
    const auto pDC = DrumTest::MakeSample(1, 100000, [](uint32_t, uint32_t) { return 1.0f; });
    struct Case
    {
        float fDecay;
        uint32_t uSilentAfter; // frames until the envelope reaches 0 (0: never)
        double fSeconds;       // of the fade
    };
    // Below 1 the fade lasts fDecay seconds: 0.5 * 44100 = 22050 frames. A decay of 0 still fades
    // over 1 ms, about 44 frames, and 1 means no fade at all.
    for (const Case& c : {Case{0.5f, 22050, 0.5}, Case{0.0f, 44, 0.001}, Case{0.1f, 4410, 0.1}, Case{1.0f, 0, 0}})
    {
        VoiceRig rig;
        rig.controller.SetChannelSample(0, true, pDC.get());
        rig.controller.SetChannelDecay(0, c.fDecay);
        rig.controller.TriggerChannel(0, 127, 0);
        rig.Render(30000);
        const std::vector<float>& out = rig.side[0];
        if (c.uSilentAfter == 0)
        {
            // The sample is longer than the 30000 frames rendered, so a voice without decay must
            // still sound at full level here.
            EXPECT_FLOAT_EQ(out[29999], kCentreGain);
            EXPECT_FALSE(rig.controller.GetVoice(0).IsFree());
            continue;
        }
        const std::vector<uint32_t> sounding = DrumTest::Peaks(out, 0.0f);
        ASSERT_FALSE(sounding.empty());
        EXPECT_NEAR(sounding.back(), c.uSilentAfter, 1.0) << c.fDecay;
        const uint32_t uHalf = c.uSilentAfter / 2;
        // Halfway through, the level must be about half: for 22050 frames, 1 - 11025 / 22050 =
        // 0.5. This tells a linear fade from a curved one with the same end.
        EXPECT_NEAR(out[uHalf] / kCentreGain, 1.0 - uHalf / (c.fSeconds * 44100.0), 1e-4) << c.fDecay;
        EXPECT_TRUE(rig.controller.GetVoice(0).IsFree()) << c.fDecay;
    }
}

TEST(Voices, AChokeGroupFadesTheEarlierVoice)
{
    const auto pDC = DrumTest::MakeSample(1, 100000, [](uint32_t, uint32_t) { return 1.0f; });
    VoiceRig rig;
    for (uint32_t c : {0u, 1u})
    {
        rig.controller.SetChannelSample(c, true, pDC.get());
        rig.controller.SetChannelChokeGroup(c, 3);
    }
    rig.controller.TriggerChannel(0, 127, 0);
    rig.Render(64);
    // The offset counts from the next rendered frame, so the new voice starts at 64 + 100 = 164,
    // and the old one must hold its level until then.
    rig.controller.TriggerChannel(1, 127, 100); // the next block's offset 100
    rig.Render(1000);

    // Only channel 0 is collected, so the new voice on channel 1 does not cover the fade.
    const std::vector<float>& out = rig.side[0];
    for (uint32_t k = 0; k <= 64 + 100; ++k)
        ASSERT_FLOAT_EQ(out[k], kCentreGain) << k;
    for (uint32_t k = 1; k < 200; ++k)
        ASSERT_NEAR(out[164 + k], kCentreGain * (1.0f - 0.00453f * k), 1e-6) << k;
    // The fade loses 0.00453 per frame: after 220 steps about 0.0034 is left, and step 221 would
    // fall below zero, so frame 384 is the last to sound.
    EXPECT_EQ(DrumTest::Peaks(out, 0.0f).back(), 164u + 220u);
    EXPECT_TRUE(rig.controller.GetVoice(0).IsFree());
    EXPECT_FALSE(rig.controller.GetVoice(1).IsFree());
}

TEST(Voices, WithoutAChokeGroupRetriggeredVoicesOverlap)
{
    const auto pDC = DrumTest::MakeSample(1, 1000, [](uint32_t, uint32_t) { return 1.0f; });
    VoiceRig rig;
    rig.controller.SetChannelSample(0, true, pDC.get());
    rig.controller.TriggerChannel(0, 127, 0);
    rig.controller.TriggerChannel(0, 127, 10);
    rig.Render(32);
    EXPECT_FLOAT_EQ(rig.side[0][5], kCentreGain);
    // Both voices sound from frame 10 on and add up without limiting; at frame 5 there is only the
    // first.
    EXPECT_FLOAT_EQ(rig.side[0][20], 2.0f * kCentreGain);
}

TEST(Voices, The129thTriggerTakesVoiceZero)
{
    const auto pDC = DrumTest::MakeSample(1, 1000, [](uint32_t, uint32_t) { return 1.0f; });
    Controller controller(44100.0f, 1);
    for (uint32_t c = 0; c < 128; ++c)
        controller.SetChannelSample(c, true, pDC.get());
    // Trigger 0 plays channel 7 and trigger 128 plays channel 8, the others play channel t. Voice
    // 0 therefore shows by its channel whether the last trigger replaced the first.
    for (uint32_t t = 0; t < 129; ++t)
        controller.TriggerChannel(t % 128 == 0 ? 7 + t / 128 : t, 100, 0);
    EXPECT_EQ(controller.GetNextVoice(), 1u);
    EXPECT_EQ(controller.GetVoice(0).m_iChannel, 8);
    EXPECT_EQ(controller.GetVoice(1).m_iChannel, 1);
    // The voices are free straight after the call, with no render in between.
    controller.StopAllVoices();
    for (uint32_t v = 0; v < 128; ++v)
        EXPECT_TRUE(controller.GetVoice(v).IsFree());
}

TEST(Voices, PanSplitsTheVoiceByThePowerLaw)
{
    const auto pDC = DrumTest::MakeSample(1, 100, [](uint32_t, uint32_t) { return 1.0f; });
    struct Case
    {
        float fPan;
        float fLeft, fRight;
    };
    // The gains are sqrt((1 - pan) / 2) and sqrt((1 + pan) / 2), so their squares add up to 1. A
    // pan of 0.5 gives sqrt(0.25) and sqrt(0.75); -3 is limited to -1.
    for (const Case& c : {Case{-1.0f, 1.0f, 0.0f}, Case{0.0f, std::sqrt(0.5f), std::sqrt(0.5f)}, Case{1.0f, 0.0f, 1.0f},
                          Case{0.5f, std::sqrt(0.25f), std::sqrt(0.75f)}, Case{-3.0f, 1.0f, 0.0f}})
    {
        VoiceRig rig;
        rig.controller.SetChannelSample(0, true, pDC.get());
        rig.controller.SetChannelMixer(0, std::nullopt, std::nullopt, c.fPan, std::nullopt);
        rig.controller.TriggerChannel(0, 127, 0);
        EXPECT_FLOAT_EQ(rig.controller.GetVoice(0).m_fLeftGain, c.fLeft) << c.fPan;
        EXPECT_FLOAT_EQ(rig.controller.GetVoice(0).m_fRightGain, c.fRight) << c.fPan;
        rig.Render(32);
        EXPECT_NEAR(rig.side[0][3], 0.7f * c.fLeft, 1e-6f);
        EXPECT_NEAR(rig.side[1][3], 0.7f * c.fRight, 1e-6f);
    }
}

TEST(Voices, AMonoConfigurationRendersTheFirstChannelOnly)
{
    // The sides are opposite, so mixing them down would give silence; reading only the first gives
    // 0.5.
    const auto pStereo = DrumTest::MakeSample(2, 100, [](uint32_t c, uint32_t) { return c == 0 ? 0.5f : -0.5f; });
    VoiceRig rig(0);
    ASSERT_EQ(rig.controller.GetOutputCount(), 1u);
    rig.controller.SetChannelSample(0, true, pStereo.get());
    rig.controller.TriggerChannel(0, 127, 0);
    rig.Render(32);
    EXPECT_FLOAT_EQ(rig.side[0][0], 0.5f * kCentreGain);
}

TEST(Voices, MidiNoteOnsTriggerEveryChannelOfTheirNote)
{
    const auto pDC = DrumTest::MakeSample(1, 100, [](uint32_t, uint32_t) { return 1.0f; });
    Controller controller(44100.0f, 1);
    controller.SetChannelSample(0, true, pDC.get());
    controller.SetChannelSample(2, true, pDC.get());
    controller.SetChannelNote(0, 38);
    controller.SetChannelNote(1, 38); // no sample: takes a ring slot, free at once
    controller.SetChannelNote(2, 38);

    auto word = [](uint32_t uStatus, uint32_t uNote, uint32_t uVelocity) {
        return (uStatus << 24) | (uNote << 16) | (uVelocity << 8);
    };
    // Only the fourth and fifth words are note-ons: velocity 0 counts as a note-off, 0x89 is a
    // note-off and 0xB0 a control change. The fourth comes on another MIDI channel and must still
    // trigger; the fifth matches no channel's note.
    const uint32_t words[] = {word(0x99, 38, 0), word(0x89, 38, 64), word(0xB0, 38, 64), word(0x95, 38, 90),
                              word(0x90, 39, 90)};
    const uint32_t offsets[] = {0, 1, 2, 17, 18};
    controller.HandleMIDI(5, words, offsets);

    // Channels 0, 1 and 2 took one slot each, in channel order, so the ignored words used none.
    EXPECT_EQ(controller.GetNextVoice(), 3u);
    EXPECT_EQ(controller.GetVoice(0).m_iChannel, 0);
    EXPECT_EQ(controller.GetVoice(0).m_uStartDelay, 17u);
    EXPECT_EQ(controller.GetVoice(0).m_fVelocityGain, 90.0f * (1.0f / 127.0f));
    EXPECT_TRUE(controller.GetVoice(1).IsFree());
    EXPECT_EQ(controller.GetVoice(2).m_iChannel, 2);
}

TEST(Voices, ThePreviewChannelPlaysWithoutMuteSoloOrChoke)
{
    const auto pDC = DrumTest::MakeSample(1, 1000, [](uint32_t, uint32_t) { return 1.0f; });
    Controller controller(44100.0f, 1);
    controller.SetChannelSample(0, false, pDC.get());
    // The solo on channel 5 would silence an ordinary channel; the preview must be heard all the
    // same.
    controller.SetChannelMuteSolo(5, false, true);
    controller.TriggerPreview(100);
    EXPECT_FALSE(controller.GetVoice(0).IsFree());
    EXPECT_FALSE(controller.GetVoice(0).m_bIsChannel);

    std::vector<float> left(32), right(32);
    float* outputs[] = {left.data(), right.data()};
    controller.Process(32, outputs, 0);
    EXPECT_GT(left[0], 0.1f);

    // Taking the sample away frees the voice playing it at once, so no voice keeps a pointer to a
    // sample its owner may now delete.
    controller.SetChannelSample(0, false, nullptr);
    EXPECT_TRUE(controller.GetVoice(0).IsFree());
}
