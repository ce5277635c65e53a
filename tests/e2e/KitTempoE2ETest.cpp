// A kit plays at its own tempo once the shipped program has it, however it came: chosen with
// Open... of the command menu while another kit is open, or named on the command line. Heard
// from outside: the test's sound card keeps every frame the program plays, and the spacing of
// the hits in them is the tempo; the tempo display shows the same. Played again after a Stop in
// the middle of a bar, the pattern starts over from its first step.
#include "CardDriver.h"
#include "FileWorkflowsDriver.h"
#include "KitFileDriver.h"

namespace
{
using namespace E2E;

// How the kit reaches the program.
enum class Arrival
{
    OpenFromTheMenu,
    CommandLine,
};

class KitTempo : public FileWorkflowTest, public ::testing::WithParamInterface<Arrival>
{
};

TEST_P(KitTempo, TheEnginePlaysTheKitAtTheTempoItWasSavedWith)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    // The start-up kit plays at 120 beats a minute; the kit the user opens at 97.5 (a tempo
    // between whole beats), with only its closed hat heard: a hit every eighth note.
    InstallFactoryKit();
    const fs::path bundle = Home() / "Kits" / "Slow.tamboro";
    fs::create_directories(bundle.parent_path());
    fs::copy(StartupBundle(), bundle, fs::copy_options::recursive);
    std::ofstream(bundle / "Slow.tamboroproject", std::ios::binary).write("TmbrProj\x3F\xD0\x00\x00", 12);
    ASSERT_TRUE(PatchKitFile(KitFileOf(bundle), 97.5, MuteFactoryChannelsBut({FactoryKit::kClosedHat})));

    SoundCard card(Root() / "card");
    const bool bFromMenu = GetParam() == Arrival::OpenFromTheMenu;
    Program& program = Launch(bFromMenu ? std::vector<std::string>{} : std::vector<std::string>{bundle.string()},
                              card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));
    const std::vector<uint32_t> startTempo = TempoDisplay();
    if (bFromMenu)
    {
        const ::Window open = ChooseCommandForWindow("Open...");
        ASSERT_NE(open, 0u) << program.Err();
        ASSERT_TRUE(AnswerFileDialog(open, (bundle / "Slow.tamboroproject").string())) << program.Err();
        // The display follows the opened kit.
        EXPECT_TRUE(WaitFor([&] { return TempoDisplay() != startTempo; }, 10000ms)) << "the tempo display stays";
    }
    GrabEditor(std::string("kit-tempo-") + (bFromMenu ? "opened" : "command-line"));

    // The hits of three seconds as the card hears them from the play click on (a bar and a fifth
    // at 97.5, a bar and a half at 120); Stop ends them in the second bar.
    const auto playThreeSeconds = [&] {
        const long lFrom = card.Frames();
        ClickEditor(MasterControl("MasterPlayButtonRect"));
        EXPECT_TRUE(card.WaitForFramesAfter(lFrom, 3 * SoundCard::kRate)) << program.Out() << program.Err();
        ClickEditor(MasterControl("MasterStopButtonRect"));
        return FindOnsets(card.Magnitudes(lFrom, lFrom + 3 * SoundCard::kRate), SoundCard::kRate);
    };
    const std::vector<long> onsets = playThreeSeconds();
    ASSERT_GE(onsets.size(), 6u) << "the hat is not heard";
    // The hat plays on every other sixteenth but the last two: its shortest gap is an eighth.
    const double dTempo = TempoOfGrid(onsets, SoundCard::kRate, 0.5);
    std::printf("[ heard    ] %zu hits at %.2f beats a minute\n", onsets.size(), dTempo);
    EXPECT_NEAR(dTempo, 97.5, 0.2) << "the engine plays another tempo than the kit's";

    // Once the last hit has rung out, Play starts from the first step again: the hits follow
    // the first one as they did the first time (the bar's gap after the last hit included).
    ASSERT_TRUE(card.WaitForFramesAfter(card.Frames(), SoundCard::kRate / 2)) << program.Err();
    const std::vector<long> again = playThreeSeconds();
    ASSERT_GE(again.size(), 6u) << "the hat is not heard after a Stop";
    for (size_t i = 1; i < std::min(again.size(), onsets.size()); ++i)
        EXPECT_NEAR(double(again[i] - again[0]), double(onsets[i] - onsets[0]), SoundCard::kRate / 200.0)
            << "hit " << i << " after Play again";
}

INSTANTIATE_TEST_SUITE_P(E2E, KitTempo, ::testing::Values(Arrival::OpenFromTheMenu, Arrival::CommandLine),
                         [](const ::testing::TestParamInfo<Arrival>& param) {
                             return std::string(param.param == Arrival::OpenFromTheMenu ? "OpenFromTheMenu"
                                                                                        : "CommandLine");
                         });
} // namespace
