/*
 * Exercises the engine's file class on real files in a temporary folder: positions, appends, short
 * reads, reopening and the errors of a failed open. Output variables are often preset to a value
 * no call would give, so that a test can tell whether a call wrote them.
 */
#include "host/engine/File.h"

#include "support/TestSupport.h"
#include "support/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

using TestSupport::PathOf;
using TestSupport::ReadAll;

namespace
{
// The stream is a temporary that closes at the end of the statement, so the data is in the file
// before the function returns.
void WriteAll(const std::filesystem::path& path, const std::string& strData)
{
    std::ofstream(path, std::ios::binary) << strData;
}

class EngineFile : public ::testing::Test
{
protected:
    // Must be declared before m_path, which is built from it; members are initialized in order of
    // declaration.
    TestSupport::TempDir m_dir;
    // Only a path. A test that needs the file to exist has to write it first.
    std::filesystem::path m_path = m_dir.Path() / "file.bin";
};
} // namespace

TEST_F(EngineFile, ReadWriteOpenKeepsContentAndAppendsAtTheEnd)
{
    WriteAll(m_path, "0123456789");
    bool bOk = false;
    // With these flags the ten bytes already there survive the open, as the end offset of 10
    // shows.
    Travik::File file(PathOf(m_path), &bOk, Travik::File::kReadWrite | Travik::File::kUpdate, nullptr);
    ASSERT_TRUE(bOk);
    EXPECT_EQ(file.GetEndOffset(), 10u);

    char buf[4] = {};
    ASSERT_TRUE(file.Read(3, buf, checked_uint64(2), nullptr));
    EXPECT_EQ(std::string(buf, 3), "234");

    // A write right after a read lands at the end, not after the bytes read.
    uint64_t uOffset = 99;
    // The read ended at byte 5, yet the write goes to offset 10. uOffset receives the place where
    // the written bytes begin, so the next write of two bytes reports 12 and the end is then 14.
    ASSERT_TRUE(file.Write(2, "ab", &uOffset, nullptr));
    EXPECT_EQ(uOffset, 10u);
    ASSERT_TRUE(file.Write(2, "cd", &uOffset, nullptr));
    EXPECT_EQ(uOffset, 12u);
    EXPECT_EQ(file.GetEndOffset(), 14u);

    // Reading back what was just appended works without an explicit flush.
    ASSERT_TRUE(file.Read(4, buf, checked_uint64(10), nullptr));
    EXPECT_EQ(std::string(buf, 4), "abcd");
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadAll(m_path), "0123456789abcd");
}

TEST_F(EngineFile, WriteOnlyFileRefusesAppendsButPatchesAtASoughtPosition)
{
    bool bOk = false;
    // The file does not exist yet; opening it for writing creates it.
    Travik::File file(PathOf(m_path), &bOk, Travik::File::kWrite, nullptr);
    ASSERT_TRUE(bOk);
    ASSERT_TRUE(file.WriteAtPosition(12, "RIFF....WAVE", nullptr));

    uint64_t uOffset = 77;
    // Appending is refused in this mode, and the offset variable keeps its 77.
    EXPECT_FALSE(file.Write(4, "xxxx", &uOffset, nullptr));
    EXPECT_EQ(uOffset, 77u);

    // Bytes 4 to 7 hold the four dots. Writing there replaces them without moving the end, which
    // stays at 12.
    ASSERT_TRUE(file.Seek(4));
    ASSERT_TRUE(file.WriteAtPosition(4, "SIZE", nullptr));
    EXPECT_EQ(file.GetEndOffset(), 12u);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadAll(m_path), "RIFFSIZEWAVE");
}

