#include "FileTestSupport.h"
#include "support/EnvironmentGuard.h"
#include "support/ScratchDisk.h"
#include "support/SpecialFiles.h"
#include "support/TestSupport.h"
#include "Util/Exception/DataStreamIO.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"
#include "Util/FileReplacement.h"
#include "Util/FileStream.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using FileTestSupport::Failure;
using FileTestSupport::ReadText;
using FileTestSupport::WriteText;
using Util::File;
using Util::Exception::FileIO;

namespace
{
namespace fs = std::filesystem;

FilePath ToPath(const fs::path& path)
{
    return FilePath(String(path.string().c_str()));
}

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the text through a replacing file: open, write in pieces, close.
void WriteReplacing(const fs::path& path, const std::string& strText)
{
    File file(ToPath(path));
    file.Open(File::kOpenWrite | File::kOpenReplace);
    for (size_t u = 0; u < strText.size(); u += 1000)
    {
        const size_t uCount = std::min<size_t>(1000, strText.size() - u);
        file.Write(strText.data() + u, uint32_t(uCount));
    }
    file.Close();
}

class FileReplacementTest : public FileTestSupport::TempFolderTest
{
};
} // namespace

TEST_F(FileReplacementTest, KeepsTheOldBytesUntilTheCloseThenPutsTheNewOnesInPlace)
{
    const fs::path target = Disk("kit.bin");
    WriteText(target, "old content");
    {
        File file(ToPath(target));
        file.Open(File::kOpenWrite | File::kOpenReplace);
        file.Write("new", 3);
        file.Seek(0);
        file.Write("N", 1);
        EXPECT_EQ(ReadText(target), "old content");
        EXPECT_EQ(file.GetSize().uValue, 3u);
        file.Close();
    }
    EXPECT_EQ(ReadText(target), "New");
    EXPECT_EQ(Names(m_temp.Path()), std::vector<std::string>{"kit.bin"});
}

TEST_F(FileReplacementTest, CreatesAMissingFileAndStreamsWriteThroughItToo)
{
    const fs::path target = Disk("new.bin");
    {
        Util::FileStream stream(ToPath(target), File::kOpenWrite | File::kOpenReplace);
        stream.SetByteOrder(Util::ByteOrderBigEndian);
        stream << uint32_t(0x41424344);
        EXPECT_FALSE(fs::exists(target));
        stream.Close();
    }
    EXPECT_EQ(ReadText(target), "ABCD");
    EXPECT_EQ(Names(m_temp.Path()), std::vector<std::string>{"new.bin"});
}

TEST_F(FileReplacementTest, LeavesTheOldFileAndNoTraceWhenTheWriterGivesUp)
{
    const fs::path target = Disk("part.cpart");
    WriteText(target, "old");
    {
        File file(ToPath(target));
        file.Open(File::kOpenWrite | File::kOpenReplace);
        file.Write("half of it", 10);
        // Gone without Close, as when an exception leaves the writer.
    }
    {
        Util::FileStream stream(ToPath(target), File::kOpenWrite | File::kOpenReplace);
        stream << uint32_t(7);
    }
    {
        // A new path while open abandons the replacement as well.
        File file(ToPath(target));
        file.Open(File::kOpenWrite | File::kOpenReplace);
        file.Write("x", 1);
        file.SetPath(ToPath(Disk("other")));
    }
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(Names(m_temp.Path()), std::vector<std::string>{"part.cpart"});
}

