// Every command that changes what the kit plays is heard from the next bar while the kit plays,
// not only in the saved kit and the bounce (which both read the kit as the editor holds it):
// copy, paste and clear of a part and of the whole pattern, a part preset and a part file
// loaded, a channel deleted, another sample chosen from a strip's sample menu, the info
// panel's Reset, another kit chosen from the kit name's menu, and New. One program start plays
// a kit of four channels, each a tone of its own on quarter notes of its own, at 240 beats a
// minute (a bar a second); once the program shows each command carried out (the step rows, the
// strip's name, the panel), the first bar that begins a third of a second later is judged from
// the card's frames: each tone's partial at each quarter tells which channel plays where
// (ToneAmplitude).
#include <gtest/gtest.h>

#include "AlertDriver.h"
#include "KitEditDriver.h"
#include "KitFileDriver.h"
#include "MenuDriver.h"

#include <functional>

namespace
{
using namespace E2E;

constexpr double kTempo = 240.0;
constexpr long kBar = SoundCard::kRate * 240 / long(kTempo); // a bar of four beats, in card frames
constexpr long kQuarter = kBar / 4;
constexpr long kMargin = SoundCard::kRate / 3;

// The tones by file name, in the order the sample menu lists them; the first four are the
// kit's channels, the last is only chosen from the menu.
struct Tone
{
    const char* pszFile;
    double dHz;
    double dSeconds;
};
constexpr Tone kTones[] = {{"t1.wav", 500.0, 0.08},
                           {"t2.wav", 800.0, 0.08},
                           {"t3.wav", 1300.0, 0.08},
                           {"t4.wav", 2100.0, 0.2},
                           {"t5.wav", 3400.0, 0.08}};
constexpr size_t kToneCount = std::size(kTones);

// What one bar plays: per tone, a letter per quarter, 'x' where it is heard, '.' where it is
// silent, '?' in between.
using Heard = std::vector<std::string>;

std::string Show(const Heard& heard)
{
    std::string strText;
    for (size_t t = 0; t < heard.size(); ++t)
        strText += std::string(t ? " " : "") + std::to_string(int(kTones[t].dHz)) + ":" + heard[t];
    return strText;
}

// The steps that are on in a part of quarter notes written as letters ("x.x.": steps 0 and 32).
std::vector<int> QuarterSteps(const std::string& strQuarters)
{
    std::vector<int> steps;
    for (size_t q = 0; q < strQuarters.size(); ++q)
        if (strQuarters[q] == 'x')
            steps.push_back(int(16 * q));
    return steps;
}

class CommandsHeardLive : public KitEditTest
{
protected:
    fs::path SampleFolder() const { return Root() / "samples"; }
    fs::path PartsFolder() const { return TamboroData() / "Parts"; }

    // The start-up kit, and another one beside it in the kits folder: a channel for each tone
    // given a part, on its quarters. False when sox or python3 could not.
    bool InstallTones(const Heard& startUp, const Heard& other) const
    {
        InstallFactoryKit();
        fs::create_directories(SampleFolder());
        for (const Tone& tone : kTones)
            if (!MakeSample(SampleFolder() / tone.pszFile, tone.dHz, tone.dSeconds))
                return false;
        fs::copy(StartupBundle(), OtherKit(), fs::copy_options::recursive);
        return WriteTones(KitFile(), startUp) && WriteTones(KitFileOf(OtherKit()), other);
    }
    fs::path OtherKit() const { return StartupBundle().parent_path() / "other.tamboro"; }
    bool WriteTones(const fs::path& kit, const Heard& parts) const
    {
        std::string strScript = "kit = new_kit()\nkit['tempo'] = " + std::to_string(kTempo) + "\nchannels = []\n";
        for (size_t t = 0; t < parts.size(); ++t)
        {
            if (parts[t].empty())
                continue;
            strScript += "c = new_channel('" + (SampleFolder() / kTones[t].pszFile).string() + "', " +
                         std::to_string(36 + t) + ")\n";
            for (int iStep : QuarterSteps(parts[t]))
                strScript += "c['steps'][" + std::to_string(iStep) + "] |= 1 << 8\n";
            strScript += "channels.append(c)\n";
        }
        return RewriteKitFile(kit, strScript);
    }

