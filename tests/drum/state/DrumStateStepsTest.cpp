/*
 * Exercises step edits, note recording, the clipboard and part files through the drum state,
 * mostly by reading back the stored step words. A step is one 32-bit word: its index in the low
 * byte, 0x100 when it is on, and the velocity from bit 16. A part is 64 such words, 256 bytes, in
 * native order on the clipboard and big-endian in a file. The probe answers the file dialogs with
 * a preset path, where an empty one means cancelled, and logs what the state reports. Undo count
 * and dirty mark show whether a call counted as a change.
 */
#include "drum/state/DrumStateFixture.h"

#include "UI/Native/Clipboard.h"
#include "support/TestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
using DrumStateTest::DrumStateFixture;
using DSP::Drum::ChannelID;

// Clipboard format of a pattern: one 256-byte record for each channel, in channel order. A single
// part travels under the format below.
constexpr uint32_t kPatternFlavour = 0x11223944;
constexpr uint32_t kPartFlavour = 0x10203940;

class Steps : public DrumStateFixture
{
protected:
    // Reads the raw word, so index, on bit and velocity are checked together. The channel is not
    // tested for null: the id must be one that still exists.
    uint32_t Word(ChannelID id, uint32_t uStep, uint32_t uPattern = 0)
    {
        return State().FindChannel(id)->m_Parts[uPattern][uStep];
    }
    // Tests compare this with an earlier count, so whatever the setup itself recorded drops out.
    size_t Edits() { return State().GetUndoHistory()->GetCount(); }
    // The default status 0x90 is a note-on on the first MIDI channel; a test passes 0x80 to get a
    // note-off.
    static MIDI::MIDIMessage NoteOn(uint32_t uTick, uint8_t uNote, uint8_t uVelocity = 100, uint8_t uStatus = 0x90)
    {
        MIDI::MIDIMessage note;
        note.uTime = uTick;
        note.uStatus = uStatus;
        note.uData1 = uNote;
        note.uData2 = uVelocity;
        return note;
    }
};

TEST_F(Steps, SwitchingAStepKeepsItsIndexAndVelocity)
{
    const ChannelID id = AddEmptyChannel();
    State().SetStep(id, 5, 90);
    // Switching off clears only 0x100: 0x005A0105 becomes 0x005A0005, so velocity 90 is there
    // again when the step is switched back on.
    State().SetStepActive(id, 5, false);
    EXPECT_EQ(Word(id, 5), 5u | (90u << 16));
    State().SetStepActive(id, 5, true);
    EXPECT_EQ(Word(id, 5), 5u | 0x100u | (90u << 16));
    const size_t uEdits = Edits();
    State().SetStepActive(id, 5, true);
    EXPECT_EQ(Edits(), uEdits + 1) << "an unchanged step is still an edit";
    // Steps run from 0 to 63; 64 is ignored and leaves no entry in the undo history.
    State().SetStepActive(id, 64, true);
    EXPECT_EQ(Edits(), uEdits + 1);
}

// Velocity 0 gives a word unlike that of a cleared step, which is off too but holds velocity 127
// (0x7F0000).
TEST_F(Steps, VelocityZeroLeavesOnlyTheIndex)
{
    const ChannelID id = AddEmptyChannel();
    State().SetStep(id, 9, 0);
    EXPECT_EQ(Word(id, 9), 9u);
}

