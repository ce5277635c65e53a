// Saving a kit bundle: the samples a Save As copies are the channels' samples from then on
// (a bounce, an audition find them), only what loaded as a sample is copied and never with
// wider permissions, every file name comes back byte for byte, a failed save says which kit
// and why, and a save takes away what killed saves left in its bundle.
#include "drum/state/DrumStateFixture.h"

#include "drum/state/KitStream.h"
#include "drum/state/SampleFiles.h"
#include "drum/state/SampleLoader.h"
#include "support/Paths.h"
#include "support/ScratchDisk.h"
#include "support/TestSupport.h"

#include "DrumStateTestSupport.h"
#include "KitTestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using DrumStateTest::DrumStateFixture;
using DSP::Drum::ChannelState;
using DSP::Drum::DrumState;
using TestSupport::FolderOf;
using TestSupport::PathOf;
using TestSupport::ReadAll;

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned ModeOf(const fs::path& path)
{
    struct stat status
    {
    };
    return stat(path.c_str(), &status) == 0 ? unsigned(status.st_mode & 07777) : 0u;
}

// The sample paths a kit file names, as the kit stream reads them.
std::vector<std::string> KitSamplePaths(const fs::path& kitFile)
{
    std::ifstream in(kitFile, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto pKit = std::make_unique<DSP::Drum::KitData>();
    EXPECT_TRUE(DSP::Drum::KitStream::Parse(std::move(bytes), *pKit));
    std::vector<std::string> paths;
    for (uint32_t u = 0; u < pKit->m_uChannelCount.m_Value; ++u)
        paths.push_back(pKit->m_Channels[u].m_SamplePath.m_Value.GetCString());
    return paths;
}

class Saving : public DrumStateFixture
{
protected:
    Saving() : answers(State()) {}

    // A short hit of its own loudness, so that each channel's sound can be told apart.
    std::string WriteHit(const std::string& strName, double dLevel)
    {
        const std::string strPath = (samples.Path() / strName).string();
        SampleFiles::WriteWav16(strPath, 1, 44100, 2000,
                                [=](uint32_t, uint32_t f) { return f % 2 ? dLevel : -dLevel; });
        return strPath;
    }
    ChannelState& AddHit(const std::string& strPath, uint32_t uStep)
    {
        EXPECT_TRUE(State().AddChannel(FilePath(strPath.c_str()), false, checked_uint(State().GetChannelCount())));
        ChannelState& channel = *State().GetChannelAt(State().GetChannelCount() - 1);
        State().SetStep(channel.m_ID, uStep, 127);
        return channel;
    }
    static double Loudest(const fs::path& file, uint32_t uStart, uint32_t uFrames)
    {
        return SampleFiles::Loudest(file.string(), uStart, uFrames);
    }

    TestSupport::TempDir samples;
    TestSupport::TempDir kits;
    KitTest::Answers answers;
};

// After a Save As that copied the samples, every channel's sample is found by its new path:
// the bounce in the same session has each channel at its step (it was silent), the copy
// auditioned is the same sample, and a bounce that cannot find a sample writes nothing.
TEST_F(Saving, ABounceAfterSaveAsWithCopiedSamplesHasEveryChannelsSound)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    ChannelState& kick = AddHit(WriteHit("kick.wav", 0.5), 0);
    ChannelState& snare = AddHit(WriteHit("snare.wav", 0.25), 32);
    const size_t uCached = State().GetSampleCache().GetSamples().size();

    ASSERT_TRUE(State().SaveBundle(FolderOf(kits.Path()), "Kit", true, false));
    const fs::path copies = kits.Path() / "Kit.tamboro/Contents/Resources/Samples";
    ASSERT_EQ(kick.m_SamplePath, PathOf(copies / "kick.wav"));
    ASSERT_EQ(snare.m_SamplePath, PathOf(copies / "snare.wav"));

    // The copy is the channel's sample: a load of it (an audition, the sample menu) reads
    // nothing and adds nothing.
    DSP::Drum::Sample* pSample = nullptr;
    ASSERT_EQ(DSP::Drum::SampleLoader::LoadSample(State().GetSampleCache(), pSample, kick.m_SamplePath, 44100.0f),
              DSP::Drum::kErrorNone);
    EXPECT_EQ(pSample,
              DSP::Drum::SampleLoader::FindCached(State().GetSampleCache(), PathOf(samples.Path() / "kick.wav")));
    EXPECT_EQ(State().GetSampleCache().GetSamples().size(), uCached);
    State().GetSampleCache().ReleaseSample(pSample);

    probe.strBrowseAnswer = (kits.Path() / "Bounce.wav").string();
    probe.bSeparateAnswer = true;
    ASSERT_TRUE(State().Bounce(false));
    const uint32_t uStep = 88200 / 64;
    const struct
    {
        const char* pszFile;
        uint32_t uOnStep;
        double dLevel;
    } files[] = {{"Bounce_01.wav", 0, 0.5}, {"Bounce_02.wav", 32, 0.25}};
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.pszFile);
        const fs::path bounce = kits.Path() / file.pszFile;
        // Its own hit at its step (pan and volume lower the level), nothing at the other's.
        EXPECT_GT(Loudest(bounce, file.uOnStep * uStep, 1000), file.dLevel * 0.2 * 32768.0);
        const uint32_t uOtherStep = file.uOnStep == 0 ? 32 : 0;
        EXPECT_LT(Loudest(bounce, uOtherStep * uStep + 100, 1000), 2.0);
    }

    // A channel whose sample is not to be had for the render: no file, and the bounce error.
    snare.SetSamplePath(PathOf(samples.Path() / "elsewhere.wav"));
    probe.strBrowseAnswer = (kits.Path() / "Broken.wav").string();
    probe.bSeparateAnswer = false;
    EXPECT_FALSE(State().Bounce(false));
    EXPECT_EQ(probe.log.back(), "error 8");
    EXPECT_FALSE(fs::exists(kits.Path() / "Broken.wav"));
}

