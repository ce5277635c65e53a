/*
 * Checks the MIDI files a drum state exports, both through the menu's export and through the drag.
 * The tests set up channels, steps and a song on the fixture's state, export into a temporary
 * folder, and then compare raw bytes or the note list that python's mido reads back. Others follow
 * the dialog's answers, the error texts and the folder the drag writes to. The drag tests set
 * TMPDIR before they ask for the drag path, because the path follows the variable's current value.
 */
#include "drum/state/DrumStateFixture.h"

#include "drum/midi/MidoReader.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace
{
using DrumStateTest::DrumStateFixture;
using DSP::Drum::FlaggedValue;

// A file that cannot be opened gives an empty vector, so a missing export fails the size checks of
// the callers.
std::vector<uint8_t> ReadBytes(const std::string& strFile)
{
    std::ifstream in(strFile, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Adds a temporary folder and one output file in it, which Export writes and Notes reads; Notes
// therefore needs a successful Export first.
class MIDIExport : public DrumStateFixture
{
protected:
    // Exports to a file of the test folder; the export's result.
    bool Export(bool bSong)
    {
        // With the flag set, the export takes this path without asking; a path left unset sends
        // the question to the probe instead.
        FlaggedValue<FilePath> path{FilePath(File().c_str()), true};
        return State().ExportPatternMIDI(path, bSong);
    }
    std::string File() const { return (dir.Path() / "out.mid").string(); }
    // The absolute tick, note and velocity of every note event that mido reads, one per line.
    std::string Notes()
    {
        // Times in a track are relative to the previous message, so every message adds to t, not
        // only the notes. A note's end shows up as a note_on with velocity 0. The script stands
        // between double quotes on the shell's command line and so must not contain any itself.
        const std::string strScript = "import sys, mido\n"
                                      "t = 0\n"
                                      "for m in mido.MidiFile(sys.argv[1]).tracks[1]:\n"
                                      "    t += m.time\n"
                                      "    if m.type == 'note_on': print(t, m.note, m.velocity)\n";
        return TestSupport::CommandOutput(TestSupport::MidoPython() + " -c \"" + strScript + "\" '" + File() + "'");
    }

    TestSupport::TempDir dir;
};

TEST_F(MIDIExport, EmptyPatternIsTheSmallestFile)
{
    ASSERT_TRUE(Export(false));
    const std::vector<uint8_t> bytes = ReadBytes(File());
    // The second track's events start at byte 55. Without notes only its 4-byte end of track
    // follows, which makes 59.
    ASSERT_EQ(bytes.size(), 59u);
    // 120 BPM: 500000 microseconds per quarter note.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 36, bytes.begin() + 43),
              (std::vector<uint8_t>{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));
}

TEST_F(MIDIExport, StepBecomesANoteUntilTheNextStep)
{
    const DSP::Drum::ChannelID id = AddEmptyChannel();
    State().SetChannelMIDINote(id, 36, false);
    State().SetStep(id, 0, 100);
    ASSERT_TRUE(Export(false));
    const std::vector<uint8_t> bytes = ReadBytes(File());
    // The bound also keeps the slice below, which ends at byte 63, inside the vector.
    ASSERT_GE(bytes.size(), 59u + 8);
    // Delta 0, note on, note 36 (0x24), velocity 100 (0x64); then 30 ticks (0x1E) later the same
    // note with velocity 0. A step is thus 30 ticks long.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 55, bytes.begin() + 63),
              (std::vector<uint8_t>{0x00, 0x90, 0x24, 0x64, 0x1E, 0x90, 0x24, 0x00}));
}

TEST_F(MIDIExport, AdjacentStepsEndTheFirstNoteBeforeTheSecondStarts)
{
    if (TestSupport::MidoPython().empty())
        GTEST_SKIP() << "python3-mido is not installed";
    const DSP::Drum::ChannelID id = AddEmptyChannel();
    State().SetChannelMIDINote(id, 40, false);
    State().SetStep(id, 1, 90);
    State().SetStep(id, 2, 80);
    ASSERT_TRUE(Export(false));
    // Both notes are number 40, so at tick 60 the end of the first must precede the start of the
    // second; the other way round it would cut the new note off.
    EXPECT_EQ(Notes(), "30 40 90\n60 40 0\n60 40 80\n90 40 0\n");
}

TEST_F(MIDIExport, SongExportsEveryBarWithContinuedPatterns)
{
    if (TestSupport::MidoPython().empty())
        GTEST_SKIP() << "python3-mido is not installed";
    const DSP::Drum::ChannelID id = AddEmptyChannel();
    State().SetChannelMIDINote(id, 50, false);
    // The velocity tells the patterns apart in the output: 20 for pattern 2 and 50 for pattern 5.
    for (uint32_t uPattern : {2u, 5u})
        State().SetStepInPattern(id, uPattern, 0, static_cast<uint8_t>(uPattern * 10));
    State().SetSongLength(3);
    State().SetSongMode(true);
    // The position has to be set first, since SetPattern then fills the song entry at that
    // position. Bars 0 and 2 get patterns 2 and 5, and bar 1 is left without one.
    State().SetSongPosition(0); // entry 0 -> pattern 0, written next
    State().SetPattern(2, true);
    State().SetSongPosition(2);
    State().SetPattern(5, true);
    ASSERT_TRUE(Export(true));
    // A bar is 64 steps of 30 ticks, 1920 in all. Bar 1 has no entry of its own and repeats
    // pattern 2 at tick 1920; pattern 5 follows at 3840.
    EXPECT_EQ(Notes(), "0 50 20\n30 50 0\n1920 50 20\n1950 50 0\n3840 50 50\n3870 50 0\n");
}

// Song mode stays off here: the argument of the export chooses the song, and with no bars the step
// in pattern 0 does not reach the file.
TEST_F(MIDIExport, SongOfLengthZeroHasOnlyTheEndOfTrack)
{
    AddEmptyChannel();
    State().SetStep(State().GetChannelIDAt(0).uValue, 0, 100);
    State().SetSongLength(0);
    ASSERT_TRUE(Export(true));
    EXPECT_EQ(ReadBytes(File()).size(), 59u);
}

TEST_F(MIDIExport, SwingMovesNotesButEveryBarStaysTwoBeatsLong)
{
    if (TestSupport::MidoPython().empty())
        GTEST_SKIP() << "python3-mido is not installed";
    const DSP::Drum::ChannelID id = AddEmptyChannel();
    State().SetChannelMIDINote(id, 60, false);
    for (uint32_t s = 0; s < 64; ++s)
        State().SetStep(id, s, 100);
    State().SetSwing(26);
    ASSERT_TRUE(Export(false));
    const std::string strNotes = Notes();
    // With every step set, the last note ends at the bar's end, 64 * 30 = 1920, whatever the
    // swing.
    EXPECT_NE(strNotes.find("1920 60 0\n"), std::string::npos);
    // The search also matches the tail of a longer tick such as 330 or 930, the straight places of
    // steps 11 and 31, so those must have moved too.
    EXPECT_EQ(strNotes.find("30 60 100\n"), std::string::npos) << "step 1 keeps its straight tick";
}

TEST_F(MIDIExport, CancelledDialogWritesNothingAndSucceeds)
{
    FlaggedValue<FilePath> path;
    EXPECT_TRUE(State().ExportPatternMIDI(path, false));
    ASSERT_EQ(probe.log.size(), 1u);
    EXPECT_EQ(probe.log[0], "browse LastMidiFolder Pattern 00.mid save");
    // A set flag with an empty path means that the user was asked and cancelled, which counts as
    // success and not as an error.
    EXPECT_TRUE(path.bSet);
    EXPECT_TRUE(path.value.IsEmpty());
}

// A kit never saved drags the file under the name the export dialog proposes for it, in
// pattern and in song mode (never " 03.mid", nor the hidden ".mid"); a saved kit drags it
// under its own name.
TEST_F(MIDIExport, AKitNeverSavedDragsTheNameTheExportProposes)
{
    const struct
    {
        const char* pszProject;
        bool bSong;
        const char* pszDragged;
    } cases[] = {{"", false, "Pattern 03.mid"},
                 {"", true, "Untitled.mid"},
                 {"Groove.tamboro", false, "Groove 03.mid"},
                 {"Groove.tamboro", true, "Groove.mid"}};
    State().SetPattern(3, false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszProject) + (c.bSong ? " song" : " pattern"));
        State().SetProjectLocation({FolderPath("/kits/"), *c.pszProject != 0}, {c.pszProject, *c.pszProject != 0});
        State().SetSongMode(c.bSong);
        const std::string strDragged = State().GetMIDIDragPath().GetFileName().GetCString();
        EXPECT_EQ(strDragged, c.pszDragged);
        // Cleared for each case, so that the log holds this export's question alone.
        probe.log.clear();
        FlaggedValue<FilePath> path;
        // The path is unset, so the dialog is asked; the probe's empty answer cancels it and no
        // file is written.
        State().ExportPatternMIDI(path, c.bSong);
        ASSERT_EQ(probe.log.size(), 1u);
        if (*c.pszProject == 0)
        {
            EXPECT_EQ(probe.log[0], "browse LastMidiFolder " + strDragged + " save");
        }
    }
}

