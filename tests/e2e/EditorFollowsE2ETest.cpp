// The editor follows the document, as a musician sees and hears it in the shipped program: the
// info panel shows and edits the channel chosen in the list, the pattern display follows the
// stepper, a click on the MIDI area leaves the editor as it was, hits played on a channel's
// trigger button while recording become steps, and a step clicked while another pattern is
// queued plays in the pattern it was clicked in. Judged from the saved kit file (read by
// python), the screen's pixels and the render log.
#include "ProgramDriver.h"
#include "KitFileDriver.h"
#include "MenuDriver.h"

#include <algorithm>
#include <map>

namespace
{
using namespace E2E;
using namespace E2E::FactoryKit;

// The channels of a saved kit file (KitFileDriver.h): their notes, pitches and the steps of
// every pattern.
std::vector<KitChannelRead> ReadKit(const fs::path& kit)
{
    return ReadKitFile(kit).channels;
}

// A rectangle of pixels of a shot, for comparing what one place showed at two moments.
std::vector<uint32_t> Cut(const Shot& shot, int x, int y, int w, int h)
{
    std::vector<uint32_t> pixels;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx)
            pixels.push_back(shot.At(xx, yy));
    return pixels;
}

bool Same(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    return Shot::SameCut(a, b);
}

class EditorFollows : public ProgramTest
{
protected:
    // Launches the program on the factory kit (at another tempo when one is given) and waits
    // for its editor.
    bool Start(double dTempo = std::nan(""))
    {
        InstallFactoryKit();
        if (!std::isnan(dTempo) && !PatchKitFile(KitFile(), dTempo))
            return false;
        m_pProgram = &Launch();
        return WaitForEditor(*m_pProgram);
    }

    // "Save" of the command menu (the folder icon), chosen with the keyboard: the kit file is
    // written in place. True once the file changed.
    bool SaveKit()
    {
        const auto before = fs::last_write_time(KitFile());
        const MenuDriver menus(m_screen);
        if (!menus.OpenCommandMenu(Editor()))
            return false;
        menus.KeyToEntry("Save");
        return WaitFor([&] { return fs::last_write_time(KitFile()) != before; }, 10000ms);
    }

    // The pattern display's digit cell ("Tens" or "Ones") as the screen shows it now.
    static ScreenRect PatternDigit(const char* pszCell)
    {
        return MasterDisplayCell("MasterPatternDisplayRect", pszCell);
    }
    // The ones digit cell alone, grabbed straight from the screen (quick enough to follow a
    // flash of 50 ms frames).
    std::vector<uint32_t> OnesNow() const { return PixelsAt(PatternDigit("MasterPatternDisplayDigitRectOnes")); }

