// The folder of recovery copies on file systems with and without hard links, and with two
// programs keeping and offering copies in it at once.
#include "drum/state/RecoveryCopies.h"
#include "support/NamingFileSystems.h"
#include "support/Paths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using DSP::Drum::RecoveryCopies;
using TestSupport::FolderOf;

namespace
{
namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& str)
{
    return std::vector<uint8_t>(str.begin(), str.end());
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& str)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << str;
}

// The number of a process that has ended.
long EndedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return long(child);
}

class RecoveryCopiesOn : public ::testing::TestWithParam<TestSupport::NamingFileSystem>
{
};

std::string NameOfFileSystem(const ::testing::TestParamInfo<TestSupport::NamingFileSystem>& param)
{
    return TestSupport::NameOf(param.param);
}
} // namespace

// Copies kept one after another each take a name of their own, whole, and none replaces
// another; nothing else stays in the folder.
TEST_P(RecoveryCopiesOn, EachKeptCopyTakesTheFirstFreeNameWhole)
{
    TestSupport::TempDir dir;
    const fs::path folder = dir.Path() / "Recovery";
    RecoveryCopies copies(FolderOf(folder), long(getpid()), GetParam().calls);
    // A gap left by a copy that was offered: the next copy takes it.
    ASSERT_TRUE(copies.Keep(Bytes("first")));
    ASSERT_TRUE(copies.Keep(Bytes("second")));
    fs::remove(folder / "Unsaved Kit.tambororecovery");
    ASSERT_TRUE(copies.Keep(Bytes("third")));
    ASSERT_TRUE(copies.Keep(Bytes("fourth")));

    EXPECT_EQ(TestSupport::NamesIn(folder),
              (std::vector<std::string>{"Unsaved Kit 2.tambororecovery", "Unsaved Kit 3.tambororecovery",
                                        "Unsaved Kit.tambororecovery"}));
    EXPECT_EQ(ReadText(folder / "Unsaved Kit.tambororecovery"), "third");
    EXPECT_EQ(ReadText(folder / "Unsaved Kit 2.tambororecovery"), "second");
    EXPECT_EQ(ReadText(folder / "Unsaved Kit 3.tambororecovery"), "fourth");
}

// A copy on offer that is put back (its kit could not be applied, or the display went while
// asking) takes a free name again; a copy claimed is no other program's to claim.
TEST_P(RecoveryCopiesOn, AClaimedCopyIsOnlyItsProgramsAndComesBackWhole)
{
    TestSupport::TempDir dir;
    RecoveryCopies first(FolderOf(dir.Path()), long(getpid()), GetParam().calls);
    RecoveryCopies second(FolderOf(dir.Path()), long(getppid()), GetParam().calls);
    ASSERT_TRUE(first.Keep(Bytes("the changes")));
    const std::vector<FilePath> listed = second.List();
    ASSERT_EQ(listed.size(), 1u);

    const FilePath offered = first.Claim(listed[0]);
    ASSERT_FALSE(offered.IsEmpty());
    EXPECT_TRUE(second.Claim(listed[0]).IsEmpty()) << "taken by the first program";
    EXPECT_TRUE(second.List().empty());
    // Another program keeps a copy meanwhile: it takes the free name, and the copy on offer
    // comes back beside it.
    ASSERT_TRUE(second.Keep(Bytes("other changes")));
    EXPECT_FALSE(first.PutBack(offered).IsEmpty());
    EXPECT_EQ(TestSupport::NamesIn(dir.Path()),
              (std::vector<std::string>{"Unsaved Kit 2.tambororecovery", "Unsaved Kit.tambororecovery"}));
    EXPECT_EQ(ReadText(dir.Path() / "Unsaved Kit.tambororecovery"), "other changes");
    EXPECT_EQ(ReadText(dir.Path() / "Unsaved Kit 2.tambororecovery"), "the changes");
}

INSTANTIATE_TEST_SUITE_P(FileSystems, RecoveryCopiesOn, ::testing::ValuesIn(TestSupport::NamingFileSystems()),
                         NameOfFileSystem);