// A kit may name anything. A Save As with its samples copies only the files that became
// channels' samples, each with its own permissions less the umask; a private file, a device
// and a pipe keep their paths in the kit and nothing of them lands in the bundle.
TEST_F(Saving, OnlyWhatLoadedAsASampleIsCopiedAndNeverWithWiderPermissions)
{
    const mode_t oldMask = umask(022);
    const std::string strPrivate = WriteHit("private.wav", 0.5);
    const std::string strOpen = WriteHit("open.wav", 0.5);
    const std::string strExecutable = WriteHit("marked.wav", 0.5);
    ASSERT_EQ(chmod(strPrivate.c_str(), 0600), 0);
    ASSERT_EQ(chmod(strOpen.c_str(), 0666), 0);
    ASSERT_EQ(chmod(strExecutable.c_str(), 0750), 0);
    const fs::path secret = samples.Path() / "id_key.wav";
    std::ofstream(secret) << "-----BEGIN PRIVATE KEY-----\n";
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const fs::path pipe = samples.Path() / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    // The kit as another program might have written it.
    {
        DrumState other(nullptr, nullptr);
        DSP::Drum::ChannelID id = 0;
        for (const std::string& strPath :
             {strPrivate, strOpen, strExecutable, secret.string(), std::string("/proc/self/mem"), pipe.string()})
            DrumStateTest::AddChannel(other, id++, FilePath(strPath.c_str()));
        fs::create_directories(kits.Path() / "in");
        ASSERT_TRUE(other.SaveBundle(FolderOf(kits.Path() / "in"), "Given", false, false));
    }
    ASSERT_TRUE(State().OpenPath(FolderOf(kits.Path() / "in"), "Given.tamboro"));
    ASSERT_EQ(State().GetChannelCount(), 6u);

    fs::create_directories(kits.Path() / "out");
    ASSERT_TRUE(State().SaveBundle(FolderOf(kits.Path() / "out"), "Copy", true, false));
    umask(oldMask);

    const fs::path bundle = kits.Path() / "out/Copy.tamboro";
    const fs::path copies = bundle / "Contents/Resources/Samples";
    EXPECT_EQ(Names(copies), (std::vector<std::string>{"marked.wav", "open.wav", "private.wav"}));
    EXPECT_EQ(ModeOf(copies / "private.wav"), 0600u);
    EXPECT_EQ(ModeOf(copies / "open.wav"), 0644u);
    EXPECT_EQ(ModeOf(copies / "marked.wav"), 0750u);
    EXPECT_EQ(
        KitSamplePaths(bundle / "Contents/Resources/Tamboro.kit"),
        (std::vector<std::string>{(copies / "private.wav").string(), (copies / "open.wav").string(),
                                  (copies / "marked.wav").string(), secret.string(), "/proc/self/mem", pipe.string()}));
    // Nothing was written beside the bundle.
    EXPECT_EQ(Names(kits.Path() / "out"), std::vector<std::string>{"Copy.tamboro"});
}

