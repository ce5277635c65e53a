// A kit plays at its own tempo once the shipped program has it, however it came: chosen with
// Open... of the command menu while another kit is open, or named on the command line. Heard
// from outside: the test's sound card keeps every frame the program plays, and the spacing of
// the hits in them is the tempo; the tempo display shows the same.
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
    // The start-up kit plays at 120 beats a minute; the kit the user opens at 90, with only its
    // closed hat heard: a hit every eighth note.
    InstallFactoryKit();
    const fs::path bundle = Home() / "Kits" / "Slow.tamboro";
    fs::create_directories(bundle.parent_path());
    fs::copy(StartupBundle(), bundle, fs::copy_options::recursive);
    std::ofstream(bundle / "Slow.tamboroproject", std::ios::binary).write("TmbrProj\x3F\xD0\x00\x00", 12);
    ASSERT_TRUE(PatchKitFile(KitFileOf(bundle), 90.0, MuteFactoryChannelsBut({FactoryKit::kClosedHat})));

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

    // Three seconds as the card hears them from the play click on: a bar and a third at 90,
    // a bar and a half at 120.
    const long lFrom = card.Frames();
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    ASSERT_TRUE(card.WaitForFramesAfter(lFrom, 3 * SoundCard::kRate)) << program.Out() << program.Err();
    ClickEditor(MasterControl("MasterStopButtonRect"));
    const std::vector<long> onsets = FindOnsets(card.Magnitudes(lFrom, lFrom + 3 * SoundCard::kRate), SoundCard::kRate);
    ASSERT_GE(onsets.size(), 6u) << "the hat is not heard";
    // The hat plays on every other sixteenth but the last two: its shortest gap is an eighth.
    const double dTempo = TempoOfGrid(onsets, SoundCard::kRate, 0.5);
    std::printf("[ heard    ] %zu hits at %.2f beats a minute\n", onsets.size(), dTempo);
    EXPECT_NEAR(dTempo, 90.0, 0.5) << "the engine plays another tempo than the kit's";
}

INSTANTIATE_TEST_SUITE_P(E2E, KitTempo, ::testing::Values(Arrival::OpenFromTheMenu, Arrival::CommandLine),
                         [](const ::testing::TestParamInfo<Arrival>& param) {
                             return std::string(param.param == Arrival::OpenFromTheMenu ? "OpenFromTheMenu"
                                                                                        : "CommandLine");
                         });
} // namespace
