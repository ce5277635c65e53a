/*
 * Saves kits as bundle folders inside a temporary directory and compares what lands on disk with
 * what the document then reports about itself. The tests drive SaveBundle, SaveProject and
 * SaveProjectAs on m_state, while m_answers supplies the path and the yes or no a user would give
 * and records what was asked. SaveProject writes to the location left by an earlier successful
 * save, so that save has to come first. Failures are provoked by a file where a folder must go, or
 * a filled folder where the kit file must go; the dirty flag and the leftovers on disk are checked
 * afterwards.
 */
#include "drum/state/DrumState.h"

#include "drum/state/DrumConstants.h"
#include "support/TestSupport.h"

#include "DrumStateTestSupport.h"
#include "KitTestSupport.h"
#include "SampleFiles.h"
#include "drum/state/SampleLoader.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using DSP::Drum::ChannelState;
using DSP::Drum::DrumState;
using DSP::Drum::SaveOutcome;
namespace fs = std::filesystem;

using TestSupport::FolderOf;
using TestSupport::PathOf;
using TestSupport::ReadAll;

namespace
{
void WriteAll(const fs::path& path, const std::string& strBytes)
{
    // The parent folders come first because std::ofstream creates files but no folders. The stream
    // is a temporary, closed at the end of its statement, so the bytes can be read back as soon as
    // the function returns.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << strBytes;
}

class KitBundle : public ::testing::Test
{
protected:
    KitBundle() : m_answers(m_state) {}

    fs::path Bundle(const char* pszName) const { return m_dir.Path() / pszName; }

    // The declaration order matters: m_answers is constructed on m_state and so must follow it.
    // Destruction runs backwards, which keeps the folder in place until the document is gone.
    TestSupport::TempDir m_dir;
    DrumState m_state{nullptr, nullptr};
    KitTest::Answers m_answers;
};
} // namespace

TEST_F(KitBundle, WritesTheWholeBundleLayout)
{
    DrumStateTest::AddChannel(m_state, 0);
    DrumStateTest::AddChannel(m_state, 1);
    DrumStateTest::AddChannel(m_state, 2);
    ASSERT_TRUE(m_state.SaveBundle(FolderOf(m_dir.Path()), "Drums", false, false));
    const fs::path bundle = Bundle("Drums.tamboro");

    const std::string strPlist = ReadAll(bundle / "Contents/Info.plist");
    EXPECT_EQ(strPlist, DSP::Drum::KitInfoPlist.GetCString());
    EXPECT_EQ(std::count(strPlist.begin(), strPlist.end(), '\n'), 17);
    EXPECT_NE(strPlist.back(), '\n');
    EXPECT_EQ(ReadAll(bundle / "Contents/PkgInfo"), "TmbrKrvn");
    // The length 12 covers eight letters and four bytes. Without it the string would end at the
    // first zero byte, after ten.
    EXPECT_EQ(ReadAll(bundle / "Drums.tamboroproject"), std::string("TmbrProj\x3F\xD0\x00\x00", 12));
    EXPECT_EQ(ReadAll(bundle / "Desktop.ini"),
              "[.ShellClassInfo]\r\nConfirmFileOp=0\r\nNoSharing=0\r\nIconFile=.folderinfo/TamboroDocument.ico\r\n"
              "IconIndex=0\r\n");
    EXPECT_TRUE(fs::is_regular_file(bundle / ".folderinfo/TamboroDocument.ico"));
    EXPECT_FALSE(fs::exists(bundle / "Contents/Resources/Samples"));

    // The kit file: the stream, then zero bytes up to the bound.
    const std::string strKit = ReadAll(bundle / "Contents/Resources/Tamboro.kit");
    ASSERT_EQ(strKit.size(), 91244u);
    // With three channels the stream ends at 2024 + 3 * 25644 = 78956, while the file size is 2024
    // + 3 * 29740 = 91244. The bound thus leaves 4096 bytes of slack per channel, 12288 here, and
    // the search from uStream onwards must find nothing but zeros.
    const size_t uStream = 2024 + 3 * 25644;
    EXPECT_EQ(strKit.find_first_not_of('\0', uStream), std::string::npos);

    EXPECT_FALSE(m_state.IsDirty());
    EXPECT_STREQ(m_state.GetProjectName().GetCString(), "Drums");
}

