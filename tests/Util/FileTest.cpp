/*
 * Checks Util::File on real files: how flags become an open mode, what opening does to existing
 * content, and how transfers, seeks, renames, removals and path queries behave. Most tests prepare
 * and inspect the disk with the standard library and let File act in between. An expected failure
 * is caught as a FileIO, asserted to exist, and then compared by message and usually by kind or
 * errno. A File is built from a path without opening it, so many queries also work while it is
 * closed.
 */
#include "FileTestSupport.h"
#include "support/Paths.h"
#include "support/SpecialFiles.h"
#include "support/TestSupport.h"
#include "Util/Exception/FileIO.h"
#include "Util/File.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using FileTestSupport::Failure;
using FileTestSupport::ReadText;
using FileTestSupport::Str;
using FileTestSupport::WriteText;
using Util::File;
using Util::Exception::FileIO;

namespace
{
class FileTest : public FileTestSupport::TempFolderTest
{
protected:
    // The counterpart of the inherited Disk, for handing the same file to File.
    FilePath Path(const std::string& strName) const { return TestSupport::PathOf(m_temp.Path() / strName); }
};

} // namespace

TEST(FileOpenMode, FollowsTheFlagsTable)
{
    struct Row
    {
        const char* pMode;
        // The flag values that must all give this mode. Only even values are listed, as the loop
        // adds bit 0x01 itself.
        std::initializer_list<uint32_t> flags;
    };
    const Row rows[] = {
        {"r", {0x00, 0x02, 0x20, 0x22}},
        {"w", {0x04, 0x24}},
        {"a", {0x10, 0x14, 0x30, 0x34}},
        {"r+", {0x06, 0x0A, 0x0E}},
        {"a+", {0x12, 0x16, 0x1A, 0x1E}},
        {"w+", {0x08, 0x0C, 0x18, 0x1C, 0x26, 0x28, 0x2A, 0x2C, 0x2E, 0x32, 0x36, 0x38, 0x3A, 0x3C, 0x3E}},
    };
    // Guards the table: 4 + 2 + 4 + 3 + 4 + 15 = 32 entries, so a dropped value is noticed.
    int iCovered = 0;
    for (const Row& row : rows)
    {
        for (uint32_t uFlags : row.flags)
        {
            ++iCovered;
            // Bit 0x01 never matters; bit 0x40 chooses "t" over "b".
            for (uint32_t uExtra : {0x00u, 0x01u})
            {
                // For 0x06 the four checks use 0x06 and 0x07, which give "r+b", and 0x46 and 0x47,
                // which give "r+t".
                EXPECT_EQ(std::string(File::GetOpenMode(uFlags | uExtra)), std::string(row.pMode) + "b") << uFlags;
                EXPECT_EQ(std::string(File::GetOpenMode(uFlags | uExtra | 0x40)), std::string(row.pMode) + "t")
                    << uFlags;
            }
        }
    }
    EXPECT_EQ(iCovered, 32); // every combination of the bits 0x02 to 0x20
}

TEST_F(FileTest, OpeningCreatesKeepsOrEmptiesAsTheFlagsSay)
{
    struct Case
    {
        uint32_t uFlags;
        bool bExisting;
        bool bOpens;
        // Null where the case can't write: the open fails, or the mode is read-only.
        const char* pAfterWritingX; // content once "x" is written, when it opens
    };
    // The modes differ in what happens to "abc": 0x0A ("r+") keeps it and writes from the start,
    // giving "xbc"; 0x10 ("a") appends, giving "abcx"; 0x04 and 0x2A empty it first, giving "x".
    // Modes beginning with "r" need an existing file.
    const Case cases[] = {
        {0x02, false, false, nullptr}, {0x02, true, true, nullptr}, {0x04, false, true, "x"},
        {0x04, true, true, "x"},       {0x08, false, true, "x"},    {0x08, true, true, "x"},
        {0x0A, false, false, nullptr}, {0x0A, true, true, "xbc"},   {0x10, true, true, "abcx"},
        {0x2A, true, true, "x"},
    };
    for (const Case& c : cases)
    {
        // The cases share one name, so each begins without the file; removing one that isn't there
        // is no error.
        std::filesystem::remove(Disk("f"));
        if (c.bExisting)
            WriteText(Disk("f"), "abc");
        File file(Path("f"));
        std::optional<FileIO> failure = Failure([&] { file.Open(c.uFlags); });
        EXPECT_EQ(!failure, c.bOpens) << c.uFlags;
        if (failure)
        {
            EXPECT_EQ(Str(failure->GetMessage()), "Error opening file");
            EXPECT_EQ(failure->GetKind(), FileIO::OpenError);
            // The cases that fail here are those with no file to open.
            EXPECT_EQ(failure->GetErrno(), ENOENT);
            EXPECT_FALSE(file.IsOpen());
            continue;
        }
        if (c.pAfterWritingX)
        {
            file.Write("x", 1);
            // Closing comes before the check, so that the written byte is on disk when the
            // standard library reads it.
            file.Close();
            EXPECT_EQ(ReadText(Disk("f")), c.pAfterWritingX) << c.uFlags;
        }
    }
}

