// The shipped programs draw their text with the faces their bundles carry, whatever the user's
// fontconfig says: a user configuration that aliases the design names to a serif face changes
// neither the files the process maps (read from /proc from outside) nor the pixels of the
// editor's text.

#include "ProgramDriver.h"

#include <fstream>
#include <set>

#include "ForeignHostDriver.h"

namespace
{
using namespace E2E;

class ShippedFonts : public ProgramTest
{
protected:
    // A user fontconfig that sends the design names and the generic sans to DejaVu Serif.
    void WriteHostileFontconfig() const
    {
        fs::create_directories(ConfigFolder() / "fontconfig");
        std::ofstream conf(ConfigFolder() / "fontconfig/fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
        for (const char* szName : {"Helvetica", "Arial", "Lucida Grande", "DejaVu Sans", "sans-serif"})
            conf << "  <match target=\"pattern\"><test name=\"family\"><string>" << szName
                 << "</string></test><edit name=\"family\" mode=\"assign_replace\" binding=\"strong\">"
                    "<string>DejaVu Serif</string></edit></match>\n";
        conf << "</fontconfig>\n";
    }
    // The font files (.ttf, .otf, .pfb) the process has mapped.
    static std::set<std::string> MappedFonts(pid_t pid)
    {
        std::set<std::string> files;
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::string strLine;
        while (std::getline(maps, strLine))
        {
            const size_t uPath = strLine.find('/');
            if (uPath == std::string::npos)
                continue;
            const std::string strPath = strLine.substr(uPath);
            for (const char* szExtension : {".ttf", ".otf", ".pfb", ".t1"})
                if (strPath.size() > 4 && strPath.ends_with(szExtension))
                    files.insert(strPath);
        }
        return files;
    }
    // Waits until the process maps a font, then checks that every font it maps lies in the
    // bundle's font folder.
    static void ExpectOnlyShippedFonts(pid_t pid, const fs::path& bundle)
    {
        const std::string strFolder = fs::canonical(bundle / "Contents/Resources/Fonts").string() + "/";
        std::set<std::string> files;
        EXPECT_TRUE(WaitFor([&] { return !(files = MappedFonts(pid)).empty(); }, 10000ms)) << "no font mapped";
        for (const std::string& strFile : files)
            EXPECT_EQ(strFile.rfind(strFolder, 0), 0u) << strFile << " is not one of " << strFolder;
    }
};

TEST_F(ShippedFonts, TheProgramDrawsWithItsBundlesFacesWhateverTheUserAliases)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    // The fontconfig alias takes for this user: fontconfig's own tool says so.
    WriteHostileFontconfig();
    const std::string strOracle =
        TestSupport::CommandOutput("env XDG_CONFIG_HOME='" + ConfigFolder().string() + "' HOME='" + Home().string() +
                                   "' fc-match -f '%{family}' Helvetica");
    ASSERT_NE(strOracle.find("DejaVu Serif"), std::string::npos) << strOracle;

    Shot shots[2];
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        SCOPED_TRACE(iRun == 0 ? "hostile fontconfig" : "plain fontconfig");
        if (iRun == 1)
            fs::remove_all(ConfigFolder() / "fontconfig");
        Program& program = Launch();
        ASSERT_TRUE(WaitForEditor(program));
        ExpectOnlyShippedFonts(program.Pid(), HostBundle());
        shots[iRun] = GrabEditor(iRun == 0 ? "fonts-hostile-fontconfig" : "fonts-plain-fontconfig");
        program.Signal(SIGTERM);
        program.Wait();
        ASSERT_TRUE(m_screen.WaitUntilGone(EditorWindow()));
    }
    // The kit's channel names are drawn alike under both configurations.
    const DefaultSkin::RectEntry name = SkinRect("ChannelSampleNameRect");
    const EditorPoint first = StripControl(0, "ChannelSampleNameRect");
    const int x0 = first.x - name.width / 2, y0 = first.y - name.height / 2;
    ASSERT_EQ(shots[0].iWidth, shots[1].iWidth);
    ASSERT_GT(shots[1].CountUnlike(x0, y0, name.width, name.height, shots[1].At(x0, y0)), 20) << "no name drawn";
    int iDiffer = 0;
    for (int y = y0; y < y0 + name.height; ++y)
        for (int x = x0; x < x0 + name.width; ++x)
            iDiffer += shots[0].At(x, y) != shots[1].At(x, y);
    EXPECT_EQ(iDiffer, 0);
}

TEST_F(ShippedFonts, TheCoreInAForeignHostDrawsWithItsOwnBundlesFaces)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    WriteHostileFontconfig();
    Program host(TAMBORO_FOREIGN_HOST, ForeignHostArguments(Root() / "state.bin"), RunEnvironment(1),
                 Root() / "foreign");
    ASSERT_NE(WaitForForeignHostWindow(host), 0u) << host.Err();
    ExpectOnlyShippedFonts(host.Pid(), CoreBundle());
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(), 0) << host.Err();
}
} // namespace
