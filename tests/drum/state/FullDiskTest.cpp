/*
 * Writes a bounce, a kit, a part preset and a MIDI file onto a small scratch disk, then changes
 * the document, fills or locks the disk and writes again. The second write must return false, and
 * a snapshot of names and bytes taken before it must equal one taken after. The parameterised
 * suite pairs each writer with each disk condition; two further suites cover a disk that fills up
 * during a bounce and a Save As to a new place. The samples lie in a separate temporary folder,
 * out of reach of what is done to the disk.
 */
#include "drum/state/DrumStateFixture.h"

#include "drum/state/SampleFiles.h"
#include "support/ScratchDisk.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

// Every file the drum document writes over an earlier one, tried on a disk that is full or
// read-only: the write is reported as failed, and the disk holds exactly what it held.
namespace
{
namespace fs = std::filesystem;
using DrumStateTest::DrumStateFixture;
using DSP::Drum::FlaggedValue;

// Every file below the folder, by relative path, with its bytes (the filler left out).
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        const std::string strName = fs::relative(entry.path(), folder).string();
        // Filling the disk happens between two snapshots, so the filler would make otherwise equal
        // folders differ.
        if (strName == ".filler")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Folders get an entry of their own, so that an empty folder left behind by a failed write
        // also shows as a difference.
        files[strName] = entry.is_directory()
                             ? std::string("<folder>")
                             : std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

FolderPath FolderOf(const fs::path& path)
{
    return FolderPath((path.string() + "/").c_str());
}

enum class Disk
{
    Full,
    ReadOnly,
};

// Declared ahead because Writer points to member functions of this class, while the class itself
// takes Writer as part of its parameter type.
class DocumentOnDisk;

struct Writer
{
    const char* pszName;
    // Writes the document's file onto the disk's folder; the writer's result.
    bool (DocumentOnDisk::*write)();
};

class DocumentOnDisk : public DrumStateFixture, public ::testing::WithParamInterface<std::tuple<Writer, Disk>>
{
public:
    DocumentOnDisk()
    {
        // A mono sample of 2000 frames, 0.5 in the first half and -0.5 in the second. The members
        // are built before this body runs, so the folder already exists.
        SampleFiles::WriteWav16((samples.Path() / "hit.wav").string(), 1, 44100, 2000,
                                [](uint32_t, uint32_t f) { return f < 1000 ? 0.5 : -0.5; });
        // EXPECT and not ASSERT, since ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(State().AddChannel(FilePath((samples.Path() / "hit.wav").c_str()), false, checked_uint(0u)));
        id = State().GetChannelIDAt(0).uValue;
        State().SetStep(id, 0, 127);
    }

    bool Bounce()
    {
        probe.strBrowseAnswer = OnDisk("Pattern.wav");
        const size_t uErrors = errors.log.size();
        const bool bWritten = State().Bounce(false);
        // Result and report have to agree: true comes with no new error text, false with at least
        // one.
        EXPECT_EQ(bWritten, errors.log.size() == uErrors);
        return bWritten;
    }
    bool SaveKit()
    {
        // The first call finds no project name and creates the bundle; the next one saves over it,
        // which is the write that has to fail.
        if (!State().GetProjectName().IsEmpty())
            return State().SaveProject();
        return State().SaveBundle(FolderOf(disk.Path()), "Drums", false, false);
    }
    bool SavePart()
    {
        probe.strBrowseAnswer = OnDisk("Groove.cpart");
        return State().SavePartPreset(id);
    }
    bool ExportMIDI()
    {
        FlaggedValue<FilePath> path{FilePath(OnDisk("Pattern.mid").c_str()), true};
        return State().ExportPatternMIDI(path, false);
    }

protected:
    std::string OnDisk(const std::string& strName) const { return (disk.Path() / strName).string(); }
    // A change that every written file shows.
    void ChangeDocument()
    {
        State().SetStep(id, 4, 100);
        State().SetTempo(97.0, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Mark);
    }