TEST_F(KitBundle, SaveAsNamesTheBundleAndAsksBeforeReplacing)
{
    // The extension is added unless the chosen name already ends in it, and the comparison is
    // case-sensitive: "Drums.TAMBORO" gets a second extension. The first two names therefore lead
    // to the same folder, which sets up the one replace question counted below.
    const std::pair<const char*, const char*> names[] = {
        {"Drums", "Drums.tamboro"}, {"Drums.tamboro", "Drums.tamboro"}, {"Drums.TAMBORO", "Drums.TAMBORO.tamboro"}};
    for (const auto& [pszChosen, pszBundle] : names)
    {
        m_answers.m_SaveAsPath = PathOf(m_dir.Path() / pszChosen);
        m_answers.m_bYes = true;
        ASSERT_EQ(m_state.SaveProjectAs(), SaveOutcome::kSaved) << pszChosen;
        EXPECT_TRUE(fs::is_directory(Bundle(pszBundle))) << pszChosen;
    }
    EXPECT_STREQ(m_answers.m_strLastKey.GetCString(), "LastTamboroFolder");
    // Two saves have already gone through when the third dialog opens, yet it still starts from
    // this name and not from the last bundle's.
    EXPECT_STREQ(m_answers.m_strLastStart.GetCString(), "My Kit.tamboro");
    // The second save of Drums.tamboro replaced the first after a yes.
    EXPECT_EQ(m_answers.m_uYesNoAsked, 1u);
    EXPECT_STREQ(m_answers.m_strLastQuestion.GetCString(),
                 "The file \"Drums.tamboro\" already exists in this location.  Are you sure you want to replace it?");

    // A no writes nothing, and says the kit was not saved.
    fs::remove(Bundle("Drums.tamboro") / "Contents/PkgInfo");
    m_answers.m_SaveAsPath = PathOf(m_dir.Path() / "Drums");
    m_answers.m_bYes = false;
    EXPECT_EQ(m_state.SaveProjectAs(), SaveOutcome::kDeclined);
    EXPECT_FALSE(fs::exists(Bundle("Drums.tamboro") / "Contents/PkgInfo"));

    // Cancelled: nothing happens, and nothing was saved.
    m_answers.m_SaveAsPath = FilePath();
    // An empty path from the dialog counts as a cancel and has its own outcome, distinct from the
    // refusal to replace above.
    EXPECT_EQ(m_state.SaveProjectAs(), SaveOutcome::kCancelled);

    // Save into the project's bundle never asks.
    const unsigned uAsked = m_answers.m_uYesNoAsked;
    EXPECT_TRUE(m_state.SaveProject());
    EXPECT_EQ(m_answers.m_uYesNoAsked, uAsked);
}

TEST_F(KitBundle, SaveWithoutALocationFails)
{
    EXPECT_FALSE(m_state.SaveProject());
    EXPECT_TRUE(fs::is_empty(m_dir.Path()));
    // A folder that cannot be made: the bundle is not written and the document stays changed.
    m_state.SetDirty(true);
    // A regular file named like the target folder makes creating anything beneath it fail, without
    // depending on file permissions.
    WriteAll(m_dir.Path() / "blocked", "a file where a folder should be");
    EXPECT_FALSE(m_state.SaveBundle(FolderOf(m_dir.Path() / "blocked"), "Drums", false, false));
    EXPECT_TRUE(m_state.IsDirty());
}

