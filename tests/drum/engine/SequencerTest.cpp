/*
 * Plays patterns through an offline engine and checks, frame by frame, when steps sound, and how
 * pattern changes, songs, solo, mute and meters behave. A typical test gives a channel the
 * one-frame click, sets steps, plays, renders, and compares the peaks of the first output with the
 * frames At computes from ticks. Output accumulates over the Render calls of one engine, so frames
 * count from its first render. A bar is 64 steps or 1920 ticks, and lasts 88200 frames here. Tests
 * of stored settings that need no sound use a bare Controller.
 */
#include "drum/engine/ClockMaps.h"
#include "drum/engine/Controller.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using DrumTest::OfflineEngine;
using DrumTest::StepOn;
using DrumTest::TickSample;
using DSP::Drum::ClockMaps;
using DSP::Drum::Controller;

namespace
{
// A one-frame click: after the default filters it stands out as a single peak.
const auto kClick = DrumTest::MakeSample(1, 1, [](uint32_t, uint32_t) { return 1.0f; });

// Frames count from the start of everything the engine has rendered so far, not from the latest
// Render call.
std::vector<uint32_t> ClickFrames(OfflineEngine& engine)
{
    return DrumTest::Peaks(engine.outputs[0], 0.2f);
}

// Gives the frame on which a tick sounds, using the clock's own increment so that the rounding
// agrees with playback. Tick 0 is answered here as frame 0 and never reaches TickSample.
uint32_t At(OfflineEngine& engine, int64_t iTick)
{
    return iTick == 0 ? 0
                      : static_cast<uint32_t>(TickSample(static_cast<uint64_t>(iTick), engine.clock.GetIncrement()));
}

// Reading is not passive: GetMeterData also decays the lights and flashes, so a second call
// returns lower values than the first.
std::vector<uint8_t> Flashes(Controller& controller)
{
    std::vector<uint8_t> lights(16), flashes(128);
    controller.GetMeterData(lights.data(), flashes.data());
    return flashes;
}
} // namespace

TEST(Sequencer, ClicksOnEveryBeatLandOnTheExactSampleAcrossPieces)
{
    // The same beats must fall on the same frames whatever the host block is: 100 and 4096 are not
    // aligned with the beats, and 512 and 4096 are longer than a 32-frame piece.
    for (uint32_t uBlock : {512u, 100u, 32u, 4096u})
    {
        SCOPED_TRACE(uBlock);
        OfflineEngine engine;
        engine.controller.SetChannelSample(0, true, kClick.get());
        for (uint32_t uStep : {0u, 16u, 32u, 48u})
            engine.controller.SetStep(0, engine.controller.GetCurrentPattern(), StepOn(uStep));
        engine.Play();
        // Two bars and a tail of 1000 frames hold nine beats, 0 to 8: the last is tick 3840, the
        // downbeat of the third bar.
        engine.Render(2 * 88200 + 1000, uBlock);

        std::vector<uint32_t> expected;
        for (int64_t iBeat = 0; iBeat < 9; ++iBeat)
            expected.push_back(At(engine, 480 * iBeat));
        EXPECT_EQ(ClickFrames(engine), expected);
    }
}

