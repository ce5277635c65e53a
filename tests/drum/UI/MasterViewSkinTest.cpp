// The master view's MIDI drag picture: the skin's own when the skin file holds one, the
// built-in one otherwise.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include "EditorBench.h"
#include "SkinFixtures.h"
#include "UI/ImageCache.h"
#include "Util/ResourceArchive.h"
#include "drum/UI/MasterView.h"

namespace
{
namespace fs = std::filesystem;

// Checks which MIDI drag picture the master view takes from a skin loaded from a file.
// SkinFileWith copies the built-in skin archive out of the resources, adds entries to the copy and
// loads it as a file skin, so the two skins tested differ just in the added picture. Each view
// lives in a block of its own and goes before the skin it was given.
class MasterViewSkinTest : public EditorBench::EditorTest
{
protected:
    // The built-in skin's archive written as a file of its own, with the extra entries
    // appended, and loaded from that file.
    std::unique_ptr<UI::Skin> SkinFileWith(const std::vector<SkinFixtures::ZipEntry>& extra)
    {
        const uint8_t* pData = nullptr;
        uint32_t uSize = 0;
        Util::ResourceArchive::Get().Find(UI::Skin::GetDefaultResourceName(), pData, uSize);
        EXPECT_NE(pData, nullptr);
        // The counter gives every call its own file, so a second skin does not overwrite the
        // archive of one still in use.
        const fs::path archive = folder.Path() / ("Own" + std::to_string(++m_uSkins) + ".tamboroskin");
        SkinFixtures::WriteFile(archive, std::string(reinterpret_cast<const char*>(pData), uSize));
        // This mode adds to the existing archive and keeps its entries, so the copy has to be
        // written beforehand.
        zipFile hZip = zipOpen(archive.c_str(), APPEND_STATUS_ADDINZIP);
        EXPECT_NE(hZip, nullptr);
        for (const SkinFixtures::ZipEntry& entry : extra)
        {
            zip_fileinfo info{};
            EXPECT_EQ(zipOpenNewFileInZip(hZip, entry.strName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          Z_DEFLATED, Z_BEST_COMPRESSION),
                      ZIP_OK);
            EXPECT_EQ(zipWriteInFileInZip(hZip, entry.strData.data(), unsigned(entry.strData.size())), ZIP_OK);
            EXPECT_EQ(zipCloseFileInZip(hZip), ZIP_OK);
        }
        // Closing writes the zip's central directory; the skin must not open the file before that.
        EXPECT_EQ(zipClose(hZip, nullptr), ZIP_OK);
        return std::make_unique<UI::Skin>(String(archive.c_str()), false);
    }

    TestSupport::TempDir folder;

private:
    uint32_t m_uSkins = 0;
};

TEST_F(MasterViewSkinTest, ASkinFileWithItsOwnDragPictureIsUsedAndOneWithoutFallsBackToTheBuiltInPicture)
{
    const std::unique_ptr<UI::Skin> own = SkinFileWith({{"MasterMidiDragImage.png", SkinFixtures::TinyPng()}});
    ASSERT_FALSE(own->IsFromResources());
    {
        UI::MasterView view(frame.get(), own.get());
        const UI::Image& image = view.GetMIDIDragImage();
        ASSERT_EQ(image.GetSize(), Size(3, 2)) << "the skin's own 3 x 2 picture";
        // Row 1, column 2 is the last pixel of the 3 x 2 picture; the mask drops the transparency
        // byte.
        EXPECT_EQ(image->Row(1)[2] & 0xFFFFFFu, 0x14283Cu);
    }
    // With no extra entries the file is a plain copy of the built-in archive.
    const std::unique_ptr<UI::Skin> plain = SkinFileWith({});
    {
        UI::MasterView view(frame.get(), plain.get());
        EXPECT_TRUE(view.GetMIDIDragImage().SharesWith(UI::LoadImage("mac_resources/MasterMidiDragImage.png")));
    }
}
} // namespace
