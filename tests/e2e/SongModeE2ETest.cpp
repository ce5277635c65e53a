// Song mode as a musician makes and hears a song in the shipped program: with Song Mode on and
// the transport stopped, the song length display and the song position display are turned with
// the wheel, and each bar's pattern is chosen with the pattern arrows. The song then plays
// live, Save keeps it in the kit, Bounce Song... renders it, and the next session plays it.
// Judged from outside: the card's frames, the kit file read by python3, the bounce read by
// sox, and the displays' pixels.
#include "CardDriver.h"
#include "KitEditDriver.h"
#include "KitFileDriver.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
using namespace E2E;

// The kit: one short tone at 200 beats a minute (a bar of 1.2 seconds), straight, whose
// patterns differ in how many hits a bar they hold: pattern 0 two, pattern 1 four, pattern 2
// eight, evenly from step 0 on.
constexpr double kTempo = 200.0;
constexpr double kBarSeconds = 1.2;

std::vector<int> StepsOf(int iPattern)
{
    std::vector<int> steps;
    for (int iStep = 0; iStep < 64; iStep += 32 >> iPattern)
        steps.push_back(iStep);
    return steps;
}

// The song the test makes: bar 2 plays pattern 1, bar 3 has none of its own and continues it,
// bar 4 plays pattern 2; then the song starts again.
const std::vector<int> kSongBars = {0, 1, 1, 2};

// The steps at which hits begin in each bar of the sound, the first bar from its frame 0 on: the
// step nearest each hit, -1 for a hit more than a millisecond off every step.
std::vector<std::vector<int>> StepsPerBar(const std::vector<float>& magnitudes, double dRate, size_t uBars)
{
    // A hit at frame 0 begins after the silence put before it.
    const long lLead = std::lround(dRate / 20.0);
    std::vector<float> padded(size_t(lLead), 0.0f);
    padded.insert(padded.end(), magnitudes.begin(), magnitudes.end());
    const double dStep = dRate * kBarSeconds / 64.0;
    std::vector<std::vector<int>> bars(uBars);
    for (long lOnset : FindOnsets(padded, long(dRate)))
    {
        const double dSteps = double(lOnset - lLead) / dStep;
        const long lStep = std::lround(dSteps);
        const size_t uBar = size_t(std::max(lStep, 0L) / 64);
        if (uBar < uBars)
            bars[uBar].push_back(std::fabs(dSteps - double(lStep)) * dStep <= dRate / 1000.0 ? int(lStep % 64) : -1);
    }
    return bars;
}

// The bars of the sound play the song's patterns in turn from its first bar on.
void JudgeSong(const std::vector<float>& magnitudes, double dRate, size_t uBars, const std::string& strWhere)
{
    SCOPED_TRACE(strWhere);
    ASSERT_GE(double(magnitudes.size()), double(uBars) * kBarSeconds * dRate) << "less than " << uBars << " bars";
    const std::vector<std::vector<int>> heard = StepsPerBar(magnitudes, dRate, uBars);
    for (size_t uBar = 0; uBar < uBars; ++uBar)
        EXPECT_EQ(heard[uBar], StepsOf(kSongBars[uBar % kSongBars.size()]))
            << "bar " << uBar + 1 << " does not play pattern " << kSongBars[uBar % kSongBars.size()];
}