TEST(Sequencer, TheSwingMapsAreBuiltFromTheirAnchors)
{
    const ClockMaps::Map& map1 = ClockMaps::Get(1);
    // Map 1 runs in steps of 29 ticks up to 203, then jumps 31 to 234 and goes on by 30, so a
    // uniform spacing would fail here.
    EXPECT_EQ(std::vector<uint32_t>(map1.begin(), map1.begin() + 12),
              (std::vector<uint32_t>{0, 29, 58, 87, 116, 145, 174, 203, 234, 264, 294, 324}));
    EXPECT_EQ(std::vector<uint32_t>(map1.end() - 4, map1.end()), (std::vector<uint32_t>{1796, 1827, 1858, 1889}));
    const ClockMaps::Map& map26 = ClockMaps::Get(26);
    // A strong swing: the first four steps are 43 ticks apart, step 4 falls on 175 instead of the
    // straight 120, and the next ones follow 14 ticks apart.
    EXPECT_EQ(std::vector<uint32_t>(map26.begin(), map26.begin() + 8),
              (std::vector<uint32_t>{0, 43, 86, 129, 175, 189, 203, 217}));
    // The addresses are compared, so 40 has to give the same map object as 26, not merely equal
    // ticks.
    EXPECT_EQ(&ClockMaps::Get(40), &map26);
    for (uint32_t m = 0; m < ClockMaps::kMapCount; ++m)
    {
        const ClockMaps::Map& map = ClockMaps::Get(m);
        // Ticks must rise strictly and end below 1920, so that no two steps share a tick and the
        // last one still falls inside the bar. Map 0 is the straight grid of 30 ticks a step.
        for (uint32_t i = 1; i < 64; ++i)
            ASSERT_LT(map[i - 1], map[i]) << m;
        ASSERT_LT(map[63], 1920u);
        if (m == 0)
        {
            for (uint32_t i = 0; i < 64; ++i)
                ASSERT_EQ(map[i], 30 * i);
        }
    }
}

TEST(Sequencer, ASwingMapMovesTheOffBeatStepsToItsTicks)
{
    struct Case
    {
        uint32_t uMap;
        std::vector<uint32_t> steps;
        std::vector<int64_t> ticks;
    };
    // The ticks are the map's own entries: step 4 is due at 120 in map 0, 116 in map 1 and 175 in
    // map 26. Map 40 must play like map 26.
    for (const Case& c : {Case{0, {0, 4, 5, 63}, {0, 120, 150, 1890}}, Case{1, {4, 5, 9, 63}, {116, 145, 264, 1889}},
                          Case{26, {4, 5, 6}, {175, 189, 203}}, Case{40, {4, 5}, {175, 189}}})
    {
        SCOPED_TRACE(c.uMap);
        OfflineEngine engine;
        engine.controller.SetChannelSample(0, true, kClick.get());
        engine.controller.SetClockMap(c.uMap);
        for (uint32_t uStep : c.steps)
            engine.controller.SetStep(0, engine.controller.GetCurrentPattern(), StepOn(uStep));
        engine.Play();
        // Ends 200 frames before the bar does, so that step 0 cannot sound a second time.
        engine.Render(88000);

        std::vector<uint32_t> expected;
        for (int64_t iTick : c.ticks)
            expected.push_back(At(engine, iTick));
        EXPECT_EQ(ClickFrames(engine), expected);
    }
}

TEST(Sequencer, APatternChangeWhilePlayingWaitsForTheEndOfTheBar)
{
    OfflineEngine engine;
    Controller& controller = engine.controller;
    controller.SetChannelSample(0, true, kClick.get());
    // While the clock is stopped SetPattern takes effect at once, which is what lets the setup
    // write steps into two patterns in turn through GetCurrentPattern.
    controller.SetPattern(3);
    controller.SetStep(0, controller.GetCurrentPattern(), StepOn(0)); // pattern 3: the downbeat
    controller.SetPattern(5);
    controller.SetStep(0, controller.GetCurrentPattern(), StepOn(8)); // pattern 5: tick 240
    controller.SetPattern(3);
    EXPECT_EQ(controller.GetCurrentPattern(), 3u);

    engine.Play();
    engine.Render(44100);
    // Asked for in the middle of the first bar: the current pattern stays 3 and 5 is only noted as
    // pending.
    controller.SetPattern(5);
    EXPECT_EQ(controller.GetCurrentPattern(), 3u);
    EXPECT_TRUE(controller.GetPendingPattern().bPending);
    EXPECT_EQ(controller.GetPendingPattern().uPattern, 5u);
    engine.Render(2 * 88200 - 44100);

    EXPECT_EQ(controller.GetCurrentPattern(), 5u);
    EXPECT_FALSE(controller.GetPendingPattern().bPending);
    // The last channel is checked as well, since each channel keeps its own current pattern
    // number.
    EXPECT_EQ(controller.GetChannel(127).m_uCurrentPattern, 5u);
    // Pattern 3 gives the click at frame 0. Pattern 5 starts with the second bar, so its step 8
    // sounds at 1920 + 8 * 30 = 2160 ticks. Rendering stops exactly at the end of that bar, before
    // another downbeat.
    EXPECT_EQ(ClickFrames(engine), (std::vector<uint32_t>{0, At(engine, 1920 + 240)}));
}

