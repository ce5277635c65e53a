// The file dialog of the shipped program as a musician uses it: a big folder scrolled with the
// wheel, names with any character typed, the parent-folder keys, the sample dialog's preview
// heard through the engine, a folder that goes away while it is shown, and the sample the strip's
// folder button chose heard in the pattern.
#include "FileDialogDriver.h"

#include <fstream>

namespace
{
using namespace E2E;

class FileDialogE2E : public ProgramTest
{
protected:
    // Plays step 0 of strip i and tells whether the render log hears it.
    bool StripSounds(int iStrip, int iRun = 1)
    {
        ClickEditor(StepCell(iStrip, 0));
        const unsigned uFrom = LastLogTime(iRun);
        ClickEditor(MasterControl("MasterPlayButtonRect"));
        const bool bHeard = WaitFor([&] { return PeakSince(iRun, uFrom + 1) > 0.05; }, 6000ms);
        ClickEditor(MasterControl("MasterPlayButtonRect"));
        return bHeard;
    }
};

TEST_F(FileDialogE2E, TheWheelReachesThe500thFileOfAThousandAndChoosingItGivesTheStripItsSound)
{
    E2E_REQUIRE_SCREEN();
    // Only the 500th file (in natural order) is a sample: any other choice loads nothing.
    const fs::path folder = Home() / "Big Folder";
    fs::create_directories(folder);
    ASSERT_TRUE(MakeSample(folder / "hit 500.wav", 220.0, 0.5, -6.0));
    for (int i = 1; i <= 1000; ++i)
        if (i != 500)
            std::ofstream(folder / ("hit " + std::to_string(i) + ".wav")) << "not a sample";

    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const Shot before = GrabEditor();
    const ::Window dialog = OpenAddSampleDialog(program);
    ASSERT_NE(dialog, 0u);
    const std::vector<uint32_t> home = m_screen.Grab(dialog).pixels;
    m_screen.Type("~/Big Folder\n");
    EXPECT_TRUE(WaitFor([&] { return m_screen.Grab(dialog).pixels != home; })) << "the folder did not open";
    WaitForPainted(dialog);
    const ScreenRect at = m_screen.Rect(dialog);
    // 166 notches of three rows put entry 498 (0-based) at the top: the 500th file is on the second row.
    m_screen.MoveTo(at.x + DialogLayout::kListLeft + 100, at.y + DialogLayout::RowY(5));
    for (int i = 0; i < 166; ++i)
        WheelDown(m_screen);
    WaitForPainted(dialog);
    m_screen.Click(at.x + DialogLayout::kListLeft + 100, at.y + DialogLayout::RowY(1));
    Shot shot;
    EXPECT_TRUE(WaitFor([&] {
        shot = m_screen.Grab(dialog);
        return shot.CountUnlike(DialogLayout::kListLeft, DialogLayout::RowY(1) - 8, 200, 16, 0xFFFFFF) > 200;
    })) << "no selected row where the click went";
    shot.Save("file-dialog-500th-selected");
    m_screen.Key(XK_Return);
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << program.Err();
    EXPECT_TRUE(WaitForStripName(0, before, "file-dialog-500th-strip"));
    EXPECT_TRUE(StripSounds(0)) << "the chosen file is not the 500th: nothing sounds";
}

TEST_F(FileDialogE2E, NamesWithAnyCharacterAreTypedAndTheParentKeysGoUpAndIntoAnotherFolder)
{
    E2E_REQUIRE_SCREEN();
    fs::create_directories(Home() / "Music");
    ASSERT_TRUE(MakeSample(Home() / "Music" / "Kick (2).wav", 60.0, 0.5, -6.0));
    const fs::path deep = Home() / "Music" / "Kits" / "Acoustic";
    fs::create_directories(deep);
    fs::create_directories(Home() / "Music" / "Loops");
    ASSERT_TRUE(MakeSample(Home() / "Music" / "Loops" / "Café.wav", 330.0, 0.5, -6.0));

    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const Shot before = GrabEditor();
    ::Window dialog = OpenAddSampleDialog(program);
    ASSERT_NE(dialog, 0u);
    m_screen.Type("~/Music/Kick (2).wav\n");
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << "\"Kick (2).wav\" was not taken\n" << program.Err();
    EXPECT_TRUE(WaitForStripName(0, before, "file-dialog-kick-2"));

    // The next dialog opens in ~/Music; into Kits/Acoustic, then up two folders with Alt+Up and
    // Backspace, into Loops, where "Café.wav" is typed.
    const Shot withOne = GrabEditor();
    dialog = OpenAddSampleDialog(program);
    ASSERT_NE(dialog, 0u);
    m_screen.Type("Kits/Acoustic\n");
    m_screen.Chord({XK_Alt_L, XK_Up});
    m_screen.Key(XK_BackSpace);
    m_screen.Type("Loops\n");
    TypeText(m_screen, "Café.wav");
    m_screen.Grab(dialog).Save("file-dialog-cafe-typed");
    m_screen.Key(XK_Return);
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << "\"Café.wav\" in ~/Music/Loops was not taken\n" << program.Err();
    EXPECT_TRUE(WaitForStripName(1, withOne, "file-dialog-cafe"));
    EXPECT_TRUE(StripSounds(1)) << "the typed UTF-8 name did not load its sample";
}

TEST_F(FileDialogE2E, TheSampleDialogPreviewsTheSelectedFileAndAFolderThatGoesAwayLeavesItUsable)
{
    E2E_REQUIRE_SCREEN();
    const fs::path samples = Home() / "Samples";
    fs::create_directories(samples);
    ASSERT_TRUE(MakeSample(samples / "a first.wav", 110.0, 0.3, -40.0)); // nearly silent
    ASSERT_TRUE(MakeSample(samples / "b loud.wav", 440.0, 1.0, -3.0));
    const fs::path doomed = Home() / "Doomed";
    fs::create_directories(doomed / "inside");

    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const Shot before = GrabEditor();
    ::Window dialog = OpenAddSampleDialog(program);
    ASSERT_NE(dialog, 0u);
    m_screen.Type((samples / "a first.wav").string() + "\n");
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << program.Err();
    ASSERT_TRUE(WaitForStripName(0, before, "file-dialog-preview-strip"));

    // The strip's file button opens the sample dialog in the sample's folder, Preview checked.
    const Shot named = GrabEditor();
    dialog = m_screen.WaitForWindowAfter([&] { ClickEditor(StripControl(0, "ChannelFileButtonRect")); });
    ASSERT_NE(dialog, 0u) << "the sample dialog did not open\n" << program.Err();
    ASSERT_TRUE(m_screen.WaitForKeyboard(dialog)) << "the dialog never took the keyboard";
    WaitForPainted(dialog);
    m_screen.Grab(dialog).Save("file-dialog-sample-dialog");
    const ScreenRect dialogRect = m_screen.Rect(dialog);
    const int iRight = std::max(Editor().x + Editor().width, dialogRect.x + dialogRect.width);
    const int iBottom = std::max(Editor().y + Editor().height, dialogRect.y + dialogRect.height);
    m_screen.Grab(ScreenRect{0, 0, iRight, iBottom}).Save("file-dialog-over-editor");
    const unsigned uFrom = LastLogTime(1);
    EXPECT_LT(PeakOfSpan(1, uFrom, 1000), 0.01) << "something plays before a selection";
    m_screen.Key(XK_Down); // "a first.wav", nearly silent
    m_screen.Key(XK_Down); // "b loud.wav"
    EXPECT_TRUE(WaitFor([&] { return PeakSince(1, uFrom + 1) > 0.2; }, 4000ms))
        << "selecting the loud sample did not preview it; peak " << PeakSince(1, uFrom + 1);

    // A folder that is removed while the dialog shows it: a message, and the dialog still works.
    const Shot listing = m_screen.Grab(dialog);
    m_screen.Type(doomed.string() + "\n");
    // Its one entry, "inside/", shows before it goes.
    EXPECT_TRUE(WaitFor([&] { return m_screen.Grab(dialog).pixels != listing.pixels; })) << "the folder did not open";
    fs::remove_all(doomed);
    const auto warning = [](const Shot& shot) {
        int iWarning = 0;
        for (int y = DialogLayout::MessageY(); y < DialogLayout::MessageY() + 16; ++y)
            for (int x = DialogLayout::kListLeft; x < DialogLayout::kListLeft + 300; ++x)
                iWarning += Shot::Distance(shot.At(x, y), 0xA02020) < 60;
        return iWarning;
    };
    Shot gone;
    EXPECT_TRUE(WaitFor([&] {
        gone = m_screen.Grab(dialog);
        return !gone.IsEmpty() && warning(gone) > 20;
    })) << "no message says the folder is gone";
    ASSERT_FALSE(gone.IsEmpty()) << "the dialog went away";
    gone.Save("file-dialog-folder-gone");
    m_screen.Key(XK_BackSpace); // up to home, which exists
    m_screen.Type("Samples/b loud.wav\n");
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << "the dialog was not usable after its folder went\n" << program.Err();
    EXPECT_TRUE(program.IsRunning());

    // The chosen sample is the channel's: its name on the strip, and, once the preview has died
    // away, the pattern plays it loud.
    EXPECT_TRUE(WaitForStripName(0, named, "file-dialog-preview-chosen"));
    ASSERT_TRUE(WaitFor([&] { return PeakOfSpan(1, LastLogTime(1), 300) < 0.01; })) << "the preview goes on sounding";
    EXPECT_TRUE(StripSounds(0)) << "the strip's folder button chose the loud sample, but the quiet one plays";
}

TEST_F(FileDialogE2E, AuditionInPlacePutsTheSelectedFileIntoThePlayingChannelAndCancelGivesItsSampleBack)
{
    E2E_REQUIRE_SCREEN();
    const fs::path samples = Home() / "Samples";
    fs::create_directories(samples);
    ASSERT_TRUE(MakeSample(samples / "a quiet.wav", 110.0, 0.3, -46.0));
    ASSERT_TRUE(MakeSample(samples / "b loud.wav", 440.0, 0.3, -3.0));

    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const Shot before = GrabEditor();
    ::Window dialog = OpenAddSampleDialog(program);
    ASSERT_NE(dialog, 0u);
    m_screen.Type((samples / "a quiet.wav").string() + "\n");
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << program.Err();
    ASSERT_TRUE(WaitForStripName(0, before, "file-dialog-audition-strip"));

    // The pattern plays the quiet sample on every bar: a bar of the log from the play click on.
    ClickEditor(StepCell(0, 0));
    const unsigned uPlayed = LastLogTime(1);
    ClickEditor(MasterControl("MasterPlayButtonRect"));
    EXPECT_LT(PeakOfSpan(1, uPlayed, 2500), 0.05) << "the quiet sample is not quiet";

    dialog = m_screen.WaitForWindowAfter([&] { ClickEditor(StripControl(0, "ChannelFileButtonRect")); });
    ASSERT_NE(dialog, 0u) << "the sample dialog did not open\n" << program.Err();
    ASSERT_TRUE(m_screen.WaitForKeyboard(dialog)) << "the dialog never took the keyboard";
    WaitForPainted(dialog);
    const ScreenRect at = m_screen.Rect(dialog);
    // Preview off, Audition Sample In Place on (enabled while the transport plays).
    m_screen.Click(at.x + 18, at.y + DialogLayout::OptionY(0));
    m_screen.Click(at.x + 18, at.y + DialogLayout::OptionY(1));
    m_screen.Grab(dialog).Save("file-dialog-audition-options");
    m_screen.Key(XK_Down);
    m_screen.Key(XK_Down); // "b loud.wav" goes into the channel
    const unsigned uSelected = LastLogTime(1);
    EXPECT_TRUE(WaitFor([&] { return PeakSince(1, uSelected + 1) > 0.2; }, 6000ms))
        << "the playing channel does not sound the selected file; peak " << PeakSince(1, uSelected + 1);

    m_screen.Key(XK_Escape);
    ASSERT_TRUE(m_screen.WaitUntilGone(dialog)) << program.Err();
    // Two bars of the quiet sample, from the second line of the log after the dialog went on
    // (the loud sample's last hit has died away by then).
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(WaitForLogTime(1, LastLogTime(1) + 1));
    EXPECT_LT(PeakOfSpan(1, LastLogTime(1), 2500), 0.05) << "cancel did not give the channel its quiet sample back";
}
} // namespace
