/*
 * Checks a preference store that keeps typed values in one file per domain, for the user and for
 * all users, under the XDG configuration folders. The fixture points those folders into a
 * temporary folder; tests then write through one store and read back through the same store,
 * another store or a forked child. Stores in one process see each other's values before they are
 * written, so a child forked before its parent has read the domain is what proves that values
 * reached the file. A store also writes its pending values when it is destroyed, which is why many
 * stores live in a block of their own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Util/Preferences.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace
{
// Runs the check in a child process (a fresh start for every domain the parent has not
// read yet) and tells whether it passed.
bool InChild(const std::function<bool()>& check)
{
    // The check reports by its return value, because a failed EXPECT in the child would be
    // recorded in the child alone. _exit skips the exit handlers and the flushing of stdio buffers
    // copied from the parent, which would otherwise run or print twice.
    pid_t pid = fork();
    if (pid == 0)
        _exit(check() ? 0 : 1);
    int iStatus = 0;
    // pid > 0 comes first because waitpid(-1) would wait for any child after a failed fork. A
    // child killed by a signal counts as failed, like a non-zero exit.
    return pid > 0 && waitpid(pid, &iStatus, 0) == pid && WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Block(size_t uSize)
{
    std::vector<uint8_t> data(uSize);
    // The i / 256 term makes each run of 256 bytes differ from the one before: byte 0 is 0, and
    // byte 256 is 1792 + 1, cut to 1. A lost or swapped piece therefore shows.
    for (size_t i = 0; i < uSize; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return data;
}

class PreferencesStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env.Set("HOME", m_temp.Str() + "/home");
        m_env.Set("XDG_CONFIG_HOME", m_temp.Str() + "/config");
        m_env.Set("XDG_CONFIG_DIRS", m_temp.Str() + "/system:/etc/xdg");
        // The store does not make this folder itself and writes all-users values only where it
        // exists. The user's own folder is left for the store to make.
        fs::create_directories(m_temp.Path() / "system");
    }

    fs::path UserFile() const { return m_temp.Path() / "config" / (std::string(kId) + ".prefs"); }
    fs::path AllUsersFile() const { return m_temp.Path() / "system" / (std::string(kId) + ".prefs"); }

    static constexpr const char* kId = "com.Maker.Tamboro";
    TestSupport::TempDir m_temp;
    TestSupport::EnvironmentGuard m_env;
};

// Writes one value of every kind; CheckAll reads them back.
void WriteAll(Util::Preferences& prefs)
{
    // The file holds one tab-separated line per value, so a tab or newline inside a text must be
    // escaped, and with them the backslash.
    prefs.SetString("Text", "Grüße\tand\nlines\\ \x01");
    prefs.SetInt("Int", -123456789);
    prefs.SetUInt("UInt", 4000000000u);
    prefs.SetBool("Flag", true);
    // -5/32 is exact in binary, so CheckAll may compare with ==.
    prefs.SetFloat("Float", -0.15625f);
    prefs.SetData("Data", Block(Util::Preferences::kMaxDataSize));
    prefs.SetString("Host Window/Geometry/Left", "300");
    prefs.SetString("Key with\ttab", "x");
}

bool CheckAll(const Util::Preferences& prefs)
{
    std::vector<uint8_t> data;
    prefs.GetData("Data", data);
    std::vector<String> keys;
    prefs.GetKeyList(keys, false);
    // Reading the unsigned value as signed keeps its 32 bits: 4000000000 - 4294967296 is
    // -294967296. The count of 8 matches the calls in WriteAll, so a domain with a further key
    // fails the check.
    return prefs.GetString("Text", "") == "Grüße\tand\nlines\\ \x01" && prefs.GetInt("Int", 0) == -123456789 &&
           prefs.GetUInt("UInt", 0) == 4000000000u && prefs.GetInt("UInt", 0) == int32_t(4000000000u - 4294967296ull) &&
           prefs.GetBool("Flag", false) && prefs.GetFloat("Float", 0.0f) == -0.15625f &&
           data == Block(Util::Preferences::kMaxDataSize) &&
           prefs.GetString("Host Window/Geometry/Left", "") == "300" && prefs.GetString("Key with\ttab", "") == "x" &&
           keys.size() == 8;
}

TEST_F(PreferencesStore, EveryKindRoundTripsInTheStoreAndInAnotherStore)
{
    Util::Preferences writer(kId, false);
    WriteAll(writer);
    EXPECT_TRUE(CheckAll(writer));
    Util::Preferences reader(kId, false); // same process, nothing synchronised yet
    EXPECT_TRUE(CheckAll(reader));
}

TEST_F(PreferencesStore, ValuesSurviveARestartOfTheProcess)
{
    // Returning from the lambda destroys the store, which writes the file, before InChild calls
    // _exit.
    ASSERT_TRUE(InChild([] {
        Util::Preferences prefs(kId, false);
        WriteAll(prefs);
        return true; // the store synchronises when it goes
    }));
    // Forked before this process has read the domain, so the values can come from the file alone.
    EXPECT_TRUE(InChild([] { return CheckAll(Util::Preferences(kId, false)); }));
    Util::Preferences prefs(kId, false);
    EXPECT_TRUE(CheckAll(prefs));
    // The file is private to the user.
    EXPECT_EQ(fs::status(UserFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PreferencesStore, TwoProcessesWritingOneDomainLoseNoKey)
{
    // Builds the work of one process: 40 keys under its own prefix, with a write to disk after
    // each. Writing every time makes the two processes meet often, and a store that wrote back its
    // own view alone would erase the other's newest keys.
    auto writer = [](const char* pPrefix) {
        return [pPrefix] {
            Util::Preferences prefs(kId, false);
            for (int i = 0; i < 40; ++i)
            {
                prefs.SetInt(String(pPrefix) + String::FromInt(i), i);
                prefs.Synchronize();
            }
            return true;
        };
    };
    pid_t pids[2];
    const char* prefixes[2] = {"a", "b"};
    // Both children are started before either is waited for, which InChild would not allow.
    for (int k = 0; k < 2; ++k)
    {
        pids[k] = fork();
        if (pids[k] == 0)
            _exit(writer(prefixes[k])() ? 0 : 1);
    }
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
    Util::Preferences prefs(kId, false);
    std::vector<String> keys;
    prefs.GetKeyList(keys, false);
    EXPECT_EQ(keys.size(), 80u);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(prefs.GetInt(String("a") + String::FromInt(i), -1), i);
        EXPECT_EQ(prefs.GetInt(String("b") + String::FromInt(i), -1), i);
    }
}

TEST_F(PreferencesStore, ByteBlocksAboveTheLimitOrEmptyCountAsMissing)
{
    Util::Preferences prefs(kId, false);
    std::vector<uint8_t> data = {1, 2, 3};
    // One byte above the limit. The vector starts filled so that the check shows it is emptied,
    // not merely left alone.
    prefs.SetData("Big", Block(Util::Preferences::kMaxDataSize + 1));
    prefs.GetData("Big", data);
    EXPECT_TRUE(data.empty());
    prefs.SetData("Empty", {});
    data = {1};
    prefs.GetData("Empty", data);
    EXPECT_TRUE(data.empty());
    prefs.GetData("Missing", data);
    EXPECT_TRUE(data.empty());
}

TEST_F(PreferencesStore, FloatsReadBothBlockForms)
{
    struct Case
    {
        std::vector<uint8_t> block;
        float fExpected;
    };
    // 1.5 is 0x3FC00000 as an IEEE 754 single. The default of -7 differs from it, so a refused
    // block cannot look like a read one.
    const Case cases[] = {
        {{0, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F}, 1.5f},  // 8 bytes, little-endian after a zero word
        {{0x3F, 0xC0, 0x00, 0x00}, 1.5f},              // 4 bytes, big-endian
        {{0, 0, 0, 1, 0x00, 0x00, 0xC0, 0x3F}, -7.0f}, // non-zero first word: the default
        {{0x3F, 0xC0}, -7.0f},                         // neither length: the default
    };
    Util::Preferences prefs(kId, false);
    for (const Case& c : cases)
    {
        prefs.SetData("F", c.block);
        EXPECT_EQ(prefs.GetFloat("F", -7.0f), c.fExpected);
    }
}

TEST_F(PreferencesStore, NumbersFlagsAndKindsReadAsStored)
{
    Util::Preferences prefs(kId, false);
    prefs.SetInt("Two", 2);
    prefs.SetString("Text", "12");
    prefs.SetInt("Number", 12);
    EXPECT_TRUE(prefs.GetBool("Two", false));
    EXPECT_TRUE(prefs.GetBool("Missing", true));
    EXPECT_FALSE(prefs.GetBool("Missing", false));
    // A value of another kind counts as missing.
    EXPECT_EQ(prefs.GetInt("Text", -1), -1);
    EXPECT_EQ(prefs.GetString("Number", "none"), "none");
    EXPECT_EQ(prefs.GetFloat("Number", 0.5f), 0.5f);
}

TEST_F(PreferencesStore, InvalidTextIsRefusedAndLeavesTheKeyAlone)
{
    Util::Preferences prefs(kId, false);
    ASSERT_TRUE(prefs.SetString("Name", "kept"));
    // Each text breaks UTF-8 in its own way: a byte that never occurs, a sequence cut short, an
    // overlong form of "/", a surrogate (U+D800) and a value above U+10FFFF (U+110000).
    const char* invalid[] = {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"};
    for (const char* p : invalid)
    {
        EXPECT_FALSE(prefs.SetString("Name", p));
        EXPECT_FALSE(prefs.SetInt(p, 1));
        EXPECT_EQ(prefs.GetInt(p, 9), 9);
    }
    EXPECT_EQ(prefs.GetString("Name", ""), "kept");
    // An id that cannot name a file stores nothing.
    Util::Preferences bad("../escape", false);
    EXPECT_FALSE(bad.SetInt("k", 1));
    EXPECT_EQ(bad.GetInt("k", 5), 5);
}

TEST_F(PreferencesStore, AdministratorsWriteBothDomainsAndOthersReadAllUsersValues)
{
    {
        Util::Preferences admin(kId, true);
        admin.SetString("Shared", "from admin");
        admin.SetString("Both", "admin");
    }
    EXPECT_TRUE(fs::exists(AllUsersFile()));
    EXPECT_TRUE(InChild([] {
        Util::Preferences user(kId, false);
        user.SetString("Both", "user");
        std::vector<String> all;
        user.GetKeyList(all, true);
        // The user's own value wins over the one for all users, and writing it leaves the
        // all-users list at its two keys, Shared and Both.
        return user.GetString("Shared", "") == "from admin" && user.GetString("Both", "") == "user" && all.size() == 2;
    }));
    // Removing takes the key out of both domains.
    Util::Preferences admin(kId, true);
    admin.Remove("Shared");
    // This store is still alive, so the removal has to be written explicitly before the child
    // looks.
    admin.Synchronize();
    EXPECT_TRUE(InChild([] { return Util::Preferences(kId, false).GetString("Shared", "gone") == "gone"; }));
}

TEST_F(PreferencesStore, AllUsersValuesAreWrittenOnlyWhereWritable)
{
    m_env.Set("XDG_CONFIG_DIRS", m_temp.Str() + "/missing");
    {
        Util::Preferences admin(kId, true);
        // SetInt succeeds because the value still goes to the user's own domain; the child below
        // finds it there.
        EXPECT_TRUE(admin.SetInt("k", 3));
    }
    EXPECT_FALSE(fs::exists(m_temp.Path() / "missing"));
    EXPECT_TRUE(InChild([] { return Util::Preferences(kId, false).GetInt("k", 0) == 3; }));
}

TEST_F(PreferencesStore, UnreadableLinesAreSkippedAndTheRestKept)
{
    fs::create_directories(UserFile().parent_path());
    // Each line is a kind, a key and a value, split by tabs. Bad has a letter after its digit, Esc
    // an unknown escape and Kind an unknown kind letter; the d line does not read either. Good and
    // the line whose key holds an escaped tab remain, which makes two keys.
    std::ofstream(UserFile()) << "n\tGood\t5\nn\tBad\t5x\nd\tOdd\tabc\nt\tEsc\tbad\\q\nq\tKind\t1\nt\tTab\\tKey\tv\n";
    Util::Preferences prefs(kId, false);
    std::vector<String> keys;
    prefs.GetKeyList(keys, false);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(prefs.GetInt("Good", 0), 5);
    EXPECT_EQ(prefs.GetString("Tab\tKey", ""), "v");
}

// A domain file that does not read whole (another program's bytes, a line of another form, a
// FIFO, a folder, a file far larger than any of ours) is kept beside as
// "<name>.unreadable-<date>" before the new one is written, and stderr says so. Nothing
// waits for a FIFO. A file that reads whole is replaced without a copy.
TEST_F(PreferencesStore, AFileThatDoesNotReadIsKeptBesideBeforeANewOneIsWritten)
{
    fs::create_directories(UserFile().parent_path());
    enum class Kind
    {
        Text,
        Fifo,
        Folder,
        Huge,
    };
    struct Case
    {
        const char* pszName;
        Kind eKind;
        std::string strBytes;
        bool bKept;
        int iGood; // the value of "Good" read back from the new file (0: none)
    };
    // The length 18 is given because the bytes include zeros, at which a plain C string would end.
    // OneBadLine is kept beside although its good line is carried over; Huge starts with a good
    // line but is not read at all, so its value is 0.
    const Case cases[] = {
        {"Binary", Kind::Text, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), true, 0},
        {"OneBadLine", Kind::Text, "# a comment\nn\tGood\t5\nn\tBad\t5x\n", true, 5},
        {"Fifo", Kind::Fifo, "", true, 0},
        {"Folder", Kind::Folder, "", true, 0},
        {"Huge", Kind::Huge, "n\tGood\t5\n", true, 0},
        {"Whole", Kind::Text, "# a comment\n\nn\tGood\t5\n", false, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const std::string strId = std::string("com.Maker.") + c.pszName;
        const fs::path file = m_temp.Path() / "config" / (strId + ".prefs");
        if (c.eKind == Kind::Fifo)
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else if (c.eKind == Kind::Folder)
            fs::create_directories(file / "inside");
        else
        {
            std::ofstream(file, std::ios::binary) << c.strBytes;
            if (c.eKind == Kind::Huge)
                fs::resize_file(file, uint64_t(64) << 20);
        }
        {
            Util::Preferences prefs(strId.c_str(), false);
            EXPECT_EQ(prefs.GetInt("Good", 0), c.iGood) << "what reads is read";
            prefs.SetInt("New", 7);
            ::testing::internal::CaptureStderr();
            EXPECT_TRUE(prefs.Synchronize());
            const std::string strErr = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(strErr.find("could not be read") != std::string::npos, c.bKept) << strErr;
        }
        std::vector<fs::path> kept;
        // rfind with position 0 tests for a prefix. The listing comes after the store is gone, so
        // a second copy made by its closing write would be counted too.
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().rfind(strId + ".prefs.unreadable-", 0) == 0)
                kept.push_back(entry.path());
        ASSERT_EQ(kept.size(), c.bKept ? 1u : 0u);
        if (c.bKept)
        {
            const std::string strKept = kept.front().filename().string();
            EXPECT_EQ(strKept.size(), (strId + ".prefs.unreadable-2026-12-15-174812").size()) << strKept;
            // A FIFO is judged by its type alone, as opening it for reading would wait for a
            // writer.
            if (c.eKind == Kind::Fifo)
                EXPECT_TRUE(fs::is_fifo(kept.front()));
            else if (c.eKind == Kind::Folder)
                EXPECT_TRUE(fs::exists(kept.front() / "inside"));
            else if (c.eKind == Kind::Text)
                EXPECT_EQ(ReadBytes(kept.front()), c.strBytes) << "kept byte for byte";
            else
                EXPECT_EQ(fs::file_size(kept.front()), uint64_t(64) << 20);
        }
        EXPECT_TRUE(fs::is_regular_file(file));
        const int iGood = c.iGood;
        EXPECT_TRUE(InChild([&strId, iGood] {
            Util::Preferences prefs(strId.c_str(), false);
            return prefs.GetInt("New", 0) == 7 && prefs.GetInt("Good", 0) == iGood;
        })) << "the new file holds the new value and what the old one held that read";
    }
}

TEST_F(PreferencesStore, GroupsFollowTheLastSlash)
{
    Util::Preferences prefs(kId, false);
    for (const char* pKey :
         {"Top", "Lang", "Host/Left", "host/Top", "Host/Geo/W", "Host/Geo/H", "Host/Pos/X", "Params/A/B/C"})
        prefs.SetInt(pKey, 1);
    std::vector<String> names;
    // The text before the last slash is the group and the rest is the name, so the empty group
    // holds just the keys without a slash.
    prefs.GetKeysInGroup("", names);
    EXPECT_EQ(names, (std::vector<String>{"Lang", "Top"}));
    // Groups match without regard to case, so Host/Left and host/Top are both found; Host/Geo/W is
    // in the deeper group Host/Geo and is not.
    prefs.GetKeysInGroup("HOST", names);
    EXPECT_EQ(names, (std::vector<String>{"Left", "Top"}));
    // Group paths are split at their last slash too: Params/A/B has the parent "Params/A/" and the
    // name B, so Params, which holds no key directly, is not listed here. The two spellings of
    // Host are listed separately.
    prefs.GetGroupNames("", names);
    EXPECT_EQ(names, (std::vector<String>{"Host", "host"}));
    prefs.GetGroupNames("host/", names);
    EXPECT_EQ(names, (std::vector<String>{"Geo", "Pos"}));
    prefs.GetGroupNames("Params/A/", names);
    EXPECT_EQ(names, (std::vector<String>{"B"}));
}

// The membership as id(1) tells it.
bool IdSaysAdmin()
{
    // Appended rather than " " + string: g++ 12 at -O3 warns falsely about an overlap there.
    std::string strGroups = " ";
    // The spaces at both ends let a name be found whole, so "sysadmin" does not count. The newline
    // form covers admin as the last group of the output.
    strGroups += TestSupport::CommandOutput("id -Gn");
    strGroups += " ";
    return strGroups.find(" admin ") != std::string::npos || strGroups.find(" admin\n") != std::string::npos;
}

TEST(PreferencesAdmin, MembershipComesFromTheRealUser)
{
    TestSupport::EnvironmentGuard env;
    env.Set("USER", "root");
    EXPECT_EQ(Util::Preferences::IsAdminUser(), IdSaysAdmin());
}

// Stores look the membership up once per process, in the background. Run alone (as CTest
// runs each test), the first store here starts that look-up: a child forked at once, which
// has no thread of its parent's, still gets the answer and ends normally, and stores made on
// several threads at once all get it.
class PreferencesMembershipThreads : public PreferencesStore
{
};

TEST_F(PreferencesMembershipThreads, ForkedChildrenAndStoresOnEveryThreadGetTheUsersMembership)
{
    const bool bAdmin = IdSaysAdmin();
    Util::Preferences first(kId);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const bool bAgrees = Util::Preferences(kId).WritesAllUsers() == bAdmin;
        std::exit(bAgrees ? 0 : 1); // the normal end, with the process's static objects
    }
    ASSERT_GT(pid, 0);
    int iStatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t waited = 0;
    // WNOHANG returns 0 while the child runs. Polling with a deadline turns a child that hangs
    // into a failed test instead of a stuck one.
    while ((waited = waitpid(pid, &iStatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (waited == 0)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &iStatus, 0);
        FAIL() << "the forked child never finished";
    }
    EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << "the child's store got another answer";

    // char rather than bool, because a vector of bool packs several elements into one byte and
    // threads writing neighbouring ones would race. The size is fixed before the threads start, so
    // no element moves.
    std::vector<char> agrees(8, 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < agrees.size(); ++i)
        threads.emplace_back([&agrees, i, bAdmin] { agrees[i] = Util::Preferences(kId).WritesAllUsers() == bAdmin; });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(agrees, std::vector<char>(agrees.size(), 1));
    EXPECT_EQ(first.WritesAllUsers(), bAdmin);
}
} // namespace

TEST_F(PreferencesStore, SynchronizeTellsWhetherTheValuesReachedTheDisk)
{
    {
        Util::Preferences prefs(kId, false);
        EXPECT_TRUE(prefs.Synchronize()) << "nothing pending";
        prefs.SetInt("k", 1);
        EXPECT_TRUE(prefs.Synchronize());
        EXPECT_TRUE(fs::exists(UserFile()));
    }
    // A configuration folder that cannot exist, below a file: even root cannot write there.
    std::ofstream(m_temp.Path() / "blocked") << "a file";
    m_env.Set("XDG_CONFIG_HOME", m_temp.Str() + "/blocked/config");
    Util::Preferences prefs(kId, false);
    prefs.SetInt("k", 2);
    EXPECT_FALSE(prefs.Synchronize());
    // A failed write must not drop the value: a second call that found nothing pending would
    // return true, as at the top of this test.
    EXPECT_FALSE(prefs.Synchronize()) << "the value stays pending";
    EXPECT_EQ(prefs.GetInt("k", 0), 2);
}