    // What the ones digit showed from a pattern step while playing until it settled: frames
    // that showed the queued pattern's digit, the playing one's, or neither clearly (the
    // flash at a low level), and the digit it settled on.
    struct QueuedFlash
    {
        int iFlashing = 0;
        int iQueued = 0;
        int iPlaying = 0;
        std::vector<uint32_t> steady;
    };
    QueuedFlash WatchQueuedFlash(const std::vector<uint32_t>& playing) const
    {
        // Frames from the step on, until the digit stays the same for half a second.
        std::vector<std::vector<uint32_t>> frames;
        int iSame = 0;
        WaitFor(
            [&] {
                frames.push_back(OnesNow());
                iSame =
                    frames.size() > 1 && Same(frames.back(), frames[frames.size() - 2]) && !Same(frames.back(), playing)
                        ? iSame + 1
                        : 0;
                std::this_thread::sleep_for(10ms);
                return iSame >= 40;
            },
            8000ms);
        QueuedFlash flash;
        flash.steady = frames.back();
        // Where the two digits differ, the brighter of the two is the lit glyph: a frame that
        // shows a digit at the flash's level a has moved a part a from the other digit's picture
        // towards its own on the pixels only that digit lights.
        const auto lightness = [](uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); };
        const auto level = [&](const std::vector<uint32_t>& frame, const std::vector<uint32_t>& own,
                               const std::vector<uint32_t>& other) {
            double dSum = 0.0;
            int iCount = 0;
            for (size_t i = 0; i < frame.size() && i < own.size() && i < other.size(); ++i)
            {
                const int iOwn = lightness(own[i]), iOther = lightness(other[i]);
                if (iOwn - iOther < 90)
                    continue;
                dSum += std::clamp(double(lightness(frame[i]) - iOther) / double(iOwn - iOther), 0.0, 1.0);
                ++iCount;
            }
            return iCount > 0 ? dSum / iCount : 0.0;
        };
        // The frames from the first that no longer shows the playing digit steadily up to the
        // settled digit.
        size_t uFirst = 0;
        while (uFirst < frames.size() && Same(frames[uFirst], playing))
            ++uFirst;
        size_t uLast = frames.size();
        while (uLast > uFirst && Same(frames[uLast - 1], flash.steady))
            --uLast;
        for (size_t i = uFirst; i < uLast; ++i)
        {
            const double dQueued = level(frames[i], flash.steady, playing);
            const double dPlaying = level(frames[i], playing, flash.steady);
            ++flash.iFlashing;
            flash.iQueued += dQueued > 0.3 && dQueued > 2.0 * dPlaying ? 1 : 0;
            flash.iPlaying += dPlaying > 0.3 && dPlaying > 2.0 * dQueued ? 1 : 0;
        }
        return flash;
    }
    std::vector<uint32_t> Tens() const { return PixelsAt(PatternDigit("MasterPatternDisplayDigitRectTens")); }
    // Waits until the ones digit stays the same for half a second; returns it.
    std::vector<uint32_t> SteadyOnes() const
    {
        return SettledPixels({PatternDigit("MasterPatternDisplayDigitRectOnes")}, 6000ms).front();
    }

    void StepPattern(bool bUp) { ClickEditor(StepperArrow("MasterPatternDisplayStepperRect", bUp)); }
    // Steps the pattern while stopped, where the engine takes it at once, and waits until the
    // display shows it; false when it stays.
    bool StepPatternShown(bool bUp)
    {
        const std::vector<uint32_t> was = OnesNow();
        StepPattern(bUp);
        return WaitFor([&] { return !Same(OnesNow(), was); });
    }

    Program* m_pProgram = nullptr;
};

TEST_F(EditorFollows, TheInfoPanelShowsTheSelectedChannelAndItsPitchSliderEditsThatChannel)
{
    E2E_REQUIRE_SCREEN();
    ASSERT_TRUE(Start());
    const std::vector<KitChannelRead> factory = ReadKit(KitFile());
    ASSERT_EQ(factory.size(), 10u);
    ASSERT_EQ(factory[kRim].iNote, NoteOf(kRim)) << "channel 8 is the rim";

    ClickEditor(StripBody(0));
    const ::Window panel = ClickForWindow(MasterControl("MasterInfoButtonRect"), "info panel");
    ASSERT_NE(panel, 0u) << m_pProgram->Err();
    WaitForPainted(panel);
    const DefaultSkin::RectEntry note = SkinRect("InfoPanelMIDINoteComboBoxRect");
    const auto Label = [&](const Shot& shot) { return Cut(shot, 12, 8, 120, 18); };
    const auto Note = [&](const Shot& shot) { return Cut(shot, note.x, note.y, note.width - 20, note.height); };
    const Shot first = m_screen.Grab(panel);
    first.Save("editor-follows-info-channel-1");

    // Channel 8 chosen in the list: the panel names it and shows its note.
    ClickEditor(StripBody(kRim));
    Shot eighth;
    EXPECT_TRUE(WaitFor([&] {
        eighth = m_screen.Grab(panel);
        return !Same(Label(eighth), Label(first)) && !Same(Note(eighth), Note(first));
    })) << "the info panel still shows the first channel";
    eighth.Save("editor-follows-info-channel-8");

    // A click on a step of the first strip selects that channel too; a click on the eighth
    // strip's body takes the panel back.
    ClickEditor(StepCell(0, 1));
    EXPECT_TRUE(WaitFor([&] {
        const Shot now = m_screen.Grab(panel);
        return Same(Label(now), Label(first)) && Same(Note(now), Note(first));
    })) << "a click on the first strip's step does not select its channel";
    ClickEditor(StripBody(kRim));
    EXPECT_TRUE(WaitFor([&] {
        const Shot now = m_screen.Grab(panel);
        return Same(Label(now), Label(eighth)) && Same(Note(now), Note(eighth));
    })) << "the info panel does not come back to the eighth channel";

    // A click far right in the pitch slider's track puts the handle there: channel 8 only.
    const DefaultSkin::RectEntry pitch = SkinRect("InfoPanelPitchSliderRect");
    const ScreenRect where = m_screen.Rect(panel);
    m_screen.Click(where.x + pitch.x + pitch.width - 12, where.y + pitch.y + pitch.height / 2);
    // The save comes after the click in the program's input: the file has the edit or never will.
    ASSERT_TRUE(SaveKit()) << m_pProgram->Err();
    m_screen.Grab(panel).Save("editor-follows-info-pitch-edited");
    const std::vector<KitChannelRead> saved = ReadKit(KitFile());
    ASSERT_EQ(saved.size(), 10u);
    EXPECT_GT(saved[kRim].iPitch, 1000) << "the rim's pitch";
    for (size_t i = 0; i < saved.size(); ++i)
    {
        if (i != kRim)
        {
            EXPECT_EQ(saved[i].iPitch, factory[i].iPitch) << "channel " << i + 1 << " was not chosen";
        }
    }
}

