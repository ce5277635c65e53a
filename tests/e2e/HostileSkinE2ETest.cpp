// A skin chosen earlier whose description nests a million elements (a few KB as an archive):
// the shipped program says the skin is invalid, falls back to the built-in skin and keeps
// running, start after start, where the parser once overflowed its stack.
#include "AlertDriver.h"
#include "ProgramDriver.h"

#include <fstream>

namespace
{
using namespace E2E;

class HostileSkin : public ProgramTest
{
protected:
    // The archive, written by python3's zipfile; the choice, in the core's preferences.
    bool PrepareSelectedSkin()
    {
        const fs::path skins = DataFolder() / "Tamboro" / "Skins";
        fs::create_directories(skins);
        const fs::path script = Root() / "deep-skin.py";
        std::ofstream(script) << "import sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                 "    z.writestr('skin.xml', '<?xml version=\"1.0\"?>\\n<Skin SkinVersion=\"1\">\\n'\n"
                                 "               + '<a>' * 1000000 + '\\n</Skin>\\n')\n";
        if (TestSupport::RunCommand("python3 '" + script.string() + "' '" + (skins / "Deep.tamboroskin").string() +
                                    "'") != 0)
            return false;
        fs::create_directories(ConfigFolder());
        std::ofstream(ConfigFolder() / "com.korvane.audioplugins.Tamboro.prefs") << "t\tCurrentSkinName\tDeep\n";
        return fs::file_size(skins / "Deep.tamboroskin") < 20000;
    }
    std::string Preferences() const
    {
        std::ifstream in(ConfigFolder() / "com.korvane.audioplugins.Tamboro.prefs");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(HostileSkin, ASelectedSkinNestingAMillionElementsIsRefusedAndTheBuiltInSkinTakesOver)
{
    E2E_REQUIRE_SCREEN();
    ASSERT_TRUE(PrepareSelectedSkin());
    for (int iStart = 1; iStart <= 2; ++iStart)
    {
        SCOPED_TRACE(iStart);
        if (iStart == 2)
        {
            // The choice again, as a user who picks the skin once more would leave it.
            std::ofstream(ConfigFolder() / "com.korvane.audioplugins.Tamboro.prefs") << "t\tCurrentSkinName\tDeep\n";
        }
        Program& program = Launch();
        // The alert that names the refusal comes up first; Escape answers it.
        const ::Window alert = m_screen.WaitForWindow(
            [&](::Window window) { return m_screen.Title(window).find("Invalid skin") != std::string::npos; }, 15000ms);
        if (!alert)
            m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save("hostile-skin-no-alert-" + std::to_string(iStart));
        ASSERT_NE(alert, 0u) << "no \"Invalid skin\" alert\n" << program.Err();
        // Once drawn, the alert takes the keys under the pointer.
        AlertDriver(m_screen).Shoot(alert, "hostile-skin-alert-" + std::to_string(iStart));
        const ScreenRect alertRect = m_screen.Rect(alert);
        m_screen.MoveTo(alertRect.x + alertRect.width / 2, alertRect.y + alertRect.height / 2);
        EXPECT_TRUE(WaitFor([&] {
            m_screen.Key(XK_Escape);
            return m_screen.WaitUntilGone(alert, 500ms);
        })) << "the alert stays";
        // Still running, with the built-in skin chosen from now on.
        ASSERT_TRUE(WaitForEditor(program)) << program.Err();
        // For a person to look at: the editor after the fallback.
        WaitForPainted(EditorWindow());
        GrabEditor("hostile-skin-start-" + std::to_string(iStart));
        ASSERT_TRUE(program.IsRunning()) << program.Err();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(), 0) << program.Err();
        EXPECT_NE(Preferences().find("CurrentSkinName\tDefault"), std::string::npos) << Preferences();
    }
}
} // namespace