TEST_F(EngineFile, ReadsContinueWithoutExplicitPositionsAndStopShortAtTheEnd)
{
    WriteAll(m_path, "abcdefgh");
    bool bOk = false;
    Travik::File file(PathOf(m_path), &bOk, Travik::File::kRead, nullptr);
    ASSERT_TRUE(bOk);

    char buf[8] = {};
    ASSERT_TRUE(file.Read(3, buf, checked_uint64(0), nullptr));
    ASSERT_TRUE(file.Read(3, buf + 3, checked_uint64(3), nullptr));
    // An invalid offset means to go on from the current position, here 6, so this reads the g.
    ASSERT_TRUE(file.Read(1, buf + 6, checked_uint64(), nullptr));
    EXPECT_EQ(std::string(buf, 7), "abcdefg");
    EXPECT_EQ(file.GetPosition(), 7u);

    int iError = -1;
    // Only two of the four bytes exist from offset 6 on. The read fails as a whole, but it keeps
    // those two bytes in the buffer, moves the position to 8 and sets the error number.
    EXPECT_FALSE(file.Read(4, buf, checked_uint64(6), &iError));
    EXPECT_NE(iError, -1);
    EXPECT_EQ(file.GetPosition(), 8u); // advanced by the two bytes it did read
    EXPECT_EQ(std::string(buf, 2), "gh");
}

TEST_F(EngineFile, ClosedFilesAndBadArgumentsFailWithoutErrorNumbers)
{
    WriteAll(m_path, "abcd");
    bool bOk = false;
    Travik::File file(PathOf(m_path), &bOk, Travik::File::kRead, nullptr);
    ASSERT_TRUE(bOk);
    char c = 0;
    int iError = -1;
    // A null buffer is refused without a system error, so iError keeps its -1. The calls on the
    // closed file below behave the same way.
    EXPECT_FALSE(file.Read(1, nullptr, checked_uint64(), &iError));
    EXPECT_EQ(iError, -1);

    ASSERT_TRUE(file.Close());
    // Closing a closed file counts as success.
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    // A length of 0 succeeds even with a null buffer and a closed file, since there is nothing to
    // transfer.
    EXPECT_TRUE(file.Read(0, nullptr, checked_uint64(), &iError));
    EXPECT_TRUE(file.WriteAtPosition(0, nullptr, &iError));
    EXPECT_FALSE(file.Read(1, &c, checked_uint64(0), &iError));
    EXPECT_FALSE(file.Seek(1));
    EXPECT_EQ(iError, -1);

    // The object stays usable: Open again and read.
    ASSERT_TRUE(file.Open(Travik::File::kRead, nullptr));
    ASSERT_TRUE(file.Read(1, &c, checked_uint64(3), nullptr));
    EXPECT_EQ(c, 'd');
}

TEST(EngineFileOpen, EmptyPathFailsAndLeavesTheErrorNumber)
{
    // An arbitrary value that must survive: an empty path is refused without setting an error
    // number.
    int iError = 12345;
    bool bOk = true;
    Travik::File file(FilePath(), &bOk, Travik::File::kRead, &iError);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(iError, 12345);
}

TEST(EngineFileOpen, MissingFileReportsTheSystemError)
{
    TestSupport::TempDir dir;
    int iError = 0;
    bool bOk = true;
    Travik::File file(PathOf(dir.Path() / "missing.wav"), &bOk, Travik::File::kRead, &iError);
    EXPECT_FALSE(bOk);
    EXPECT_EQ(iError, ENOENT);
    EXPECT_FALSE(file.Exists());
}

// The audio editor's Open... hands the engine any name the user chose: a FIFO would wait for
// a writer forever on the UI thread. Reading takes only a regular file and answers at once.
// (A FIFO that made the open wait would hang here: the suite's time limit tells.)
TEST(EngineFileOpen, ReadingRefusesAFifoAFolderAndADeviceAtOnce)
{
    TestSupport::TempDir dir;
    const std::filesystem::path fifo = dir.Path() / "x.wav";
    // Nothing opens the other end of this FIFO, so a plain blocking open for reading would not
    // return.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct
    {
        std::filesystem::path path;
        int iErrno;
    } cases[] = {{fifo, EINVAL}, {dir.Path(), EISDIR}, {"/dev/zero", EINVAL}};
    // The folder has its own error, EISDIR, while the FIFO and the device both give EINVAL.
    for (const auto& c : cases)
    {
        int iError = 0;
        bool bOk = true;
        Travik::File file(PathOf(c.path), &bOk, Travik::File::kRead, &iError);
        EXPECT_FALSE(bOk) << c.path;
        EXPECT_EQ(iError, c.iErrno) << c.path;
    }
}
