// The song written as a MIDI file: in song mode Save Pattern As MIDI... and the pattern dragged
// out of the MIDI area write the whole song, bar after bar (a position that continues the
// pattern before it plays that pattern again), each note from its step until the next step at
// the kit's swing, the file as many bars long as the song. Judged from outside: mido's reading
// of the files against the kit file as python3 reads it (MidiFileJudge.h).
#include "MidiDragDriver.h"
#include "MidiFileJudge.h"

#include <utility>

namespace
{
using namespace E2E;

class MidiSong : public FileWorkflowTest
{
};

TEST_F(MidiSong, InSongModeTheMenuAndTheDragWriteEveryBarOfTheSong)
{
    E2E_REQUIRE_SCREEN();
    ASSERT_FALSE(MidoPython().empty()) << "python3-mido is not installed (scripts/install-deps.sh installs it)";
    InstallFactoryKit();
    // Swing 13 and a song of three bars in song mode: pattern 02 (each channel's next one's
    // pattern 00, so that a bar of the wrong pattern shows), the same continued, then pattern 00.
    ASSERT_TRUE(RewriteKitFile(KitFile(), "kit['swing'] = 13\nkit['songmode'] = 1\nkit['songlength'] = 3\n"
                                          "kit['song'][0:3] = [2, -1, 0]\n"
                                          "for c, n in zip(channels, channels[1:] + channels[:1]):\n"
                                          "    c['steps'][128:192] = n['steps'][0:64]\n"));
    const KitRead kit = ReadKitFile(KitFile());
    ASSERT_EQ(kit.iSwing, 13);
    std::multiset<MidiNote> expected;
    for (const auto& [iBar, iPattern] : {std::pair{0, 2}, std::pair{1, 2}, std::pair{2, 0}})
        AddExportedBar(expected, kit, iPattern, kSwing13Anchors, iBar);
    const fs::path midi = Root() / "midi" / "Song.mid";
    fs::create_directories(midi.parent_path());
    Program& program = Launch();
    ASSERT_TRUE(WaitForReadyEditor(program));

    const ::Window dialog = ChooseCommandForWindow("Save Pattern As MIDI...");
    ASSERT_NE(dialog, 0u) << program.Err();
    ASSERT_TRUE(AnswerFileDialog(dialog, midi.string())) << program.Err();
    ASSERT_TRUE(WaitFor([&] { return fs::exists(midi); })) << program.Err();
    {
        SCOPED_TRACE("Save Pattern As MIDI...");
        ExpectExportedNotes(ReadMidiFile(midi), expected, 3);
    }

    // Dragged out, the song's file is named after the kit alone.
    const std::string strDropped = MidiDragDriver(m_screen).DropOnAnotherProgram(EditorWindow());
    ASSERT_EQ(strDropped, (DragFolderIn(TempFolder()) / "default.mid").string()) << program.Err();
    {
        SCOPED_TRACE("dragged out");
        ExpectExportedNotes(ReadMidiFile(strDropped), expected, 3);
    }
    EXPECT_TRUE(m_screen.WaitUntilPointerFree()) << "the drop let the pointer go";
}
} // namespace