// File names are bytes. A sample whose name is Latin-1 is named by the saved kit and loads
// again when it is opened, whether the kit points at it or at its copy in the bundle.
TEST_F(Saving, ASampleWhoseNameIsNotUtf8ComesBackByteForByte)
{
    const std::string strName = "caf\xE9 kick.wav";
    const std::string strSample = WriteHit(strName, 0.5);
    AddHit(strSample, 0);

    for (const bool bCopy : {false, true})
    {
        SCOPED_TRACE(bCopy ? "copied" : "where it is");
        const fs::path folder = kits.Path() / (bCopy ? "copied" : "plain");
        fs::create_directories(folder);
        ASSERT_TRUE(State().SaveBundle(FolderOf(folder), "Kit", bCopy, false));
        const std::string strExpected =
            bCopy ? (folder / "Kit.tamboro/Contents/Resources/Samples" / strName).string() : strSample;
        if (bCopy)
        {
            EXPECT_TRUE(fs::is_regular_file(strExpected));
        }

        DrumState reopened(nullptr, nullptr);
        ASSERT_TRUE(reopened.OpenPath(FolderOf(folder), "Kit.tamboro"));
        ASSERT_EQ(reopened.GetChannelCount(), 1u);
        EXPECT_EQ(std::string(reopened.GetChannelAt(0)->m_SamplePath.GetString().GetCString()), strExpected);
        EXPECT_TRUE(reopened.GetChannelAt(0)->m_bHasSample);
        EXPECT_EQ(reopened.GetChannelAt(0)->m_uSampleFrames, 2000u);
    }
}

// A path longer than a kit's text field holds would come back cut, the sample lost: the save
// is refused with the reason, unless the sample's copy in the bundle names it.
TEST_F(Saving, ASamplePathTheKitCannotHoldRefusesTheSaveUnlessTheBundleHoldsACopy)
{
    fs::path deep = samples.Path();
    while (deep.string().size() < 1100)
        deep /= std::string(200, 'd');
    fs::create_directories(deep);
    SampleFiles::WriteWav16((deep / "kick.wav").string(), 1, 44100, 500, [](uint32_t, uint32_t) { return 0.5; });
    AddHit((deep / "kick.wav").string(), 0);
    State().SetDirty(true);

    EXPECT_FALSE(State().SaveBundle(FolderOf(kits.Path()), "Deep", false, false));
    ASSERT_EQ(answers.m_Errors, std::vector<DSP::Drum::ErrorCode>{DSP::Drum::kErrorSaveKit});
    EXPECT_STREQ(answers.m_strLastErrorText.GetCString(),
                 "Deep.tamboro\nthe path of the sample \"kick.wav\" is too long to be kept in a kit");
    EXPECT_TRUE(State().IsDirty());
    EXPECT_TRUE(fs::is_empty(kits.Path()));

    ASSERT_TRUE(State().SaveBundle(FolderOf(kits.Path()), "Deep", true, false));
    DrumState reopened(nullptr, nullptr);
    ASSERT_TRUE(reopened.OpenPath(FolderOf(kits.Path()), "Deep.tamboro"));
    EXPECT_TRUE(reopened.GetChannelAt(0)->m_bHasSample);
}

