// The pattern dragged out of the editor's MIDI area onto another program: the file the drop
// brings lies in a folder of the user's own in the temporary folder, under the name the drop
// target shows ("<kit> <pattern>.mid"), and is never written through a link someone planted,
// there or at the name the temporary folder itself would give. A folder of that name that is not
// the user's own stops the drag with an alert that says which file and why, and nothing is
// written. Judged from outside: the path the drop target read from the drag, mido's reading of
// the file, the planted files' bytes, the folder's owner and mode, and the alert's pixels
// against its text.
#include <gtest/gtest.h>

#include "AlertDriver.h"
#include "MidiDragDriver.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace E2E;

class MidiDrag : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        std::ofstream(Letter()) << "my letter";
    }

    // A file of the user's that a link planted by someone else points at.
    fs::path Letter() const { return Home() / "letter.txt"; }
    // The folder of the user's own in the run's temporary folder, and the file a drag of the
    // start-up kit's pattern 00 writes there.
    fs::path Folder() const { return DragFolderIn(TempFolder()); }
    fs::path Dragged() const { return Folder() / "default 00.mid"; }

    // The owner and the permission bits of what is at the path (not what a link leads to).
    static std::pair<uid_t, unsigned> OwnerAndMode(const fs::path& path)
    {
        struct stat status
        {
        };
        if (lstat(path.c_str(), &status) != 0)
            return {uid_t(-1), 0u};
        return {status.st_uid, unsigned(status.st_mode & 07777)};
    }

    // Closes the program, whose kit is unchanged.
    void Close(Program& program)
    {
        m_screen.SendDeleteWindow(EditorWindow());
        EXPECT_EQ(program.Wait(10000ms), 0) << program.Err();
    }
};

// The drop brings the file in the folder of the user's own, which the program made private; a
// link planted at the name the temporary folder would give, and one at the file's own name in
// the folder, are never written through.
TEST_F(MidiDrag, ThePatternDroppedOnAnotherProgramIsItsFileInAFolderOfTheUsersOwn)
{
    E2E_REQUIRE_SCREEN();
    ASSERT_FALSE(MidoPython().empty()) << "python3-mido is not installed (scripts/install-deps.sh installs it)";
    InstallFactoryKit();
    const fs::path shared = TempFolder() / "default 00.mid";
    fs::create_symlink(Letter(), shared);
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const MidiDragDriver drags(m_screen);

    for (const char* pszDrag : {"first", "over a link in the folder"})
    {
        SCOPED_TRACE(pszDrag);
        const std::string strDropped = drags.DropOnAnotherProgram(EditorWindow());
        ASSERT_EQ(strDropped, Dragged().string()) << program.Err();
        MidiDragDriver::ExpectOneBarOfNotes(strDropped, ReadKitFile(KitFile()));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Dragged())));
        EXPECT_EQ(OwnerAndMode(Folder()), std::make_pair(geteuid(), 0700u));
        EXPECT_TRUE(AlertDriver(m_screen).Alerts().empty()) << program.Err();
        EXPECT_TRUE(m_screen.WaitUntilPointerFree()) << "the drop let the pointer go";
        // What another program could plant there, had it a way in.
        fs::remove(Dragged());
        fs::create_symlink(Letter(), Dragged());
    }
    EXPECT_EQ(ReadFile(Letter()), "my letter");
    EXPECT_TRUE(fs::is_symlink(shared));
    Close(program);
}