TEST_F(FileReplacementTest, KeepsThePermissionsAndOwnerOfTheReplacedFileAndTheLinkThatNamesIt)
{
    const fs::path real = Disk("real.kit");
    const fs::path link = Disk("link.kit");
    WriteText(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // Root saving another user's file gives the new one to that user.
    const bool bRoot = geteuid() == 0;
    if (bRoot)
    {
        ASSERT_EQ(chown(real.c_str(), 4321, 4321), 0);
    }
    fs::create_symlink(real, link);

    WriteReplacing(link, "new");

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadText(real), "new");
    struct stat status
    {
    };
    ASSERT_EQ(stat(real.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (bRoot)
    {
        EXPECT_EQ(status.st_uid, 4321u);
        EXPECT_EQ(status.st_gid, 4321u);
    }
}

// Asked to, a replacement takes the place of a link itself: whatever the link leads to (a
// file, a device, nothing) stays as it was, and the new file gets the mode asked for, not the
// permissions of what the link led to. Through Util::File, and with a file that has no name
// until it is put in place or one that has.
TEST_F(FileReplacementTest, ReplacesALinkItselfWhenAskedAndLeavesWhatItLedToUntouched)
{
    const fs::path outside = Disk("outside.txt");
    const fs::path device = Disk("null");
    const bool bDevice = TestSupport::MakeMemoryDevice(device, TestSupport::kNullDevice);
    struct Case
    {
        const char* pszName;
        fs::path leadsTo;
    };
    std::vector<Case> cases = {{"to-a-file", outside}, {"to-nothing", Disk("nowhere")}};
    if (bDevice)
        cases.push_back({"to-a-device", device});
    for (const auto eTemporary : {Util::FileReplacement::Temporary::Unnamed, Util::FileReplacement::Temporary::Named})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.pszName);
            WriteText(outside, "theirs");
            ASSERT_EQ(chmod(outside.c_str(), 0644), 0);
            const fs::path link = Disk(c.pszName);
            fs::remove(link);
            fs::create_symlink(c.leadsTo, link);

            if (eTemporary == Util::FileReplacement::Temporary::Unnamed)
            {
                File file(ToPath(link));
                file.Open(File::kOpenWrite | File::kOpenReplace, {.uMode = 0600, .eLink = Util::LinkAtTarget::Replace});
                file.Write("mine", 4);
                file.Close();
            }
            else
            {
                Util::FileReplacement replacement(ToPath(link), {.uMode = 0600, .eLink = Util::LinkAtTarget::Replace},
                                                  eTemporary);
                const int fd = replacement.TakeDescriptor();
                ASSERT_EQ(Util::FileReplacement::WriteWhole(fd, "mine", 4), 0);
                ASSERT_EQ(close(fd), 0);
                replacement.Commit();
            }

            EXPECT_FALSE(fs::is_symlink(link));
            EXPECT_EQ(ReadText(link), "mine");
            struct stat status
            {
            };
            ASSERT_EQ(stat(link.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0077, 0u) << "the new file took the permissions of what the link led to";
            EXPECT_EQ(ReadText(outside), "theirs");
            EXPECT_FALSE(fs::exists(Disk("nowhere")));
            if (bDevice)
            {
                EXPECT_TRUE(TestSupport::IsMemoryDevice(device, TestSupport::kNullDevice));
            }
        }
    std::vector<std::string> expected = {"outside.txt", "to-a-file", "to-nothing"};
    if (bDevice)
        expected = {"null", "outside.txt", "to-a-device", "to-a-file", "to-nothing"};
    EXPECT_EQ(Names(m_temp.Path()), expected) << "a temporary file stayed behind";
}

TEST_F(FileReplacementTest, ReportsARenameThatFailsAndRemovesTheNewFile)
{
    // A folder of the target's name that is not empty cannot be replaced by a file.
    const fs::path target = Disk("taken");
    fs::create_directory(target);
    WriteText(target / "inside", "keep");

    const auto failure = Failure([&] { WriteReplacing(target, "new"); });

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->GetKind(), uint32_t(FileIO::RenameError));
    EXPECT_EQ(FileTestSupport::Str(failure->GetFile().GetString()), target.string());
    EXPECT_EQ(ReadText(target / "inside"), "keep");
    EXPECT_EQ(Names(m_temp.Path()), std::vector<std::string>{"taken"});
}

TEST_F(FileReplacementTest, HandsItsTemporaryFileToAnyWriterAndCommitsIt)
{
    using Temporary = Util::FileReplacement::Temporary;
    for (const Temporary eTemporary : {Temporary::Unnamed, Temporary::Named})
    {
        SCOPED_TRACE(eTemporary == Temporary::Unnamed ? "unnamed" : "named");
        const fs::path target = Disk("audio.wav");
        WriteText(target, "old");
        {
            Util::FileReplacement replacement(ToPath(target), {}, eTemporary);
            const fs::path temporary(FileTestSupport::Str(replacement.GetTemporaryPath().GetString()));
            if (eTemporary == Temporary::Unnamed)
            {
                // Nothing in the folder names the new file, yet its path opens it.
                EXPECT_TRUE(replacement.IsUnnamed());
                EXPECT_EQ(Names(m_temp.Path()), std::vector<std::string>{"audio.wav"});
            }
            else
            {
                EXPECT_EQ(temporary.parent_path(), m_temp.Path());
                EXPECT_EQ(temporary.filename().string().rfind(".audio.wav.", 0), 0u);
            }
            // A writer that closes the descriptor and opens the path by itself, as the
            // host's audio writer does.
            close(replacement.TakeDescriptor());
            WriteText(temporary, "fresh");
            EXPECT_EQ(ReadText(target), "old");
            replacement.Commit();
            EXPECT_TRUE(replacement.IsCommitted());
        }
        EXPECT_EQ(ReadText(target), "fresh");
        EXPECT_EQ(Names(m_temp.Path()), std::vector<std::string>{"audio.wav"});
    }
}