// A failed write is reported with the file and the reason, from the menu's export and the drag.
TEST_F(MIDIExport, AFailedWriteIsReportedWithTheFileAndTheReason)
{
    // Collects each error as its code, the file and the system's reason, the text compared below.
    DrumStateTest::ErrorTexts errors(State());
    const std::string strMissing = (dir.Path() / "missing" / "x.mid").string();
    FlaggedValue<FilePath> path{FilePath(strMissing.c_str()), true};
    EXPECT_FALSE(State().ExportPatternMIDI(path, false));
    EXPECT_TRUE(probe.log.empty());
    EXPECT_EQ(errors.log, std::vector<std::string>{"10 " + strMissing + "\nNo such file or directory"});

    // A folder of the drag file's name: the drag's file cannot be written.
    errors.log.clear();
    TestSupport::EnvironmentGuard tmp;
    tmp.Set("TMPDIR", dir.Str());
    const std::string strDrag = State().GetMIDIDragPath().GetString().GetCString();
    const std::filesystem::path folder = std::filesystem::path(strDrag).parent_path();
    std::filesystem::create_directory(folder);
    // The folder must be private to its owner, or the export would be refused before it reached
    // the file.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    // The folder at the file's own name holds another one, so it can neither be overwritten nor
    // removed as an empty folder.
    std::filesystem::create_directories(strDrag + "/inside");
    EXPECT_FALSE(State().ExportPatternMIDIForDrag());
    EXPECT_EQ(errors.log, std::vector<std::string>{"10 " + strDrag + "\nIs a directory"});
}

