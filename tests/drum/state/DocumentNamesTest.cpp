/*
 * Checks how file names and sample paths are taken apart, shortened and found again. The first two
 * tests work on texts alone and need no files. The last one builds a small tree with a kit bundle
 * and a support folder, because resolving a sample depends on which candidate files exist.
 * Shortening and resolving are two halves of one scheme: a path made relative to the bundle or the
 * support folder is looked up below the same folders later.
 */
#include "drum/state/DocumentNames.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using DSP::Drum::DocumentNames;

namespace
{
void Touch(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Copies the characters into a string of its own, so the result stays valid after a temporary
// String passed in is gone.
std::string Str(const String& str)
{
    return str.GetCString();
}
} // namespace

TEST(DocumentNames, TextRulesOfFileNames)
{
    for (const char* pszYes : {"Kick.WAV", "snare.Aiff", "a.aif", "/x/loop.mp3"})
        EXPECT_TRUE(DocumentNames::IsSampleFileName(pszYes)) << pszYes;
    for (const char* pszNo : {"loop.m4a", "kick.wav.txt", "wav", ""})
        EXPECT_FALSE(DocumentNames::IsSampleFileName(pszNo)) << pszNo;

    // The cut is at the last dot of the whole text, and folder separators don't stop it: "/x.y/z"
    // has its last dot inside the folder name and becomes "/x".
    const std::pair<const char*, const char*> displayNames[] = {
        {"Drums.tamboro", "Drums"}, {"a.b.c", "a.b"}, {"plain", "plain"}, {"", ""}, {"/x.y/z", "/x"}};
    for (const auto& [pszIn, pszOut] : displayNames)
        EXPECT_EQ(Str(DocumentNames::GetDisplayName(pszIn)), pszOut) << pszIn;

    EXPECT_EQ(Str(DocumentNames::EnsureExtension("groove", ".cpart")), "groove.cpart");
    EXPECT_EQ(Str(DocumentNames::EnsureExtension("groove.cpart", ".cpart")), "groove.cpart");
    // The extension is compared with case, so .CPART doesn't count as present and a second one is
    // added.
    EXPECT_EQ(Str(DocumentNames::EnsureExtension("groove.CPART", ".cpart")), "groove.CPART.cpart");

    const std::pair<const char*, const char*> drives[] = {
        {"D:\\kick.wav", "\\kick.wav"}, {"D:", "D:"}, {"/Users/a/k.wav", "/Users/a/k.wav"}, {"", ""}};
    for (const auto& [pszIn, pszOut] : drives)
        EXPECT_EQ(Str(DocumentNames::StripDriveLetter(pszIn)), pszOut) << pszIn;

    // The name is what stands between a backslash and a closing ".tamboro\", matched with case.
    // "Rock.tamboro\" has no backslash before the name and gives an empty text, as does a path
    // without the closing backslash.
    const std::pair<const char*, const char*> kitNames[] = {
        {"C:\\Kits\\Rock.tamboro\\", "Rock"}, {"\\Rock.tamboro\\", "Rock"},     {"Rock.tamboro\\", ""},
        {"C:\\Kits\\Rock.tamboro", ""},       {"C:\\Kits\\Rock.TAMBORO\\", ""},
    };
    for (const auto& [pszIn, pszOut] : kitNames)
        EXPECT_EQ(Str(DocumentNames::GetKitNameFromPath(pszIn)), pszOut) << pszIn;
}

TEST(DocumentNames, RelativeSamplePathsPreferTheBundle)
{
    const FolderPath bundle("/data/Tamboro/Kits/Rock.tamboro/");
    const FolderPath support("/data/Tamboro/");
    struct Case
    {
        const char* pszSample;
        bool bBundle;
        bool bSupport;
        const char* pszRelative;
    };
    // The bundle's samples folder is tried first, then the support folder, each only if its flag
    // is set. The first path loses everything up to "Samples/" and leaves kick.wav; with the
    // bundle flag off, the same path loses just "/data/Tamboro/". A path below neither folder
    // gives an empty text.
    const Case cases[] = {
        {"/data/Tamboro/Kits/Rock.tamboro/Contents/Resources/Samples/kick.wav", true, true, "kick.wav"},
        {"/data/Tamboro/Kits/Rock.tamboro/Contents/Resources/Samples/kick.wav", false, true,
         "Kits/Rock.tamboro/Contents/Resources/Samples/kick.wav"},
        {"/data/Tamboro/Samples/kick.wav", true, true, "Samples/kick.wav"},
        {"/data/Tamboro/Samples/kick.wav", true, false, ""},
        {"/DATA/Tamboro/Samples/kick.wav", true, true, ""}, // prefixes compare with case
        {"/media/disk/kick.wav", true, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            Str(DocumentNames::MakeRelativeSamplePath(FilePath(c.pszSample), bundle, c.bBundle, support, c.bSupport)),
            c.pszRelative)
            << c.pszSample << " " << c.bBundle << c.bSupport;
}

TEST(DocumentNames, ResolvesSamplesOfKitsMadeElsewhere)
{
    TestSupport::TempDir dir;
    const std::filesystem::path root = dir.Path();
    const std::string strSupport = (root / "support").string() + "/";
    const std::string strResources = (root / "Rock.tamboro/Contents/Resources").string() + "/";
    const FolderPath support(strSupport.c_str());
    // Tamboro.kit itself is not created: its path is enough to find the Samples folder beside it.
    const FilePath kitFile((strResources + "Tamboro.kit").c_str());

    // kick.wav exists in two places, so the cases can tell which one wins. The other samples exist
    // once each, and clap only with its extension.
    Touch(root / "here/kick.wav");
    Touch(strResources + "Samples/kick.wav");
    Touch(strResources + "Samples/snare.wav");
    Touch(strSupport + "Samples/hat.wav");
    Touch(strSupport + "clap.aif");
    const std::string strHere = (root / "here/kick.wav").string();

    struct Case
    {
        std::string strAbsolute;
        std::string strRelative;
        bool bKitFile;
        std::string strExpected;
    };
    const Case cases[] = {
        // Found where it was: the bundle's copy is not preferred.
        {strHere, "kick.wav", true, strHere},
        // Relative to the bundle's samples folder, then the support folder, then with ".aif".
        {"/gone/kick.wav", "kick.wav", true, strResources + "Samples/kick.wav"},
        {"/gone/hat.wav", "Samples/hat.wav", true, strSupport + "Samples/hat.wav"},
        {"/gone/clap", "clap", true, strSupport + "clap.aif"},
        {"/gone/none.wav", "none.wav", true, "/gone/none.wav"},
        // Another user's support folder, on the first system and on this one.
        {"/Users/ann/Library/Application Support/TAMBORO/Samples/hat.wav", "", true, strSupport + "Samples/hat.wav"},
        {"/home/ann/.local/share/Tamboro/Samples/hat.wav", "", false, strSupport + "Samples/hat.wav"},
        // No relative path: the bundle's samples folder by file name, only with a kit file.
        {"/other/disk/snare.wav", "", true, strResources + "Samples/snare.wav"},
        {"/other/disk/snare.wav", "", false, "/other/disk/snare.wav"},
        {"/other/disk/tom.wav", "", true, "/other/disk/tom.wav"},
    };
    for (const Case& c : cases)
    {
        // A case without a kit file passes an empty path along with the false flag, which rules
        // out the bundle's samples folder.
        const FilePath resolved = DocumentNames::ResolveSamplePath(
            c.strAbsolute.c_str(), c.strRelative.c_str(), c.bKitFile ? kitFile : FilePath(), c.bKitFile, support, true);
        // The expected text goes through FilePath as well, so both sides are compared in the form
        // that class gives a path.
        EXPECT_EQ(Str(resolved.GetString()), FilePath(c.strExpected.c_str()).GetString().GetCString())
            << c.strAbsolute << " | " << c.strRelative;
    }

    // Without a support folder a relative path only looks in the kit's own samples folder.
    EXPECT_EQ(
        Str(DocumentNames::ResolveSamplePath("/gone/hat.wav", "Samples/hat.wav", kitFile, true, FolderPath(), false)
                .GetString()),
        "/gone/hat.wav");
}
