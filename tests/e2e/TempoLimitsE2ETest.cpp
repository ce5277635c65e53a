// The tempo stays within 20 and 240 beats a minute. The wheel on the tempo display's digits
// past either limit stops there: the kit saved afterwards says so, and the card hears the
// pattern at that tempo.
#include "CardDriver.h"
#include "FileWorkflowsDriver.h"
#include "KitFileDriver.h"

namespace
{
using namespace E2E;

// The tempo a kit opens with, then the wheel turned or a drag made on the ones digit of the
// tempo display past a limit, and where the tempo must stop. A notch or 20 pixels of a drag
// is one beat a minute on every digit before the point.
struct LimitCase
{
    const char* pszName;
    double dStart;
    bool bDrag;
    int iDirection; // up > 0
    double dExpected;
};
void PrintTo(const LimitCase& limit, std::ostream* pOut)
{
    *pOut << limit.pszName;
}

// A kit of one hat, the tempo display, a save and what the card hears.
class TempoTest : public FileWorkflowTest
{
protected:
    // A copy of the factory kit in the user's kits folder at the tempo with only the
    // closed hat heard: a hit every eighth note.
    fs::path MakeHatKit(const std::string& strName, double dTempo)
    {
        InstallFactoryKit();
        const fs::path bundle = Home() / "Kits" / (strName + ".tamboro");
        fs::create_directories(bundle.parent_path());
        fs::copy(StartupBundle(), bundle, fs::copy_options::recursive);
        EXPECT_TRUE(PatchKitFile(KitFileOf(bundle), dTempo, MuteFactoryChannelsBut({FactoryKit::kClosedHat})));
        return bundle;
    }

    // The centre of a digit of the tempo display.
    static EditorPoint TempoDigit(const char* pszDigitRect)
    {
        return MasterDisplayDigit("MasterTempoDisplayRect", pszDigitRect);
    }

    // Waits until the display has stopped changing (the wheel's notches are applied in turn).
    std::vector<uint32_t> SteadyTempoDisplay() const
    {
        std::vector<uint32_t> last = TempoDisplay();
        int iSteady = 0;
        WaitFor([&] {
            const std::vector<uint32_t> now = TempoDisplay();
            iSteady = now == last ? iSteady + 1 : 0;
            last = now;
            return iSteady >= 20;
        });
        return last;
    }

    // Saves the kit under a new name with Save As... and reads the tempo it was saved with
    // (NaN when no kit came).
    double SavedTempo(Program& program, const std::string& strName)
    {
        const fs::path kitFile = SaveKitAs(program, Root() / (strName + ".tamboro"));
        return kitFile.empty() ? std::nan("") : ReadKitFile(kitFile).dTempo;
    }

