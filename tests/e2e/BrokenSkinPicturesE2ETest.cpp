// Skins whose description is fine but whose pictures cannot be decoded, chosen from the skins
// menu of the shipped program: one archive with every PNG cut in half, one whose PNG entries
// are symbolic links. Each is refused with the "Invalid skin" alert, the editor is drawn with
// the built-in skin again, and the next start uses the built-in skin without a word.
#include "LifecycleDriver.h"

#include <fstream>

namespace
{
using namespace E2E;

class BrokenSkinPictures : public LifecycleTest
{
protected:
    // Both archives, made by python3's zipfile from the built-in skin: every entry copied,
    // the PNG entries spoiled.
    bool MakeSkins() const
    {
        const fs::path skins = TamboroData() / "Skins";
        fs::create_directories(skins);
        const fs::path script = Root() / "spoil-skin.py";
        std::ofstream(script) << R"(import sys, zipfile
source, cut, linked = sys.argv[1:4]
with zipfile.ZipFile(source) as z:
    entries = [(info.filename, z.read(info.filename)) for info in z.infolist()]
def write(path, spoil):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as out:
        for name, data in entries:
            if name.lower().endswith('.png'):
                spoil(out, name, data)
            else:
                out.writestr(name, data)
def cut_in_half(out, name, data):
    out.writestr(name, data[:len(data) // 2])
def as_link(out, name, data):
    info = zipfile.ZipInfo(name)
    info.create_system = 3
    info.external_attr = 0o120777 << 16
    out.writestr(info, '/etc/passwd')
write(cut, cut_in_half)
write(linked, as_link)
)";
        return TestSupport::RunCommand(
                   "python3 '" + script.string() + "' '" +
                   (fs::path(TAMBORO_BINARY_DIR) / "generated/skin/skins/Default.tamboroskin").string() + "' '" +
                   (skins / "CutPictures.tamboroskin").string() + "' '" +
                   (skins / "LinkedPictures.tamboroskin").string() + "'") == 0;
    }
    std::string Preferences() const
    {
        std::ifstream in(ConfigFolder() / "com.korvane.audioplugins.Tamboro.prefs");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The share of pixels that are the same in both shots of the editor.
    static double SameShare(const Shot& a, const Shot& b)
    {
        if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
            return 0.0;
        size_t uSame = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            uSame += a.pixels[i] == b.pixels[i] ? 1 : 0;
        return double(uSame) / double(a.pixels.size());
    }
};

TEST_F(BrokenSkinPictures, ASkinWhosePicturesCannotBeDecodedIsRefusedAndNotKept)
{
    E2E_REQUIRE_SCREEN();
    ASSERT_TRUE(MakeSkins());
    InstallFactoryKit();
    Program& program = Launch();
    ::Window window = WaitForMainWindow(1);
    ASSERT_NE(window, 0u) << program.Err();
    Shot builtIn;
    ASSERT_TRUE(m_screen.WaitForDrawn(window, builtIn)) << "the editor never drew itself";
    builtIn.Save("broken-pictures-built-in");

    // The skins submenu lists Default, CutPictures, LinkedPictures.
    const struct
    {
        int iEntry;
        const char* pszName;
    } cases[] = {{1, "cut"}, {2, "linked"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        window = ChooseSkin(window, c.iEntry);
        const ::Window alert = AlertDriver(m_screen).WaitForAlert("Invalid skin", 15000ms);
        const bool bAlert = alert != 0;
        if (!bAlert)
            m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save(std::string("broken-pictures-no-alert-") + c.pszName);
        ASSERT_TRUE(bAlert) << "no \"Invalid skin\" alert\n" << program.Err();
        ShootQuestion(alert, std::string("broken-pictures-alert-") + c.pszName);
        m_screen.Key(XK_Return);
        EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the alert answers";
        window = WaitForMainWindow(1);
        ASSERT_NE(window, 0u) << program.Err();
        EXPECT_TRUE(KeepsRendering(1)) << program.Err();
        // The editor is the built-in skin's again (its LEDs and meters may differ).
        const Shot after = m_screen.Grab(window);
        after.Save(std::string("broken-pictures-after-") + c.pszName);
        EXPECT_GT(SameShare(after, builtIn), 0.9);
    }

    SendDeleteWindow(window);
    EXPECT_EQ(program.Wait(8000ms), 0) << program.Err();
    EXPECT_NE(Preferences().find("CurrentSkinName\tDefault"), std::string::npos) << Preferences();

    // The next start: the built-in skin, and no alert.
    Program& again = Launch();
    window = WaitForMainWindow(2);
    ASSERT_NE(window, 0u) << again.Err();
    EXPECT_TRUE(KeepsRendering(2)) << again.Err();
    EXPECT_TRUE(WindowsTitled("Invalid skin").empty()) << "the broken skin was kept";
    const Shot restarted = m_screen.Grab(window);
    restarted.Save("broken-pictures-next-start");
    EXPECT_GT(SameShare(restarted, builtIn), 0.9);
    SendDeleteWindow(window);
    EXPECT_EQ(again.Wait(8000ms), 0) << again.Err();
}
} // namespace
