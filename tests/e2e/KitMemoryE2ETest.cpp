// An old kit of 128 channels opened through the file dialog by the shipped tamborohost whose
// address space prlimit has limited (as a user's `ulimit -v` does) to less than opening it
// takes. The limit is set on the running program, from what it holds once it renders steadily:
// what it needed at its start varies with the threads that came and went by then. The program says that the kit could not be opened and goes on with the changed kit it
// had, which its close then saves, where it once ended on SIGABRT with the changes. Judged from
// outside: the alert's text and standard error, the editor's pixels, the exit status and the
// saved kit read by python3. When the start-up kit is the one that does not fit, no kit was
// open: the alert says that the program starts with an empty kit.
#include <gtest/gtest.h>

#include "AlertDriver.h"
#include "FileWorkflowsDriver.h"
#include "KitFileDriver.h"
#include "LifecycleDriver.h"
#include "MenuDriver.h"
#include "ShortOfMemoryPath.h"

#include <cmath>
#include <cstdio>

namespace
{
using namespace E2E;

constexpr const char* kAlertTitle = "Kit not opened";
constexpr const char* kMessage = "There is not enough memory to open the kit. The kit that was open stays as it was: "
                                 "close other programs, then open the kit again.";
// When the start-up kit is the one: no kit was open.
constexpr const char* kStartupMessage = "There is not enough memory to open the kit. The program starts with an empty "
                                        "kit: close other programs, then open the kit again.";

class KitMemoryE2ETest : public LifecycleTest
{
protected:
    // "Large.tamboro" in the home folder: 128 channels of one short sample, in the layout of
    // kit version 0.9 (16 patterns of steps; no pitch, filters or song), as KitFileDriver.h writes it.
    // Its file is small, what it becomes once opened is not: each channel gets all 100
    // patterns, and each engine slot steps of its own.
    fs::path LargeKit() const
    {
        const fs::path sample = Home() / "Samples/tick.wav";
        fs::create_directories(sample.parent_path());
        if (!MakeSample(sample, 880.0, 0.05))
            return {};
        const fs::path bundle = Home() / "Large.tamboro";
        const std::vector<KitChannelWrite> channels(128, KitChannelWrite{sample.string(), 36});
        return WriteKitFile(KitFileOf(bundle), channels, KitLayout::kVersion09) ? bundle : fs::path();
    }
    // The sample name of strip 0 as the editor shows it.
    Shot TopName(::Window window) const
    {
        const DefaultSkin::RectEntry rect = SkinRect("ChannelSampleNameRect");
        const Shot shot = m_screen.Grab(window);
        Shot name;
        if (shot.IsEmpty())
            return name;
        name.iWidth = rect.width;
        name.iHeight = rect.height;
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x)
                name.pixels.push_back(shot.At(rect.x + x, DefaultSkin::kChannelTopHeight + rect.y + y));
        return name;
    }
    // The program's editor, once painted; 0 when it does not come.
    ::Window WaitForEditor(const Program& program, int iRun)
    {
        const ::Window window = WaitForMainWindow(iRun);
        if (!window || !WaitForPainted(window))
        {
            ADD_FAILURE() << "no editor\n" << program.Err();
            return 0;
        }
        return window;
    }
    // Chooses the command menu's Open... and types the bundle's path into its dialog; false
    // when no dialog came or it did not close.
    bool OpenThroughDialog(::Window window, const fs::path& bundle)
    {
        const MenuDriver menus(m_screen);
        const ::Window menu = menus.OpenCommandMenuOnStrip(m_screen.Rect(window));
        const ::Window open = menu ? menus.ClickEntryForWindow(menu, "Open...") : 0;
        return open != 0 && AnswerFileDialog(open, bundle.string());
    }
};
} // namespace

