/*
 * These tests build a skin list from a temporary data folder and check which entries it holds, how
 * they are named and in what order. List makes the files and sub-folders, points the shared
 * DrumState at the folder and only then builds the list, returning the names. A test can therefore
 * still read paths from m_state after List returns.
 */
#include "DrumStateTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace DSP::Drum;

namespace
{
class SkinList : public ::testing::Test
{
protected:
    // Points the drum state's data folder at a fresh folder and lists the skins of its
    // "Skins" folder, made with the given files and sub-folders.
    std::vector<std::string> List(const std::vector<std::string>& files, const std::vector<std::string>& folders = {})
    {
        const std::filesystem::path skins = m_dir.Path() / "Skins";
        std::filesystem::create_directories(skins);
        for (const std::string& strFile : files)
            std::ofstream(skins / strFile) << "zip";
        for (const std::string& strFolder : folders)
            std::filesystem::create_directories(skins / strFolder);

        m_state.SetDataFolder({FolderPath(String((m_dir.Str() + "/").c_str())), true});
        m_state.BuildSkinList();
        std::vector<std::string> names;
        for (const SkinEntry& entry : m_state.GetSkins())
            names.push_back(entry.strName.GetCString());
        return names;
    }

    TestSupport::TempDir m_dir;
    DrumState m_state{nullptr, nullptr};
};
} // namespace

TEST_F(SkinList, WithoutASkinsFolderOnlyTheBuiltInSkinIsListed)
{
    m_state.SetDataFolder({FolderPath(String((m_dir.Str() + "/").c_str())), true});
    m_state.BuildSkinList();
    ASSERT_EQ(m_state.GetSkins().size(), 1u);
    EXPECT_EQ(m_state.GetSkins()[0].strName, "Default");
    EXPECT_EQ(DrumState::GetDefaultSkinPath(), "skins/Default.tamboroskin");
}

TEST_F(SkinList, ArchivesFollowTheBuiltInSkinInByteOrder)
{
    // Byte order puts capitals before small letters: B is 0x42, Z is 0x5A and a is 0x61, so Zeta
    // precedes alpha. notes.txt is left out for its extension.
    EXPECT_EQ(List({"Blue.tamboroskin", "alpha.tamboroskin", "Zeta.tamboroskin", "notes.txt"}),
              (std::vector<std::string>{"Default", "Blue", "Zeta", "alpha"}));
    EXPECT_STREQ(m_state.GetSkins()[1].path.GetString().GetCString(),
                 (m_dir.Str() + "/Skins/Blue.tamboroskin").c_str());
}

TEST_F(SkinList, NamesLoseTheExtensionOnlyInItsExactCase)
{
    // Twin loses both extensions, and the sub-folder is not listed although its name ends like an
    // archive's. An archive named Default stays as a second entry beside the built-in one.
    EXPECT_EQ(List({"Blue.TAMBOROSKIN", "Twin.tamboroskin.tamboroskin", "._Blue.tamboroskin", "Default.tamboroskin"},
                   {"Folder.tamboroskin"}),
              (std::vector<std::string>{"Default", "._Blue", "Blue.TAMBOROSKIN", "Default", "Twin"}));
}
