// The arrows beside the kit name step through the kits of the kit's folder in name order: up
// to the next, down to the one before, round at either end. Which kit opened is judged by its
// tempo on the tempo display: each kit was saved with a tempo of its own. A changed kit is
// asked about before another opens; Open... of a bare kit file and New do what they say.
#include "AlertDriver.h"
#include "FileWorkflowsDriver.h"
#include "KitFileDriver.h"

namespace
{
using namespace E2E;

// The kits of the folder in name order and their tempos, written with the digits the start-up
// kit's 120.00 shows (1, 2 and 0), so that the display's pictures of them tell them apart.
constexpr const char* kKitNames[] = {"default", "kit-a", "kit-b", "kit-c"};
constexpr int kKitTempos[] = {120, 101, 102, 210};

class KitArrows : public FileWorkflowTest
{
protected:
    fs::path KitsFolder() const { return TamboroData() / "Kits"; }

    // kit-a, kit-b and kit-c beside the start-up kit: copies of it with their own tempos.
    bool MakeKits() const
    {
        for (size_t i = 1; i < std::size(kKitNames); ++i)
        {
            const fs::path bundle = KitsFolder() / std::string(kKitNames[i]).append(".tamboro");
            fs::copy(StartupBundle(), bundle, fs::copy_options::recursive);
            if (!PatchKitFile(KitFileOf(bundle), kKitTempos[i]))
                return false;
        }
        return true;
    }

    // Clicks the arrow beside the kit name.
    void ClickArrow(bool bUp) const
    {
        const DefaultSkin::RectEntry arrow =
            SkinRect(bUp ? "ChannelViewProjectStepUpButtonRect" : "ChannelViewProjectStepDownButtonRect");
        ClickEditor({arrow.x + arrow.width / 2, arrow.y + arrow.height / 2});
    }
};

TEST_F(KitArrows, TheArrowsBesideTheKitNameStepThroughTheFolderAndRoundItsEnds)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    ASSERT_TRUE(MakeKits());
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    // 120.00: the pictures of 1, 2 and 0.
    ASSERT_TRUE(LearnTempoDigitsAt120()) << "the start-up kit does not show 120.00";

    // Up twice, down three times (round the start to the last kit), up once (round the end to
    // the first).
    const int kKits = int(std::size(kKitNames));
    int iAt = 0;
    for (const bool bUp : {true, true, false, false, false, true})
    {
        ClickArrow(bUp);
        iAt = (iAt + (bUp ? 1 : kKits - 1)) % kKits;
        const std::string strShot = std::string("kit-arrows-").append(kKitNames[iAt]);
        EXPECT_TRUE(WaitFor([&] { return ShowsTempo(kKitTempos[iAt]); }, 10000ms))
            << "the " << (bUp ? "up" : "down") << " arrow did not open " << kKitNames[iAt]
            << ": the tempo display does not show " << kKitTempos[iAt];
        GrabEditor(strShot);
    }
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}
} // namespace

namespace
{
using namespace E2E;

// A changed kit is asked about before the arrow opens another: "Don't Save" opens the other
// and leaves the changed kit's file as it was; "Save" writes the change into it first.
TEST_F(KitArrows, AChangedKitIsAskedAboutBeforeTheArrowOpensAnother)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    ASSERT_TRUE(MakeKits());
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    ASSERT_TRUE(LearnTempoDigitsAt120()) << "the start-up kit does not show 120.00";
    const AlertDriver alerts(m_screen);
    const fs::path defaultKit = KitFile();
    const fs::path kitA = KitFileOf(KitsFolder() / "kit-a.tamboro");
    const std::string strDefaultBefore = ReadFile(defaultKit);

    // The kick's first step off, then up: the question names the kit; "Don't Save" opens kit-a.
    ASSERT_TRUE(ToggleStep(StepCell(0, 0)));
    ClickArrow(true);
    ::Window question = alerts.WaitForAlert(kProductTitle);
    ASSERT_NE(question, 0u) << "no question before another kit opened\n" << program.Err();
    alerts.ExpectText(question,
                      "Do you want to save the changes you made in the document \"default.tamboro\"?\n"
                      "Your changes will be lost if you don't save them.",
                      "kit-arrows-question");
    EXPECT_TRUE(ShowsTempo(120)) << "another kit opened before the answer";
    alerts.ClickThirdButton(question);
    EXPECT_TRUE(m_screen.WaitUntilGone(question));
    EXPECT_TRUE(WaitFor([&] { return ShowsTempo(kKitTempos[1]); }, 10000ms)) << "Don't Save did not open kit-a";
    EXPECT_EQ(ReadFile(defaultKit), strDefaultBefore) << "Don't Save wrote the kit";

    // The same change in kit-a, then down: "Save" writes kit-a, then the start-up kit opens.
    ASSERT_TRUE(ToggleStep(StepCell(0, 0)));
    ClickArrow(false);
    question = alerts.WaitForAlert(kProductTitle);
    ASSERT_NE(question, 0u) << "no question before another kit opened\n" << program.Err();
    alerts.ClickDefaultButton(question);
    EXPECT_TRUE(m_screen.WaitUntilGone(question));
    EXPECT_TRUE(WaitFor([&] { return ShowsTempo(120); }, 10000ms)) << "Save did not open the start-up kit";
    const KitRead saved = ReadKitFile(kitA);
    ASSERT_FALSE(saved.channels.empty());
    EXPECT_TRUE(saved.channels[0].steps.empty() || saved.channels[0].steps.front() != 0)
        << "Save did not write the kick's first step off into kit-a";
    EXPECT_NEAR(saved.dTempo, kKitTempos[1], 0.001);
    EXPECT_EQ(ReadFile(defaultKit), strDefaultBefore);
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}