// A writer killed half-way (no destructor runs) leaves no name behind when the temporary file
// has none; a named one that it left is taken by RemoveLeftovers, which leaves alone a file a
// live replacement holds, files of names it was not asked for and the user's own hidden files.
TEST_F(FileReplacementTest, AKilledWriterLeavesNothingOrWhatTheNextCleanUpTakes)
{
    using Temporary = Util::FileReplacement::Temporary;
    const fs::path target = Disk("Tamboro.kit");
    WriteText(target, "old kit");
    const auto killedWriter = [&](Temporary eTemporary) {
        const pid_t pid = fork();
        if (pid == 0)
        {
            Util::FileReplacement replacement(ToPath(target), {}, eTemporary);
            const int fd = replacement.TakeDescriptor();
            if (write(fd, "half a kit", 10) != 10)
                _exit(2);
            kill(getpid(), SIGKILL);
            _exit(3);
        }
        int iStatus = 0;
        waitpid(pid, &iStatus, 0);
        return WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == SIGKILL;
    };
    ASSERT_TRUE(killedWriter(Temporary::Unnamed));
    EXPECT_EQ(Names(m_temp.Path()), std::vector<std::string>{"Tamboro.kit"});

    ASSERT_TRUE(killedWriter(Temporary::Named));
    ASSERT_TRUE(killedWriter(Temporary::Named));
    const std::vector<std::string> left = Names(m_temp.Path());
    ASSERT_EQ(left.size(), 3u);
    // Beside them: a replacement in progress, the user's own hidden files, another file's
    // leftover.
    Util::FileReplacement live(ToPath(target), {}, Temporary::Named);
    WriteText(Disk(".Tamboro.kit.notes"), "mine");
    WriteText(Disk(".Other.kit.Ab3De6Gh"), "another file's");

    EXPECT_EQ(Util::FileReplacement::RemoveLeftovers(FolderPath((m_temp.Path().string() + "/").c_str()),
                                                     [](const String& strName) { return strName == "Tamboro.kit"; }),
              2u);

    const fs::path held(FileTestSupport::Str(live.GetTemporaryPath().GetString()));
    std::vector<std::string> kept = {".Other.kit.Ab3De6Gh", ".Tamboro.kit.notes", held.filename().string(),
                                     "Tamboro.kit"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(m_temp.Path()), kept);
    EXPECT_EQ(ReadText(target), "old kit");
}

// Full and read-only disks, on a tmpfs of the test's own.
TEST(FileReplacementOnDisk, FailsOnAFullDiskAndKeepsThePreviousFileByteForByte)
{
    TestSupport::ScratchDisk disk(256 * 1024);
    TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
    const fs::path target = disk.Path() / "bounce.wav";
    const std::string strOld(100000, 'o');
    WriteReplacing(target, strOld);
    ASSERT_TRUE(disk.Fill(16 * 1024));

    // Larger than the space left, smaller than the stdio buffer's multiple: the failure may
    // show at a write or only at the close; either way it is reported.
    const auto failure = Failure([&] { WriteReplacing(target, std::string(100000, 'n')); });

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(ReadText(target), strOld);
    EXPECT_EQ(Names(disk.Path()), (std::vector<std::string>{".filler", "bounce.wav"}));
}

TEST(FileReplacementOnDisk, FailsOnAFullDiskEvenWhenTheWholeFileFitsTheBuffer)
{
    TestSupport::ScratchDisk disk(64 * 1024);
    TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
    const fs::path target = disk.Path() / "Tamboro.kit";
    WriteReplacing(target, "old kit");
    ASSERT_TRUE(disk.Fill());

    const auto failure = Failure([&] { WriteReplacing(target, "new kit"); });

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->GetKind(), uint32_t(FileIO::CloseError));
    EXPECT_EQ(ReadText(target), "old kit");
    EXPECT_EQ(Names(disk.Path()), (std::vector<std::string>{".filler", "Tamboro.kit"}));
}

TEST(FileReplacementOnDisk, FailsInAReadOnlyFolderEvenForRoot)
{
    TestSupport::ScratchDisk disk(64 * 1024);
    TAMBORO_SKIP_WITHOUT_SCRATCH_DISK(disk);
    const fs::path target = disk.Path() / "pattern.mid";
    WriteReplacing(target, "old");
    ASSERT_TRUE(disk.MakeReadOnly());

    const auto failure = Failure([&] { WriteReplacing(target, "new"); });

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->GetKind(), uint32_t(FileIO::OpenError));
    EXPECT_EQ(failure->GetErrno(), EROFS);
    EXPECT_EQ(ReadText(target), "old");
}