TEST(Sequencer, SelectingThePlayingPatternCancelsAPendingChange)
{
    OfflineEngine engine;
    engine.Play();
    engine.controller.SetPattern(5);
    // Pattern 0 is the one playing, so asking for it withdraws the request for 5. The render then
    // crosses the bar line at 88200 to show that nothing changes there.
    engine.controller.SetPattern(0);
    EXPECT_FALSE(engine.controller.GetPendingPattern().bPending);
    engine.Render(88300);
    EXPECT_EQ(engine.controller.GetCurrentPattern(), 0u);

    // Patterns run from 0 to 99: 100 is ignored and leaves nothing pending, while 99 is accepted.
    engine.controller.SetPattern(100);
    EXPECT_FALSE(engine.controller.GetPendingPattern().bPending);
    engine.controller.SetPattern(99);
    EXPECT_TRUE(engine.controller.GetPendingPattern().bPending);
}

TEST(Sequencer, StoppingMakesAPendingPatternCurrentAtOnceAndRestartsTheBar)
{
    OfflineEngine engine;
    Controller& controller = engine.controller;
    controller.SetChannelSample(0, true, kClick.get());
    controller.SetPattern(5);
    controller.SetStep(0, controller.GetCurrentPattern(), StepOn(0));
    controller.SetPattern(0);
    engine.Play();
    engine.Render(30000);
    controller.SetPattern(5);

    engine.clock.Stop();
    // This call, not a bar line, brings the pending pattern in. It also returns the tick to 0, so
    // the next start begins with the downbeat.
    controller.SetShuttleState(0);
    EXPECT_EQ(controller.GetCurrentPattern(), 5u);
    EXPECT_EQ(controller.GetChannel(64).m_uCurrentPattern, 5u);
    EXPECT_FALSE(controller.GetPendingPattern().bPending);
    EXPECT_EQ(controller.GetTickInPattern(), 0);

    engine.Play();
    engine.Render(1000);
    // Pattern 0 has no steps, so the first 30000 frames are silent. The only click is step 0 of
    // pattern 5, on the first frame after the restart.
    EXPECT_EQ(ClickFrames(engine), (std::vector<uint32_t>{30000}));
}

TEST(Sequencer, SongModeChainsPatternsBarByBar)
{
    OfflineEngine engine;
    Controller& controller = engine.controller;
    controller.SetChannelSample(0, true, kClick.get());
    // Pattern p plays its click on step p, so the click's tick names the pattern.
    for (uint32_t uPattern : {2u, 7u})
    {
        controller.SetPattern(uPattern);
        controller.SetStep(0, controller.GetCurrentPattern(), StepOn(uPattern));
    }
    DSP::Drum::Song song;
    song.SetEntry(0, 2);
    // A negative entry names no pattern, so the bar repeats the one before it, here pattern 2.
    song.SetEntry(1, -1);
    song.SetEntry(2, 7);
    song.SetLength(3);
    controller.SetSong(song);
    controller.SetSongMode(true);
    controller.SetPattern(0);

    engine.Play();
    engine.Render(4 * 88200 + 100);
    // Bars 1 and 2 play pattern 2 (step 2, tick 60), bar 3 plays pattern 7 (step 7, tick 210), and
    // bar 4 wraps round to entry 0. The extra 100 frames enter the fifth bar, hence song position
    // 1.
    EXPECT_EQ(ClickFrames(engine), (std::vector<uint32_t>{At(engine, 60), At(engine, 1920 + 60), At(engine, 3840 + 210),
                                                          At(engine, 5760 + 60)}));
    EXPECT_EQ(controller.GetSongPosition(), 1);
}