// Open... of the command menu with a bare kit file (a "Tamboro.kit" in a plain folder, its
// samples elsewhere) opens the kit it holds; New then empties the editor.
class OpenAndNew : public KitArrows
{
protected:
    // Whether strip i's name field shows as in the shot.
    bool StripNameAsIn(int iStrip, const Shot& shot) const
    {
        const EditorPoint name = StripControl(iStrip, "ChannelSampleNameRect");
        const DefaultSkin::RectEntry rect = SkinRect("ChannelSampleNameRect");
        return AsIn(shot, {name.x - rect.width / 2, name.y - rect.height / 2, rect.width, rect.height});
    }
    // Whether the kit's name above the channel list shows as in the shot.
    bool KitNameAsIn(const Shot& shot) const
    {
        const DefaultSkin::RectEntry rect = SkinRect("ChannelViewProjectNameRect");
        return AsIn(shot, {rect.x, rect.y, rect.width, rect.height});
    }
    // Whether the editor's place (in editor coordinates) shows as in the shot.
    bool AsIn(const Shot& shot, const ScreenRect& place) const
    {
        const Shot now = GrabEditor();
        int iChanged = 0;
        for (int y = place.y; y < place.y + place.height; ++y)
            for (int x = place.x; x < place.x + place.width; ++x)
                iChanged += Shot::Distance(now.At(x, y), shot.At(x, y)) > 40;
        return iChanged <= 3;
    }
};

TEST_F(OpenAndNew, OpenOfABareKitFileOpensItsKitAndNewEmptiesTheEditor)
{
    E2E_REQUIRE_SCREEN();
    const fs::path samples = Root() / "samples";
    fs::create_directories(samples);
    ASSERT_TRUE(MakeSample(samples / "Tone.wav", 330.0, 0.3));
    const fs::path kitFile = Root() / "loose/Tamboro.kit";
    ASSERT_TRUE(WriteKitFile(kitFile, {{(samples / "Tone.wav").string(), 36}}));
    ASSERT_TRUE(PatchKitFile(kitFile, 101.0));

    // No start-up kit: the editor starts empty at 120.00.
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const Shot empty = GrabEditor("open-bare-kit-empty");
    ASSERT_TRUE(LearnTempoDigitsAt120()) << "the empty editor does not show 120.00";

    const ::Window open = ChooseCommandForWindow("Open...");
    ASSERT_NE(open, 0u) << "Open... opened no window\n" << program.Err();
    ASSERT_TRUE(AnswerFileDialog(open, kitFile.string())) << program.Err();
    EXPECT_TRUE(WaitFor([&] { return ShowsTempo(101); }, 10000ms)) << "the kit file's tempo does not show";
    EXPECT_TRUE(WaitForStripName(0, empty, "open-bare-kit-opened")) << "the kit's strip shows no sample name";
    EXPECT_FALSE(KitNameAsIn(empty)) << "the opened kit's name does not show";

    // New: the strip goes, and the name with it (a new kit has no place: Save would ask
    // where); nothing is asked (the opened kit is unchanged).
    ASSERT_TRUE(ChooseCommand("New")) << "no command menu";
    EXPECT_TRUE(WaitFor([&] { return StripNameAsIn(0, empty); }, 10000ms)) << "New left the kit's strip";
    EXPECT_TRUE(WaitFor([&] { return KitNameAsIn(empty); })) << "New kept the opened kit's name";
    GrabEditor("open-bare-kit-new");
    EXPECT_TRUE(AlertDriver(m_screen).Alerts().empty()) << "New asked about an unchanged kit";
    EXPECT_TRUE(program.IsRunning()) << program.Err();
}
// Open... with a kit file typed by its path inside a bundle: the kit opens, and what the
// program remembers for the next kit dialogs -- its last kit folder and the dialogs' recent
// places -- is the folder that holds the bundle, never a folder inside it (a dialog that takes
// bundles whole never shows their inside). Judged by the tempo display and, after a clean
// close, by the preferences file and the recent places' file.
TEST_F(OpenAndNew, AKitFileTypedInsideABundleOpensAndTheBundlesFolderIsRemembered)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    ASSERT_TRUE(MakeKits());
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    ASSERT_TRUE(LearnTempoDigitsAt120()) << "the start-up kit does not show 120.00";

    // The dialog opens in the kits folder: the path is typed from there.
    const ::Window open = ChooseCommandForWindow("Open...");
    ASSERT_NE(open, 0u) << "Open... opened no window\n" << program.Err();
    ASSERT_TRUE(AnswerFileDialog(open, "kit-b.tamboro/Contents/Resources/Tamboro.kit")) << program.Err();
    EXPECT_TRUE(WaitFor([&] { return ShowsTempo(kKitTempos[2]); }, 10000ms)) << "kit-b did not open";

    CloseWindow(EditorWindow());
    ASSERT_EQ(program.Wait(20000ms), 0) << program.Err();
    const std::string strKits = KitsFolder().string();
    const std::string strPreferences = ReadFile(ConfigFolder() / "com.korvane.audioplugins.Tamboro.prefs");
    EXPECT_NE(strPreferences.find("\tLastTamboroFolder\t" + strKits + "/\n"), std::string::npos) << strPreferences;
    EXPECT_EQ(strPreferences.find("kit-b.tamboro/"), std::string::npos) << strPreferences;
    const std::string strRecent = ReadFile(ConfigFolder() / "Tamboro" / "RecentFolders.txt");
    EXPECT_EQ(strRecent, strKits + "\n");
}
} // namespace