class SongMode : public KitEditTest
{
protected:
    // A display of the master view as the screen shows it now.
    Shot Display(const char* pszRect) const
    {
        const ScreenRect area = MasterArea(pszRect);
        return m_screen.Grab({Editor().x + area.x, Editor().y + area.y, area.width, area.height});
    }
    // Does the action and waits until the display shows another picture than before it, and
    // keeps it for half a second; that picture, empty when it stayed as it was.
    Shot ChangeOf(const char* pszRect, const std::function<void()>& fnAction) const
    {
        const Shot before = Display(pszRect);
        fnAction();
        Shot now;
        if (!WaitFor([&] { return !Shot::SameCut((now = Display(pszRect)).pixels, before.pixels); }))
            return {};
        now.pixels = SettledPixels({MasterArea(pszRect)}, 5000ms, {now.pixels}).front();
        return now;
    }
    // Notches of the wheel over the ones digit of a display (negative: down), at a hand's pace.
    void Notches(const char* pszDisplay, const char* pszOnes, int iNotches) const
    {
        TurnWheelAt(MasterDisplayDigit(pszDisplay, pszOnes), iNotches, 100ms);
    }
    void ClickPatternUp() const { ClickEditor(StepperArrow("MasterPatternDisplayStepperRect")); }
};