TEST(Sequencer, SongEntriesOutOfRangeKeepTheCurrentPatternValid)
{
    OfflineEngine engine;
    DSP::Drum::Song song;
    song.SetEntry(0, 4);
    // Neither 250 nor -7 is a valid pattern, so the bars of these entries must stay on pattern 4.
    song.SetEntry(1, 250);
    song.SetEntry(2, -7);
    song.SetLength(3);
    engine.controller.SetSong(song);
    engine.controller.SetSongMode(true);
    engine.Play();
    for (int iBar = 0; iBar < 4; ++iBar)
    {
        engine.Render(88200);
        EXPECT_EQ(engine.controller.GetCurrentPattern(), 4u) << iBar;
    }
}

TEST(Sequencer, LocatingSetsTheTickAndTheSongPosition)
{
    OfflineEngine engine;
    Controller& controller = engine.controller;
    controller.SetSongMode(true);
    controller.SetSongLength(3);
    struct Case
    {
        int64_t iPosition;
        int64_t iTick;
        int32_t iSongPosition;
    };
    // Position 1920 * 4 + 7 is tick 7 of bar 4, and 4 modulo the song length 3 gives song position
    // 1. A position before zero wraps its tick, -5 to 1915, but reports song position 0.
    for (const Case& c : {Case{0, 0, 0}, Case{1919, 1919, 0}, Case{1920 * 4 + 7, 7, 1}, Case{-5, 1915, 0}})
    {
        controller.OnLocate(c.iPosition, 0);
        EXPECT_EQ(controller.GetTickInPattern(), c.iTick) << c.iPosition;
        EXPECT_EQ(controller.GetSongPosition(), c.iSongPosition) << c.iPosition;
    }
}

TEST(Sequencer, SoloAndMuteDecideWhichChannelsPlay)
{
    OfflineEngine engine;
    Controller& controller = engine.controller;
    for (uint32_t c : {0u, 1u, 2u})
    {
        controller.SetChannelSample(c, true, kClick.get());
        controller.SetStep(c, controller.GetCurrentPattern(), StepOn(0));
    }
    struct Case
    {
        const char* pName;
        bool mute[3];
        bool solo[3];
        std::vector<uint8_t> flashes;
    };
    // Once a channel is soloed, those without solo are silent, and mute wins over solo: with 1 and
    // 2 soloed and 1 muted, only channel 2 flashes.
    for (const Case& c : {Case{"all", {false, false, false}, {false, false, false}, {127, 127, 127}},
                          Case{"one soloed", {false, false, false}, {false, true, false}, {0, 127, 0}},
                          Case{"soloed and muted", {false, true, false}, {false, true, true}, {0, 0, 127}},
                          Case{"muted", {true, false, false}, {false, false, false}, {0, 127, 127}}})
    {
        SCOPED_TRACE(c.pName);
        for (uint32_t ch = 0; ch < 3; ++ch)
            controller.SetChannelMixer(ch, c.mute[ch], c.solo[ch], std::nullopt, std::nullopt);
        // Drains what the previous case left behind. A flash of 127 loses 80 on each read, so it
        // is gone before the new case plays.
        Flashes(controller);
        Flashes(controller);
        // Back to the start of the bar, so that step 0 falls due again in every case.
        engine.clock.Locate(0);
        engine.Play();
        engine.Render(64);
        const std::vector<uint8_t> flashes = Flashes(controller);
        EXPECT_EQ(std::vector<uint8_t>(flashes.begin(), flashes.begin() + 3), c.flashes);
        engine.clock.Stop();
        controller.SetShuttleState(0);
    }

    // A mixer change without a solo value leaves the solo state alone.
    controller.SetChannelMixer(0, std::nullopt, true, std::nullopt, std::nullopt);
    // Channel 1 is silenced by the solo on channel 0. Setting its mute and pan must not disturb
    // that, and dropping the solo clears the flag even though the channel is still muted.
    controller.SetChannelMixer(1, true, std::nullopt, 0.5f, std::nullopt);
    EXPECT_TRUE(controller.GetChannel(1).m_bSilencedBySolo);
    controller.SetChannelMixer(0, std::nullopt, false, std::nullopt, std::nullopt);
    EXPECT_FALSE(controller.GetChannel(1).m_bSilencedBySolo);
}

