// What the musician hears while the pattern plays, judged in the frames the sound card is
// given: the solo buttons leave only the soloed channels in the mix, a choke group cuts one
// channel off at the other's hit, a mute button silences its channel, the info panel's decay,
// filters and bit depth change the next hit of the channel, a swing map moves the off-beat hits,
// and steps painted by a drag sound at their velocities. Each edit is made in the editor while
// the pattern plays (the drag before it); the card's frames from a second after it on are judged
// against those before it.
#include "KitEditDriver.h"
#include "KitFileDriver.h"

#include <cmath>
#include <numbers>

namespace
{
using namespace E2E;
// The channels these tests edit, and their steps of pattern 0 (FactoryVoices): the snare at 16
// and 48, half a second and a second and a half into the bar; the clap at 48 alone; the closed
// hat every eighth note from 0 to 48; the rim at 12 and 36, off-beat sixteenths; the crash at 0,
// long.
using namespace E2E::FactoryKit;

using Playing = KitEditTest;

// A bar at 120 beats a minute lasts two seconds. Each phase starts at an edit and lasts three
// bars; its judged span starts a second after the edit and holds two whole bars.
constexpr long kBar = 2 * SoundCard::kRate;
constexpr long kPhase = 3 * kBar;
constexpr long kSettle = SoundCard::kRate;

std::vector<long> OnsetsIn(const std::vector<long>& onsets, long lFrom, long lTo)
{
    std::vector<long> within;
    for (long l : onsets)
        if (l >= lFrom && l < lTo)
            within.push_back(l - lFrom);
    return within;
}

// With the snare and the crash soloed while the pattern plays, only their hits are heard: the
// crash at the bar's start and the snare half a second and a second and a half in. With both
// put in one choke group, the snare's hit cuts off the crash, which rang on before; with the
// snare's group set back to None, the crash rings on past it again. With the snare then muted,
// the crash alone is heard, once a bar. The mute off brings the snare back, and the solos off
// every channel.
TEST_F(Playing, SoloAndAChokeGroupAndAMuteSetWhilePlayingAreHeardByTheNextBar)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    InstallFactoryKit();
    SoundCard card(Root() / "card");
    Program& program = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));
    const ::Window panel = InfoPanelOn(kCrash);
    ASSERT_NE(panel, 0u) << program.Err();

    std::vector<long> edits;
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();
    edits.push_back(card.Frames());
    ClickEditor(StripControl(kSnare, "ChannelSoloButtonRect"));
    ClickEditor(StripControl(kCrash, "ChannelSoloButtonRect"));
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();
    // The choke group pop-up: None, then groups 1 to 10. The crash's panel is open.
    ASSERT_TRUE(WaitFor([&] { return ChooseComboItem(panel, "InfoPanelChokeGroupComboBoxRect", 2); }));
    ClickEditor(StripBody(kSnare));
    ASSERT_TRUE(WaitFor([&] { return ChooseComboItem(panel, "InfoPanelChokeGroupComboBoxRect", 2); }));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();
    // The snare's panel is open: its group back to None.
    ASSERT_TRUE(WaitFor([&] { return ChooseComboItem(panel, "InfoPanelChokeGroupComboBoxRect", 0); }));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();
    ClickEditor(StripControl(kSnare, "ChannelMuteButtonRect"));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();
    GrabEditor("playing-solo-choke-mute");
    ClickEditor(StripControl(kSnare, "ChannelMuteButtonRect"));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();
    ClickEditor(StripControl(kSnare, "ChannelSoloButtonRect"));
    ClickEditor(StripControl(kCrash, "ChannelSoloButtonRect"));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();

    const Stereo heard = card.Heard();
    const std::vector<float> magnitudes = Magnitudes(heard);
    const std::vector<long> onsets = FindOnsets(magnitudes, SoundCard::kRate);
    const auto span = [&](size_t p) { return OnsetsIn(onsets, edits[p] + kSettle, edits[p] + kSettle + 2 * kBar); };

    // All channels: the kick, the snare and the hats hit many times a bar; so again once both
    // solos are off.
    EXPECT_GE(span(0).size(), 8u) << "the factory pattern does not play";
    EXPECT_GE(span(6).size(), 8u) << "the channels are not all heard after the solos went off";
    // Soloed: three hits a bar, half a second, a second and half a second apart; so again once
    // the snare's mute is off.
    for (size_t p : {size_t(1), size_t(2), size_t(3), size_t(5)})
    {
        SCOPED_TRACE(std::string("phase ").append(std::to_string(p)));
        const std::vector<long> soloed = span(p);
        EXPECT_GE(soloed.size(), 5u) << "the soloed channels are not heard";
        EXPECT_LE(soloed.size(), 6u) << "channels that are not soloed are heard";
        for (size_t i = 1; i < soloed.size(); ++i)
        {
            const double dGap = double(soloed[i] - soloed[i - 1]) / double(SoundCard::kRate);
            EXPECT_TRUE(std::fabs(dGap - 0.5) < 0.02 || std::fabs(dGap - 1.0) < 0.02) << "a gap of " << dGap << " s";
        }
    }

    // The snare's first hit of a bar is the one a second before the next; the crash rings on
    // after it until the choke group cuts it off.
    const auto tail = [&](size_t p) {
        const std::vector<long> soloed = span(p);
        for (size_t i = 1; i < soloed.size(); ++i)
            if (std::fabs(double(soloed[i] - soloed[i - 1]) / double(SoundCard::kRate) - 1.0) < 0.02)
            {
                const long lSnare = edits[p] + kSettle + soloed[i - 1];
                return Energy(heard.left, lSnare + SoundCard::kRate * 4 / 10, lSnare + SoundCard::kRate * 9 / 10);
            }
        ADD_FAILURE() << "no snare hit a second before the next in phase " << p;
        return 0.0;
    };
    const double dRinging = tail(1), dChoked = tail(2), dFreed = tail(3);
    EXPECT_GT(dRinging, 0.0) << "the crash does not ring past the snare's hit";
    EXPECT_LT(dChoked, 0.01 * dRinging) << "the snare does not choke the crash while playing";
    EXPECT_GT(dFreed, 0.5 * dRinging) << "the snare set to no choke group goes on choking the crash";

    // The snare muted: the crash's hit at each bar's start alone.
    const std::vector<long> muted = span(4);
    EXPECT_GE(muted.size(), 1u) << "the crash is not heard";
    EXPECT_LE(muted.size(), 2u) << "the snare muted while playing is heard";
    for (size_t i = 1; i < muted.size(); ++i)
        EXPECT_NEAR(double(muted[i] - muted[i - 1]), double(kBar), 0.02 * SoundCard::kRate) << "a hit between the bars";
}
// The info panel's decay, filters and bit depth reach the playing engine: a kit whose crash
// alone is heard plays through the card while the crash's decay is shortened (and left so, that
// no ring of the hit before blurs the next), then its low-pass lowered, then its high-pass
// raised, then its bit depth set to 4 bits, each filter put back before the next edit. The
// first hit that the card hears from a second after each edit on has the new setting.
TEST_F(Playing, DecayFiltersAndBitDepthSetWhilePlayingAreHeardByTheNextHit)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    InstallFactoryKit();
    ASSERT_TRUE(KeepOnlyChannelHeard(kCrash));
    SoundCard card(Root() / "card");
    Program& program = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));
    const ::Window panel = InfoPanelOn(kCrash);
    ASSERT_NE(panel, 0u) << program.Err();

    // The crash hits once a bar: each phase holds a whole hit from a second after its edit on.
    const long lPhase = kSettle + kBar + SoundCard::kRate;
    std::vector<long> edits;
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    edits.push_back(card.Frames());
    ClickSlider(panel, "InfoPanelDecaySliderRect", 0.1);
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    edits.push_back(card.Frames());
    ClickSlider(panel, "InfoPanelLowpassSliderRect", 0.35);
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    ClickSlider(panel, "InfoPanelLowpassSliderRect", 1.0);
    edits.push_back(card.Frames());
    ClickSlider(panel, "InfoPanelHighpassSliderRect", 0.8);
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    ClickSlider(panel, "InfoPanelHighpassSliderRect", 0.0);
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    edits.push_back(card.Frames());
    ASSERT_TRUE(WaitFor([&] { return ChooseComboItem(panel, "InfoPanelBitDepthComboBoxRect", 3); }))
        << "the bit depth pop-up";
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), lPhase)) << program.Err();
    edits.push_back(card.Frames());
    m_screen.Grab(panel).Save("playing-info-panel");

    const Stereo heard = card.Heard();
    const std::vector<float> magnitudes = Magnitudes(heard);
    const std::vector<long> onsets = FindOnsets(magnitudes, SoundCard::kRate);
    // The engine keeps the bar to the frame: the crash's hits lie two seconds apart from its
    // first on, however loud the ring of the hit before.
    ASSERT_FALSE(onsets.empty()) << "the crash is not heard";
    std::vector<long> hits;
    for (size_t p = 0; p + 1 < edits.size(); ++p)
    {
        const long lFrom = edits[p] + (p == 0 ? 0 : kSettle);
        long lHit = onsets.front();
        while (lHit < lFrom)
            lHit += kBar;
        ASSERT_LT(lHit + SoundCard::kRate * 6 / 10, edits[p + 1]) << "no whole hit of the crash in phase " << p;
        hits.push_back(lHit);
    }
    const long lAttack = SoundCard::kRate / 50, lTail = SoundCard::kRate * 15 / 100, lEnd = SoundCard::kRate / 2;
    const auto energy = [&](size_t p, long lFrom, long lTo) {
        return Energy(heard.left, hits[p] + lFrom, hits[p] + lTo);
    };
    // Decay: the tail after 150 ms is gone, the attack is there.
    EXPECT_GT(energy(1, 0, lAttack), 0.5 * energy(0, 0, lAttack)) << "the crash's attack";
    EXPECT_LT(energy(1, lTail, lEnd), 0.05 * energy(0, lTail, lEnd)) << "the decay is not heard";
    // Low-pass: the crash above 3 kHz is gone.
    const std::vector<double> was = PowerSpectrum(heard.left, hits[1]);
    const std::vector<double> lowpassed = PowerSpectrum(heard.left, hits[2]);
    EXPECT_LT(BandEnergy(lowpassed, 3000.0, 24000.0, SoundCard::kRate),
              0.01 * BandEnergy(was, 3000.0, 24000.0, SoundCard::kRate))
        << "the low-pass is not heard";
    // High-pass: the crash below 1 kHz is gone, above 12 kHz it is there.
    const std::vector<double> highpassed = PowerSpectrum(heard.left, hits[3]);
    EXPECT_LT(BandEnergy(highpassed, 20.0, 1000.0, SoundCard::kRate),
              0.05 * BandEnergy(was, 20.0, 1000.0, SoundCard::kRate))
        << "the high-pass is not heard";
    EXPECT_GT(BandEnergy(highpassed, 12000.0, 24000.0, SoundCard::kRate),
              0.1 * BandEnergy(was, 12000.0, 24000.0, SoundCard::kRate))
        << "the high-pass takes the crash's top";
    // Bit depth: with both filters put back at the sliders' ends the hit is the one after the
    // decay edit within a hair (a quarter of a percent of its energy); at 4 bits it differs from
    // it by the coarse steps of its levels (a quarter of its energy).
    const auto residual = [&](size_t p) {
        double d = 0.0;
        for (long i = 0; i < lTail; ++i)
        {
            const double dDiffer = double(heard.left[size_t(hits[p] + i)]) - double(heard.left[size_t(hits[1] + i)]);
            d += dDiffer * dDiffer;
        }
        return d / energy(1, 0, lTail);
    };
    EXPECT_LT(residual(4), 0.01) << "the filters put back do not give the crash back";
    EXPECT_GT(residual(5), 0.05) << "the 4 bits are not heard";
}
// Swing chosen in the master view while the pattern plays moves the off-beat sixteenths: with
// the closed hat (every eighth note) and the rim (steps 12 and 36) alone heard, the swing
// stepper is clicked up to the last map. Each hit of the bar moves from where it was by what the
// map says: the rim's sixteenths 3 and 9 come 52 and 56 ticks later, the hat's sixteenth 6
// comes 7 ticks earlier (a bar is 1920 ticks, a tick 50 frames of the card at 120 beats a
// minute).
TEST_F(Playing, SwingChosenWhilePlayingMovesTheOffBeatsByWhatItsMapSays)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    InstallFactoryKit();
    ASSERT_TRUE(KeepOnlyChannelsHeard({kClosedHat, kRim}));
    SoundCard card(Root() / "card");
    Program& program = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));

    std::vector<long> edits;
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();
    for (int i = 0; i < 26; ++i)
        ClickEditor(StepperArrow("MasterSwingDisplayStepperRect"));
    edits.push_back(card.Frames());
    ASSERT_TRUE(card.WaitForFramesAfter(edits.back(), kPhase)) << program.Err();
    edits.push_back(card.Frames());
    GrabEditor("playing-swing");

    const Stereo heard = card.Heard();
    const std::vector<float> magnitudes = Magnitudes(heard);
    const std::vector<long> onsets = FindOnsets(magnitudes, SoundCard::kRate);
    // A bar of the phase whose hits lie within 5 ticks of the map's ticks for steps 0, 12, 24
    // and 36, as frames after its first.
    const long alStraight[4] = {0, 360, 720, 1080}, alSwung[4] = {0, 412, 713, 1136};
    constexpr long kTick = kBar / 1920;
    const auto bar = [&](size_t p, const long(&alTicks)[4]) {
        const std::vector<long> within = OnsetsIn(onsets, edits[p] + kSettle, edits[p + 1]);
        for (long lStart : within)
        {
            std::vector<long> offsets;
            for (long lTick : alTicks)
                for (long l : within)
                    if (std::labs(l - lStart - lTick * kTick) <= 5 * kTick)
                    {
                        offsets.push_back(l - lStart);
                        break;
                    }
            if (offsets.size() == 4)
                return offsets;
        }
        return std::vector<long>();
    };
    const std::vector<long> straight = bar(0, alStraight), swung = bar(1, alSwung);
    const auto listing = [&](size_t p) {
        std::string strList;
        for (long l : OnsetsIn(onsets, edits[p] + kSettle, edits[p + 1]))
            strList.append(std::to_string(l / kTick)).append(" ");
        return strList;
    };
    ASSERT_EQ(straight.size(), 4u) << "no bar of the straight map is heard, hits at ticks " << listing(0);
    ASSERT_EQ(swung.size(), 4u) << "no bar of the last swing map is heard, hits at ticks " << listing(1);
    for (size_t i = 1; i < 4; ++i)
    {
        SCOPED_TRACE(std::string("hit ").append(std::to_string(i)));
        EXPECT_NEAR(double(swung[i] - straight[i]), double((alSwung[i] - alStraight[i]) * kTick), double(kTick))
            << "the swing does not move the hit by what its map says";
    }
}
// Dragging across the clap's row from low in its first step to high in its eighth paints the
// eight steps with rising velocities: the kit shows itself changed, Save keeps them (read by
// python3), each step's bar is as high as its velocity, and the playing engine hits the clap on
// each, louder step by step. Dragged again from high in the first step, which is on now, to low
// in the eighth, the steps fall and the kit shows itself changed again.
TEST_F(Playing, DraggingAcrossARowPaintsStepsWhoseHeightIsTheirVelocity)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    InstallFactoryKit();
    ASSERT_TRUE(KeepOnlyChannelHeard(kClap));
    SoundCard card(Root() / "card");
    Program& program = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));
    const Shot clean = KitName();

    // The bar of a step: its bottom row and its height in pixels.
    const int yBottom =
        StepCell(kClap, 0).y - DefaultSkin::kStepHeight / 2 + DefaultSkin::kBarY + DefaultSkin::kBarHeight - 1;
    const int x0 = Editor().x + StepCell(kClap, 0).x, x7 = Editor().x + StepCell(kClap, 7).x;
    // From the first step to the eighth, rising (or falling) from the bar's bottom to its top.
    const int yLow = Editor().y + yBottom - 2, yHigh = yLow - (DefaultSkin::kBarHeight - 4);
    const auto drag = [&](bool bRising) {
        m_screen.Drag(x0, bRising ? yLow : yHigh, x7, bRising ? yHigh : yLow, 14, 15ms);
    };
    drag(true);
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "the drag across the clap's row"));
    const Shot editor = GrabEditor("playing-painted-steps");

    // The saved steps: 0, 4, ... 28 (one a column) at rising velocities, and the clap's own 48.
    const KitRead kit = ReadKitFile(KitFile());
    ASSERT_EQ(kit.channels.size(), FactoryVoices().size());
    const std::vector<int> expected = {0, 4, 8, 12, 16, 20, 24, 28, 48};
    ASSERT_EQ(kit.channels[kClap].steps, expected) << "the drag does not paint one step a column";
    const std::vector<int>& velocities = kit.channels[kClap].velocities;
    EXPECT_LT(velocities[0], 30);
    EXPECT_GT(velocities[7], 100);
    for (size_t c = 1; c < 8; ++c)
        EXPECT_GT(velocities[c], velocities[c - 1]) << "column " << c;

    // The height of each bar: the rows of the step's cell lit in the bar's orange.
    for (int c = 0; c < 8; ++c)
    {
        int iHeight = 0;
        for (int y = yBottom; y > yBottom - DefaultSkin::kBarHeight; --y)
        {
            const uint32_t uPixel = editor.At(StepCell(kClap, c).x, y);
            if (((uPixel >> 16) & 0xFF) > 160 && (uPixel & 0xFF) < 110)
                iHeight = yBottom - y + 1;
        }
        EXPECT_NEAR(iHeight, velocities[size_t(c)] * DefaultSkin::kBarHeight / 127.0, 1.5) << "column " << c;
    }

    // Played: a hit on each painted step, an eighth of a second apart, each louder than the last.
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    const long lFrom = card.Frames();
    ASSERT_TRUE(card.WaitForFramesAfter(lFrom, 2 * kBar)) << program.Err();
    const Stereo heard = card.Heard();
    const std::vector<float> magnitudes = Magnitudes(heard);
    const std::vector<long> onsets = FindOnsets(magnitudes, SoundCard::kRate);
    const long lEighth = kBar / 16;
    const auto start = std::find_if(onsets.begin(), onsets.end(), [&](long l) {
        return l >= lFrom &&
               std::any_of(onsets.begin(), onsets.end(), [&](long m) { return std::labs(m - l - lEighth) < 100; }) &&
               std::none_of(onsets.begin(), onsets.end(), [&](long m) { return m < l && m > l - lEighth * 3; });
    });
    ASSERT_TRUE(start != onsets.end()) << "no painted step is heard";
    std::vector<float> peaks;
    for (long c = 0; c < 8; ++c)
    {
        const long lAt = *start + c * lEighth;
        peaks.push_back(*std::max_element(magnitudes.begin() + lAt, magnitudes.begin() + lAt + 2000));
        if (c > 0)
        {
            EXPECT_GT(peaks[size_t(c)], peaks[size_t(c) - 1]) << "step " << 4 * c << " is not louder";
        }
    }

    // The press on a step that is on turns nothing on or off: the painting alone changes the kit.
    drag(false);
    ASSERT_TRUE(ShowsChangedThenSaves(clean, "a drag begun on a step that is on"));
    const std::vector<int> fallen = ReadKitFile(KitFile()).channels[kClap].velocities;
    ASSERT_EQ(fallen.size(), expected.size());
    EXPECT_GT(fallen[0], 100);
    EXPECT_LT(fallen[7], 30);
}
} // namespace