TEST_F(EditorFollows, ThePatternDisplayFollowsTheStepperStoppedAndPlaying)
{
    E2E_REQUIRE_SCREEN();
    ASSERT_TRUE(Start());
    const std::vector<uint32_t> zero = SteadyOnes();
    ASSERT_TRUE(Same(Tens(), zero)) << "the display starts at 00";

    // Stopped: the engine takes the pattern at once.
    StepPattern(true);
    const std::vector<uint32_t> one = SteadyOnes();
    GrabEditor("editor-follows-pattern-01");
    EXPECT_FALSE(Same(one, zero)) << "the display still shows 00";
    EXPECT_TRUE(Same(Tens(), zero));
    StepPattern(false);
    EXPECT_TRUE(Same(SteadyOnes(), zero)) << "back to 00";
    StepPattern(true);
    EXPECT_TRUE(Same(SteadyOnes(), one));

    // Playing: the next pattern waits for the end of the bar and flashes until then, showing
    // its own number, never the playing one's. A bar that ends right after the click shows
    // little flashing: then the next step is tried.
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    std::vector<uint32_t> playing = one;
    bool bFlashSeen = false;
    for (int iTry = 0; iTry < 3 && !bFlashSeen; ++iTry)
    {
        SCOPED_TRACE("step " + std::to_string(iTry + 2));
        StepPattern(true);
        const QueuedFlash flash = WatchQueuedFlash(playing);
        std::printf("[ flash    ] %d frames before the switch: %d of the queued pattern, %d of the playing one\n",
                    flash.iFlashing, flash.iQueued, flash.iPlaying);
        EXPECT_EQ(flash.iPlaying, 0) << "the flashing display shows the playing pattern's number";
        EXPECT_FALSE(Same(flash.steady, playing)) << "the display stays on the pattern before the step";
        EXPECT_FALSE(Same(flash.steady, zero));
        bFlashSeen = flash.iQueued >= 3;
        playing = flash.steady;
    }
    EXPECT_TRUE(bFlashSeen) << "a queued pattern does not flash its number";
    GrabEditor("editor-follows-pattern-playing");
    ClickEditor(MasterControl("MasterStopButtonRect"));

    // Stopped again: the arrows go down to 00 and stay there, then up through every pattern to
    // 99, each click showing the next.
    for (int i = 0; i < 6; ++i)
        StepPattern(false);
    ASSERT_TRUE(WaitFor([&] { return Same(OnesNow(), zero) && Same(Tens(), zero); })) << "the arrows do not reach 00";
    for (int iPattern = 1; iPattern <= 99; ++iPattern)
    {
        const std::vector<uint32_t> before = OnesNow();
        StepPattern(true);
        ASSERT_TRUE(WaitFor([&] { return !Same(OnesNow(), before); }))
            << "the arrow does not go on from pattern " << iPattern - 1;
    }
    EXPECT_TRUE(WaitFor([&] { return Same(Tens(), OnesNow()) && !Same(OnesNow(), zero); }))
        << "the last pattern is not 99";
    GrabEditor("editor-follows-pattern-99");
}