TEST_F(Steps, RecordedNotesGoToTheNearestStepOfTheBar)
{
    const ChannelID a = AddEmptyChannel();
    const ChannelID b = AddEmptyChannel();
    // Both channels listen to note 36, so one recorded note writes to both and adds two edits.
    State().SetChannelMIDINote(a, 36, false);
    State().SetChannelMIDINote(b, 36, false);
    // A bar of 1920 ticks has 64 steps of 30 ticks. Tick 15 is half way and stays on step 0, while
    // 16 goes to step 1. Tick 1915 lies nearest the next bar line but is held at the last step,
    // 63. Tick 1981 is 61 ticks into the second bar, hence step 2.
    const struct
    {
        uint32_t uTick;
        uint32_t uStep;
    } cases[] = {{15, 0}, {16, 1}, {1915, 63}, {1920 + 61, 2}};
    for (const auto& c : cases)
    {
        const size_t uEdits = Edits();
        State().RecordNoteOn(NoteOn(c.uTick, 36, 77));
        EXPECT_EQ(Edits(), uEdits + 2) << c.uTick;
        EXPECT_EQ(Word(a, c.uStep), c.uStep | 0x100u | (77u << 16)) << c.uTick;
        EXPECT_EQ(Word(b, c.uStep), c.uStep | 0x100u | (77u << 16)) << c.uTick;
    }
    // None of these three records: a note-off, a note-on with velocity 0, which MIDI treats as a
    // note-off, and a note no channel has.
    const size_t uEdits = Edits();
    State().RecordNoteOn(NoteOn(100, 36, 77, 0x80));
    State().RecordNoteOn(NoteOn(100, 36, 0));
    State().RecordNoteOn(NoteOn(100, 37));
    EXPECT_EQ(Edits(), uEdits);

    // The note would match both channels, but in song mode with a song length of 0 it is dropped.
    State().SetSongMode(true);
    State().SetSongLength(0);
    State().RecordNoteOn(NoteOn(100, 36));
    EXPECT_EQ(Edits(), uEdits);
}

TEST_F(Steps, ClearPartIsOneEditAndClearPatternNone)
{
    const ChannelID a = AddEmptyChannel();
    const ChannelID b = AddEmptyChannel();
    State().SetStep(a, 3, 100);
    State().SetStep(b, 4, 100);
    size_t uEdits = Edits();
    State().ClearPart(a);
    EXPECT_EQ(Edits(), uEdits + 1);
    // A cleared step keeps its index and gets velocity 127, so switching it on later gives a
    // full-velocity step.
    EXPECT_EQ(Word(a, 3), 3u | 0x7F0000u);
    EXPECT_EQ(Word(b, 4), 4u | 0x100u | (100u << 16));
    // This clears the parts of all channels in the pattern yet adds nothing to the undo history,
    // unlike the single part above.
    State().ClearPattern();
    EXPECT_EQ(Edits(), uEdits + 1);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(Word(b, i), i | 0x7F0000u);
}

TEST_F(Steps, PatternPasteFillsAsManyChannelsAsBothHave)
{
    ChannelID ids[5];
    for (ChannelID& id : ids)
        id = AddEmptyChannel();
    // Each channel gets a different step and velocity, so a record pasted into the wrong channel
    // would show.
    for (uint32_t k = 0; k < 5; ++k)
        State().SetStep(ids[k], k, static_cast<uint8_t>(10 + k));
    State().CopyPattern();
    std::vector<uint8_t> copied;
    UI::Native::GetClipboardData(kPatternFlavour, copied, 10000);
    ASSERT_EQ(copied.size(), 5u * 256);
    // Native order: step 0 of the first channel, on with velocity 10, is 0x000A0100.
    EXPECT_EQ(std::vector<uint8_t>(copied.begin(), copied.begin() + 4), (std::vector<uint8_t>{0, 1, 10, 0}));

    // Three records into five channels: the first three change.
    std::vector<uint8_t> three(copied.begin(), copied.begin() + 3 * 256);
    // The steps are wiped first, so that a step found on after the paste can only have come from
    // the clipboard.
    State().ClearPattern();
    UI::Native::SetClipboard(UI::Native::ClipboardData{kPatternFlavour, three}, String());
    State().PastePattern();
    // The mask picks out the on bit. Channels 3 and 4 have no record and stay cleared.
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ((Word(ids[k], k) & 0xFF00) != 0, k < 3) << k;

    // Five records into three channels: the first three records are used.
    State().DeleteChannel(ids[3]);
    State().DeleteChannel(ids[4]);
    State().ClearPattern();
    UI::Native::SetClipboard(UI::Native::ClipboardData{kPatternFlavour, copied}, String());
    State().PastePattern();
    // For k = 2 the word is 0x000C0102: step 2, on, velocity 12. The records for the two deleted
    // channels are left unused.
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(Word(ids[k], k), k | 0x100u | ((10u + k) << 16));
}

