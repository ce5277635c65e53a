/*
 * Exercises a folder object on a real disk: creating it with or without its parents, removing it,
 * reading and setting its times, and listing names by pattern. Each test works below a temporary
 * folder, where Folder gives the path handed to Dir and Disk the one used to prepare or inspect
 * the same place from outside. Failure runs a call and hands back the FileIO it threw, if any, so
 * that message, kind and error number can be checked. Texts turns listed names into strings that
 * compare in order.
 */
#include "FileTestSupport.h"
#include "support/Paths.h"
#include "support/TestSupport.h"
#include "Util/Dir_linux.h"
#include "Util/Exception/FileIO.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using FileTestSupport::Failure;
using FileTestSupport::Str;
using FileTestSupport::WriteText;
using Util::Dir;
using Util::Exception::FileIO;

namespace
{
class DirTest : public FileTestSupport::TempFolderTest
{
protected:
    // The empty name stands for the temporary folder itself.
    FolderPath Folder(const std::string& strName) const { return TestSupport::FolderOf(m_temp.Path() / strName); }
};

std::vector<std::string> Texts(const std::vector<String>& names)
{
    std::vector<std::string> result;
    for (const String& name : names)
        result.push_back(Str(name));
    return result;
}
} // namespace

TEST_F(DirTest, CreatesFoldersAndTheirMissingParents)
{
    Dir existing(Folder(""));
    EXPECT_TRUE(existing.Exists());
    // Creating a folder that already exists is no failure, even without parents.
    existing.Create(false);

    Dir nested(Folder("x/y"));
    // The parent x is missing, so creating y alone fails with ENOENT.
    std::optional<FileIO> failure = Failure([&] { nested.Create(false); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(Str(failure->GetMessage()), "mkdir() failed with -1/" + std::to_string(ENOENT));
    EXPECT_EQ(failure->GetKind(), FileIO::WriteError);
    // The system's error number is found in the message only; the field stays 0.
    EXPECT_EQ(failure->GetErrno(), 0);
    EXPECT_TRUE(failure->GetFolder() == Folder("x/y"));

    nested.Create(true);
    EXPECT_TRUE(std::filesystem::is_directory(Disk("x/y")));
    EXPECT_TRUE(nested.Exists());
}

TEST_F(DirTest, AFileInTheWayOrTheEmptyPathCannotBecomeAFolder)
{
    WriteText(Disk("f"), "x");
    for (bool bParents : {false, true})
    {
        Dir blocked(Folder("f"));
        // Exists asks for a folder: a file of that name does not count, although it blocks the
        // creation.
        EXPECT_FALSE(blocked.Exists());
        std::optional<FileIO> failure = Failure([&] { blocked.Create(bParents); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(Str(failure->GetMessage()), "mkdir() failed with -1/" + std::to_string(EEXIST));
    }
    Dir below(Folder("f/sub"));
    EXPECT_TRUE(Failure([&] { below.Create(true); }));

    // The empty path reports EEXIST as well, not the ENOENT that a missing parent gives.
    std::optional<FileIO> empty = Failure([] { Dir().Create(false); });
    ASSERT_TRUE(empty);
    EXPECT_EQ(Str(empty->GetMessage()), "mkdir() failed with -1/" + std::to_string(EEXIST));
}

TEST_F(DirTest, AFolderThatAnotherThreadCreatesMeanwhileIsNoFailure)
{
    for (int iRound = 0; iRound < 20; ++iRound)
    {
        // A new name for each round, so that every level is missing when the threads start.
        FolderPath folder = Folder("race" + std::to_string(iRound) + "/a/b/c");
        std::atomic<int> iFailures{0};
        std::atomic<bool> bGo{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 6; ++i)
        {
            // Even threads create the whole path twice. Odd ones create a/b with its parents first
            // and then c alone, so both ways of creating run against each other.
            threads.emplace_back([&, bParents = i % 2 == 0] {
                // Holds the threads back until all six exist, so that their calls overlap.
                while (!bGo)
                    std::this_thread::yield();
                try
                {
                    Dir(bParents ? folder : folder.GetParent()).Create(true);
                    // The call before has returned, so the parent exists by now and even a
                    // creation without parents must succeed, whoever makes c first.
                    Dir(folder).Create(bParents);
                }
                catch (const FileIO&)
                {
                    // Counted here because an exception that left the thread would end the
                    // program.
                    ++iFailures;
                }
            });
        }
        bGo = true;
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(iFailures, 0);
    }
}

TEST_F(DirTest, RemovesOnlyEmptyFolders)
{
    // Removing a folder that does not exist passes silently.
    Dir(Folder("missing")).Remove();

    std::filesystem::create_directory(Disk("full"));
    WriteText(Disk("full/f"), "x");
    std::optional<FileIO> failure = Failure([&] { Dir(Folder("full")).Remove(); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(Str(failure->GetMessage()), "rmdir() failed");
    EXPECT_EQ(failure->GetKind(), FileIO::RemoveError);

    std::filesystem::remove(Disk("full/f"));
    Dir(Folder("full")).Remove();
    EXPECT_FALSE(std::filesystem::exists(Disk("full")));
}

TEST_F(DirTest, ReadsAndSetsTimes)
{
    Dir folder(Folder(""));
    // The access time comes first. The two values differ, so a mix-up of the fields would show.
    folder.SetTime({1000000000, 1100000000});
    Util::FileTimes times;
    folder.GetTime(times);
    EXPECT_EQ(times.iAccessTime, 1000000000);
    EXPECT_EQ(times.iModificationTime, 1100000000);

    Dir missing(Folder("missing"));
    std::optional<FileIO> get = Failure([&] { missing.GetTime(times); });
    ASSERT_TRUE(get);
    EXPECT_EQ(Str(get->GetMessage()), "Error getting folder time");
    EXPECT_EQ(get->GetKind(), FileIO::UnexpectedError);
    std::optional<FileIO> set = Failure([&] { missing.SetTime(times); });
    ASSERT_TRUE(set);
    EXPECT_EQ(Str(set->GetMessage()), "Error setting folder time");
}

TEST_F(DirTest, ListsMatchingNamesSortedByteWise)
{
    for (const char* pName : {"a.wav", "B.Wav", "abc", "abcdef", "aba", ".x", "c.txt"})
        WriteText(Disk(pName), "x");
    // Three names that fit *.wav without being plain files: a folder, listed only on request, a
    // link to nothing, never listed here, and a link to a file, listed like the file.
    std::filesystem::create_directory(Disk("sub.wav"));
    std::filesystem::create_symlink(Disk("nowhere"), Disk("dangling.wav"));
    std::filesystem::create_symlink(Disk("abc"), Disk("link.wav"));

    struct Case
    {
        const char* pPattern;
        bool bIncludeAll;
        std::vector<std::string> expected;
    };
    // Letter case is ignored in matching but not in sorting, so B comes before a. Without a star,
    // abc also finds abcdef. In ab*ba the parts around the star may share a letter, so aba fits.
    // a*b*c finds nothing, although abc would fit if both stars were wildcards. An empty pattern
    // works like a single star, and hidden names are included.
    const Case cases[] = {
        {"*.WAV", false, {"B.Wav", "a.wav", "link.wav"}},
        {"*.wav", true, {"B.Wav", "a.wav", "link.wav", "sub.wav"}},
        {"abc", false, {"abc", "abcdef"}},
        {"ab*ba", false, {"aba"}},
        {"a*b*c", false, {}},
        {"", false, {".x", "B.Wav", "a.wav", "aba", "abc", "abcdef", "c.txt", "link.wav"}},
        {"*", false, {".x", "B.Wav", "a.wav", "aba", "abc", "abcdef", "c.txt", "link.wav"}},
    };
    Dir folder(Folder(""));
    for (const Case& c : cases)
    {
        // The old entry must be gone afterwards, because the list is replaced, not appended to.
        std::vector<String> names{String("stale")};
        folder.List(names, String(c.pPattern), false, c.bIncludeAll);
        EXPECT_EQ(Texts(names), c.expected) << c.pPattern;
    }

    std::vector<String> names{String("zz")};
    Dir(Folder("abc")).List(names, String("*"), true, false); // not a folder
    EXPECT_EQ(Texts(names), std::vector<std::string>{"zz"});
    // The appended list is sorted as a whole: aba goes before the zz that was there first.
    folder.List(names, String("aba"), true, false);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"aba", "zz"}));
}

TEST_F(DirTest, ListingAMissingFolderKeepsAnAppendedListAsItWas)
{
    // Deliberately unsorted: a listing that finds no folder must not even sort what the list held.
    std::vector<String> names{String("zz"), String("b")};
    Dir missing(Folder("missing"));
    missing.List(names, String(), true, true);
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"zz", "b"}));
    // Without appending, the list is emptied even though the folder is missing.
    missing.List(names, String(), false, true);
    EXPECT_TRUE(names.empty());
}
