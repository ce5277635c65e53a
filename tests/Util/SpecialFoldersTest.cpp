/*
 * Checks where Util looks for the user's data, shared data, documents and temporary folders, and
 * how it finds the folder of a module or its bundle. The SpecialFolders fixture points HOME into a
 * temporary folder and clears the XDG variables and TMPDIR, so a test sets just what it needs and
 * compares full paths, which end in a slash. The ModuleFolder tests walk up from plain path
 * strings, from a module loaded with dlopen and from the running program.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>

#include "Util/SpecialFolders.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"
#include "ProbeModulePath.h"

namespace
{
class SpecialFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Links in the temporary path are resolved once here, and all expected paths are built
        // from the result. The home folder is not created, so the lookups must not depend on its
        // existence.
        m_strRoot = std::filesystem::canonical(m_temp.Path()).string();
        m_env.Set("HOME", m_strRoot + "/home");
        for (const char* pName : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "TMPDIR"})
            m_env.Unset(pName);
    }

    std::string Folder(const FolderPath& path) { return path.GetString().GetCString(); }

    TestSupport::TempDir m_temp;
    TestSupport::EnvironmentGuard m_env;
    std::string m_strRoot;
};

TEST_F(SpecialFolders, FollowTheXdgVariables)
{
    m_env.Set("XDG_DATA_HOME", m_strRoot + "/data");
    // The first absolute entry wins: the relative one is skipped, /usr/share comes too late, and
    // the slash already there is not doubled.
    m_env.Set("XDG_DATA_DIRS", "relative/ignored:" + m_strRoot + "/shared/:/usr/share");
    m_env.Set("TMPDIR", m_strRoot + "/tmp");
    EXPECT_EQ(Folder(Util::GetUserAppSupportFolder()), m_strRoot + "/data/");
    EXPECT_EQ(Folder(Util::GetLocalAppSupportFolder()), m_strRoot + "/shared/");
    EXPECT_EQ(Folder(Util::GetTempFolder()), m_strRoot + "/tmp/");
    EXPECT_EQ(Folder(Util::GetDocumentsFolder()), m_strRoot + "/home/Documents/");
}

TEST_F(SpecialFolders, UnsetOrRelativeVariablesGiveTheStandardFolders)
{
    // A relative or an empty value counts as unset.
    m_env.Set("XDG_DATA_HOME", "not/absolute");
    m_env.Set("TMPDIR", "");
    EXPECT_EQ(Folder(Util::GetUserAppSupportFolder()), m_strRoot + "/home/.local/share/");
    EXPECT_EQ(Folder(Util::GetLocalAppSupportFolder()), "/usr/local/share/");
    EXPECT_EQ(Folder(Util::GetTempFolder()), "/tmp/");
}

// The temporary folder to use: TMPDIR's folder while a folder can be made in it, else the
// system's, with the reason why TMPDIR's was passed over.
TEST_F(SpecialFolders, TheUsableTemporaryFolderPassesOverATmpdirThatCannotBeUsedAndSaysWhy)
{
    // Only "tmp" is made, so "removed-since" is a path that does not exist, and "a-file" is there
    // but is no folder.
    std::filesystem::create_directories(m_strRoot + "/tmp");
    std::ofstream(m_strRoot + "/a-file") << "x";
    const struct
    {
        std::string strTmpdir;
        std::string strExpected;
        std::string strPassedOver;
    } cases[] = {
        {m_strRoot + "/tmp", m_strRoot + "/tmp/", ""},
        {m_strRoot + "/removed-since", "/tmp/", m_strRoot + "/removed-since (No such file or directory)"},
        {m_strRoot + "/a-file", "/tmp/", m_strRoot + "/a-file (Not a directory)"},
        {"/tmp", "/tmp/", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strTmpdir);
        m_env.Set("TMPDIR", c.strTmpdir);
        const Util::TempFolderChoice choice = Util::ChooseUsableTempFolder();
        EXPECT_EQ(Folder(choice.folder), c.strExpected);
        std::string strPassedOver;
        // Joining the entries lets one comparison check both their text and their number; an empty
        // result means nothing was passed over.
        for (const String& strFolder : choice.vPassedOver)
            strPassedOver += strFolder.GetCString();
        EXPECT_EQ(strPassedOver, c.strPassedOver);
        EXPECT_EQ(Folder(Util::GetUsableTempFolder()), c.strExpected);
    }
    // Nothing is left of the folders made to find out.
    EXPECT_TRUE(std::filesystem::is_empty(m_strRoot + "/tmp"));
}

TEST_F(SpecialFolders, DocumentsComeFromUserDirs)
{
    struct Case
    {
        const char* pLine;
        std::string strExpected;
    };
    // The value must be quoted, closed and absolute, with $HOME expanded and escaped quotes
    // restored. Spaces before the name are allowed; a comment, a relative path or a missing end
    // quote gives the default folder.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", m_strRoot + "/home/My \"Docs\"/"},
        {"  XDG_DOCUMENTS_DIR=\"/srv/papers/\"", "/srv/papers/"},
        {"# XDG_DOCUMENTS_DIR=\"/commented\"", m_strRoot + "/home/Documents/"},
        {"XDG_DOCUMENTS_DIR=\"relative\"", m_strRoot + "/home/Documents/"},
        {"XDG_DOCUMENTS_DIR=\"/unterminated", m_strRoot + "/home/Documents/"},
    };
    m_env.Set("XDG_CONFIG_HOME", m_strRoot + "/config");
    std::filesystem::create_directories(m_strRoot + "/config");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pLine);
        // Opening the stream truncates the file, so each case stands alone after the music line,
        // which the reader has to pass over. The answer must follow the file as it changes between
        // calls.
        std::ofstream(m_strRoot + "/config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Music\"\n" << c.pLine << "\n";
        EXPECT_EQ(Folder(Util::GetDocumentsFolder()), c.strExpected);
    }
}

TEST_F(SpecialFolders, UserFolderFallsBackUnderTheHomeFolder)
{
    // Without HOME the home folder of the password entry stands in; never a shared folder.
    m_env.Unset("HOME");
    std::string strUser = Folder(Util::GetUserAppSupportFolder());
    // The home folder depends on the machine running the test, so only the end of the path and
    // what it must not start with are checked.
    EXPECT_TRUE(strUser.ends_with("/.local/share/")) << strUser;
    EXPECT_FALSE(strUser.starts_with("/usr")) << strUser;
}

TEST(ModuleFolder, StepsUpFromTheModuleFile)
{
    struct Case
    {
        const char* pFile;
        bool bBundle;
        const char* pExpected;
    };
    // A bundle is three steps above the module file: Linux, Contents, Host.app. Without bBundle it
    // is one step more, the folder that holds the bundle. Paths with too few levels stop at "/".
    const Case cases[] = {
        {"/Applications/Host.app/Contents/Linux/Host", true, "/Applications/Host.app/"},
        {"/Applications/Host.app/Contents/Linux/Host", false, "/Applications/"},
        {"/a/X", true, "/"},
        {"/a/X", false, "/"},
        {"/a/b/c/X", false, "/"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pFile);
        EXPECT_STREQ(Util::GetModuleFolderOfFile(c.pFile, c.bBundle).GetCString(), c.pExpected);
    }
}

TEST(ModuleFolder, AModuleInsideABundleFindsItsBundle)
{
    // The probe asks from inside the loaded module, so the answer must be the module's bundle and
    // not the test program's folder.
    void* pHandle = dlopen(TAMBORO_PROBE_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pHandle, nullptr) << dlerror();
    // dlsym finds the function by its plain name, and the cast is unchecked, so the probe must
    // export it with C linkage and exactly this signature.
    auto pfnProbe = reinterpret_cast<void (*)(bool, char*, size_t)>(dlsym(pHandle, "ProbeModuleFolder"));
    ASSERT_NE(pfnProbe, nullptr);
    const std::filesystem::path bundle =
        std::filesystem::path(TAMBORO_PROBE_MODULE).parent_path().parent_path().parent_path();
    char buffer[4096];
    pfnProbe(true, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), bundle.string() + "/");
    pfnProbe(false, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), bundle.parent_path().string() + "/");
    dlclose(pHandle);
}

TEST(ModuleFolder, TheProgramFindsTheFolderOfItsOwnFile)
{
    // Linked into the test program itself, the module is the program: found through
    // /proc/self/exe, not argv[0].
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    // Three steps up, as for a bundle. For a program close to the root this ends at "/", which
    // already has its slash and must not get a second.
    const std::string strExpected = exe.parent_path().parent_path().parent_path().string();
    EXPECT_EQ(std::string(Util::GetModuleFolder(String(), 0, true).GetCString()),
              strExpected == "/" ? "/" : strExpected + "/");
}
} // namespace