    // Plays for dSeconds as the card hears them from the play click on; the tempo of the
    // hat's eighth notes in it (0 when fewer than iAtLeast hits were heard).
    double HeardTempo(Program& program, SoundCard& card, double dSeconds, size_t uAtLeast)
    {
        const long lFrom = card.Frames();
        const long lFrames = long(dSeconds * double(SoundCard::kRate));
        ClickEditor(MasterControl("MasterPlayButtonRect"));
        const bool bHeard = card.WaitForFramesAfter(lFrom, lFrames, 60000ms);
        ClickEditor(MasterControl("MasterStopButtonRect"));
        if (!bHeard)
        {
            ADD_FAILURE() << "the card heard too little\n" << program.Out() << program.Err();
            return 0.0;
        }
        const std::vector<long> onsets = FindOnsets(card.Magnitudes(lFrom, lFrom + lFrames), SoundCard::kRate);
        if (onsets.size() < uAtLeast)
        {
            ADD_FAILURE() << "the hat is heard " << onsets.size() << " times";
            return 0.0;
        }
        const double dTempo = TempoOfGrid(onsets, SoundCard::kRate, 0.5);
        std::printf("[ heard    ] %zu hits at %.2f beats a minute\n", onsets.size(), dTempo);
        return dTempo;
    }
};

class TempoLimits : public TempoTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(TempoLimits, TheWheelOrADragPastALimitStopsThereAndPlaysThere)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    const LimitCase& limit = GetParam();
    const fs::path bundle = MakeHatKit("Hat", limit.dStart);
    SoundCard card(Root() / "card");
    Program& program = Launch({bundle.string()}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));
    const std::vector<uint32_t> start = TempoDisplay();

    const EditorPoint ones = TempoDigit("MasterTempoDisplayDigitRectOnes");
    const unsigned uWheel = limit.iDirection > 0 ? 4 : 5;
    if (limit.bDrag)
    {
        // Pressed on the digit and dragged 300 pixels (fifteen steps) up or down.
        const int x = Editor().x + ones.x, y = Editor().y + ones.y;
        m_screen.Drag(x, y, x, y - limit.iDirection * 300, 30, 10ms);
    }
    else
        for (int i = 0; i < 6; ++i)
            ClickEditor(ones, uWheel);
    ASSERT_TRUE(WaitFor([&] { return TempoDisplay() != start; }, 10000ms)) << "the tempo display stays";
    SteadyTempoDisplay();
    GrabEditor(std::string("tempo-limit-") + limit.pszName);

    // One more notch past the limit changes nothing on the display.
    const std::vector<uint32_t> atLimit = TempoDisplay();
    ClickEditor(ones, uWheel);
    EXPECT_EQ(SteadyTempoDisplay(), atLimit) << "the display moves past the limit";

    // The pattern as the card hears it: the hat's eighth notes at the limit. At 20 a bar lasts
    // twelve seconds: five hits take six and a half.
    const double dHeard =
        limit.dExpected > 100.0 ? HeardTempo(program, card, 3.0, 6) : HeardTempo(program, card, 6.5, 4);
    EXPECT_NEAR(dHeard, limit.dExpected, limit.dExpected * 0.01) << "the engine plays another tempo than the limit";

    EXPECT_NEAR(SavedTempo(program, "Saved"), limit.dExpected, 0.001) << "the kit is saved with another tempo";
}

INSTANTIATE_TEST_SUITE_P(E2E, TempoLimits,
                         ::testing::Values(LimitCase{"WheelAbove240", 237.0, false, 1, 240.0},
                                           LimitCase{"DragAbove240", 232.0, true, 1, 240.0},
                                           LimitCase{"WheelBelow20", 23.0, false, -1, 20.0},
                                           LimitCase{"DragBelow20", 28.0, true, -1, 20.0}),
                         [](const ::testing::TestParamInfo<LimitCase>& param) {
                             return std::string(param.param.pszName);
                         });

// A kit whose file says a tempo beyond the limits (written by hand or by another program)
// opens at the nearest limit: shown, played and saved so.
struct SavedBeyondCase
{
    const char* pszName;
    double dInFile;
    double dExpected;
};
void PrintTo(const SavedBeyondCase& beyond, std::ostream* pOut)
{
    *pOut << beyond.pszName;
}

class KitTempoBeyondLimits : public TempoTest, public ::testing::WithParamInterface<SavedBeyondCase>
{
};

TEST_P(KitTempoBeyondLimits, AKitSavedBeyondALimitOpensAtTheLimit)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    const SavedBeyondCase& beyond = GetParam();
    const fs::path bundle = MakeHatKit("Beyond", beyond.dInFile);
    SoundCard card(Root() / "card");
    Program& program = Launch({bundle.string()}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));
    GrabEditor(std::string("tempo-beyond-") + beyond.pszName);

    const double dHeard =
        beyond.dExpected > 100.0 ? HeardTempo(program, card, 3.0, 6) : HeardTempo(program, card, 6.5, 4);
    EXPECT_NEAR(dHeard, beyond.dExpected, beyond.dExpected * 0.01) << "the engine plays another tempo than the limit";
    EXPECT_NEAR(SavedTempo(program, "Saved"), beyond.dExpected, 0.001) << "the kit is saved with another tempo";
}

INSTANTIATE_TEST_SUITE_P(E2E, KitTempoBeyondLimits,
                         ::testing::Values(SavedBeyondCase{"Above240", 300.0, 240.0},
                                           SavedBeyondCase{"Below20", 10.0, 20.0}),
                         [](const ::testing::TestParamInfo<SavedBeyondCase>& param) {
                             return std::string(param.param.pszName);
                         });
} // namespace