TEST(Sequencer, IsolatingAChannelMutesEveryOther)
{
    Controller controller(44100.0f, 1);
    // Channel 3 starts muted and soloed: isolating channel 5 has to clear that solo as well, or
    // channel 5 would stay silenced by it.
    controller.SetChannelMuteSolo(3, true, true);
    controller.IsolateChannel(5);
    for (uint32_t c = 0; c < Controller::kChannels; ++c)
    {
        EXPECT_EQ(controller.GetChannel(c).m_bMute, c != 5) << c;
        EXPECT_FALSE(controller.GetChannel(c).m_bSolo);
        EXPECT_FALSE(controller.GetChannel(c).m_bSilencedBySolo);
    }
}

TEST(Sequencer, StepVelocityAboveTheMidiRangePlaysAs127AndEmptyChannelsNeverTrigger)
{
    OfflineEngine engine;
    Controller& controller = engine.controller;
    controller.SetChannelSample(0, true, kClick.get());
    controller.SetStep(0, controller.GetCurrentPattern(), StepOn(0, 200));
    controller.SetStep(1, controller.GetCurrentPattern(), StepOn(0, 127)); // channel 1 has no sample
    engine.Play();
    engine.Render(64);
    // The velocity 200 is limited to 127 for the voice's gain. Only one voice has been taken, so
    // the step on the empty channel 1 used none.
    EXPECT_EQ(controller.GetVoice(0).m_fVelocityGain, 127.0f * (1.0f / 127.0f));
    EXPECT_EQ(controller.GetNextVoice(), 1u);
    const std::vector<uint8_t> flashes = Flashes(controller);
    EXPECT_EQ(flashes[0], 200); // the light shows the step's own velocity
    EXPECT_EQ(flashes[1], 0);
}