TEST_F(FileTest, AShortReadThrowsBothCountsAndLeavesTheFileAtItsEnd)
{
    WriteText(Disk("f"), "abcd");
    File file(Path("f"));
    file.Open(2);
    char buffer[10];
    // Asks for more than the file holds: the four bytes are consumed, and then the read throws.
    std::optional<FileIO> failure = Failure([&] { file.Read(buffer, 10); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(Str(failure->GetMessage()), "Attempt to read 10 bytes, only read 4 bytes");
    EXPECT_EQ(failure->GetKind(), FileIO::ReadError);
    EXPECT_EQ(failure->GetErrno(), 0); // the end of a file is no system error
    EXPECT_TRUE(file.IsAtEnd());
    // The position isn't rolled back after the failure.
    EXPECT_EQ(file.Tell(), checked_uint64::Valid(4));
    EXPECT_TRUE(Str(failure->GetDescription()).find("\tUtil/File.cpp (") != std::string::npos);
    // The description adds the source location, the path and the kind to the bare message.
    EXPECT_TRUE(Str(failure->GetDescription()).ends_with("\nFileIO:\n" + Disk("f").string() + ": Read error"));
}

TEST_F(FileTest, TheEndIsReachedOnlyByReadingPastIt)
{
    WriteText(Disk("f"), "abcd");
    File file(Path("f"));
    file.Open(3);
    char buffer[4];
    file.Read(buffer, 4);
    // Reading exactly to the last byte isn't yet the end; only a read that comes up short sets it.
    EXPECT_FALSE(file.IsAtEnd());
    EXPECT_EQ(file.GetRemaining(), checked_uint64::Valid(0));
    // A seek beyond the end is allowed, even when reading. The rest is then 0, not 4 - 100 wrapped
    // round to a huge unsigned number.
    file.Seek(100);
    EXPECT_EQ(file.Tell(), checked_uint64::Valid(100));
    EXPECT_EQ(file.GetRemaining(), checked_uint64::Valid(0));
    EXPECT_FALSE(file.IsAtEnd());
}

TEST_F(FileTest, AClosedFileRefusesTransfersButAnswersQueries)
{
    WriteText(Disk("f"), "abcd");
    File file(Path("f"));
    char buffer[4];
    // A size of zero or a null buffer returns before the check for an open file, so none of these
    // four calls throws.
    file.Read(buffer, 0);
    file.Read(nullptr, 4);
    file.Write(buffer, 0);
    file.Write(nullptr, 4);

    std::optional<FileIO> read = Failure([&] { file.Read(buffer, 4); });
    ASSERT_TRUE(read);
    EXPECT_EQ(Str(read->GetMessage()), "Attempt to read 4 bytes when not open");
    EXPECT_EQ(read->GetKind(), FileIO::ReadError);
    std::optional<FileIO> write = Failure([&] { file.Write(buffer, 3); });
    ASSERT_TRUE(write);
    EXPECT_EQ(Str(write->GetMessage()), "Attempt to write 3 bytes when not open");
    EXPECT_EQ(write->GetKind(), FileIO::WriteError);
    // An offset above 4294967295 shows that the message keeps all 64 bits.
    std::optional<FileIO> seek = Failure([&] { file.Seek(5000000000ull); });
    ASSERT_TRUE(seek);
    EXPECT_EQ(Str(seek->GetMessage()), "Attempt to seek to 5000000000 when not open");
    EXPECT_EQ(seek->GetKind(), FileIO::UnexpectedError);

    // Without an open file there is no position, so the result is marked invalid instead of being
    // 0.
    EXPECT_FALSE(file.Tell().bValid);
    EXPECT_FALSE(file.GetRemaining().bValid);
    EXPECT_FALSE(file.IsAtEnd());
    // The size of a closed file comes from the disk by its path; a File without a path has none.
    EXPECT_EQ(file.GetSize(), checked_uint64::Valid(4));
    EXPECT_FALSE(File().GetSize().bValid);
    file.Close();
    file.Close();
}

TEST_F(FileTest, TheSizeCountsBytesStillBeingWritten)
{
    File file(Path("f"));
    file.Open(4);
    file.Write("abcdef", 6);
    // Asked before any Close, so the answer must include bytes that may still be in a buffer.
    EXPECT_EQ(file.GetSize(), checked_uint64::Valid(6));
    EXPECT_EQ(file.Tell(), checked_uint64::Valid(6));
}

TEST_F(FileTest, OpeningAnOpenFileClosesTheFirstStreamFirst)
{
    File file(Path("f"));
    file.Open(4);
    file.Write("abc", 3);
    // Open on an open File closes the old stream first, which puts "abc" on disk for the new one
    // to read.
    file.Open(2);
    char buffer[3];
    file.Read(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(FileTest, RemovingAMissingFileFailsOnlyWhenAsked)
{
    File file(Path("missing"));
    // A missing file is accepted here: an exception would fail the test.
    file.Remove(false);
    std::optional<FileIO> failure = Failure([&] { file.Remove(true); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(Str(failure->GetMessage()), "Remove failed");
    EXPECT_EQ(failure->GetKind(), FileIO::RemoveError);
    EXPECT_EQ(failure->GetErrno(), ENOENT);

    WriteText(Disk("f"), "x");
    File present(Path("f"));
    present.Open(2);
    // Remove closes the file itself, so the caller needs no Close before it.
    present.Remove(true);
    EXPECT_FALSE(present.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Disk("f")));
}

// A reader is handed names the user chose (a drop, a dialog, a command line): one naming a
// FIFO would wait for a writer forever and a terminal for its user. Reading takes only a
// regular file, through links, and answers at once for anything else.
TEST_F(FileTest, ReadingTakesOnlyARegularFileAndNeverWaitsOnAFifo)
{
    WriteText(Disk("kick.wav"), "RIFF");
    std::filesystem::create_symlink(Disk("kick.wav"), Disk("link.wav"));
    std::filesystem::create_directory(Disk("folder.wav"));
    ASSERT_EQ(mkfifo(Disk("x.wav").c_str(), 0600), 0);
    // Lives until the test ends, so the socket is still bound when its case runs.
    const TestSupport::BoundSocket socket(Disk("s.wav"));
    ASSERT_TRUE(socket.IsBound());
    const struct
    {
        std::string strPath;
        // The error tells the refusals apart: a folder gives EISDIR, a FIFO or a device EINVAL, a
        // socket ENXIO and a missing name ENOENT.
        int iErrno; // 0: read
    } cases[] = {
        {Disk("kick.wav").string(), 0},
        {Disk("link.wav").string(), 0},
        {Disk("folder.wav").string(), EISDIR},
        {Disk("x.wav").string(), EINVAL},
        {Disk("s.wav").string(), ENXIO},
        {"/dev/zero", EINVAL},
        {"/dev/null", EINVAL},
        {Disk("none.wav").string(), ENOENT},
    };
    for (const auto& c : cases)
    {
        // The open runs beside the test: should it wait on the FIFO, a writer comes after
        // five seconds to end the wait, and the case fails instead of hanging the suite.
        std::optional<FileIO> failure;
        // Atomic because the test polls it while the reader runs. The plain failure variable is
        // read only after the join.
        std::atomic<bool> bDone{false};
        // The thread uses this pass's locals by reference, so it must be joined before the pass
        // ends.
        std::thread reader([&] {
            File file(TestSupport::PathOf(c.strPath));
            failure = Failure([&] {
                file.Open(File::kOpenNoEffect | File::kOpenRead);
                char buffer[4];
                file.Read(buffer, 4);
            });
            bDone = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!bDone && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Recorded before the rescue below, which would otherwise let the reader finish and hide
        // that it had waited.
        const bool bWaited = !bDone;
        if (bWaited)
        {
            // Opening the writing side releases a reader stuck in its open, and closing it again
            // ends the reader's input. O_NONBLOCK keeps this open from waiting in turn: with no
            // reader on the FIFO it fails at once.
            const int fd = open(c.strPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                close(fd);
        }
        // Comes before every ASSERT, since leaving the scope with an unjoined thread would end the
        // whole program.
        reader.join();
        EXPECT_FALSE(bWaited) << c.strPath;
        if (c.iErrno == 0)
        {
            EXPECT_FALSE(failure) << c.strPath;
            continue;
        }
        ASSERT_TRUE(failure) << c.strPath;
        EXPECT_EQ(failure->GetKind(), FileIO::OpenError) << c.strPath;
        EXPECT_EQ(failure->GetErrno(), c.iErrno) << c.strPath;
    }
}

TEST_F(FileTest, RenameMovesOrReplacesAndAFailureNamesTheSource)
{
    WriteText(Disk("a"), "new");
    File::Rename(Path("a"), Path("b"));
    EXPECT_EQ(ReadText(Disk("b")), "new");
    EXPECT_FALSE(std::filesystem::exists(Disk("a")));

    WriteText(Disk("c"), "newer");
    // The target exists this time and is replaced without an error.
    File::Rename(Path("c"), Path("b"));
    EXPECT_EQ(ReadText(Disk("b")), "newer");
    EXPECT_FALSE(std::filesystem::exists(Disk("c")));

    std::optional<FileIO> failure = Failure([&] { File::Rename(Path("missing"), Path("b")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(Str(failure->GetMessage()), "Rename failed");
    EXPECT_EQ(failure->GetKind(), FileIO::RenameError);
    // The failure carries the path that was to be moved, not the target's.
    EXPECT_EQ(Str(failure->GetFile().GetRawString()), Disk("missing").string());
    // A failed rename leaves the existing target as it was.
    EXPECT_EQ(ReadText(Disk("b")), "newer");
}

TEST_F(FileTest, PathQueriesTimesAndPermissions)
{
    WriteText(Disk("f"), "x");
    File file(Path("f"));
    EXPECT_TRUE(file.Exists());
    EXPECT_TRUE(file.IsReadable());
    // A regular file has type 0.
    EXPECT_EQ(file.GetFileType(), 0u);
    EXPECT_TRUE(File(TestSupport::PathOf(m_temp.Path())).Exists()); // a folder counts
    EXPECT_FALSE(File(Path("missing")).Exists());
    EXPECT_FALSE(File().Exists());

    // Access time comes first, then modification time. The two values differ, so swapped fields
    // would show.
    file.SetTime({1000000000, 1200000000});
    Util::FileTimes times;
    file.GetTime(times);
    EXPECT_EQ(times.iAccessTime, 1000000000);
    EXPECT_EQ(times.iModificationTime, 1200000000);

    file.SetPermissions(0400);
    struct stat status;
    // Asks the system directly, so that the permissions aren't judged by File itself.
    ASSERT_EQ(stat(Disk("f").c_str(), &status), 0);
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0400u);

    File missing(Path("missing"));
    // Getting and setting times and permissions goes by path, so a missing file throws even though
    // nothing was opened.
    std::optional<FileIO> get = Failure([&] { missing.GetTime(times); });
    ASSERT_TRUE(get);
    EXPECT_EQ(Str(get->GetMessage()), "Error getting file time");
    EXPECT_EQ(get->GetKind(), FileIO::UnexpectedError);
    std::optional<FileIO> set = Failure([&] { missing.SetTime(times); });
    ASSERT_TRUE(set);
    EXPECT_EQ(Str(set->GetMessage()), "Error setting file time");
    std::optional<FileIO> chmodFailure = Failure([&] { missing.SetPermissions(0644); });
    ASSERT_TRUE(chmodFailure);
    EXPECT_EQ(Str(chmodFailure->GetMessage()), "Error modifying file permissions");
}
