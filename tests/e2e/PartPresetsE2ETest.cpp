// Part presets in the shipped program, through its command menu and its real file dialog: a
// part saved with "Save Part Preset..." lands in the presets folder, is listed in the "Load
// Part Preset" submenu and loads back from it; a preset that is no part is refused with a
// message of its own. Judged from outside: the part file read by python3, the submenu's
// rows, the alert's title and pixels, and the step row of the editor.
#include <gtest/gtest.h>

#include "FileWorkflowsDriver.h"
#include "AlertDriver.h"
#include "LifecycleDriver.h"

namespace
{
using namespace E2E;

// The rows of the "Load Part Preset" submenu below its presets: a separator, then "Load...".
constexpr int kPresetSubmenuTail = 7 + 20;

// Pixels of the place that differ clearly between two shots of the editor.
int DifferingPixels(const Shot& a, const Shot& b, const ScreenRect& place)
{
    int iDiffering = 0;
    for (int y = place.y; y < place.y + place.height; ++y)
        for (int x = place.x; x < place.x + place.width; ++x)
            iDiffering += Shot::Distance(a.At(x, y), b.At(x, y)) > 40;
    return iDiffering;
}

// What python3 reads from a part file: "size N" and the steps that are on, as
// "step:velocity" in 64ths.
std::string ReadPartFile(const fs::path& file)
{
    return TestSupport::CommandOutput(
        "python3 -c \"import struct, sys\ndata = open(sys.argv[1], 'rb').read()\nprint('size', len(data))\n"
        "words = struct.unpack('>64I', data[:256])\n"
        "print(' '.join('%d:%d' % (i, (w >> 16) & 0xFF) for i, w in enumerate(words) if (w >> 8) & 0xFF))\" '" +
        file.string() + "' 2>&1");
}

class PartPresets : public FileWorkflowTest
{
protected:
    fs::path PartsFolder() const { return TamboroData() / "Parts"; }

    // Opens the command menu on strip 0; 0 when none came.
    ::Window OpenCommandMenu() const { return MenuDriver(m_screen).OpenCommandMenuOnStrip(Editor()); }

    // Opens the command menu on strip 0 and points at "Load Part Preset", which opens its
    // submenu beside it; 0 when none came.
    ::Window OpenPresetSubmenu()
    {
        const ::Window menu = OpenCommandMenu();
        return menu ? MenuDriver(m_screen).OpenSubmenu(menu, "Load Part Preset") : 0;
    }

    // The number of presets the submenu lists: rows of 20 pixels inside a one-pixel border
    // above its separator and "Load...".
    int PresetRows(::Window submenu) const { return (m_screen.Rect(submenu).height - 2 - kPresetSubmenuTail) / 20; }

    // Clicks row i of an open submenu and waits until every menu has gone.
    bool ChooseRow(::Window submenu, int iRow) const { return MenuDriver(m_screen).ChooseSubmenuItem(submenu, iRow); }

    // Chooses an entry of the command menu that opens no window, and waits for the menu to go.
    bool ChooseCommand(const std::string& strEntry)
    {
        const MenuDriver menus(m_screen);
        const ::Window menu = OpenCommandMenu();
        if (!menu)
            return false;
        menus.ClickEntry(menu, strEntry);
        return m_screen.WaitUntilGone(menu);
    }

    // Waits until strip 0's step row matches (or differs from) the reference shot's.
    bool WaitForRow(const Shot& reference, bool bSame, const std::string& strSaveAs)
    {
        Shot now;
        const bool bReached = WaitFor(
            [&] {
                now = GrabEditor();
                const int iDiffering = DifferingPixels(reference, now, StepRow(0));
                return bSame ? iDiffering == 0 : iDiffering > 20;
            },
            8000ms);
        now.Save(strSaveAs);
        return bReached;
    }