// With Song Mode on, the length turned to four bars, bar 2 given pattern 1 and bar 4 pattern 2
// with the arrows (bar 3 continuing bar 2's), the song plays live bar by bar and starts again
// after bar 4; Save keeps it, Bounce Song... renders its four bars, and the next session, which
// opens the saved kit in song mode, plays it the same and records into each bar's pattern.
TEST_F(SongMode, BarsGivenPatternsWithTheArrowsPlayLiveAreSavedBouncedAndPlayedInTheNextSession)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("soxi"))
        GTEST_SKIP() << "sox is not installed";
    std::string strSteps;
    for (int iPattern = 0; iPattern < 3; ++iPattern)
        for (int iStep : StepsOf(iPattern))
            strSteps += "c['steps'][" + std::to_string(64 * iPattern + iStep) + "] |= 1 << 8\n";
    ASSERT_TRUE(InstallToneKit(kTempo, strSteps));

    SoundCard card(Root() / "card");
    Program& first = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(first));
    const char* pszBar = "MasterSongBarDisplayRect";
    const char* pszBarOnes = "MasterSongBarDisplayDigitRectOnes";
    const char* pszPattern = "MasterPatternDisplayRect";

    // Song mode shows bar 1 of a song one bar long; the length display turned to 4.
    const Shot barOne = ChangeOf(pszBar, [&] { ClickEditor(MasterControl("MasterSongModeButtonRect")); });
    ASSERT_FALSE(barOne.IsEmpty()) << "Song Mode shows no song bar";
    const Shot patternZero = Display(pszPattern);
    ASSERT_FALSE(ChangeOf("MasterSongLengthDisplayRect",
                          [&] { Notches("MasterSongLengthDisplayRect", "MasterSongLengthDisplayDigitRectOnes", 3); })
                     .IsEmpty())
        << "the song length does not change";
    // Bar 2 continues pattern 0 until the arrow gives it pattern 1.
    ASSERT_FALSE(ChangeOf(pszBar, [&] { Notches(pszBar, pszBarOnes, 1); }).IsEmpty()) << "the bar stays at 1";
    EXPECT_TRUE(Shot::SameCut(Display(pszPattern).pixels, patternZero.pixels)) << "bar 2 does not continue pattern 0";
    const Shot patternOne = ChangeOf(pszPattern, [&] { ClickPatternUp(); });
    ASSERT_FALSE(patternOne.IsEmpty()) << "the arrow does not choose pattern 1";
    // Bar 4 continues pattern 1 until the arrow gives it pattern 2.
    ASSERT_FALSE(ChangeOf(pszBar, [&] { Notches(pszBar, pszBarOnes, 2); }).IsEmpty()) << "the bar stays at 2";
    EXPECT_TRUE(Shot::SameCut(Display(pszPattern).pixels, patternOne.pixels)) << "bar 4 does not continue pattern 1";
    const Shot patternTwo = ChangeOf(pszPattern, [&] { ClickPatternUp(); });
    ASSERT_FALSE(patternTwo.IsEmpty()) << "the arrow does not choose pattern 2";
    // Back at bar 1, which plays pattern 0.
    const Shot back = ChangeOf(pszBar, [&] { Notches(pszBar, pszBarOnes, -3); });
    EXPECT_TRUE(Shot::SameCut(back.pixels, barOne.pixels)) << "the bar is not 1 again";
    EXPECT_TRUE(Shot::SameCut(Display(pszPattern).pixels, patternZero.pixels)) << "bar 1 does not show pattern 0";
    GrabEditor("song-mode-made");

    // Six bars live: the song and the start of its next round.
    const auto play = [&](const SoundCard& heardBy, Program& program, const std::string& strWhere) {
        const Stereo heard = HeardFromTheFirstSound(
            heardBy, [&] { ClickEditor(MasterControl("MasterPlayButtonRect")); }, 6 * kBarSeconds + 0.1);
        ClickEditor(MasterControl("MasterStopButtonRect"));
        ASSERT_FALSE(heard.left.empty()) << "the song is not heard\n" << program.Err();
        JudgeSong(Magnitudes(heard), double(SoundCard::kRate), 6, strWhere);
    };
    play(card, first, "played live");

    // Save keeps the song: bar 3 without a pattern of its own (-1).
    const auto before = fs::last_write_time(KitFile());
    ASSERT_TRUE(ChooseCommand("Save"));
    ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(KitFile()) != before; }, 10000ms)) << "Save wrote nothing";
    EXPECT_EQ(RunKitScript(KitFile(), "kit, channels = read_kit()\n"
                                      "print(kit['songmode'], kit['songlength'], *kit['song'][:6])\n"),
              "1 4 0 1 -1 2 -1 -1\n")
        << "song mode, length and the first bars' patterns";

    const fs::path song = BounceFile(first, "Bounce Song...", "Song");
    ASSERT_FALSE(song.empty());
    EXPECT_EQ(SoxInfo(song).lFrames, std::lround(4 * kBarSeconds * 44100.0)) << "the song's four bars";
    JudgeSong(SoxMagnitudes(song), 44100.0, 4, "the bounce");

    CloseWindow(EditorWindow());
    ASSERT_EQ(first.Wait(), 0) << first.Err();

    SoundCard secondCard(Root() / "card2");
    Program& second = Launch({}, secondCard.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(second));
    GrabEditor("song-mode-next-session");
    play(secondCard, second, "played in the next session");

    // Recording while the song plays a round and more: presses of the trigger button, at the
    // pace of a hand, become steps of the pattern of the bar each falls in, so bars 2 to 4's
    // patterns get steps at a press's velocity as well as bar 1's.
    ClickEditor(MasterControl("MasterRecordButtonRect"));
    const long lRecording = secondCard.Frames();
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    ASSERT_TRUE(secondCard.WaitForFramesAfter(lRecording, SoundCard::kRate / 4)) << second.Err();
    const EditorPoint trigger = StripControl(0, "ChannelBangButtonRect");
    m_screen.MoveTo(Editor().x + trigger.x, Editor().y + trigger.y);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 14; ++i)
    {
        std::this_thread::sleep_until(start + i * 400ms);
        m_screen.Button(1, true);
        std::this_thread::sleep_for(15ms);
        m_screen.Button(1, false);
    }
    ClickEditor(MasterControl("MasterStopButtonRect"));
    ClickEditor(MasterControl("MasterRecordButtonRect"));
    const auto beforeRecorded = fs::last_write_time(KitFile());
    ASSERT_TRUE(ChooseCommand("Save"));
    ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(KitFile()) != beforeRecorded; }, 10000ms))
        << "Save wrote nothing";
    const KitRead recorded = ReadKitFile(KitFile());
    ASSERT_EQ(recorded.channels.size(), 1u);
    for (int iPattern : {1, 2})
    {
        const std::map<int, int>& steps = recorded.channels[0].patterns.at(iPattern);
        EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [](const auto& step) { return step.second == 100; }))
            << "no press recorded into pattern " << iPattern;
    }
}
} // namespace