// A save onto a full or a read-only disk tells the kit's name and the reason; the bundle on
// the disk keeps every byte and the kit stays changed.
TEST_F(Saving, AFailedSaveTellsTheKitAndTheReason)
{
    const struct
    {
        bool bFull;
        const char* pszReason;
    } cases[] = {{true, "the disk is full"}, {false, "the disk is read-only"}};
    AddHit(WriteHit("kick.wav", 0.5), 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszReason);
        TestSupport::ScratchDisk disk(1024 * 1024);
        TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
        ASSERT_TRUE(State().SaveBundle(FolderOf(disk.Path()), "Drums", false, false));
        const fs::path kitFile = disk.Path() / "Drums.tamboro/Contents/Resources/Tamboro.kit";
        std::ifstream before(kitFile, std::ios::binary);
        const std::string strBefore((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());

        State().SetTempo(97.0, DSP::Drum::DrumState::TempoSource::User, DSP::Drum::DrumState::Dirtying::Mark);
        ASSERT_TRUE(c.bFull ? disk.Fill() : disk.MakeReadOnly());
        answers.m_Errors.clear();
        EXPECT_FALSE(State().SaveProject());

        ASSERT_EQ(answers.m_Errors, std::vector<DSP::Drum::ErrorCode>{DSP::Drum::kErrorSaveKit});
        EXPECT_EQ(std::string(answers.m_strLastErrorText.GetCString()), std::string("Drums.tamboro\n") + c.pszReason);
        EXPECT_TRUE(State().IsDirty());
        std::ifstream after(kitFile, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), strBefore);
    }
}

// Saves killed half-way by an earlier program left temporary files in the bundle: the next
// save takes them away, and leaves the user's own files.
TEST_F(Saving, ASaveTakesAwayWhatKilledSavesLeftInItsBundle)
{
    AddHit(WriteHit("kick.wav", 0.5), 0);
    ASSERT_TRUE(State().SaveBundle(FolderOf(kits.Path()), "Drums", true, false));
    const fs::path bundle = kits.Path() / "Drums.tamboro";
    const std::vector<std::pair<fs::path, std::vector<std::string>>> planted = {
        {bundle, {".Drums.tamboroproject.q1w2e3r4", ".Desktop.ini.Zx8Cv7Bn"}},
        {bundle / "Contents", {".Info.plist.zz99YY88", ".PkgInfo.a1B2c3D4"}},
        {bundle / "Contents/Resources", {".Tamboro.kit.Ab12Cd34", ".Tamboro.kit.0123abcd"}},
        {bundle / "Contents/Resources/Samples", {".kick.wav.AAAAAAAA"}},
        {bundle / ".folderinfo", {".TamboroDocument.ico.x1y2z3w4"}},
    };
    std::vector<std::pair<fs::path, std::vector<std::string>>> expected;
    for (const auto& [folder, names] : planted)
    {
        expected.emplace_back(folder, Names(folder));
        for (const std::string& strName : names)
            std::ofstream(folder / strName) << std::string(4096, 'k');
    }
    // The user's own hidden files stay.
    std::ofstream(bundle / ".notes") << "mine";
    std::ofstream(bundle / "Contents/Resources/.Tamboro.kit.backup") << "mine";
    expected[0].second.push_back(".notes");
    expected[2].second.push_back(".Tamboro.kit.backup");

    State().SetDirty(true);
    ASSERT_TRUE(State().SaveProject());
    for (auto& [folder, names] : expected)
    {
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Names(folder), names) << folder;
    }
}