TEST(Sequencer, StepLightsAndFlashesDecayOnEveryMeterRead)
{
    OfflineEngine engine;
    Controller& controller = engine.controller;
    controller.SetChannelSample(0, true, kClick.get());
    controller.SetStep(0, controller.GetCurrentPattern(), StepOn(4, 100));
    engine.Play();
    engine.Render(6000); // step 4 at tick 120, light 1

    std::vector<uint8_t> lights(16), flashes(128);
    std::vector<uint8_t> lightReads, flashReads;
    for (int i = 0; i < 10; ++i)
    {
        controller.GetMeterData(lights.data(), flashes.data());
        lightReads.push_back(lights[1]);
        flashReads.push_back(flashes[0]);
    }
    // A light loses 30 on each read and a flash 80, both stopping at 0: 15 goes to 0, and 100 goes
    // to 20 and then 0. Sixteen lights cover 64 steps, so step 4 belongs to light 1.
    EXPECT_EQ(lightReads, (std::vector<uint8_t>{255, 225, 195, 165, 135, 105, 75, 45, 15, 0}));
    EXPECT_EQ(flashReads, (std::vector<uint8_t>{100, 20, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Sequencer, StepStorageIgnoresOutOfRangeInput)
{
    Controller controller(44100.0f, 1);
    controller.SetPattern(7);
    controller.SetStep(2, controller.GetCurrentPattern(), StepOn(64));
    controller.SetStep(128, controller.GetCurrentPattern(), StepOn(1));
    // An untouched step holds its own index in the low bits and velocity 127 (0x7F) from bit 16
    // up. Step 64 is past the end and must not spill into step 63.
    EXPECT_EQ(controller.GetStep(2, 7, 63), 63u | 0x7F0000);

    controller.SetStep(2, controller.GetCurrentPattern(), StepOn(63, 90));
    EXPECT_EQ(controller.GetStep(2, 7, 63), StepOn(63, 90));

    std::vector<uint32_t> words(64, StepOn(0));
    // A whole pattern is taken only as exactly 64 words for an existing channel. The lists of 63
    // and 65 words and channel 128 leave pattern 9 at its defaults.
    controller.SetChannelPattern(2, 9, std::vector<uint32_t>(63, 1));
    controller.SetChannelPattern(2, 9, std::vector<uint32_t>(65, 1));
    controller.SetChannelPattern(128, 9, words);
    EXPECT_EQ(controller.GetStep(2, 9, 0), 0x7F0000u);
    controller.SetChannelPattern(2, 9, words);
    EXPECT_EQ(controller.GetStep(2, 9, 0), StepOn(0));

    // The outer list goes by pattern and the inner one by step, and both may be short: step 2 of
    // pattern 0, which got no word, holds its default. The given words are stored as they are.
    controller.SetChannelSteps(3, {{5, 6}, {}, {7}});
    EXPECT_EQ(controller.GetStep(3, 0, 1), 6u);
    EXPECT_EQ(controller.GetStep(3, 0, 2), 2u | 0x7F0000);
    EXPECT_EQ(controller.GetStep(3, 2, 0), 7u);
}

TEST(Sequencer, ClearingASampleStopsItsVoicesAndResetsTheChannel)
{
    Controller controller(44100.0f, 1);
    const auto pLong = DrumTest::MakeSample(1, 1000, [](uint32_t, uint32_t) { return 0.5f; });
    controller.SetChannelSample(4, true, pLong.get());
    controller.SetChannelSample(5, true, pLong.get());
    controller.SetChannelMixer(4, false, true, 0.3f, 0.5f);
    controller.SetChannelFilters(4, 300.0f, 9000.0f);
    // Taken before the clearing, to show afterwards that the filter setting survives it.
    const float fHighPassGain = controller.GetChannel(4).GetHighPassGain();
    controller.SetChannelNote(4, 40);
    controller.SetStep(4, controller.GetCurrentPattern(), StepOn(3));
    // A trigger takes its voice at once, so no block has to be rendered before the voices are
    // looked at.
    controller.TriggerChannel(4, 100, 0);
    controller.TriggerChannel(5, 100, 0);
    EXPECT_TRUE(controller.GetChannel(5).m_bSilencedBySolo);
    EXPECT_FALSE(controller.GetVoice(0).IsFree());
    EXPECT_TRUE(controller.GetVoice(1).IsFree()); // silenced by the solo: no trigger

    // A null sample clears the channel: its voice is freed, and note, mixer and steps return to
    // their defaults. Losing the solo also releases channel 5, which it had silenced.
    controller.SetChannelSample(4, true, nullptr);
    const auto& channel = controller.GetChannel(4);
    EXPECT_TRUE(controller.GetVoice(0).IsFree());
    EXPECT_EQ(controller.GetChannelSample(4), nullptr);
    EXPECT_EQ(channel.m_uNote, 60);
    EXPECT_FALSE(channel.m_bSolo);
    EXPECT_EQ(channel.m_fVolume, 0.8f);
    EXPECT_EQ(channel.m_fPan, 0.0f);
    EXPECT_EQ(controller.GetStep(4, 0, 3), 3u | 0x7F0000);
    EXPECT_EQ(channel.GetHighPassGain(), fHighPassGain); // the filters stay
    EXPECT_FALSE(controller.GetChannel(5).m_bSilencedBySolo);
    EXPECT_EQ(controller.GetChannelSample(200), nullptr);
}