// What a program held when it ended comes back at the next start under a free name, beside
// the copies there; what a running program holds, and names of no program, stay.
TEST(RecoveryCopies, WhatAnEndedProgramHeldComesBackAndARunningOnesStays)
{
    const std::string strEnded = std::to_string(EndedProcess());
    const std::string strRunning = std::to_string(getppid());
    const std::string strOwn = std::to_string(getpid());
    struct Case
    {
        std::string strName;
        bool bComesBack;
    };
    const Case cases[] = {
        {"Unsaved Kit.tambororecovery.offered", true}, // what earlier versions left
        {"Unsaved Kit.tambororecovery.offered-", true},
        {"Unsaved Kit 3.tambororecovery.offered-0", true},
        {"Unsaved Kit.tambororecovery.offered-" + strEnded, true},
        {"Unsaved Kit.tambororecovery.offered-123456789012", true},
        {"Unsaved Kit.tambororecovery.pending-" + strEnded, true},
        // An earlier program of this number; at a start, this program holds nothing.
        {"Unsaved Kit 2.tambororecovery.offered-" + strOwn, true},
        {"Unsaved Kit.tambororecovery.pending-" + strOwn, true},
        {"Unsaved Kit.tambororecovery.offered-" + strRunning, false},
        {"Unsaved Kit.tambororecovery.pending-" + strRunning, false},
        {"Unsaved Kit.tambororecovery.offered-12x", false},
        {"notes.txt", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.strName);
        TestSupport::TempDir dir;
        WriteText(dir.Path() / "Unsaved Kit.tambororecovery", "a copy kept");
        WriteText(dir.Path() / test.strName, "the held copy");

        RecoveryCopies(FolderOf(dir.Path()), long(getpid())).TakeBackAbandoned();

        const std::vector<std::string> expected =
            test.bComesBack ? std::vector<std::string>{"Unsaved Kit 2.tambororecovery", "Unsaved Kit.tambororecovery"}
                            : std::vector<std::string>{"Unsaved Kit.tambororecovery", test.strName};
        std::vector<std::string> sortedExpected = expected;
        std::sort(sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ(TestSupport::NamesIn(dir.Path()), sortedExpected);
        EXPECT_EQ(ReadText(dir.Path() / "Unsaved Kit.tambororecovery"), "a copy kept");
        EXPECT_EQ(ReadText(dir.Path() / (test.bComesBack ? "Unsaved Kit 2.tambororecovery" : test.strName)),
                  "the held copy");
    }
}

// A temporary file that a killed writer left goes at the next start; one that a writer still
// holds stays.
TEST(RecoveryCopies, ATemporaryFileGoesOnlyOnceNoWriterHoldsIt)
{
    TestSupport::TempDir dir;
    const fs::path left = dir.Path() / ".Unsaved Kit.tambororecovery.pending-7.abcdefgh";
    const fs::path held = dir.Path() / ".Unsaved Kit.tambororecovery.pending-8.ABCDEFGH";
    WriteText(left, "half a copy");
    WriteText(held, "half a copy");
    const int fd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

    RecoveryCopies(FolderOf(dir.Path()), long(getpid())).TakeBackAbandoned();
    close(fd);

    EXPECT_EQ(TestSupport::NamesIn(dir.Path()), std::vector<std::string>{held.filename().string()});
}

// A copy that no name could be given (a file system that refuses, or a thousand copies) is
// still kept, under its program's name, and the next start gives it its copy name.
TEST(RecoveryCopies, ACopyThatCouldNotBeNamedIsKeptAndNamedAtTheNextStart)
{
    TestSupport::TempDir dir;
    const std::string strEnded = std::to_string(EndedProcess());
    EXPECT_TRUE(RecoveryCopies(FolderOf(dir.Path()), std::stol(strEnded), TestSupport::kFailingDisk)
                    .Keep(Bytes("the changes")));
    EXPECT_EQ(TestSupport::NamesIn(dir.Path()),
              std::vector<std::string>{"Unsaved Kit.tambororecovery.pending-" + strEnded});

    RecoveryCopies(FolderOf(dir.Path()), long(getpid())).TakeBackAbandoned();
    EXPECT_EQ(TestSupport::NamesIn(dir.Path()), std::vector<std::string>{"Unsaved Kit.tambororecovery"});
    EXPECT_EQ(ReadText(dir.Path() / "Unsaved Kit.tambororecovery"), "the changes");
}

namespace
{
class RecoveryCopiesThreads : public ::testing::TestWithParam<TestSupport::NamingFileSystem>
{
};
} // namespace

// Two programs keep copies in one folder while each, every other copy, starts over: it takes
// back what ended programs held, then claims every copy it finds, puts the first back (a kit
// it could not apply) and drops the rest (answered No). Afterwards every copy kept was
// dropped once or lies in the folder under a copy name: none lost, none twice.
TEST_P(RecoveryCopiesThreads, TwoProgramsKeepingAndOfferingAtOnceLoseAndRepeatNoCopy)
{
    TestSupport::TempDir dir;
    const FolderPath folder = FolderOf(dir.Path());
    constexpr int kCopies = 40;
    std::vector<std::string> dropped[2];
    auto program = [&](int iProgram, long lProcess) {
        RecoveryCopies copies(folder, lProcess, GetParam().calls);
        for (int i = 0; i < kCopies; ++i)
        {
            EXPECT_TRUE(copies.Keep(Bytes("program " + std::to_string(iProgram) + " copy " + std::to_string(i))));
            if (i % 2 == 0)
                continue;
            copies.TakeBackAbandoned();
            bool bPutOneBack = false;
            for (const FilePath& copy : copies.List())
            {
                const FilePath held = copies.Claim(copy);
                if (held.IsEmpty())
                    continue;
                const std::string strCopy = ReadText(held.GetString().GetCString());
                if (!bPutOneBack)
                {
                    EXPECT_FALSE(copies.PutBack(held).IsEmpty()) << strCopy;
                    bPutOneBack = true;
                    continue;
                }
                dropped[iProgram].push_back(strCopy);
                copies.Remove(held);
            }
        }
    };
    std::thread first(program, 0, long(getpid()));
    std::thread second(program, 1, long(getppid()));
    first.join();
    second.join();

    std::vector<std::string> seen = dropped[0];
    seen.insert(seen.end(), dropped[1].begin(), dropped[1].end());
    const std::regex copyName("Unsaved Kit( [0-9]+)?\\.tambororecovery");
    for (const std::string& strName : TestSupport::NamesIn(dir.Path()))
    {
        EXPECT_TRUE(std::regex_match(strName, copyName)) << strName << " is no copy name";
        seen.push_back(ReadText(dir.Path() / strName));
    }
    std::vector<std::string> kept;
    for (int iProgram = 0; iProgram < 2; ++iProgram)
        for (int i = 0; i < kCopies; ++i)
            kept.push_back("program " + std::to_string(iProgram) + " copy " + std::to_string(i));
    std::sort(seen.begin(), seen.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(seen, kept);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, RecoveryCopiesThreads, ::testing::ValuesIn(TestSupport::NamingFileSystems()),
                         NameOfFileSystem);