TEST_F(Steps, PasteOfTheWrongSizeChangesNothing)
{
    const ChannelID id = AddEmptyChannel();
    probe.Watch("sigUIUpdateAllChannels", false);
    State().SetDirty(false);
    // 300 bytes are not a whole number of 256-byte records, so the paste is refused without a
    // refresh or a dirty mark.
    UI::Native::SetClipboard(UI::Native::ClipboardData{kPatternFlavour, std::vector<uint8_t>(300, 1)}, String());
    State().PastePattern();
    EXPECT_FALSE(State().IsDirty());
    EXPECT_TRUE(probe.log.empty());

    UI::Native::SetClipboard(std::nullopt, String());
    State().PastePattern();
    EXPECT_TRUE(State().IsDirty()) << "an empty clipboard still refreshes and marks";
    EXPECT_EQ(probe.log, std::vector<std::string>{"sigUIUpdateAllChannels"});

    // A part is pasted into the selected channel; without a selection the sizes below would not be
    // what is tested.
    State().SelectChannelOnly(id);
    // One byte less and one byte more than a part: a longer record is refused, not cut to 256
    // bytes.
    for (size_t uSize : {255u, 257u})
    {
        UI::Native::SetClipboard(UI::Native::ClipboardData{kPartFlavour, std::vector<uint8_t>(uSize, 1)}, String());
        State().PastePart();
        EXPECT_EQ(Word(id, 1), 1u | 0x7F0000u);
    }
}

TEST_F(Steps, PastedBytesThatHoldNoStepWordsAreRefusedWhole)
{
    // Any program may fill the clipboard: a word with bits 24-31 set or a velocity above 127
    // refuses the whole paste, as a record of the wrong size does.
    const ChannelID id = AddEmptyChannel();
    State().SelectChannelOnly(id);
    const struct
    {
        const char* pszWhat;
        uint32_t uWord;
        bool bTaken;
    } cases[] = {{"a step on at velocity 127", 0x007F0100u, true},
                 {"velocity 128", 0x00800100u, false},
                 {"bit 24 set", 0x01000100u, false},
                 {"all bits set", 0xFFFFFFFFu, false}};
    for (const auto& c : cases)
    {
        // With one channel a pattern is a single record, so the same 256 bytes serve both formats
        // and both have to apply the same check.
        for (uint32_t uFlavour : {kPartFlavour, kPatternFlavour})
        {
            // A case that was taken leaves its step behind, so each round starts from cleared
            // steps. The dirty mark is reset afterwards, to show the effect of the paste alone.
            State().ClearPattern();
            State().SetDirty(false);
            std::vector<uint8_t> bytes(256);
            for (uint32_t i = 0; i < 64; ++i)
            {
                // Step 9 carries the word under test with its index added, for instance
                // 0x007F0109. The other 63 are ordinary cleared steps, so step 9 alone decides
                // whether the paste is taken.
                const uint32_t uWord = i == 9 ? c.uWord | 9u : i | 0x7F0000u;
                std::memcpy(bytes.data() + 4 * i, &uWord, 4); // native order, as a copy writes
            }
            UI::Native::SetClipboard(UI::Native::ClipboardData{uFlavour, bytes}, String());
            if (uFlavour == kPartFlavour)
                State().PastePart();
            else
                State().PastePattern();
            EXPECT_EQ(Word(id, 9), c.bTaken ? c.uWord | 9u : 9u | 0x7F0000u) << c.pszWhat;
            EXPECT_EQ(State().IsDirty(), c.bTaken) << c.pszWhat;
        }
    }
}

