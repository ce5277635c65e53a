#include "platform/RegularFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Every kind of name a user's file may turn out to be: only a regular file of at most the
// bound is read, and nothing waits (a FIFO without a writer held the programs before) or
// allocates for a huge file (a sparse one costs nothing on disk).
TEST(RegularFile, OnlyARegularFileWithinTheBoundIsReadAndNothingWaits)
{
    TestSupport::TempDir dir;
    const fs::path text = dir.Path() / "text";
    std::ofstream(text) << "0123456789";
    const fs::path huge = dir.Path() / "huge";
    std::ofstream(huge) << "x";
    fs::resize_file(huge, uint64_t(64) << 30);
    const fs::path fifo = dir.Path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = dir.Path() / "link";
    fs::create_symlink(text, link);

    struct Case
    {
        std::string strPath;
        size_t uMaxSize;
        Platform::FileRead eExpected;
        std::string strText;
    };
    const Case cases[] = {
        {text.string(), 10, Platform::FileRead::Read, "0123456789"},
        {link.string(), 10, Platform::FileRead::Read, "0123456789"},
        {text.string(), 9, Platform::FileRead::TooLarge, ""},
        {huge.string(), size_t(1) << 20, Platform::FileRead::TooLarge, ""},
        {(dir.Path() / "missing").string(), 10, Platform::FileRead::Missing, ""},
        {fifo.string(), 10, Platform::FileRead::Unreadable, ""},
        {dir.Str(), 10, Platform::FileRead::Unreadable, ""},
        {"/dev/zero", 10, Platform::FileRead::Unreadable, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.strPath + " within " + std::to_string(c.uMaxSize));
        std::string strOut = "left over";
        EXPECT_EQ(Platform::ReadRegularFile(c.strPath.c_str(), c.uMaxSize, strOut), c.eExpected);
        EXPECT_EQ(strOut, c.strText);
    }

    int iErrno = 0;
    EXPECT_EQ(Platform::OpenRegularFileForReading(fifo.c_str(), iErrno), -1);
    EXPECT_EQ(iErrno, EINVAL);
    EXPECT_EQ(Platform::OpenRegularFileForReading(dir.Str().c_str(), iErrno), -1);
    EXPECT_EQ(iErrno, EISDIR);
    const int fd = Platform::OpenRegularFileForReading(text.c_str(), iErrno);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(iErrno, 0);
    char buffer[4] = {};
    EXPECT_EQ(read(fd, buffer, sizeof buffer), 4) << "the descriptor reads as usual";
    close(fd);
}