TEST_F(KitMemoryE2ETest, AKitThatDoesNotFitInMemoryIsNotOpenedAndTheChangedKitGoesOnAndIsSaved)
{
    E2E_REQUIRE_FULL_ADDRESS_SPACE();
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path large = LargeKit();
    ASSERT_FALSE(large.empty()) << "sox or python3 could not write the kit";

    // What opening the kit takes, probed from outside: the address space held before, once the
    // program renders steadily, and the most it took by the end of the opening.
    long lBeforeKiB = 0;
    long lOpenKiB = 0;
    {
        Program probe(HostProgram(), {}, OneArena(1), Root() / "run1");
        const ::Window window = WaitForEditor(probe, 1);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(KeepsRendering(1)) << probe.Err();
        lBeforeKiB = AddressSpaceKiB(probe.Pid(), "VmSize:");
        const Shot factoryName = TopName(window);
        ASSERT_TRUE(OpenThroughDialog(window, large)) << probe.Err();
        ASSERT_TRUE(WaitFor([&] { return !(TopName(window).pixels == factoryName.pixels); }, 30000ms))
            << "the large kit never showed\n"
            << probe.Err();
        ASSERT_TRUE(WaitForPainted(window));
        lOpenKiB = AddressSpaceKiB(probe.Pid(), "VmPeak:") - lBeforeKiB;
        std::printf("[ memory   ] before %ld KiB, opening the kit %ld KiB more\n", lBeforeKiB, lOpenKiB);
        probe.Signal(SIGTERM);
        ASSERT_EQ(probe.Wait(), 0) << probe.Err();
    }
    ASSERT_GT(lOpenKiB, 4096) << "opening the kit takes memory of its own";

    // The program gets half of what opening the kit takes beyond what it holds.
    Program program(HostProgram(), {}, OneArena(2), Root() / "run2");
    const ::Window window = WaitForEditor(program, 2);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(KeepsRendering(2)) << program.Err();
    const long lLimitBytes = (AddressSpaceKiB(program.Pid(), "VmSize:") + lOpenKiB / 2) * 1024;
    ASSERT_EQ(TestSupport::RunCommand("/usr/bin/prlimit --pid " + std::to_string(program.Pid()) +
                                      " --as=" + std::to_string(lLimitBytes)),
              0);
    // The user changes the kit: strip 0's first step goes off.
    const double dOn = StepLightness(window, 0);
    ClickIn(window, StepCell(0, 0));
    ASSERT_TRUE(WaitFor([&] { return std::abs(StepLightness(window, 0) - dOn) > 30.0; })) << program.Err();
    const Shot changed = TopName(window);
    const double dOff = StepLightness(window, 0);

    // Opening another kit first offers to save the change: not now.
    const AlertDriver alerts(m_screen);
    ASSERT_TRUE(OpenThroughDialog(window, large)) << program.Err();
    const ::Window offer = alerts.WaitForAlert(kProductTitle, 15000ms);
    ASSERT_NE(offer, 0u) << "the changed kit is offered for saving\n" << program.Err();
    alerts.Shoot(offer, "kit-memory-offer");
    alerts.ClickThirdButton(offer);
    ASSERT_TRUE(m_screen.WaitUntilGone(offer));

    const ::Window alert = alerts.WaitForAlert(kAlertTitle, 30000ms);
    ASSERT_NE(alert, 0u) << "no \"" << kAlertTitle << "\" alert\n" << program.Err();
    alerts.ExpectText(alert, kMessage, "kit-memory-alert");
    EXPECT_NE(program.Err().find(std::string(kAlertTitle) + ": " + kMessage), std::string::npos) << program.Err();
    alerts.PressReturn(alert);
    ASSERT_TRUE(m_screen.WaitUntilGone(alert));

    // The changed kit is there as it was, and the program goes on with it.
    ASSERT_TRUE(WaitForPainted(window)) << program.Err();
    m_screen.Grab(window).Save("kit-memory-kept");
    EXPECT_TRUE(TopName(window).pixels == changed.pixels) << "strip 0 shows the kit that was open";
    EXPECT_NEAR(StepLightness(window, 0), dOff, 30.0) << "with its change";
    ClickIn(window, StepCell(0, 4));
    EXPECT_TRUE(WaitFor([&] { return std::abs(StepLightness(window, 4) - dOff) > 30.0; })) << "a step still turns on";

    // Its close offers to save it, and saves it.
    SendDeleteWindow(window);
    const ::Window save = alerts.WaitForAlert(kProductTitle, 15000ms);
    ASSERT_NE(save, 0u) << program.Err();
    alerts.ClickDefaultButton(save);
    EXPECT_EQ(program.Wait(30000ms), 0) << program.Err();
    EXPECT_EQ(program.Err().find("terminate called"), std::string::npos) << program.Err();
    const KitRead saved = ReadKitFile(TamboroData() / "Kits/default.tamboro/Contents/Resources/Tamboro.kit");
    ASSERT_EQ(saved.channels.size(), FactoryVoices().size());
    EXPECT_EQ(saved.channels[0].strSample.find("Kick"), 0u) << saved.channels[0].strSample;
    // The kick's steps, in 64ths: the first went off, and the one of cell 4 came on.
    std::vector<int> expected = {16};
    for (int iSlot : FactoryVoices()[0].slots)
        if (iSlot != 0)
            expected.push_back(iSlot * 4);
    EXPECT_EQ(saved.channels[0].steps, expected);
}

