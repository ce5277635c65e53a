#include "FileTestSupport.h"
#include "support/NamingFileSystems.h"
#include "support/Paths.h"
#include "support/TestSupport.h"
#include "Util/NewName.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using FileTestSupport::ReadText;
using FileTestSupport::WriteText;
using TestSupport::PathOf;

namespace
{
namespace fs = std::filesystem;

class NewNameOn : public ::testing::TestWithParam<TestSupport::NamingFileSystem>
{
};
} // namespace

// On every file system a name is given only where no file has it: the file moves whole, a
// file that has the name keeps its bytes, and a failure leaves nothing behind.
TEST_P(NewNameOn, AFileTakesOnlyANameThatNoFileHas)
{
    const Util::NamingCalls& calls = GetParam().calls;
    struct Case
    {
        const char* pszWhat;
        bool bFileThere;
        bool bNameTaken;
        Util::NewName expected;
        std::vector<std::string> namesAfter;
    };
    const Case cases[] = {
        {"a free name", true, false, Util::NewName::Given, {"copy"}},
        {"a name taken", true, true, Util::NewName::Taken, {"copy", "pending"}},
        {"a file that is not there", false, false, Util::NewName::Failed, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.pszWhat);
        TestSupport::TempDir dir;
        const fs::path file = dir.Path() / "pending";
        const fs::path name = dir.Path() / "copy";
        if (test.bFileThere)
            WriteText(file, "the new copy");
        if (test.bNameTaken)
            WriteText(name, "another program's copy");

        EXPECT_EQ(Util::GiveNewName(PathOf(file), PathOf(name), calls), test.expected);
        EXPECT_EQ(TestSupport::NamesIn(dir.Path()), test.namesAfter);
        if (test.bFileThere)
        {
            EXPECT_EQ(ReadText(test.bNameTaken ? file : name), "the new copy");
        }
        if (test.bNameTaken)
        {
            EXPECT_EQ(ReadText(name), "another program's copy");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, NewNameOn, ::testing::ValuesIn(TestSupport::NamingFileSystems()),
                         [](const ::testing::TestParamInfo<TestSupport::NamingFileSystem>& param) {
                             return TestSupport::NameOf(param.param);
                         });

// A file system that refuses both ways for another reason (a read-only or failing disk) gives
// no name and leaves the file where it was.
TEST(NewName, AFileSystemThatRefusesLeavesTheFileWhereItWas)
{
    TestSupport::TempDir dir;
    const fs::path file = dir.Path() / "pending";
    WriteText(file, "the new copy");
    errno = 0;
    EXPECT_EQ(Util::GiveNewName(PathOf(file), PathOf(dir.Path() / "copy"), TestSupport::kFailingDisk),
              Util::NewName::Failed);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(TestSupport::NamesIn(dir.Path()), std::vector<std::string>{"pending"});
    EXPECT_EQ(ReadText(file), "the new copy");
}