TEST_F(EditorFollows, AClickOnTheMidiAreaIsAClickAndTheNextClickEditsAStep)
{
    E2E_REQUIRE_SCREEN();
    ASSERT_TRUE(Start());
    std::vector<KitChannelRead> factory = ReadKit(KitFile());
    ASSERT_FALSE(factory.empty());
    ASSERT_FALSE(factory[0].patterns[0].count(4)) << "the kick's step 4 starts off";

    const EditorPoint midi = MasterControl("MasterMidiDragRect");
    ClickEditor(midi);
    // The drag that the press began ends at the release: no one holds the pointer then.
    ASSERT_TRUE(m_screen.WaitUntilPointerFree()) << "the MIDI area keeps the pointer after its click";
    // A tap as quick as a touchpad's: the button is up again before the program hears of the
    // press, and no drag may begin.
    m_screen.MoveTo(Editor().x + midi.x, Editor().y + midi.y);
    std::this_thread::sleep_for(20ms);
    m_screen.Button(1, true);
    m_screen.Button(1, false);
    ASSERT_TRUE(m_screen.WaitUntilPointerFree()) << "the MIDI area keeps the pointer after a quick tap";
    const EditorPoint cell = StepCell(0, 1); // step 4 of the first strip, in the view of 16 cells
    const Shot before = GrabEditor();
    ClickEditor(cell);
    // The step lights: the program has taken the click, and drawn whatever followed it.
    const auto cellChanged = [&] {
        const Shot now = GrabEditor();
        int iChanged = 0;
        for (int y = cell.y - DefaultSkin::kStepHeight / 2 + 2; y < cell.y + DefaultSkin::kStepHeight / 2 - 2; ++y)
            for (int x = cell.x - DefaultSkin::kStepWidth / 2 + 2; x < cell.x + DefaultSkin::kStepWidth / 2 - 2; ++x)
                iChanged += Shot::Distance(now.At(x, y), before.At(x, y)) > 40;
        return iChanged > 20;
    };
    EXPECT_TRUE(WaitFor(cellChanged)) << "the click after the MIDI click does not light the step";
    WaitForPainted(EditorWindow());

    // No insertion line across the channel list: no row painted in the accent colour from
    // side to side.
    const Shot shot = GrabEditor("editor-follows-after-midi-click");
    int iLineRows = 0;
    for (int y = DefaultSkin::kChannelTopHeight; y < DefaultSkin::kChannelViewHeight; ++y)
    {
        int iAccent = 0;
        for (int x = 0; x < DefaultSkin::kStripWidth; ++x)
            iAccent += Shot::Distance(shot.At(x, y), DefaultSkin::kAccent) <= 24;
        iLineRows += iAccent > DefaultSkin::kStripWidth / 2;
    }
    EXPECT_EQ(iLineRows, 0) << "an insertion line stays drawn";

    ASSERT_TRUE(SaveKit()) << "the program takes no more input\n" << m_pProgram->Err();
    std::vector<KitChannelRead> saved = ReadKit(KitFile());
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(saved[0].patterns[0].count(4)) << "the click after the MIDI click was swallowed";
}