TEST_F(MIDIExport, DragWritesTheFileNamedAfterThePatternInAPrivateFolder)
{
    TestSupport::EnvironmentGuard tmp;
    tmp.Set("TMPDIR", dir.Str());
    ASSERT_TRUE(State().ExportPatternMIDIForDrag());
    const std::filesystem::path dragged = State().GetMIDIDragPath().GetString().GetCString();
    EXPECT_TRUE(std::filesystem::is_regular_file(dragged));
    EXPECT_EQ(dragged.parent_path(), dir.Path() / ("Tamboro-" + std::to_string(geteuid())));
    EXPECT_EQ(std::filesystem::status(dragged.parent_path()).permissions(), std::filesystem::perms::owner_all);

    // TMPDIR's folder removed since: the system's takes the folder.
    tmp.Set("TMPDIR", (dir.Path() / "missing").string());
    EXPECT_EQ(State().GetMIDIDragPath().GetFolder().GetString(), String("/tmp/Tamboro-%1/").Arg(uint32_t(geteuid())));
}

// A link at the drag file's name is replaced by the file, never written through; a folder that
// is not the user's private one is refused, and nothing is written.
TEST_F(MIDIExport, TheDragNeverWritesThroughALinkNorIntoAFolderOthersCanReach)
{
    DrumStateTest::ErrorTexts errors(State());
    TestSupport::EnvironmentGuard tmp;
    tmp.Set("TMPDIR", dir.Str());
    const std::filesystem::path dragged = State().GetMIDIDragPath().GetString().GetCString();
    const std::filesystem::path victim = dir.Path() / "victim.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // export runs.
    std::ofstream(victim) << "mine";

    std::filesystem::create_directory(dragged.parent_path());
    std::filesystem::permissions(dragged.parent_path(), std::filesystem::perms::owner_all);
    std::filesystem::create_symlink(victim, dragged);
    ASSERT_TRUE(State().ExportPatternMIDIForDrag());
    // symlink_status looks at the link itself; following it would find the victim, a regular file
    // too, and the check would pass without a replacement.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dragged)));
    EXPECT_EQ(ReadBytes(victim.string()), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));

    std::filesystem::remove_all(dragged.parent_path());
    // The link leads to a folder that exists and can be written, so only the check for a link can
    // stop the export.
    std::filesystem::create_directory_symlink(dir.Path(), dragged.parent_path());
    EXPECT_FALSE(State().ExportPatternMIDIForDrag());
    EXPECT_EQ(errors.log, std::vector<std::string>{"10 " + dragged.string() + "\nits folder is a link"});
    // This is where the file would have landed had the link been followed.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / dragged.filename()));
}
} // namespace
