/*
 * Checks how file and folder paths are built, normalised, split and compared, and how HOME and the
 * current folder enter into them. The fixture gives each test a known HOME and a temporary current
 * folder, because a path is made absolute from those two when it is built. The stored text keeps
 * ".." and repeated slashes as given, while the text for the system is normalised, so the rows
 * look at one or the other. HOME and the current folder belong to the whole process, so these
 * tests must not run beside threads that rely on them.
 */
#include "FileTestSupport.h"
#include "support/TestSupport.h"
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/Path.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

using FileTestSupport::Str;

namespace
{
// Sets HOME and the current folder for one test and puts both back afterwards.
class PathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getenv points into the environment, which the setenv below may overwrite, so the text is
        // copied. The optional stays empty when HOME was not set.
        if (const char* pHome = std::getenv("HOME"))
            m_savedHome = pHome;
        m_savedFolder = std::filesystem::current_path();
        // The system reports the current folder with symbolic links resolved, so the expected text
        // needs the canonical form too; with a linked temporary folder the "@" rows would not
        // match otherwise.
        m_folder = std::filesystem::canonical(m_temp.Path()).string();
        setenv("HOME", "/h", 1);
        std::filesystem::current_path(m_folder);
    }

    void TearDown() override
    {
        // Members such as m_temp are destroyed after TearDown, so the process is out of the
        // temporary folder by then.
        std::filesystem::current_path(m_savedFolder);
        if (m_savedHome)
            setenv("HOME", m_savedHome->c_str(), 1);
        else
            unsetenv("HOME");
    }

    // "@" in an expected text stands for the current folder.
    std::string Expand(const std::string& text) const
    {
        std::string result;
        // Replaces each "@" in turn, so "@/rel/a.wav" becomes the temporary folder followed by
        // "/rel/a.wav"; an expected text therefore cannot hold a literal "@".
        for (char c : text)
            result += c == '@' ? m_folder : std::string(1, c);
        return result;
    }

    TestSupport::TempDir m_temp;
    std::string m_folder;
    std::filesystem::path m_savedFolder;
    std::optional<std::string> m_savedHome;
};

// One row: a label for the failure message, a call that yields the text, and the expected text.
// The call is stored rather than its result, so it runs in the loop, next to its check.
struct PathCase
{
    const char* pWhat;
    std::function<String()> actual;
    const char* pExpected;
};

// Reads the text as stored, before GetString normalises it: "/a//b/../c" comes back unchanged
// here.
String Raw(const FilePath& path)
{
    return path.GetRawString();
}
String Raw(const FolderPath& path)
{
    return path.GetRawString();
}
// Turns a yes-or-no answer into text so that it fits the same table.
String Bool(bool b)
{
    return String(b ? "true" : "false");
}
} // namespace