TEST_F(EditorFollows, EightHitsOnTheTriggerButtonWhileRecordingBecomeEightSteps)
{
    E2E_REQUIRE_SCREEN();
    // At 40 beats a minute a step lasts 94 ms: a hit may come late by the time a loaded
    // machine takes to hand the program its click, and still land within two steps.
    ASSERT_TRUE(Start(40.0));
    std::vector<KitChannelRead> factory = ReadKit(KitFile());
    ASSERT_FALSE(factory.empty());
    ASSERT_TRUE(StepPatternShown(true)); // pattern 1: empty

    // Stopped and not recording, the trigger button plays its channel all the same (and
    // writes no step: the count of recorded hits below).
    const EditorPoint bang = StripControl(kKick, "ChannelBangButtonRect");
    const unsigned uBefore = LastLogTime(1);
    ClickEditor(bang);
    EXPECT_TRUE(WaitFor([&] { return PeakSince(1, uBefore + 1) > 0.05; }, 8000ms))
        << "the trigger button plays nothing while not recording";

    ASSERT_TRUE(ClickMasterButton("MasterRecordButtonRect")) << "Record does not show itself on";
    ASSERT_TRUE(StartPlaying()) << "the pattern does not play\n" << m_pProgram->Err();

    // Eight hits a quaver apart at 40 beats a minute, eight steps apart: the time between them
    // is the rhythm played, each press as short as a drummer's.
    m_screen.MoveTo(Editor().x + bang.x, Editor().y + bang.y);
    const auto start = std::chrono::steady_clock::now() + 100ms;
    for (int i = 0; i < 8; ++i)
    {
        std::this_thread::sleep_until(start + i * 750ms);
        m_screen.Button(1, true);
        std::this_thread::sleep_for(15ms);
        m_screen.Button(1, false);
    }
    // The program takes the clicks in the order they came: the last hit before the Stop.
    ASSERT_TRUE(ClickMasterButton("MasterStopButtonRect")) << "Stop does not show itself taken";
    ASSERT_TRUE(ClickMasterButton("MasterRecordButtonRect")) << "Record does not show itself off";
    GrabEditor("editor-follows-recorded");

    ASSERT_TRUE(SaveKit()) << m_pProgram->Err();
    std::vector<KitChannelRead> saved = ReadKit(KitFile());
    ASSERT_FALSE(saved.empty());
    const std::map<int, int> hits = saved[0].patterns[1];
    ASSERT_EQ(hits.size(), 8u) << "every hit is a step";
    std::vector<int> steps;
    for (const auto& [iStep, iVelocity] : hits)
    {
        steps.push_back(iStep);
        EXPECT_EQ(iVelocity, 100) << "step " << iStep;
    }
    // Around the bar, each hit lies about eight steps after the one before.
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const int iGap = (steps[(i + 1) % steps.size()] - steps[i] + 64) % 64;
        EXPECT_GE(iGap, 6) << "after step " << steps[i];
        EXPECT_LE(iGap, 10) << "after step " << steps[i];
    }
    EXPECT_EQ(saved[0].patterns[0], factory[0].patterns[0]) << "the pattern that did not play is as it was";
}

// The grid shows a queued pattern at once, while the engine plays the old one to the end of the
// bar: a step clicked then belongs to the queued pattern, and plays there, not in the old one.
TEST_F(EditorFollows, AStepClickedWhileAPatternIsQueuedPlaysInThePatternItWasClickedIn)
{
    E2E_REQUIRE_SCREEN();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(StepPatternShown(true)); // pattern 1, empty, stopped
    const unsigned uPlayed = LastLogTime(1);
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    EXPECT_LT(PeakOfSpan(1, uPlayed, 1500), 0.001) << "pattern 1 starts empty";

    StepPattern(true); // pattern 2 queued
    ClickEditor(StepCell(0, 0));
    const unsigned uClicked = LastLogTime(1);
    GrabEditor("editor-follows-step-in-queued-pattern");
    // Pattern 2 plays from the next bar on: its kick sounds.
    EXPECT_TRUE(WaitFor([&] { return PeakSince(1, uClicked + 1) > 0.05; }, 8000ms))
        << "the step does not play in the pattern it was clicked in";

    // Back to pattern 1, which must have stayed empty.
    StepPattern(false);
    const unsigned uBack = LastLogTime(1);
    ASSERT_TRUE(WaitFor([&] { return LastLogTime(1) > uBack + 7000; }, 12000ms));
    EXPECT_LT(PeakSince(1, uBack + 3500), 0.001) << "the step also plays in the pattern that was playing";
    ClickEditor(MasterControl("MasterStopButtonRect"));
}
} // namespace
