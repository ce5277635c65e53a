// A folder of the user's own in a folder every user shares: made private where there is none,
// taken only when it is a real folder of this user's that no one else may enter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Util/PrivateFolder.h"
#include "support/TestSupport.h"

namespace
{
namespace fs = std::filesystem;

// A folder with exactly these permissions, whatever the umask.
void MakeFolder(const fs::path& folder, mode_t mode)
{
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), mode), 0);
}

TEST(PrivateFolder, ItsNameHoldsTheUsersNumber)
{
    EXPECT_EQ(std::string(Util::PrivateFolderIn(FolderPath("/tmp/"), "Tamboro").GetString().GetCString()),
              "/tmp/Tamboro-" + std::to_string(geteuid()) + "/");
}

TEST(PrivateFolder, IsMadePrivateOrTakenOnlyWhenItIsTheUsersOwnAndClosedToOthers)
{
    TestSupport::TempDir shared;
    const fs::path elsewhere = shared.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    const struct
    {
        const char* pszCase;
        std::function<void(const fs::path&)> fnPlant; // what is there before
        std::string strWhy;                           // empty: taken
    } cases[] = {
        {"none", [](const fs::path&) {}, ""},
        {"private", [](const fs::path& folder) { MakeFolder(folder, 0700); }, ""},
        {"link", [&](const fs::path& folder) { fs::create_directory_symlink(elsewhere, folder); }, "is a link"},
        {"file", [](const fs::path& folder) { std::ofstream(folder) << "x"; }, "is not a folder"},
        {"open", [](const fs::path& folder) { MakeFolder(folder, 0755); }, "is open to other users"},
        {"group", [](const fs::path& folder) { MakeFolder(folder, 0770); }, "is open to other users"},
        {"inside a missing folder", [](const fs::path&) {}, "cannot be made (No such file or directory)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszCase);
        const std::string strCase = c.pszCase;
        const fs::path folder =
            strCase == "inside a missing folder" ? shared.Path() / "gone" / "mine" : shared.Path() / strCase;
        c.fnPlant(folder);
        String strWhy;
        EXPECT_EQ(Util::MakePrivateFolder(FolderPath((folder.string() + "/").c_str()), strWhy), c.strWhy.empty());
        EXPECT_EQ(std::string(strWhy.GetCString()), c.strWhy);
        struct stat status
        {
        };
        if (c.strWhy.empty())
        {
            ASSERT_EQ(lstat(folder.c_str(), &status), 0);
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_EQ(status.st_mode & 0777, 0700u);
        }
    }
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing was made through the link";
}

// Root can give a folder to another user, as another user could have made it first.
TEST(PrivateFolder, AFolderOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    TestSupport::TempDir shared;
    const fs::path folder = shared.Path() / "theirs";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), 4321, 4321), 0);
    String strWhy;
    EXPECT_FALSE(Util::MakePrivateFolder(FolderPath((folder.string() + "/").c_str()), strWhy));
    EXPECT_STREQ(strWhy.GetCString(), "belongs to another user");
}
} // namespace
