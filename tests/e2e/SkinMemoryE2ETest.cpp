// A skin larger than the memory the program has left, opened by the shipped tamborohost whose
// address space is limited by prlimit (as a user's `ulimit -v` does): chosen in an earlier
// session, and chosen again while the program runs. Each time the program says why the skin
// could not be loaded, shows the built-in skin and goes on, where it once ended on SIGABRT.
// Judged from outside: the alert's text, the editor's pixels, the exit status, standard error
// and the preferences file.
#include <gtest/gtest.h>

#include "AlertDriver.h"
#include "LifecycleDriver.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace
{
using namespace E2E;

constexpr const char* kPreferencesFile = "com.korvane.audioplugins.Tamboro.prefs";
// The skin's bytes beyond the built-in skin's, as many as a skin may unpack to: none of them fit
// in the room the limit leaves.
constexpr int kSkinNoiseMiB = 60;
// The room beyond what the program took on the same path with a skin that is merely broken:
// three threads' stacks more than it needed there, never enough to read the skin.
constexpr long kRoomKiB = 24 * 1024;

class SkinMemoryE2ETest : public LifecycleTest
{
protected:
    // "Large.tamboroskin" in the user's skin folder: the built-in skin's entries and a stored
    // entry of random bytes that no look-up reads, written by python3's zipfile. With memory
    // enough, it is a skin like the built-in one.
    bool PrepareLargeSkin() const
    {
        const fs::path skins = TamboroData() / "Skins";
        fs::create_directories(skins);
        const fs::path script = Root() / "large-skin.py";
        std::ofstream(script)
            << "import os, sys, zipfile\n"
               "with zipfile.ZipFile(sys.argv[1]) as source, \\\n"
               "     zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as target:\n"
               "    for info in source.infolist():\n"
               "        target.writestr(info.filename, source.read(info))\n"
               "    target.writestr(zipfile.ZipInfo('noise.bin'), os.urandom(int(sys.argv[3]) << 20),\n"
               "                    zipfile.ZIP_STORED)\n";
        const fs::path builtIn = fs::path(TAMBORO_BINARY_DIR) / "generated/skin/skins/Default.tamboroskin";
        const fs::path large = skins / "Large.tamboroskin";
        return TestSupport::RunCommand("python3 '" + script.string() + "' '" + builtIn.string() + "' '" +
                                       large.string() + "' " + std::to_string(kSkinNoiseMiB)) == 0;
    }
    void ChooseInPreferences(const std::string& strSkin) const
    {
        fs::create_directories(ConfigFolder());
        std::ofstream(ConfigFolder() / kPreferencesFile) << "t\tCurrentSkinName\t" << strSkin << "\n";
    }
    std::string Preferences() const
    {
        std::ifstream in(ConfigFolder() / kPreferencesFile);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Waits for the alert that gives up the skin, checks its text, answers it and waits for
    // the editor the program builds with the built-in skin; 0 when something does not come.
    ::Window ExpectGivenUp(Program& program, int iRun, const std::string& strShot)
    {
        return AnswerGivenUp(program, iRun, [&](const AlertDriver& alerts, ::Window alert) {
            alerts.ExpectText(
                alert,
                "There is not enough memory to load the skin 'Large'. Close other programs, then choose it again.",
                strShot);
        });
    }
    // The same with any reason the alert gives.
    ::Window AnswerGivenUp(Program& program, int iRun,
                           const std::function<void(const AlertDriver&, ::Window)>& fnCheck = {})
    {
        const AlertDriver alerts(m_screen);
        const ::Window alert = alerts.WaitForAlert("Invalid skin", 30000ms);
        if (!alert)
        {
            ADD_FAILURE() << "no \"Invalid skin\" alert\n" << program.Err();
            return 0;
        }
        if (fnCheck)
            fnCheck(alerts, alert);
        alerts.PressReturn(alert);
        EXPECT_TRUE(m_screen.WaitUntilGone(alert));
        const ::Window window = WaitForMainWindow(iRun);
        if (!window || !WaitForPainted(window))
            ADD_FAILURE() << "no editor after the alert\n" << program.Err();
        return window;
    }
    // The editor works: a click on the first step of the first strip lights it.
    void ExpectStepToggles(::Window window)
    {
        const double dOff = StepLightness(window, 0);
        ClickIn(window, StepCell(0, 0));
        EXPECT_TRUE(WaitFor([&] { return std::abs(StepLightness(window, 0) - dOff) > 30.0; })) << "the step changes";
    }
};
} // namespace

TEST_F(SkinMemoryE2ETest, ASkinThatDoesNotFitInMemoryGivesWayToTheBuiltInOneAtStartAndWhenChosen)
{
    E2E_REQUIRE_FULL_ADDRESS_SPACE();
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();

    // The address space the program takes on the path the limited run takes, probed from
    // outside: a skin given up at the start and once more when chosen, each with its alert,
    // then the built-in skin and the factory kit. There the skin is broken rather than large,
    // so that it fails without a limit.
    long lNeedKiB = 0;
    {
        const fs::path broken = TamboroData() / "Skins" / "Broken.tamboroskin";
        fs::create_directories(broken.parent_path());
        std::ofstream(broken) << "not a skin archive";
        ChooseInPreferences("Broken");
        Program probe(HostProgram(), {}, OneArena(1), Root() / "run1");
        ::Window window = AnswerGivenUp(probe, 1);
        ASSERT_NE(window, 0u);
        const MenuDriver menus(m_screen);
        menus.OpenCommandMenu(m_screen.Rect(window));
        menus.KeyToSubmenuItem("Skins", 1);
        window = AnswerGivenUp(probe, 1);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(KeepsRendering(1)) << probe.Err();
        lNeedKiB = AddressSpaceKiB(probe.Pid(), "VmPeak:");
        probe.Signal(SIGTERM);
        ASSERT_EQ(probe.Wait(), 0) << probe.Err();
        fs::remove(broken);
    }
    ASSERT_GT(lNeedKiB, 0);
    ASSERT_TRUE(PrepareLargeSkin()) << "python3 could not write the skin";

    // The skin chosen in an earlier session; the program gets the room beyond that need.
    ChooseInPreferences("Large");
    const long lLimitBytes = (lNeedKiB + kRoomKiB) * 1024;
    Program program("/usr/bin/prlimit", {"--as=" + std::to_string(lLimitBytes), HostProgram().string()}, OneArena(2),
                    Root() / "run2");
    ::Window window = ExpectGivenUp(program, 2, "skin-memory-at-start");
    ASSERT_NE(window, 0u);
    m_screen.Grab(window).Save("skin-memory-built-in");

    // Chosen again in the running program: the same.
    const MenuDriver menus(m_screen);
    menus.OpenCommandMenu(m_screen.Rect(window));
    menus.KeyToSubmenuItem("Skins", 1);
    window = ExpectGivenUp(program, 2, "skin-memory-when-chosen");
    ASSERT_NE(window, 0u);

    // The program goes on: it plays, its editor takes a step, and its close asks to save it.
    EXPECT_TRUE(KeepsRendering(2)) << program.Err();
    ExpectStepToggles(window);
    SendDeleteWindow(window);
    const ::Window save = WaitForQuestion();
    ASSERT_NE(save, 0u) << program.Err();
    AnswerNo(save);
    EXPECT_EQ(program.Wait(30000ms), 0) << program.Err();
    EXPECT_EQ(program.Err().find("terminate called"), std::string::npos) << program.Err();
    EXPECT_NE(Preferences().find("CurrentSkinName\tDefault"), std::string::npos) << Preferences();
}