// A bundle from someone else may hold symbolic links. A save never writes through one that
// leads outside the bundle: the link is replaced by the file and what it leads to keeps its
// bytes. A link inside the bundle, and the user's own link to the bundle folder, are written
// through; a folder of the bundle that leads outside it refuses the save.
TEST_F(Saving, ASaveNeverWritesThroughALinkThatLeadsOutsideTheBundle)
{
    AddHit(WriteHit("kick.wav", 0.5), 0);
    const fs::path bundle = kits.Path() / "Drums.tamboro";
    ASSERT_TRUE(State().SaveBundle(FolderOf(kits.Path()), "Drums", true, false));
    TestSupport::TempDir home;
    const fs::path profile = home.Path() / ".profile";
    const std::string strMine = "export PATH=/usr/bin\n";

    const char* const files[] = {"Contents/Info.plist",
                                 "Contents/PkgInfo",
                                 "Drums.tamboroproject",
                                 ".folderinfo/TamboroDocument.ico",
                                 "Contents/Resources/Tamboro.kit",
                                 "Contents/Resources/Samples/kick.wav"};
    for (const char* pszFile : files)
    {
        SCOPED_TRACE(pszFile);
        std::ofstream(profile, std::ios::binary) << strMine;
        const fs::path link = bundle / pszFile;
        fs::remove(link);
        fs::create_symlink(profile, link);
        answers.m_Errors.clear();
        ASSERT_TRUE(State().SaveBundle(FolderOf(kits.Path()), "Drums", true, false));
        EXPECT_EQ(ReadAll(profile), strMine) << "the save wrote through the link";
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_regular_file(link));
        EXPECT_TRUE(answers.m_Errors.empty());
    }
    EXPECT_EQ(ReadAll(bundle / "Contents/PkgInfo"), "TmbrKrvn");
    EXPECT_EQ(KitSamplePaths(bundle / "Contents/Resources/Tamboro.kit"),
              std::vector<std::string>{(bundle / "Contents/Resources/Samples/kick.wav").string()});

    // A link that leads nowhere is replaced, and nothing is made where it pointed.
    fs::remove(bundle / "Contents/PkgInfo");
    fs::create_symlink(home.Path() / "made-by-save", bundle / "Contents/PkgInfo");
    ASSERT_TRUE(State().SaveBundle(FolderOf(kits.Path()), "Drums", false, false));
    EXPECT_FALSE(fs::exists(home.Path() / "made-by-save"));
    EXPECT_EQ(ReadAll(bundle / "Contents/PkgInfo"), "TmbrKrvn");

    // A link inside the bundle is written through and stays a link.
    fs::rename(bundle / "Contents/Info.plist", bundle / "Contents/Shared.plist");
    std::ofstream(bundle / "Contents/Shared.plist") << "old";
    fs::create_symlink("Shared.plist", bundle / "Contents/Info.plist");
    ASSERT_TRUE(State().SaveBundle(FolderOf(kits.Path()), "Drums", false, false));
    EXPECT_TRUE(fs::is_symlink(bundle / "Contents/Info.plist"));
    EXPECT_EQ(ReadAll(bundle / "Contents/Shared.plist").substr(0, 5), "<?xml");

    // The user's own link to the bundle folder saves into the folder it leads to.
    fs::create_directories(home.Path() / "links");
    fs::create_symlink(bundle, home.Path() / "links/Mine.tamboro");
    State().SetTempo(97.0, DrumState::TempoSource::User, DrumState::Dirtying::Mark);
    const std::string strKitBefore = ReadAll(bundle / "Contents/Resources/Tamboro.kit");
    ASSERT_TRUE(State().SaveBundle(FolderOf(home.Path() / "links"), "Mine", false, false));
    EXPECT_TRUE(fs::is_symlink(home.Path() / "links/Mine.tamboro"));
    EXPECT_NE(ReadAll(bundle / "Contents/Resources/Tamboro.kit"), strKitBefore);
    EXPECT_TRUE(fs::is_regular_file(bundle / "Mine.tamboroproject"));

    // A folder of the bundle that leads outside it: the save is refused and writes nothing.
    const fs::path elsewhere = home.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "Info.plist") << "theirs";
    fs::remove_all(bundle / "Contents");
    fs::create_symlink(elsewhere, bundle / "Contents");
    answers.m_Errors.clear();
    State().SetDirty(true);
    EXPECT_FALSE(State().SaveBundle(FolderOf(kits.Path()), "Drums", false, false));
    ASSERT_EQ(answers.m_Errors, std::vector<DSP::Drum::ErrorCode>{DSP::Drum::kErrorSaveKit});
    EXPECT_STREQ(answers.m_strLastErrorText.GetCString(),
                 "Drums.tamboro\nthe folder \"Contents\" leads outside the bundle");
    EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"Info.plist"});
    EXPECT_EQ(ReadAll(elsewhere / "Info.plist"), "theirs");
    EXPECT_TRUE(State().IsDirty());
}