// A file's text loses its trailing slash and a folder's keeps one, so "/" gives an empty text as a
// file and "/" as a folder. ".." drops the part before it and stops at the root:
// "/a/b/c/../../../d" loses c, b and a and ends as "/d". A relative text has no root to stop at,
// so a leading ".." stays.
TEST_F(PathTest, BuildsNormalisesAndSplitsPathsAsTheTableSays)
{
    using Util::NormalizePath;
    // GetParent and GetName work on the stored text without resolving "..": "/a/b/../" has the
    // name ".." and the parent "/a/b/", although its normalised text is "/a/". The extension
    // starts after the last dot, so ".profile" has an empty base name and the extension "profile".
    const PathCase cases[] = {
        // Made absolute when built.
        {"empty file path", [] { return Raw(FilePath("")); }, ""},
        {"blank file path", [] { return Raw(FilePath(" \t\n")); }, ""},
        {"null file path", [] { return Raw(FilePath(static_cast<const char*>(nullptr))); }, ""},
        {"empty path's text", [] { return FilePath("").GetString(); }, ""},
        {"tilde", [] { return Raw(FilePath("~")); }, "/h/"},
        {"tilde's text", [] { return FilePath("~").GetString(); }, "/h"},
        {"tilde slash", [] { return Raw(FilePath("~/")); }, "/h/"},
        {"tilde backslash", [] { return Raw(FilePath("~\\x")); }, "/h/x"},
        {"tilde name stays relative", [] { return Raw(FilePath("~y/z")); }, "@/~y/z"},
        {"relative", [] { return Raw(FilePath("rel/a.wav")); }, "@/rel/a.wav"},
        {"leading blank is relative", [] { return Raw(FilePath(" a")); }, "@/ a"},
        {"absolute kept as given", [] { return Raw(FilePath("/a//b/../c")); }, "/a//b/../c"},
        {"folder gets its slash", [] { return Raw(FolderPath("/a")); }, "/a/"},
        {"folder keeps its slash", [] { return Raw(FolderPath("/a/")); }, "/a/"},
        {"folder keeps a double slash", [] { return Raw(FolderPath("/a//")); }, "/a//"},
        {"folder keeps a backslash", [] { return Raw(FolderPath("/a\\")); }, "/a\\"},
        {"folder from tilde", [] { return Raw(FolderPath("~")); }, "/h/"},
        {"blank folder", [] { return Raw(FolderPath("  ")); }, ""},
        // Texts for the system.
        {"double slash folder text", [] { return FolderPath("/a//").GetString(); }, "/a/"},
        {"backslash folder text", [] { return FolderPath("/a\\").GetString(); }, "/a/"},
        {"root file text", [] { return FilePath("/").GetString(); }, ""},
        {"slashes file text", [] { return FilePath("//").GetString(); }, ""},
        {"backslashes file text", [] { return FilePath("\\\\").GetString(); }, ""},
        {"root folder text", [] { return FolderPath("/").GetString(); }, "/"},
        {"empty folder text", [] { return FolderPath().GetString(); }, "/"},
        {"server path", [] { return FilePath("\\\\srv\\share\\x").GetString(); }, "//srv/share/x"},
        {"four slashes", [] { return FilePath("////a").GetString(); }, "///a"},
        {"runs of slashes", [] { return FilePath("/a//b///c/").GetString(); }, "/a/b/c"},
        {"two dot-dots", [] { return FilePath("/a/b/../../c").GetString(); }, "/c"},
        {"three dot-dots", [] { return FilePath("/a/b/c/../../../d").GetString(); }, "/d"},
        {"dot stays", [] { return FilePath("/a/./b").GetString(); }, "/a/./b"},
        {"up to the root", [] { return FilePath("/x/..").GetString(); }, ""},
        {"up to the root as folder", [] { return FolderPath("/x/..").GetString(); }, "/"},
        {"dot-dot at the root stays at the root", [] { return FilePath("/../c").GetString(); }, "/c"},
        {"dot-dot past the root stays at the root", [] { return FilePath("/a/../../c").GetString(); }, "/c"},
        {"dot-dot at the root as folder", [] { return FolderPath("/../").GetString(); }, "/"},
        // Shown to the user.
        {"inside home", [] { return Util::AbbreviateHomePath(String("/h/.local/share/T/")); }, "~/.local/share/T/"},
        {"home itself", [] { return Util::AbbreviateHomePath(String("/h")); }, "~"},
        {"home's folder text", [] { return Util::AbbreviateHomePath(String("/h/")); }, "~/"},
        {"a name that begins like home", [] { return Util::AbbreviateHomePath(String("/hx/a")); }, "/hx/a"},
        {"home further in", [] { return Util::AbbreviateHomePath(String("/a/h/b")); }, "/a/h/b"},
        {"relative dot-dot kept", [] { return NormalizePath(String("../a")); }, "../a"},
        {"relative dot-dot resolved", [] { return NormalizePath(String("a/..")); }, ""},
        {"normal form of a normal form", [] { return NormalizePath(NormalizePath(String("//a//b/../c/"))); }, "//a/c"},
        // Name, base name, extension.
        {"name", [] { return FilePath("/a/arch.tar.gz").GetFileName(); }, "arch.tar.gz"},
        {"base name", [] { return FilePath("/a/arch.tar.gz").GetBaseName(); }, "arch.tar"},
        {"extension", [] { return FilePath("/a/arch.tar.gz").GetExtension(); }, "gz"},
        {"hidden base name", [] { return FilePath("/a/.profile").GetBaseName(); }, ""},
        {"hidden extension", [] { return FilePath("/a/.profile").GetExtension(); }, "profile"},
        {"trailing dot base name", [] { return FilePath("/a/name.").GetBaseName(); }, "name"},
        {"trailing dot extension", [] { return FilePath("/a/name.").GetExtension(); }, ""},
        {"trailing slash name", [] { return FilePath("/a/b.c/").GetFileName(); }, "b.c"},
        {"trailing slash extension", [] { return FilePath("/a/b.c/").GetExtension(); }, "c"},
        {"extension keeps its case", [] { return FilePath("/a/B.WaV").GetExtension(); }, "WaV"},
        {"root name", [] { return FilePath("/").GetFileName(); }, ""},
        {"root extension", [] { return FilePath("/").GetExtension(); }, ""},
        // Folders of files, parents, names, joining.
        {"folder of a file", [] { return Raw(FilePath("/a/b.wav").GetFolder()); }, "/a/"},
        {"folder of a top file", [] { return Raw(FilePath("/b.wav").GetFolder()); }, "/"},
        {"folder of the empty path", [] { return Raw(FilePath().GetFolder()); }, ""},
        {"folder of the root file", [] { return Raw(FilePath("/").GetFolder()); }, "@/./"},
        {"root is root", [] { return Bool(FolderPath("/").IsRoot()); }, "true"},
        {"empty is root", [] { return Bool(FolderPath().IsRoot()); }, "true"},
        {"a folder is no root", [] { return Bool(FolderPath("/a/").IsRoot()); }, "false"},
        {"parent", [] { return Raw(FolderPath("/a/b/").GetParent()); }, "/a/"},
        {"parent is the root", [] { return Raw(FolderPath("/a/").GetParent()); }, "/"},
        {"parent of the root", [] { return Raw(FolderPath("/").GetParent()); }, ""},
        {"folder name", [] { return FolderPath("/a/b/").GetName(); }, "b"},
        {"root name", [] { return FolderPath("/").GetName(); }, ""},
        {"server share name", [] { return FolderPath("//srv/share/").GetName(); }, "share"},
        {"parent works on the stored text", [] { return Raw(FolderPath("/a/b/../").GetParent()); }, "/a/b/"},
        {"name works on the stored text", [] { return FolderPath("/a/b/../").GetName(); }, ".."},
        {"text of the stored dot-dot", [] { return FolderPath("/a/b/../").GetString(); }, "/a/"},
        {"file in folder", [] { return Raw(FolderPath("/a/") + String("x.wav")); }, "/a/x.wav"},
        {"empty name in folder", [] { return Raw(FolderPath("/a/") + String("")); }, "/a/"},
        {"raw text with slashes", [] { return FilePath("/a\\b").GetRawStringWithSlashes(); }, "/a/b"},
        // Text steps.
        {"drive relative", [] { return Bool(Util::IsRelativePath(String("D:\\x"))); }, "true"},
        {"tilde user relative", [] { return Bool(Util::IsRelativePath(String("~user/x"))); }, "true"},
        {"blank then slash relative", [] { return Bool(Util::IsRelativePath(String(" /x"))); }, "true"},
        {"backslash absolute", [] { return Bool(Util::IsRelativePath(String("\\\\srv\\share"))); }, "false"},
        {"empty not relative", [] { return Bool(Util::IsRelativePath(String(""))); }, "false"},
        {"drive folder part", [] { return Util::GetPathFolderPart(String("D:")); }, "D:/"},
        {"drive file folder part", [] { return Util::GetPathFolderPart(String("D:x")); }, "D:/"},
        {"drive root folder part", [] { return Util::GetPathFolderPart(String("D:\\x")); }, "D:\\"},
        {"backslash folder part", [] { return Util::GetPathFolderPart(String("\\a\\b")); }, "\\a"},
        {"bare name folder part", [] { return Util::GetPathFolderPart(String("x")); }, "."},
        {"drive name part", [] { return Util::GetPathNamePart(String("D:x")); }, "x"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(Str(c.actual()), Expand(c.pExpected)) << c.pWhat;
}

// The order follows folded letters: as raw bytes "B" (0x42) comes before "a" (0x61), yet "/a" must
// sort before "/B", and "/Z" after "/a". Bytes outside ASCII are not folded, so é (0xC3 0xA9)
// sorts after É (0xC3 0x89).
TEST_F(PathTest, ComparesFolderFormsIgnoringAsciiCaseOnly)
{
    struct Case
    {
        const char* pLeft;
        const char* pRight;
        int iOrder; // -1 left first, 0 equal, 1 right first
    };
    const Case cases[] = {
        {"/a/b", "/a/b/", 0},
        {"/a/b", "/A/B", 0},
        {"/a/b", "/a/x/../b", 0},
        {"/a\\b", "/a/b", 0},
        {"/a/\xc3\xa9", "/a/\xc3\x89", 1}, // é and É differ
        {"/a", "/a/b", -1},
        {"/a", "/B", -1},
        {"/Z", "/a", 1},
    };
    for (const Case& c : cases)
    {
        FilePath left(c.pLeft), right(c.pRight);
        // One expected order drives all the operators, so a row also proves that they agree: for
        // 0, == and <= hold and < does not.
        EXPECT_EQ(left == right, c.iOrder == 0) << c.pLeft << " " << c.pRight;
        EXPECT_EQ(left < right, c.iOrder < 0) << c.pLeft << " " << c.pRight;
        EXPECT_EQ(left <= right, c.iOrder <= 0) << c.pLeft << " " << c.pRight;
        // The folder forms end in a slash, which must not disturb the order: "/a/" still comes
        // before "/a/b/".
        FolderPath leftFolder(c.pLeft), rightFolder(c.pRight);
        EXPECT_EQ(leftFolder == rightFolder, c.iOrder == 0) << c.pLeft << " " << c.pRight;
        EXPECT_EQ(leftFolder < rightFolder, c.iOrder < 0) << c.pLeft << " " << c.pRight;
    }
    EXPECT_TRUE(FolderPath("/a/b/../c/") == FolderPath("/a/c/"));
}

TEST_F(PathTest, AnUnsetHomeIsTheRoot)
{
    // With no HOME, "~" stands for "/", and joining must not double the slash: "~/m" gives "/m".
    unsetenv("HOME");
    EXPECT_EQ(Str(FilePath("~/m").GetRawString()), "/m");
    EXPECT_EQ(Str(FolderPath("~").GetRawString()), "/");
    // A home at the root would turn every absolute path into a "~" path, so nothing is
    // abbreviated.
    EXPECT_EQ(Str(Util::AbbreviateHomePath(String("/m"))), "/m");
    // HOME set to "/" must give the same result as no HOME at all.
    setenv("HOME", "/", 1);
    EXPECT_EQ(Str(Util::AbbreviateHomePath(String("/m"))), "/m");
}

TEST_F(PathTest, AnUnreadableCurrentFolderIsTheRoot)
{
    std::filesystem::path gone = m_temp.Path() / "gone";
    std::filesystem::create_directory(gone);
    // The folder is entered first and removed afterwards; Linux allows that, and asking for the
    // current folder then fails.
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    // The failure must not surface as an exception or an empty prefix: "rel" is placed below "/".
    EXPECT_EQ(Str(FilePath("rel").GetRawString()), "/rel");
}

TEST_F(PathTest, ARelativePathKeepsTheFolderThatWasCurrentWhenBuilt)
{
    FilePath path("x.wav");
    // Moves away after the path is built. A path resolved only when its text is asked for would
    // now give "/x.wav".
    std::filesystem::current_path("/");
    EXPECT_EQ(Str(path.GetString()), m_folder + "/x.wav");
}