// The start-up kit is the one that does not fit: its kit file's bytes cannot be had (a library
// preloaded into the program refuses that one request, the same in every run, where a limit on
// the whole address space would fall anywhere in the program's start). No kit was open before
// it, so the alert says that the program starts with an empty kit, and it does: strip 0 shows
// what a program without a start-up kit shows, and the program goes on to its normal end.
TEST_F(KitMemoryE2ETest, AStartUpKitThatDoesNotFitInMemoryIsSaidSoAndTheProgramStartsWithAnEmptyKit)
{
    E2E_REQUIRE_FULL_ADDRESS_SPACE();
    E2E_REQUIRE_SCREEN();
    const fs::path large = LargeKit();
    ASSERT_FALSE(large.empty()) << "sox or python3 could not write the kit";

    // What strip 0 shows without any start-up kit.
    Shot empty;
    {
        Program reference(HostProgram(), {}, RunEnvironment(1), Root() / "run1");
        const ::Window window = WaitForEditor(reference, 1);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(WaitForPainted(window));
        empty = TopName(window);
        reference.Signal(SIGTERM);
        ASSERT_EQ(reference.Wait(), 0) << reference.Err();
    }

    fs::create_directories(StartupBundle().parent_path());
    fs::rename(large, StartupBundle());
    const std::string strKitBytes = std::to_string(fs::file_size(KitFile()));
    Environment environment = RunEnvironment(2);
    environment.emplace_back("LD_PRELOAD", TAMBORO_SHORT_OF_MEMORY);
    environment.emplace_back("E2E_REFUSED_ALLOCATION", strKitBytes);
    Program program(HostProgram(), {}, environment, Root() / "run2");

    const AlertDriver alerts(m_screen);
    const ::Window alert = alerts.WaitForAlert(kAlertTitle, 30000ms);
    ASSERT_NE(alert, 0u) << "no \"" << kAlertTitle << "\" alert\n" << program.Err();
    EXPECT_NE(program.Err().find("short of memory: refused " + strKitBytes + " bytes"), std::string::npos)
        << program.Err();
    alerts.ExpectText(alert, kStartupMessage, "kit-memory-startup-alert");
    EXPECT_NE(program.Err().find(std::string(kAlertTitle) + ": " + kStartupMessage), std::string::npos)
        << program.Err();
    alerts.PressReturn(alert);
    ASSERT_TRUE(m_screen.WaitUntilGone(alert));

    const ::Window window = WaitForEditor(program, 2);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(WaitForPainted(window)) << program.Err();
    m_screen.Grab(window).Save("kit-memory-startup-empty");
    EXPECT_TRUE(TopName(window).pixels == empty.pixels) << "strip 0 shows the empty kit";
    ASSERT_TRUE(KeepsRendering(2)) << program.Err();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000ms), 0) << program.Err();
    EXPECT_EQ(program.Err().find("terminate called"), std::string::npos) << program.Err();
}