TEST_F(KitBundle, AKitFileThatCannotBeWrittenLeavesThePreviousOne)
{
    DrumStateTest::AddChannel(m_state, 0);
    ASSERT_TRUE(m_state.SaveBundle(FolderOf(m_dir.Path()), "Drums", false, false));
    const fs::path resources = Bundle("Drums.tamboro") / "Contents/Resources";
    // A folder of the kit file's name, not empty, cannot be replaced by the new kit file.
    fs::rename(resources / "Tamboro.kit", m_dir.Path() / "saved.kit");
    fs::create_directories(resources / "Tamboro.kit/blocked");

    DrumStateTest::AddChannel(m_state, 1);
    m_state.SetDirty(true);
    EXPECT_FALSE(m_state.SaveProject());
    EXPECT_TRUE(m_state.IsDirty());
    EXPECT_TRUE(fs::is_directory(resources / "Tamboro.kit/blocked"));
    // The single entry is the blocking folder itself, so the failed save left no partly written
    // file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(resources), fs::directory_iterator()), 1);

    // With the obstacle gone the same SaveProject call succeeds, so the failure did not cost the
    // document its location. Two channels give 2024 + 2 * 29740 = 61504 bytes.
    fs::remove_all(resources / "Tamboro.kit");
    EXPECT_TRUE(m_state.SaveProject());
    EXPECT_EQ(fs::file_size(resources / "Tamboro.kit"), 2024u + 2 * 29740u);
    EXPECT_EQ(std::distance(fs::directory_iterator(resources), fs::directory_iterator()), 1);
}

TEST_F(KitBundle, CopiedSamplesAreFoundAgainAndNeverMixedUp)
{
    // Three samples, each of its own bytes; two share the name kick.wav.
    const auto sample = [&](const char* pszPath, double dLevel) {
        fs::create_directories((m_dir.Path() / pszPath).parent_path());
        SampleFiles::WriteWav16((m_dir.Path() / pszPath).string(), 1, 44100, 100,
                                [=](uint32_t, uint32_t) { return dLevel; });
        // Passing the channel count as position appends the channel, so the last one is the one
        // just added. EXPECT_TRUE is needed here because ASSERT_TRUE returns without a value and
        // would not compile in a lambda that returns a pointer.
        EXPECT_TRUE(m_state.AddChannel(PathOf(m_dir.Path() / pszPath), false, checked_uint(m_state.GetChannelCount())));
        return m_state.GetChannelAt(m_state.GetChannelCount() - 1);
    };
    // These references are read after further channels were added, so the document must keep each
    // ChannelState at its address.
    ChannelState& first = *sample("a/kick.wav", 0.5);
    ChannelState& second = *sample("b/kick.wav", 0.25);
    ChannelState& snare = *sample("a/snare.wav", 0.125);
    // A channel whose file does not exist must not stop the save; it simply keeps its old path.
    ChannelState& missing = DrumStateTest::AddChannel(m_state, 90, PathOf(m_dir.Path() / "gone.wav"));

    ASSERT_TRUE(m_state.SaveBundle(FolderOf(m_dir.Path()), "Drums", true, false));
    const fs::path samples = Bundle("Drums.tamboro") / "Contents/Resources/Samples";
    EXPECT_EQ(first.m_SamplePath, PathOf(samples / "kick.wav"));
    // The second kick.wav has different bytes, so it gets a number before the extension instead of
    // overwriting or sharing the first copy.
    EXPECT_EQ(second.m_SamplePath, PathOf(samples / "kick 2.wav"));
    EXPECT_EQ(snare.m_SamplePath, PathOf(samples / "snare.wav"));
    EXPECT_EQ(missing.m_SamplePath, PathOf(m_dir.Path() / "gone.wav"));
    EXPECT_EQ(ReadAll(samples / "kick.wav"), ReadAll(m_dir.Path() / "a/kick.wav"));
    EXPECT_EQ(ReadAll(samples / "kick 2.wav"), ReadAll(m_dir.Path() / "b/kick.wav"));

    // The kit refers to the copies relative to the samples folder.
    const std::string strKit = ReadAll(Bundle("Drums.tamboro") / "Contents/Resources/Tamboro.kit");
    // Ten characters, each as a zero byte followed by its letter, make 20 bytes. The digit is
    // written \x32 because "\02" would be read as one octal escape.
    const std::string strRelative("\0k\0i\0c\0k\0 \0\x32\0.\0w\0a\0v", 20);
    EXPECT_NE(strKit.find(strRelative), std::string::npos);

    // Saving again with copying finds the copies; an edited Desktop.ini stays.
    WriteAll(Bundle("Drums.tamboro") / "Desktop.ini", "mine");
    ASSERT_TRUE(m_state.SaveBundle(FolderOf(m_dir.Path()), "Drums", true, false));
    EXPECT_EQ(second.m_SamplePath, PathOf(samples / "kick 2.wav"));
    EXPECT_EQ(ReadAll(samples / "kick 2.wav"), ReadAll(m_dir.Path() / "b/kick.wav"));
    EXPECT_EQ(ReadAll(Bundle("Drums.tamboro") / "Desktop.ini"), "mine");
    // A third name would mean that the save had taken its own copies for new files and numbered
    // them again.
    EXPECT_FALSE(fs::exists(samples / "kick 3.wav"));
}

