// Every wheel notch a musician turns counts, however fast they come: ten notches on the pattern
// arrows while the kit plays move the pattern ten places, although the engine takes the queued
// pattern only once a block; ten notches on the song bar display while stopped move the song
// position ten bars. Judged from the displays' pixels once the program has settled.
#include "KitFileDriver.h"
#include "ProgramDriver.h"

namespace
{
using namespace E2E;

class WheelNotches : public ProgramTest
{
protected:
    static bool Same(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) { return Shot::SameCut(a, b); }
    // Waits until the display's digits stay the same for half a second (a queued pattern
    // flashes); returns them, most significant first.
    std::vector<std::vector<uint32_t>> SteadyDigits(const char* pszDisplay, const std::vector<const char*>& cells) const
    {
        std::vector<ScreenRect> areas;
        for (const char* pszCell : cells)
            areas.push_back(MasterDisplayCell(pszDisplay, pszCell));
        return SettledPixels(areas, 8000ms);
    }
};

TEST_F(WheelNotches, TenQuickNotchesOnThePatternArrowsWhilePlayingMoveTenPatterns)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const char* pszDisplay = "MasterPatternDisplayRect";
    const std::vector<const char*> cells = {"MasterPatternDisplayDigitRectTens", "MasterPatternDisplayDigitRectOnes"};

    // The pictures of 0 and 1, from the display at 00 and, one click up, at 01.
    const std::vector<std::vector<uint32_t>> start = SteadyDigits(pszDisplay, cells);
    const std::vector<uint32_t> zero = start[1];
    ASSERT_TRUE(Same(start[0], zero)) << "the display starts at 00";
    const EditorPoint arrows = StepperArrow("MasterPatternDisplayStepperRect");
    ClickEditor(arrows);
    const std::vector<std::vector<uint32_t>> first = SteadyDigits(pszDisplay, cells);
    const std::vector<uint32_t> one = first[1];
    ASSERT_TRUE(Same(first[0], zero));
    ASSERT_FALSE(Same(one, zero)) << "a click on the up arrow does not step";

    // Playing, ten notches 20 ms apart: faster than the engine takes a queued pattern.
    ASSERT_TRUE(StartPlaying()) << "the pattern does not play\n" << program.Err();
    TurnWheelAt(arrows, 10, 20ms);
    // Stopped, the engine takes the queued pattern at once: the display settles on it.
    ClickEditor(MasterControl("MasterStopButtonRect"));
    const std::vector<std::vector<uint32_t>> reached = SteadyDigits(pszDisplay, cells);
    GrabEditor("wheel-notches-pattern");
    EXPECT_TRUE(Same(reached[0], one) && Same(reached[1], one)) << "the pattern is not 11: notches were lost";
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}

TEST_F(WheelNotches, TenQuickNotchesOnTheSongBarDisplayMoveTenBars)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    // A song of 40 bars.
    ASSERT_TRUE(PatchKitFile(KitFile(), std::nan(""), {{-1, "songlength", 40}}));
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    ClickEditor(MasterControl("MasterSongModeButtonRect"));
    const char* pszDisplay = "MasterSongBarDisplayRect";
    const std::vector<const char*> cells = {"MasterSongBarDisplayDigitRectHundreds",
                                            "MasterSongBarDisplayDigitRectTens", "MasterSongBarDisplayDigitRectOnes"};
    // Bar 1 shows 001: the pictures of 0 and 1.
    const std::vector<std::vector<uint32_t>> start = SteadyDigits(pszDisplay, cells);
    const std::vector<uint32_t> zero = start[0];
    const std::vector<uint32_t> one = start[2];
    ASSERT_TRUE(Same(start[1], zero));
    ASSERT_FALSE(Same(one, zero)) << "song mode shows no song bar";

    // Over the ones digit: a notch is one bar.
    const EditorPoint at = MasterDisplayDigit(pszDisplay, "MasterSongBarDisplayDigitRectOnes");
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        SCOPED_TRACE("round " + std::to_string(iRound + 1));
        TurnWheelAt(at, 10, 20ms);
        const std::vector<std::vector<uint32_t>> reached = SteadyDigits(pszDisplay, cells);
        GrabEditor("wheel-notches-song-bar-" + std::to_string(iRound + 1));
        // Bars 11, 21, 31.
        EXPECT_TRUE(Same(reached[0], zero));
        EXPECT_TRUE(Same(reached[2], one)) << "notches were lost";
        if (iRound == 0)
            EXPECT_TRUE(Same(reached[1], one)) << "notches were lost";
        else
            EXPECT_FALSE(Same(reached[1], zero) || Same(reached[1], one)) << "notches were lost";
    }
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}
} // namespace