// Devices, named pipes and sockets of the test's own: they are written in place, never
// replaced, and what they refuse is reported.
namespace
{
class FileReplacementInPlace : public FileTestSupport::TempFolderTest
{
protected:
    void SetUp() override
    {
        // The temporary copy goes to the system's temporary folder: this test's own, to see
        // that nothing stays behind.
        fs::create_directory(Disk("tmp"));
        m_environment.Set("TMPDIR", Disk("tmp").string());
    }
    std::vector<std::string> TemporaryFiles() const { return Names(Disk("tmp")); }

    TestSupport::EnvironmentGuard m_environment;
};
} // namespace

TEST_F(FileReplacementInPlace, AFullDeviceKeepsItsNodeAndItsRefusalIsReported)
{
    const fs::path device = Disk("full");
    if (!TestSupport::MakeMemoryDevice(device, TestSupport::kFullDevice))
        GTEST_SKIP() << "no right to make a device node";
    const fs::path link = Disk("link-to-full");
    fs::create_symlink(device, link);

    for (const fs::path& target : {device, link})
    {
        SCOPED_TRACE(target.string());
        const auto failure = Failure([&] { WriteReplacing(target, std::string(100000, 'n')); });

        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->GetKind(), uint32_t(FileIO::WriteError));
        EXPECT_EQ(failure->GetErrno(), ENOSPC);
        EXPECT_TRUE(TestSupport::IsMemoryDevice(device, TestSupport::kFullDevice));
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Names(m_temp.Path()), (std::vector<std::string>{"full", "link-to-full", "tmp"}));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FileReplacementInPlace, ADeviceThatTakesEverythingStaysADevice)
{
    const fs::path device = Disk("null");
    if (!TestSupport::MakeMemoryDevice(device, TestSupport::kNullDevice))
        GTEST_SKIP() << "no right to make a device node";

    WriteReplacing(device, "anything at all");

    EXPECT_TRUE(TestSupport::IsMemoryDevice(device, TestSupport::kNullDevice));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FileReplacementInPlace, ASocketIsRefusedAndStaysASocket)
{
    const fs::path path = Disk("sock");
    TestSupport::BoundSocket socket(path);
    ASSERT_TRUE(socket.IsBound());

    const auto failure = Failure([&] { WriteReplacing(path, "data"); });

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->GetKind(), uint32_t(FileIO::OpenError));
    EXPECT_TRUE(TestSupport::IsSocket(path));
    EXPECT_TRUE(TemporaryFiles().empty());
}

// A reader on another thread: the suite runs under ThreadSanitizer too.
class FileReplacementInPlaceThreads : public FileReplacementInPlace
{
};

TEST_F(FileReplacementInPlaceThreads, ANamedPipeCarriesTheWholeContentToItsReader)
{
    const fs::path fifo = Disk("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string strContent;
    for (int i = 0; i < 30000; ++i)
        strContent += char('a' + i % 26);
    TestSupport::FifoReader reader(fifo);

    // Written in pieces and read back before the close: the writer may seek in its copy.
    File file(ToPath(fifo));
    file.Open(File::kOpenReadWrite | File::kOpenReplace);
    file.Write("????", 4);
    file.Write(strContent.data() + 4, uint32_t(strContent.size() - 4));
    file.Seek(0);
    file.Write(strContent.data(), 4);
    file.Close();
    reader.Join();

    EXPECT_EQ(std::string(reader.Bytes().begin(), reader.Bytes().end()), strContent);
    EXPECT_TRUE(TestSupport::IsFifo(fifo));
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FileReplacementInPlaceThreads, APipeWhoseReaderLeftReportsTheBrokenPipeAndTheProgramGoesOn)
{
    const fs::path fifo = Disk("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TestSupport::FifoReader reader(fifo, true);

    File file(ToPath(fifo));
    file.Open(File::kOpenWrite | File::kOpenReplace);
    file.Write("never read", 10);
    reader.Join();
    const auto failure = Failure([&] { file.Close(); });

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->GetKind(), uint32_t(FileIO::WriteError));
    EXPECT_EQ(failure->GetErrno(), EPIPE);
    EXPECT_TRUE(TestSupport::IsFifo(fifo));
    EXPECT_TRUE(TemporaryFiles().empty());
}