// A failed save gives the reason of the first required piece that failed, never that of a
// piece the bundle can do without (the project marker, the icon, Desktop.ini).
TEST_F(Saving, AFailedSaveGivesTheReasonOfTheFirstRequiredPieceThatFailed)
{
    AddHit(WriteHit("kick.wav", 0.5), 0);
    {
        SCOPED_TRACE("a marker and a kit file that are folders");
        ASSERT_TRUE(State().SaveBundle(FolderOf(kits.Path()), "Drums", false, false));
        const fs::path bundle = kits.Path() / "Drums.tamboro";
        for (const char* pszFile : {"Drums.tamboroproject", "Contents/Resources/Tamboro.kit"})
        {
            fs::remove(bundle / pszFile);
            fs::create_directories(bundle / pszFile / "inside");
        }
        answers.m_Errors.clear();
        EXPECT_FALSE(State().SaveProject());
        ASSERT_EQ(answers.m_Errors, std::vector<DSP::Drum::ErrorCode>{DSP::Drum::kErrorSaveKit});
        EXPECT_STREQ(answers.m_strLastErrorText.GetCString(), "Drums.tamboro\nIs a directory");
    }
    {
        SCOPED_TRACE("a nearly full disk");
        TestSupport::ScratchDisk disk(1024 * 1024);
        TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
        // Room for the two small files the bundle needs first, not for the marker after them.
        ASSERT_TRUE(disk.Fill(2 * 4096));
        answers.m_Errors.clear();
        EXPECT_FALSE(State().SaveBundle(FolderOf(disk.Path()), "Full", false, false));
        ASSERT_EQ(answers.m_Errors, std::vector<DSP::Drum::ErrorCode>{DSP::Drum::kErrorSaveKit});
        EXPECT_STREQ(answers.m_strLastErrorText.GetCString(), "Full.tamboro\nthe disk is full");
        EXPECT_EQ(Names(disk.Path()), std::vector<std::string>{".filler"});
    }
}

// New with unsaved changes, answered with Save, and the save fails: the kit stays open and
// changed, where it was.
TEST_F(Saving, NewAfterAFailedSaveKeepsTheChangedKit)
{
    TestSupport::ScratchDisk disk(1024 * 1024);
    TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
    AddHit(WriteHit("kick.wav", 0.5), 0);
    AddHit(WriteHit("snare.wav", 0.5), 8);
    ASSERT_TRUE(State().SaveBundle(FolderOf(disk.Path()), "Drums", false, false));
    State().SetDirty(true);
    ASSERT_TRUE(disk.Fill());
    answers.m_SaveReply = DSP::Drum::SaveReply::Save;
    State().NewProject();
    EXPECT_EQ(answers.m_uSaveProjectAsked, 1u);
    ASSERT_EQ(answers.m_Errors, std::vector<DSP::Drum::ErrorCode>{DSP::Drum::kErrorSaveKit});
    EXPECT_EQ(State().GetChannelCount(), 2u);
    EXPECT_TRUE(State().IsDirty());
    EXPECT_STREQ(State().GetProjectName().GetCString(), "Drums");
}