TEST_F(KitBundle, AFailedSaveAsTakesBackTheSamplesItCopiedAndKeepsTheChannelsOnTheirFiles)
{
    fs::create_directories(m_dir.Path() / "a");
    SampleFiles::WriteWav16((m_dir.Path() / "a/kick.wav").string(), 1, 44100, 100,
                            [](uint32_t, uint32_t) { return 0.5; });
    ASSERT_TRUE(m_state.AddChannel(PathOf(m_dir.Path() / "a/kick.wav"), false, checked_uint(0u)));
    ChannelState& channel = *m_state.GetChannelAt(0);
    ASSERT_TRUE(m_state.SaveBundle(FolderOf(m_dir.Path()), "Home", false, false));
    // An earlier bundle whose kit file is a folder, not empty: the new kit file cannot
    // take its place, after the samples were copied.
    const fs::path away = Bundle("Away.tamboro");
    fs::create_directories(away / "Contents/Resources/Tamboro.kit/blocked");
    m_state.SetDirty(true);
    // A yes is ready in case the existing folder raises the replace question, so that a refusal
    // cannot be the reason for the failure.
    m_answers.m_bYes = true;

    EXPECT_FALSE(m_state.SaveBundle(FolderOf(m_dir.Path()), "Away", true, true));

    EXPECT_STREQ(m_state.GetProjectName().GetCString(), "Home");
    EXPECT_TRUE(m_state.IsDirty());
    EXPECT_EQ(channel.m_SamplePath.GetString(), PathOf(m_dir.Path() / "a/kick.wav").GetString());
    // What this save created is gone; what was there before stays.
    EXPECT_FALSE(fs::exists(away / "Contents/Resources/Samples"));
    EXPECT_FALSE(fs::exists(away / "Contents/Info.plist"));
    EXPECT_FALSE(fs::exists(away / "Away.tamboroproject"));
    EXPECT_TRUE(fs::is_directory(away / "Contents/Resources/Tamboro.kit/blocked"));
    // The one entry left is Contents, which was there before the save.
    EXPECT_EQ(std::distance(fs::directory_iterator(away), fs::directory_iterator()), 1);
    // The sample is no longer known by the copy that went.
    EXPECT_EQ(DSP::Drum::SampleLoader::FindCached(m_state.GetSampleCache(),
                                                  PathOf(away / "Contents/Resources/Samples/kick.wav")),
              nullptr);
    // Channel path and cache have to go back together: the cache must answer for the original path
    // that the channel holds again.
    EXPECT_NE(DSP::Drum::SampleLoader::FindCached(m_state.GetSampleCache(), channel.m_SamplePath), nullptr);
}