// With no channels there is nothing to copy, but the old content must still go, or a later paste
// would bring in a pattern this copy never took. Both the bytes and the text are gone.
TEST_F(Steps, CopyingThePatternOfAnEmptyKitClearsTheClipboard)
{
    UI::Native::SetClipboard(UI::Native::ClipboardData{kPatternFlavour, std::vector<uint8_t>(256, 1)}, "text");
    State().CopyPattern();
    EXPECT_FALSE(UI::Native::ClipboardHasFormat(kPatternFlavour));
    EXPECT_TRUE(UI::Native::GetClipboardText().IsEmpty());
}

TEST_F(Steps, PartCopyAndPasteMoveOneChannelsPart)
{
    const ChannelID a = AddEmptyChannel();
    const ChannelID b = AddEmptyChannel();
    State().SetStep(a, 7, 66);
    // Copy and paste both act on the selected channel, so the selection moves from the source to
    // the target between them.
    State().SelectChannelOnly(a);
    State().CopyPart();
    State().SelectChannelOnly(b);
    State().PastePart();
    EXPECT_EQ(Word(b, 7), 7u | 0x100u | (66u << 16));
}

class PartFiles : public Steps
{
protected:
    std::string Path(const char* pszName) const { return (dir.Path() / pszName).string(); }
    // A file that does not exist reads as an empty vector, so the size checks also catch one that
    // was never written.
    std::vector<uint8_t> Read(const std::string& strFile)
    {
        std::ifstream in(strFile, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    TestSupport::TempDir dir;
};

TEST_F(PartFiles, SavedPartIsBigEndianWithItsExtension)
{
    const ChannelID id = AddEmptyChannel();
    // A new channel's steps already hold velocity 127, so step 0 becomes 0x007F0100, written to
    // the file as 00 7F 01 00.
    State().SetStepActive(id, 0, true);
    const struct
    {
        // The extension is matched with its case: "c.CPART" does not count as having it and gets
        // ".cpart" added.
        const char* pszChosen;
        const char* pszWritten;
    } cases[] = {{"a", "a.cpart"}, {"b.cpart", "b.cpart"}, {"c.CPART", "c.CPART.cpart"}};
    for (const auto& c : cases)
    {
        probe.strBrowseAnswer = Path(c.pszChosen);
        EXPECT_TRUE(State().SavePartPreset(id));
        const std::vector<uint8_t> bytes = Read(Path(c.pszWritten));
        ASSERT_EQ(bytes.size(), 256u) << c.pszWritten;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0, 0x7F, 1, 0}));
    }
    probe.strBrowseAnswer.clear();
    EXPECT_TRUE(State().SavePartPreset(id)) << "cancelled";
    // A path is set again so that the failure below comes from the id, which belongs to no
    // channel, and not from a cancelled dialog.
    probe.strBrowseAnswer = Path("d");
    EXPECT_FALSE(State().SavePartPreset(id + 50));
}

