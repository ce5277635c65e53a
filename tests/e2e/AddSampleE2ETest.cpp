// A musician adds samples to the kit: "+" in the master view and the command menu's Insert New
// Channel... each open the file dialog of the shipped program, the typed path is taken, the new
// strip shows the sample's name, and the sample sounds open (no filter taking its highs) once
// its step plays. A file named like a sample that is none is refused with a message and leaves
// no channel behind: the kit saved afterwards holds the added ones alone.
#include "AlertDriver.h"
#include "FileWorkflowsDriver.h"
#include "MenuDriver.h"

namespace
{
using namespace E2E;

class AddSample : public FileWorkflowTest
{
};

TEST_F(AddSample, PlusOpensTheDialogAndTheChosenSampleGetsAStripThatSoundsWhenItsStepPlays)
{
    E2E_REQUIRE_SCREEN();
    // High tones: a channel that starts with its low-pass closed would all but silence them.
    const fs::path sample = Root() / "samples" / "Bell.wav";
    const fs::path inserted = Root() / "samples" / "Chime.wav";
    fs::create_directories(sample.parent_path());
    ASSERT_TRUE(MakeSample(sample, 4000.0, 0.5, -6.0));
    ASSERT_TRUE(MakeSample(inserted, 5000.0, 0.5, -6.0));
    const fs::path broken = Root() / "samples" / "Broken.wav";
    std::ofstream(broken) << "no sample\n";

    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const Shot before = GrabEditor("add-sample-before");

    const ::Window refusing = ClickForWindow(MasterControl("MasterAddButtonRect"), "add sample (+)");
    ASSERT_NE(refusing, 0u) << "no file dialog opened\n" << program.Err();
    ASSERT_TRUE(AnswerFileDialog(refusing, broken.string())) << program.Err();
    const AlertDriver alerts(m_screen);
    const ::Window alert = alerts.WaitForAlert("");
    ASSERT_NE(alert, 0u) << "no message about the file that is no sample\n" << program.Err();
    alerts.PressReturn(alert);
    ASSERT_TRUE(m_screen.WaitUntilGone(alert)) << "the message stays";

    const ::Window dialog = ClickForWindow(MasterControl("MasterAddButtonRect"), "add sample (+)");
    ASSERT_NE(dialog, 0u) << "no file dialog opened\n" << program.Err();
    m_screen.Grab(dialog).Save("add-sample-dialog");
    ASSERT_TRUE(AnswerFileDialog(dialog, sample.string())) << program.Err();

    // The first strip now shows a name where the empty kit showed none.
    EXPECT_TRUE(WaitForStripName(0, before, "add-sample-after")) << "the strip shows no sample name";

    // The command menu's Insert New Channel... adds a second strip the same way.
    const Shot one = GrabEditor();
    const MenuDriver menus(m_screen);
    const ::Window menu = menus.OpenCommandMenu(Editor());
    ASSERT_NE(menu, 0u) << "no command menu";
    const ::Window insertDialog = menus.ClickEntryForWindow(menu, "Insert New Channel...");
    ASSERT_NE(insertDialog, 0u) << "Insert New Channel... opened no file dialog\n" << program.Err();
    ASSERT_TRUE(AnswerFileDialog(insertDialog, inserted.string())) << program.Err();
    EXPECT_TRUE(WaitForStripName(1, one, "add-sample-inserted")) << "no second strip with a sample name";

    // Silence until the pattern plays the new channel's first step: a second of the log from
    // the sample's arrival on.
    EXPECT_LT(PeakOfSpan(1, LastLogTime(1), 1000), 0.001) << "nothing plays before Play";
    ClickEditor(StepCell(0, 0));
    const unsigned uPlayedAt = LastLogTime(1);
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    EXPECT_TRUE(WaitFor([&] { return PeakSince(1, uPlayedAt + 1) > 0.1; }, 6000ms))
        << "the added sample does not sound open; last peak " << PeakSince(1, uPlayedAt + 1);
    GrabEditor("add-sample-playing");

    // Saved under a name, the kit holds the added samples' channels and no other.
    const fs::path bundle = Root() / "kits" / "Added.tamboro";
    fs::create_directories(bundle.parent_path());
    const ::Window saveAs = ChooseCommandForWindow("Save As...");
    ASSERT_NE(saveAs, 0u) << program.Err();
    ASSERT_TRUE(AnswerFileDialog(saveAs, bundle.string())) << program.Err();
    const fs::path saved = KitFileOf(bundle);
    ASSERT_TRUE(WaitFor([&] { return fs::is_regular_file(saved); })) << program.Err();
    const KitRead kit = ReadKitFile(saved);
    ASSERT_EQ(kit.channels.size(), 2u) << "the refused file left a channel";
    // Insert New Channel... puts its channel above the selected one.
    EXPECT_EQ(kit.channels[0].strSample, "Chime.wav");
    EXPECT_EQ(kit.channels[1].strSample, "Bell.wav");
}
} // namespace