    // A part file of quarter notes at full velocity, as python3 writes it: 64 big-endian words
    // of velocity, on and step.
    static void WritePart(const fs::path& file, const std::string& strQuarters)
    {
        fs::create_directories(file.parent_path());
        std::string strScript = "words = [127 << 16 | s for s in range(64)]\n";
        for (int iStep : QuarterSteps(strQuarters))
            strScript += "words[" + std::to_string(iStep) + "] |= 1 << 8\n";
        TestSupport::PythonReads({}, strScript + "open('" + file.string() +
                                         "', 'wb').write(struct.pack('>64I', *words))\n");
    }

    // The sample name of strip i, in editor coordinates.
    static ScreenRect SampleName(int iStrip)
    {
        const DefaultSkin::RectEntry rect = SkinRect("ChannelSampleNameRect");
        return {rect.x, DefaultSkin::kChannelTopHeight + iStrip * DefaultSkin::kStripHeight + rect.y, rect.width,
                rect.height};
    }

    // Opens the command menu on strip i with a right click (which selects its channel).
    ::Window CommandMenuOn(int iStrip) const
    {
        const EditorPoint name = StripControl(iStrip, "ChannelSampleNameRect");
        return MenuDriver(m_screen).OpenAt(Editor().x + name.x, Editor().y + name.y, 3);
    }

    // The middles of the cells of strip i's quarters, in editor coordinates: they change with the
    // steps, never with the strip's selection, which repaints the strip's background around
    // them when a click opens a menu on it.
    static std::vector<ScreenRect> QuarterCells(int iStrip)
    {
        std::vector<ScreenRect> cells;
        for (int iColumn : {0, 4, 8, 12})
        {
            const EditorPoint centre = StepCell(iStrip, iColumn);
            cells.push_back({centre.x - 3, centre.y - 3, 6, 6});
        }
        return cells;
    }
    // A control of the info panel (a rectangle of the skin), in editor coordinates.
    ScreenRect PanelControl(::Window panel, const char* pszRect) const
    {
        const DefaultSkin::RectEntry rect = SkinRect(pszRect);
        const ScreenRect place = m_screen.Rect(panel);
        return {place.x - Editor().x + rect.x, place.y - Editor().y + rect.y, rect.width, rect.height};
    }

    // Does the action and waits until one of the areas of the editor shows something else:
    // the program has carried the command out. False when none changed; without areas, what
    // the action says (it waits itself).
    bool ShownAfter(const std::function<bool()>& fnAction, const std::vector<ScreenRect>& areas) const
    {
        std::vector<std::vector<uint32_t>> before;
        for (const ScreenRect& area : areas)
            before.push_back(PixelsAt(area));
        if (!fnAction())
            return false;
        return areas.empty() || WaitFor(
                                    [&] {
                                        for (size_t i = 0; i < areas.size(); ++i)
                                            if (PixelsAt(areas[i]) != before[i])
                                                return true;
                                        return false;
                                    },
                                    10000ms);
    }

    // What the bar from lStart on plays, once the card has it whole.
    Heard HeardIn(const SoundCard& card, long lStart) const
    {
        EXPECT_TRUE(card.WaitForFramesAfter(lStart, kBar + kQuarter)) << "the card stopped";
        const std::vector<float> mono = Mono(card.Heard(lStart));
        Heard heard(kToneCount, std::string(4, '?'));
        for (size_t t = 0; t < kToneCount; ++t)
            for (long q = 0; q < 4; ++q)
            {
                const long lFrom = q * kQuarter + SoundCard::kRate / 500;
                const double dAmplitude =
                    ToneAmplitude(mono, lFrom, lFrom + SoundCard::kRate * 6 / 100, kTones[t].dHz, SoundCard::kRate);
                heard[t][size_t(q)] = dAmplitude > kOn ? 'x' : dAmplitude < kOff ? '.' : '?';
            }
        return heard;
    }