    // Whether the alert shows the message as the alerts lay it out, glyph by glyph
    // (AlertDriver::TextDifferences).
    static bool ShowsMessage(const Shot& shot, const std::string& strMessage)
    {
        return AlertDriver::TextDifferences(shot, strMessage).empty();
    }
};

// A fresh user has no presets folder. "Save Part Preset..." opens in it (made for the
// dialog), the part is written there, the submenu lists it, and choosing it brings the part
// back after "Clear Part" emptied the channel. In pattern 01 the preset saved is that
// pattern's part, and "Load..." takes a part file from another folder.
TEST_F(PartPresets, APartSavedFromTheMenuIsListedInTheSubmenuAndLoadsBack)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    ASSERT_FALSE(fs::exists(PartsFolder()));
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    const ::Window dialog = ChooseCommandForWindow("Save Part Preset...");
    ASSERT_NE(dialog, 0u) << program.Err();
    GrabDrawn(dialog, "part-preset-save-dialog");
    // A bare name: the file goes into the folder the dialog shows.
    ASSERT_TRUE(AnswerFileDialog(dialog, "groove")) << program.Err();
    const fs::path file = PartsFolder() / "groove.cpart";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(file) && fs::file_size(file) == 256; }))
        << "no part file in the presets folder:\n"
        << Listing(TamboroData());

    // Kick's part of pattern 0, read by python3: the factory kit's steps, each with its
    // velocity.
    const std::string strRead = ReadPartFile(file);
    std::istringstream read(strRead);
    std::string strSize, strBytes;
    read >> strSize >> strBytes;
    EXPECT_EQ(strBytes, "256") << strRead;
    std::vector<int> steps;
    for (std::string strStep; read >> strStep;)
    {
        steps.push_back(std::stoi(strStep));
        EXPECT_GT(std::stoi(strStep.substr(strStep.find(':') + 1)), 0) << strRead;
    }
    std::vector<int> expected;
    for (int iSlot : FactoryVoices()[0].slots)
        expected.push_back(iSlot * 4);
    EXPECT_EQ(steps, expected) << strRead;

    const Shot saved = GrabEditor("part-preset-saved");
    ASSERT_TRUE(ChooseCommand("Clear Part"));
    ASSERT_TRUE(WaitForRow(saved, false, "part-preset-cleared")) << "Clear Part left the steps";

    const ::Window submenu = OpenPresetSubmenu();
    ASSERT_NE(submenu, 0u) << program.Err();
    m_screen.Grab(submenu).Save("part-preset-submenu");
    ASSERT_EQ(PresetRows(submenu), 1) << "the submenu lists no preset; see part-preset-submenu.png";
    ASSERT_TRUE(ChooseRow(submenu, 0));
    EXPECT_TRUE(WaitForRow(saved, true, "part-preset-loaded")) << "the preset did not bring the part back";

    // Pattern 01, where the kick has no steps: Save Part Preset... saves the part shown there,
    // and "Load..." below the presets takes a part file from any folder into it.
    const DefaultSkin::RectEntry stepper = SkinRect("MasterPatternDisplayStepperRect");
    ClickEditor({stepper.x + stepper.width / 2, DefaultSkin::kChannelViewHeight + stepper.y + stepper.height / 4});
    ASSERT_TRUE(WaitForRow(saved, false, "part-preset-pattern-01")) << "pattern 01 shows the kick's steps";
    const ::Window emptyDialog = ChooseCommandForWindow("Save Part Preset...");
    ASSERT_TRUE(AnswerFileDialog(emptyDialog, "silence")) << program.Err();
    const fs::path silence = PartsFolder() / "silence.cpart";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(silence) && fs::file_size(silence) == 256; }))
        << Listing(PartsFolder());
    EXPECT_EQ(ReadPartFile(silence), "size 256\n\n") << "not the part of pattern 01";

    const fs::path elsewhere = Home() / "Desktop" / "Groove Copy.cpart";
    fs::create_directories(elsewhere.parent_path());
    fs::copy_file(file, elsewhere);
    const ::Window loadMenu = OpenPresetSubmenu();
    ASSERT_NE(loadMenu, 0u) << program.Err();
    const ScreenRect rows = m_screen.Rect(loadMenu);
    const int yLoad = rows.y + rows.height - 1 - 10;
    m_screen.MoveTo(rows.x + 30, yLoad);
    const ::Window loadDialog = m_screen.WaitForWindowAfter([&] { m_screen.Click(rows.x + 40, yLoad); });
    ASSERT_NE(loadDialog, 0u) << "Load... opened no dialog\n" << program.Err();
    ASSERT_TRUE(AnswerFileDialog(loadDialog, elsewhere.string())) << program.Err();
    EXPECT_TRUE(WaitForRow(saved, true, "part-preset-loaded-from-elsewhere"))
        << "the part chosen with Load... did not come into pattern 01";
}

// A preset file that is no part (shorter than one, or empty) is refused with the message for
// part presets, captioned "Error", and the channel keeps its steps.
TEST_F(PartPresets, APresetThatIsNoPartIsRefusedWithItsOwnMessage)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    fs::create_directories(PartsFolder());
    const std::vector<char> bytes(100, 0x01);
    std::ofstream(PartsFolder() / "Broken.cpart", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    std::ofstream(PartsFolder() / "Empty.cpart", std::ios::binary);
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));
    // The menu's first opening selects the strip: the reference is taken after it.
    ASSERT_TRUE(ChooseCommand("Copy Part"));
    const Shot before = GrabEditor("part-preset-broken-before");

    for (const int iRow : {0, 1})
    {
        const std::string strName = iRow == 0 ? "Broken" : "Empty";
        SCOPED_TRACE(strName);
        const ::Window submenu = OpenPresetSubmenu();
        ASSERT_NE(submenu, 0u) << program.Err();
        ASSERT_EQ(PresetRows(submenu), 2);
        ASSERT_TRUE(ChooseRow(submenu, iRow));
        ::Window alert = 0;
        const bool bAlert = WaitFor([&] {
            for (::Window window : m_screen.TopLevels())
                if (m_screen.Rect(window).width == kAlertWidth)
                    alert = window;
            return alert != 0;
        });
        if (!bAlert)
            m_screen.Grab(ScreenRect{0, 0, 1280, 1024}).Save("part-preset-no-alert-" + strName);
        ASSERT_TRUE(bAlert) << "no alert for " << strName << "\n" << program.Err();
        Shot shot;
        m_screen.WaitForDrawn(alert, shot, [](const Shot& drawn) {
            return drawn.CountUnlike(0, 0, drawn.iWidth, drawn.iHeight, 0xFFFFFF, 8) > 1000;
        });
        shot.Save("part-preset-alert-" + strName);
        EXPECT_EQ(m_screen.Title(alert), "Error");
        EXPECT_TRUE(ShowsMessage(shot, "There was an error loading the part preset."))
            << "see part-preset-alert-" << strName << ".png";
        const ScreenRect place = m_screen.Rect(alert);
        m_screen.Click(place.x + 4, place.y + 4);
        m_screen.Key(XK_Return);
        ASSERT_TRUE(m_screen.WaitUntilGone(alert));
        EXPECT_TRUE(WaitForRow(before, true, "part-preset-after-" + strName)) << "the steps changed";
    }
}
} // namespace