// Save As with its samples carries what each channel plays, whatever became of the file after
// it loaded: a file deleted, replaced by a pipe, a folder, another sound or a huge file gets a
// copy that loads as the same sample, never larger than a sample file may be; an untouched file
// is copied byte for byte. A channel whose sample cannot be carried is named after the save,
// which still completes, and keeps its path.
TEST_F(Saving, SaveAsWithSamplesCarriesWhatEachChannelPlays)
{
    const std::vector<std::string> names = {"kept.wav",   "deleted.wav", "pipe.wav",
                                            "folder.wav", "changed.wav", "grown.wav"};
    for (size_t i = 0; i < names.size(); ++i)
        AddHit(WriteHit(names[i], 0.1 * double(i + 1)), 0);
    // A minute in stereo at a low rate: as the channel plays it, larger than a sample file may be.
    const std::string strLong = (samples.Path() / "long.wav").string();
    SampleFiles::WriteWav16(strLong, 2, 8000, 480000, [](uint32_t, uint32_t f) { return f % 2 ? 0.3 : -0.3; });
    AddHit(strLong, 0);
    ASSERT_EQ(State().GetChannelCount(), 7u);
    std::vector<uint32_t> frames;
    for (uint32_t u = 0; u < 7; ++u)
    {
        ASSERT_TRUE(State().GetChannelAt(u)->m_bHasSample) << u;
        frames.push_back(State().GetChannelAt(u)->m_uSampleFrames);
    }
    const std::string strKept = ReadAll(samples.Path() / "kept.wav");

    fs::remove(samples.Path() / "deleted.wav");
    fs::remove(samples.Path() / "pipe.wav");
    ASSERT_EQ(mkfifo((samples.Path() / "pipe.wav").c_str(), 0600), 0);
    fs::remove(samples.Path() / "folder.wav");
    fs::create_directory(samples.Path() / "folder.wav");
    WriteHit("changed.wav", 0.9);
    fs::resize_file(samples.Path() / "grown.wav", 64 * 1024 * 1024);
    fs::remove(strLong);

    ASSERT_TRUE(State().SaveBundle(FolderOf(kits.Path()), "Carried", true, false));
    ASSERT_EQ(answers.m_Errors, std::vector<DSP::Drum::ErrorCode>{DSP::Drum::kErrorCopySample});
    EXPECT_STREQ(answers.m_strLastErrorText.GetCString(), "Carried.tamboro\nchannel 7 (long.wav)");
    EXPECT_FALSE(State().IsDirty());

    const fs::path bundle = kits.Path() / "Carried.tamboro";
    const fs::path copies = bundle / "Contents/Resources/Samples";
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Names(copies), sorted);
    EXPECT_EQ(ReadAll(copies / "kept.wav"), strKept);
    std::vector<std::string> expected;
    for (const std::string& strName : names)
    {
        EXPECT_LE(fs::file_size(copies / strName), DSP::Drum::SampleLoader::kMaxFileBytes) << strName;
        expected.push_back((copies / strName).string());
    }
    expected.push_back(strLong);
    EXPECT_EQ(KitSamplePaths(bundle / "Contents/Resources/Tamboro.kit"), expected);

    // Opened again, every carried channel plays a sample of its own length, and as loud as
    // before (the changed file's louder sound is not the channel's).
    DrumState reopened(nullptr, nullptr);
    ASSERT_TRUE(reopened.OpenPath(FolderOf(kits.Path()), "Carried.tamboro"));
    ASSERT_EQ(reopened.GetChannelCount(), 7u);
    for (uint32_t u = 0; u < 6; ++u)
    {
        SCOPED_TRACE(names[u]);
        EXPECT_TRUE(reopened.GetChannelAt(u)->m_bHasSample);
        EXPECT_EQ(reopened.GetChannelAt(u)->m_uSampleFrames, frames[u]);
        if (TestSupport::HaveProgram("sox"))
        {
            EXPECT_NEAR(Loudest(copies / names[u], 0, 1000), 0.1 * double(u + 1) * 32768.0, 40.0);
        }
    }
}
} // namespace