// A kit never saved (the first run finds no start-up kit and opens an empty one) drags its
// pattern as "Pattern 00.mid", and in song mode its song as "Untitled.mid": the names the export
// dialog proposes for such a kit. Before, they were " 00.mid", which begins with a blank, and
// ".mid", which a file manager hides. Judged by the path the drop target read and mido's reading.
TEST_F(MidiDrag, AKitNeverSavedIsDraggedUnderTheNameTheExportProposes)
{
    E2E_REQUIRE_SCREEN();
    ASSERT_FALSE(MidoPython().empty()) << "python3-mido is not installed (scripts/install-deps.sh installs it)";
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    ASSERT_TRUE(WaitForPainted(EditorWindow()));
    const MidiDragDriver drags(m_screen);
    const struct
    {
        const char* pszMode;
        bool bSongMode;
        const char* pszName;
    } cases[] = {{"pattern mode", false, "Pattern 00.mid"}, {"song mode", true, "Untitled.mid"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszMode);
        if (c.bSongMode)
        {
            ASSERT_TRUE(ClickMasterButton("MasterSongModeButtonRect")) << "song mode does not show";
        }
        const std::string strDropped = drags.DropOnAnotherProgram(EditorWindow());
        EXPECT_EQ(strDropped, (Folder() / c.pszName).string()) << program.Err();
        EXPECT_EQ(TestSupport::CommandOutput(MidoPython() +
                                             " -c \"import mido, sys\nprint(len(mido.MidiFile(sys.argv[1])"
                                             ".tracks))\" '" +
                                             strDropped + "' 2>&1"),
                  "2\n")
            << "mido cannot read " << strDropped;
        EXPECT_TRUE(AlertDriver(m_screen).Alerts().empty()) << program.Err();
        EXPECT_TRUE(m_screen.WaitUntilPointerFree()) << "the drop let the pointer go";
    }
    Close(program);
}

// Something of the folder's name that is not the user's private folder (planted by another user
// before the first drag) stops each drag before it begins: the alert names the file and why,
// and nothing is written there or where a link leads.
TEST_F(MidiDrag, AFolderThatIsNotTheUsersOwnStopsTheDragWithAnAlertAndNothingIsWritten)
{
    E2E_REQUIRE_SCREEN();
    InstallFactoryKit();
    const fs::path elsewhere = Root() / "elsewhere";
    fs::create_directories(elsewhere);
    const struct
    {
        const char* pszCase;
        std::function<void()> fnPlant;
        const char* pszWhy;
    } cases[] = {
        {"link", [&] { fs::create_directory_symlink(elsewhere, Folder()); }, "its folder is a link"},
        {"another user's",
         [&] {
             fs::create_directory(Folder());
             fs::permissions(Folder(), fs::perms::owner_all);
             EXPECT_EQ(chown(Folder().c_str(), 4321, 4321), 0) << "the test runs as root";
         },
         "its folder belongs to another user"},
        {"open to all",
         [&] {
             fs::create_directory(Folder());
             fs::permissions(Folder(), fs::perms::all | fs::perms::sticky_bit);
         },
         "its folder is open to other users"},
        {"a file", [&] { std::ofstream(Folder()) << "not a folder"; }, "its folder is not a folder"},
    };
    Program& program = Launch();
    ASSERT_TRUE(WaitForEditor(program));
    const AlertDriver alerts(m_screen);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        c.fnPlant();
        const auto before = OwnerAndMode(Folder());
        const EditorPoint source = MidiDragSource();
        m_screen.MoveTo(Editor().x + source.x, Editor().y + source.y);
        m_screen.Button(1, true);
        const ::Window alert = alerts.WaitForAlert("Error");
        m_screen.Button(1, false);
        ASSERT_NE(alert, 0u) << "the failed drag says nothing\n" << program.Err();
        alerts.ExpectText(alert,
                          "There was an error exporting to the MIDI file " + Dragged().string() + ": " + c.pszWhy + ".",
                          std::string("midi-drag-refused-") + c.pszCase);
        alerts.PressReturn(alert);
        EXPECT_TRUE(m_screen.WaitUntilGone(alert)) << "the alert answers";
        EXPECT_FALSE(MidiDragDriver(m_screen).DragHasBegun(0ms)) << "a drag began";
        EXPECT_EQ(OwnerAndMode(Folder()), before) << "the folder was changed";
        EXPECT_TRUE(fs::is_empty(elsewhere)) << "a file went through the link";
        fs::remove_all(Folder());
    }
    Close(program);
}
} // namespace