    // The start of the first bar that begins at least kMargin after the frame.
    long BarAfter(long lFrame) const
    {
        const long lBars = (lFrame + kMargin - m_lOrigin + kBar - 1) / kBar;
        return m_lOrigin + lBars * kBar;
    }
    // The start of the last bar that ends before the frame.
    long BarBefore(long lFrame) const { return m_lOrigin + ((lFrame - m_lOrigin) / kBar - 1) * kBar; }

    static constexpr double kOn = 0.05;
    static constexpr double kOff = 0.01;
    long m_lOrigin = 0; // the first frame of the first bar played
};

// The commands in turn while the kit plays, each with what the bar after it plays (the bar
// before it plays what the row before left). The channels start on the first, second, third and
// fourth quarter; the fifth tone is no channel's until the sample menu chooses it.
TEST_F(CommandsHeardLive, EveryCommandThatChangesWhatPlaysIsHeardFromTheNextBar)
{
    E2E_REQUIRE_SCREEN();
    if (!SoundCard::Available())
        GTEST_SKIP() << "no ALSA configuration";
    if (!TestSupport::HaveProgram("sox") || !TestSupport::HaveProgram("python3"))
        GTEST_SKIP() << "sox or python3 is not installed";
    ASSERT_TRUE(InstallTones({"x...", ".x..", "..x.", "...x", ""}, {"x.x.", "", "", "", "..xx"}));
    WritePart(PartsFolder() / "Offbeats.cpart", ".x.x");
    const fs::path elsewhere = Home() / "Desktop" / "Downbeats.cpart";
    WritePart(elsewhere, "xx..");

    SoundCard card(Root() / "card");
    Program& program = Launch({}, card.ProgramEnvironment());
    ASSERT_TRUE(WaitForReadyEditor(program));
    const MenuDriver menus(m_screen);
    const auto rows = [](std::initializer_list<int> strips) {
        std::vector<ScreenRect> areas;
        for (int iStrip : strips)
            for (const ScreenRect& cell : QuarterCells(iStrip))
                areas.push_back(cell);
        return areas;
    };
    const auto command = [&](const char* pszEntry, int iStrip) {
        return [&, pszEntry, iStrip] { return ChooseCommand(pszEntry, iStrip); };
    };
    // The preset submenu of the command menu on strip i: its first preset, or "Load..." at
    // its foot with the part file typed into its dialog.
    const auto loadPart = [&](int iStrip, bool bFromFile) {
        return [&, iStrip, bFromFile] {
            const ::Window menu = CommandMenuOn(iStrip);
            const ::Window submenu = menu ? menus.OpenSubmenu(menu, "Load Part Preset") : 0;
            if (!submenu)
                return false;
            if (!bFromFile)
                return menus.ChooseSubmenuItem(submenu, 0) && m_screen.WaitUntilGone(menu);
            const ScreenRect place = m_screen.Rect(submenu);
            const int yLoad = place.y + place.height - 1 - kMenuRow / 2;
            m_screen.MoveTo(place.x + 30, yLoad);
            const ::Window dialog = m_screen.WaitForWindowAfter([&] { m_screen.Click(place.x + 40, yLoad); });
            return dialog && AnswerFileDialog(dialog, elsewhere.string());
        };
    };
    const auto deleteFirst = [&] {
        const ::Window question = menus.ChooseCommandForWindow(Editor(), "Delete Selected Channel");
        if (!question)
            return false;
        AlertDriver(m_screen).ClickDefaultButton(question); // Yes
        return m_screen.WaitUntilGone(question);
    };
    // The strip's sample menu (a click on its name) lists the files of its sample's folder;
    // the strip shows the name of the one chosen (looked at from when the menu is open, once
    // the click has selected the strip).
    const auto chooseSample = [&](int iStrip, int iItem) {
        return [&, iStrip, iItem] {
            const EditorPoint name = StripControl(iStrip, "ChannelSampleNameRect");
            const ::Window menu = menus.OpenAt(Editor().x + name.x, Editor().y + name.y);
            if (!menu)
                return false;
            const std::vector<uint32_t> before = PixelsAt(SampleName(iStrip));
            const ScreenRect place = m_screen.Rect(menu);
            m_screen.MoveTo(place.x + 30, place.y + MenuItemCentre(iItem));
            m_screen.Click(place.x + 40, place.y + MenuItemCentre(iItem));
            return m_screen.WaitUntilGone(menu) && WaitFor([&] { return PixelsAt(SampleName(iStrip)) != before; });
        };
    };
    ::Window panel = 0;
    // The panel's controls that Reset moves (not the button, which shows the press first).
    const auto panelSettings = [&] {
        return std::vector<ScreenRect>{PanelControl(panel, "InfoPanelHighpassSliderRect"),
                                       PanelControl(panel, "InfoPanelDecaySliderRect"),
                                       PanelControl(panel, "InfoPanelBitDepthComboBoxRect")};
    };
    // High-pass, decay and bit depth of the fourth tone's channel set in the info panel, which
    // Reset then puts back.
    const auto roughen = [&] {
        ClickSlider(panel, "InfoPanelHighpassSliderRect", 0.8);
        ClickSlider(panel, "InfoPanelDecaySliderRect", 0.1);
        return WaitFor([&] { return ChooseComboItem(panel, "InfoPanelBitDepthComboBoxRect", 3); });
    };
    const auto reset = [&] {
        ClickPanel(panel, "InfoPanelResetButtonRect");
        return true;
    };
    // The kit name's menu lists the kits of its folder (default, other); the changed kit is
    // not saved.
    const auto otherKit = [&] {
        const DefaultSkin::RectEntry name = SkinRect("ChannelViewProjectNameRect");
        const ::Window menu = menus.OpenAt(Editor().x + name.x + name.width / 2, Editor().y + name.y + name.height / 2);
        if (!menu)
            return false;
        const ::Window question = menus.ClickRowForWindow(menu, MenuItemCentre(1));
        if (!question)
            return false;
        AlertDriver(m_screen).ClickThirdButton(question); // Don't Save
        return m_screen.WaitUntilGone(question);
    };

    struct Row
    {
        const char* pszCommand;
        std::function<bool()> fnAction;
        std::vector<ScreenRect> shownIn; // where the editor shows it carried the command out
                                         // (none: the action waits; the panel's: its settings)
        Heard after;                     // tones 500, 800, 1300, 2100 and 3400 Hz
    };
    const std::vector<Row> table = {
        {"Copy Part of the first channel, Paste Part onto the third",
         [&] { return ChooseCommand("Copy Part", 0) && ChooseCommand("Paste Part", 2); },
         rows({2}),
         {"x...", ".x..", "x...", "...x", "...."}},
        {"Clear Part of the second", command("Clear Part", 1), rows({1}), {"x...", "....", "x...", "...x", "...."}},
        {"Copy Entire Pattern, Clear Entire Pattern",
         [&] { return ChooseCommand("Copy Entire Pattern", 0) && ChooseCommand("Clear Entire Pattern", 0); },
         rows({0, 2, 3}),
         {"....", "....", "....", "....", "...."}},
        {"Paste Entire Pattern",
         command("Paste Entire Pattern", 0),
         rows({0, 2, 3}),
         {"x...", "....", "x...", "...x", "...."}},
        {"Load Part Preset onto the fourth", loadPart(3, false), rows({3}), {"x...", "....", "x...", ".x.x", "...."}},
        {"Load... a part file onto the second", loadPart(1, true), rows({1}), {"x...", "xx..", "x...", ".x.x", "...."}},
        {"Delete Selected Channel (the first)",
         deleteFirst,
         rows({0, 1, 2, 3}),
         {"....", "xx..", "x...", ".x.x", "...."}},
        {"another sample from the third tone's sample menu",
         chooseSample(1, 4),
         {},
         {"....", "xx..", "....", ".x.x", "x..."}},
        {"High-pass, decay and bit depth of the fourth tone's channel", roughen, {}, {}},
        {"Reset in the info panel", reset, {}, {"....", "xx..", "....", ".x.x", "x..."}},
        {"the other kit from the kit name's menu", otherKit, rows({0, 1, 2}), {"x.x.", "....", "....", "....", "..xx"}},
        {"New (of the other kit, unchanged: nothing asked)",
         command("New", 0),
         rows({0, 1}),
         {"....", "....", "....", "....", "...."}},
    };

    // Play: the first tone's hit on the first quarter begins the first bar.
    const long lStart = card.Frames();
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<float> heard = card.Magnitudes(lStart);
            const size_t uFirst = FirstOnset(heard);
            m_lOrigin = lStart + long(uFirst);
            return uFirst < heard.size();
        },
        10000ms))
        << "Play plays nothing\n"
        << program.Err();
    Heard expected = {"x...", ".x..", "..x.", "...x", "...."};
    const Heard first = HeardIn(card, m_lOrigin);
    ASSERT_EQ(first, expected) << "the kit as it opened: " << Show(first);

    long lUntouched = 0; // the fourth tone's last bar before the info panel
    long lEdited = 0;    // its first bar after the panel's edits
    for (const Row& row : table)
    {
        SCOPED_TRACE(row.pszCommand);
        const long lBefore = BarBefore(card.Frames());
        const Heard before = HeardIn(card, lBefore);
        if (row.after.empty()) // the panel's edits, which only set up Reset
        {
            lUntouched = lBefore;
            panel = InfoPanelOn(2);
            ASSERT_NE(panel, 0u) << program.Err();
            ASSERT_TRUE(ShownAfter(row.fnAction, panelSettings())) << program.Err();
            lEdited = BarAfter(card.Frames());
            HeardIn(card, lEdited);
            expected.clear();
            continue;
        }
        if (!expected.empty())
        {
            EXPECT_EQ(before, expected) << "before it: " << Show(before);
        }
        const std::vector<ScreenRect> shownIn = panel ? panelSettings() : row.shownIn;
        ASSERT_TRUE(ShownAfter(row.fnAction, shownIn)) << "the editor never showed it\n" << program.Err();
        const long lAfter = BarAfter(card.Frames());
        const Heard after = HeardIn(card, lAfter);
        EXPECT_EQ(after, row.after) << "the bar after it: " << Show(after) << "\nexpected: " << Show(row.after);
        expected = after; // the next row starts from what plays
        GrabEditor(std::string("heard-live-") + std::to_string(&row - table.data()));

        if (panel)
        {
            // Reset: the fourth tone's hit on the last quarter is again the one it played before
            // the panel's edits, whole (high-pass and bit depth) and to its end (decay); it was
            // not just before Reset.
            const std::vector<float> untouched = Mono(card.Heard(lUntouched));
            const std::vector<float> edited = Mono(card.Heard(lEdited));
            const std::vector<float> putBack = Mono(card.Heard(lAfter));
            const long lFrom = 3 * kQuarter, lTo = lFrom + long(kTones[3].dSeconds * SoundCard::kRate);
            const auto differing = [&](const std::vector<float>& hit) {
                std::vector<float> difference(size_t(lTo - lFrom));
                for (long i = lFrom; i < lTo; ++i)
                    difference[size_t(i - lFrom)] = hit[size_t(i)] - untouched[size_t(i)];
                return Energy(difference) / Energy(untouched, lFrom, lTo);
            };
            EXPECT_GT(differing(edited), 0.1) << "the panel's edits are not heard";
            EXPECT_LT(differing(putBack), 0.01) << "Reset leaves the fourth tone changed";
            ClickEditor(MasterControl("MasterInfoButtonRect"));
            EXPECT_TRUE(m_screen.WaitUntilGone(panel)) << "the info panel stays";
            panel = 0;
        }
    }
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}
} // namespace