    TestSupport::TempDir samples;
    TestSupport::ScratchDisk disk{1024 * 1024};
    DSP::Drum::ChannelID id = 0;
    // Declared last and so destroyed first, before the fixture's state that it was given.
    DrumStateTest::ErrorTexts errors{State()};
};

const Writer kWriters[] = {
    {"Bounce", &DocumentOnDisk::Bounce},
    {"KitSave", &DocumentOnDisk::SaveKit},
    {"PartPreset", &DocumentOnDisk::SavePart},
    {"MIDIExport", &DocumentOnDisk::ExportMIDI},
};

TEST_P(DocumentOnDisk, AFailedWriteIsReportedAndLeavesThePreviousFilesByteForByte)
{
    TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
    const auto& [writer, condition] = GetParam();
    ASSERT_TRUE((this->*writer.write)()) << "the first write, on a healthy disk";
    const auto before = Snapshot(disk.Path());
    ASSERT_FALSE(before.empty());

    // Without a change, a write that went through after all could leave the same bytes, and the
    // comparison would not notice.
    ChangeDocument();
    ASSERT_TRUE(condition == Disk::Full ? disk.Fill() : disk.MakeReadOnly());
    // Set right before the write, so that the check after a failed kit save shows that the save
    // did not clear it.
    State().SetDirty(true);

    EXPECT_FALSE((this->*writer.write)());
    EXPECT_EQ(Snapshot(disk.Path()), before);
    if (std::string(writer.pszName) == "KitSave")
    {
        EXPECT_TRUE(State().IsDirty());
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, DocumentOnDisk,
                         ::testing::Combine(::testing::ValuesIn(kWriters),
                                            ::testing::Values(Disk::Full, Disk::ReadOnly)),
                         [](const auto& testInfo) {
                             // Gives names such as BounceOnAFullDisk; GoogleTest wants them unique
                             // and made of letters, digits and underscores.
                             return std::string(std::get<0>(testInfo.param).pszName) +
                                    (std::get<1>(testInfo.param) == Disk::Full ? "OnAFullDisk" : "OnAReadOnlyDisk");
                         });

// A suite of its own for a test that runs once and does not call GetParam, which has no value
// outside the parameterised tests.
class BounceOnDisk : public DocumentOnDisk
{
};

TEST_F(BounceOnDisk, ADiskThatFillsUpHalfWayKeepsThePreviousBounceAndSaysWhichFileAndWhy)
{
    TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
    probe.strBrowseAnswer = OnDisk("Pattern.wav");
    ASSERT_TRUE(State().Bounce(false));
    const auto before = Snapshot(disk.Path());

    // Room for a fifth of the new file: the header and the first blocks go out, then the
    // disk is full.
    ChangeDocument();
    ASSERT_TRUE(disk.Fill(64 * 1024));
    EXPECT_FALSE(State().Bounce(false));

    // Exactly one entry is expected, with the file's name and the reason separated by a line feed.
    EXPECT_EQ(errors.log, std::vector<std::string>{"8 Pattern.wav\nthe disk is full"});
    EXPECT_EQ(Snapshot(disk.Path()), before);
}

class SaveAsOnDisk : public DocumentOnDisk
{
};

TEST_F(SaveAsOnDisk, AFailedSaveAsKeepsTheDocumentWhereItWasAndRemovesWhatItBegan)
{
    TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
    // The first home is an ordinary temporary folder, so it stays writable while the scratch disk
    // is full.
    TestSupport::TempDir home;
    ASSERT_TRUE(State().SaveBundle(FolderOf(home.Path()), "Home", false, false));
    ASSERT_TRUE(disk.Fill());
    ChangeDocument();

    // Onto the full disk, copying the samples as a Save As may.
    EXPECT_FALSE(State().SaveBundle(FolderOf(disk.Path() / "Sets"), "Elsewhere", true, true));

    // Folders count too: neither Sets nor a half-made bundle inside it may remain.
    EXPECT_TRUE(Snapshot(disk.Path()).empty());
    FlaggedValue<FolderPath> folder;
    FlaggedValue<String> name;
    State().GetProjectLocation(folder, name);
    EXPECT_EQ(folder.value.GetString(), FolderOf(home.Path()).GetString());
    EXPECT_STREQ(name.value.GetCString(), "Home.tamboro");
    // The save was asked to copy the samples, but after its failure the channel must still name
    // the original file and not a copy on the full disk.
    EXPECT_EQ(State().GetChannelAt(0)->m_SamplePath.GetString(),
              FilePath((samples.Path() / "hit.wav").c_str()).GetString());
    EXPECT_TRUE(State().IsDirty());

    // The next Save goes to the previous bundle, and works.
    EXPECT_TRUE(State().SaveProject());
    EXPECT_FALSE(State().IsDirty());
}
} // namespace
