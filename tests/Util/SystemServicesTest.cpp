/*
 * Checks how Util opens addresses, files and folders on the desktop and reports the system
 * version. The opening tests replace xdg-open by a shell script that writes its arguments to a
 * record file, then compare that record with the expected lines. Because the script runs as a
 * separate process, the tests poll the record instead of reading it once. The version test
 * compares with the output of the uname command.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "Util/SystemServices.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace
{
// Puts a recording xdg-open first on PATH: each run appends "<count of arguments>|<first>".
class DesktopOpen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_temp.Path() / "bin");
        const fs::path script = m_temp.Path() / "bin/xdg-open";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it is made executable and run. It appends, so the record holds the runs of a
        // whole test.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"$TAMBORO_OPEN_RECORD\"\n";
        fs::permissions(script, fs::perms::owner_all);
        m_env.Set("PATH", (m_temp.Path() / "bin").string() + ":" + std::getenv("PATH"));
        m_env.Set("TAMBORO_OPEN_RECORD", Record().string());
        m_env.Set("HOME", m_temp.Str() + "/home");
    }

    fs::path Record() const { return m_temp.Path() / "record"; }

    // The recorded lines once there are uCount of them (or after ten seconds).
    std::vector<std::string> Recorded(size_t uCount)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 1000 && lines.size() < uCount; ++i)
        {
            // The whole file is read anew in each round, hence the clear below. After a time-out
            // the lines found so far are returned, so a failed comparison shows what did arrive.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lines.clear();
            std::ifstream file(Record());
            for (std::string strLine; std::getline(file, strLine);)
                lines.push_back(strLine);
        }
        return lines;
    }

    // Members are destroyed in reverse order, so m_env goes before the directory its values point
    // into.
    TestSupport::TempDir m_temp;
    TestSupport::EnvironmentGuard m_env;
};

TEST_F(DesktopOpen, WebAddressesArriveAsOneArgumentWithOnlySpacesEscaped)
{
    const std::string strCanary = m_temp.Str() + "/canary";
    struct Case
    {
        std::string strAddress;
        std::string strExpected;
    };
    // The last case would create the canary file if a shell ever evaluated the address. ${IFS}
    // stands in for the blank after touch, so the escaping of spaces cannot spoil the command and
    // hide such an evaluation.
    const Case cases[] = {
        {"file:///tmp/help page.html?page=pages/a b", "file:///tmp/help%20page.html?page=pages/a%20b"},
        {"a b", "a%20b"},
        {"; rm -rf x", ";%20rm%20-rf%20x"},
        {"$(touch${IFS}" + strCanary + ")`touch${IFS}" + strCanary + "`",
         "$(touch${IFS}" + strCanary + ")`touch${IFS}" + strCanary + "`"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases)
    {
        Util::OpenURL(c.strAddress.c_str(), false);
        expected.push_back("1|" + c.strExpected);
        // One at a time, so the record keeps the order.
        EXPECT_EQ(Recorded(expected.size()), expected);
    }
    EXPECT_FALSE(fs::exists(strCanary));
}

TEST_F(DesktopOpen, FilePathsAreMadeAbsoluteAndPassedUnescaped)
{
    const std::string strCwd = fs::current_path().string();
    Util::OpenURL("docs/help page.html", true);
    EXPECT_EQ(Recorded(1), std::vector<std::string>{"1|" + strCwd + "/docs/help page.html"});
    // The tilde must become the HOME set in SetUp.
    Util::OpenURL("~/My Kits/kit one", true);
    EXPECT_EQ(Recorded(2).back(), "1|" + m_temp.Str() + "/home/My Kits/kit one");
}

TEST_F(DesktopOpen, OnlyExistingItemsAreShownInTheFileManager)
{
    Util::OpenWithFinder((m_temp.Str() + "/missing folder").c_str());
    fs::create_directories(m_temp.Path() / "a folder");
    Util::OpenWithFinder((m_temp.Str() + "/a folder").c_str());
    EXPECT_EQ(Recorded(1), std::vector<std::string>{"1|" + m_temp.Str() + "/a folder"});
    // Leaves a late start for the missing folder time to reach the record. Recorded returns all
    // lines present, so a second one would make the size 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Recorded(1).size(), 1u);
}

TEST(SystemVersion, ComesFromUname)
{
    int iNumbers[4] = {-1, -1, -1, -1};
    String strText;
    ASSERT_TRUE(Util::GetOSVersionNumbers(iNumbers[0], iNumbers[1], iNumbers[2], iNumbers[3], strText));
    std::string strUname = TestSupport::CommandOutput("uname -s -r");
    while (!strUname.empty() && strUname.back() == '\n')
        strUname.pop_back();
    EXPECT_EQ(std::string(strText.GetCString()), strUname);
    const std::string strRelease = TestSupport::CommandOutput("uname -r");
    // The closing dot keeps a partial number from matching: 6 and 1 give "6.1.", which does not
    // fit a release "6.12.0".
    const std::string strNumbers = std::to_string(iNumbers[0]) + "." + std::to_string(iNumbers[1]) + ".";
    EXPECT_TRUE(strRelease.starts_with(strNumbers)) << strRelease;
    EXPECT_EQ(Util::GetOSVersion(), 0);
}
} // namespace