TEST_F(PartFiles, LoadedPartUsesTheFirst256BytesAndRefusesShortFiles)
{
    const ChannelID id = AddEmptyChannel();
    std::vector<uint8_t> bytes(300, 0);
    // Step 5 occupies bytes 20 to 23, high byte first: byte 22 holds the on bit and byte 23 the
    // index, together 0x105.
    bytes[4 * 5 + 2] = 1; // step 5 on
    bytes[4 * 5 + 3] = 5;
    std::ofstream(Path("long.cpart"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 300);
    std::ofstream(Path("short.cpart"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 100);

    probe.strBrowseAnswer = Path("long.cpart");
    State().LoadPartFromFile(id);
    EXPECT_EQ(Word(id, 5), 0x105u);
    // The words are taken as the file has them: step 6 is all zero there and its index is not
    // filled in.
    EXPECT_EQ(Word(id, 6), 0u);

    probe.strBrowseAnswer = Path("short.cpart");
    // Clearing replaces the steps of the first load, so the word checked below shows that the
    // short file wrote nothing.
    State().ClearPart(id);
    State().LoadPartFromFile(id);
    EXPECT_EQ(Word(id, 5), 5u | 0x7F0000u);
    // The last log entry still starts with "browse", so no error followed the dialog. A preset
    // loaded from the list does report one.
    EXPECT_EQ(probe.log.back().rfind("browse", 0), 0u) << "no message from the dialog's load";
}

// The presets folder is made before a part dialog opens (the dialog starts there and cannot
// make folders), and a part saved into it is offered at once.
TEST_F(PartFiles, APartDialogMakesThePresetsFolderAndASavedPartIsOffered)
{
    State().SetDataFolder({FolderPath(String((dir.Path() / "data/Tamboro").string().c_str()) + "/"), true});
    const std::filesystem::path parts = dir.Path() / "data/Tamboro/Parts";
    ASSERT_FALSE(std::filesystem::exists(parts));
    const ChannelID id = AddEmptyChannel();
    State().SetStep(id, 9, 80);

    State().LoadPartFromFile(id); // cancelled
    EXPECT_TRUE(std::filesystem::is_directory(parts));
    // The folder is taken away again so that saving has to make it by itself. This removes it only
    // while it is empty.
    std::filesystem::remove(parts);
    probe.strBrowseAnswer = (parts / "groove").string();
    ASSERT_TRUE(State().SavePartPreset(id));
    EXPECT_EQ(std::filesystem::file_size(parts / "groove.cpart"), 256u);
    // The saved part is in the list without a call to BuildPartPresetList here, and its display
    // name lacks the extension.
    ASSERT_EQ(State().GetPartPresets().size(), 1u);
    EXPECT_EQ(State().GetPartPresets()[0].strDisplayName, String("groove"));

    const ChannelID other = AddEmptyChannel();
    State().LoadPartPreset(other, 0);
    EXPECT_EQ(Word(other, 9), 9u | 0x100u | (80u << 16));
    // The last entry does not start with "error", so the preset was loaded without a complaint.
    EXPECT_EQ(probe.log.back().rfind("error", 0), std::string::npos);
}

// A preset file shorter than a part, an empty one too, changes nothing and is reported; so is
// one that has gone from disk since the list was made.
TEST_F(PartFiles, APresetThatIsNoPartIsReportedAndChangesNothing)
{
    State().SetDataFolder({FolderPath(String(dir.Path().string().c_str()) + "/"), true});
    const std::filesystem::path parts = dir.Path() / "Parts";
    std::filesystem::create_directories(parts);
    const std::vector<char> bytes(256, 0x01);
    std::ofstream(parts / "a-empty.cpart", std::ios::binary);
    std::ofstream(parts / "b-short.cpart", std::ios::binary).write(bytes.data(), 100);
    std::ofstream(parts / "c-one-short.cpart", std::ios::binary).write(bytes.data(), 255);
    std::ofstream(parts / "d-gone.cpart", std::ios::binary).write(bytes.data(), 256);
    State().BuildPartPresetList();
    ASSERT_EQ(State().GetPartPresets().size(), 4u);
    // The file goes after the list was built, so its entry stays and the failure has to be noticed
    // when it is loaded.
    std::filesystem::remove(parts / "d-gone.cpart");

    const ChannelID id = AddEmptyChannel();
    // A step set by hand makes the part differ from a cleared one, so a failed load that wiped it
    // would be seen.
    State().SetStep(id, 3, 90);
    const std::vector<uint32_t> before = State().FindChannel(id)->m_Parts[0];
    // With this signal watched, a log holding just the error also proves that the channel was not
    // refreshed.
    probe.Watch("sigUIUpdateChannel", true);
    for (uint32_t uPreset = 0; uPreset < 4; ++uPreset)
    {
        SCOPED_TRACE(State().GetPartPresets()[uPreset].strDisplayName.GetCString());
        probe.log.clear();
        State().LoadPartPreset(id, uPreset);
        EXPECT_EQ(probe.log, std::vector<std::string>{"error 9"});
        EXPECT_EQ(State().FindChannel(id)->m_Parts[0], before);
    }
}
} // namespace
