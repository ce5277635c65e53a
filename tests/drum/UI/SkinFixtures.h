/*
 * Makes the skin files that tests load: zip archives, loose files, a tiny picture and the XML of a
 * description, with contents held as byte strings. The built-in skin's archive can be read into
 * the same name and data pairs that go into a new zip, so a test can alter some entries and write
 * the rest unchanged. The functions share no state. Failures show as false or an empty result,
 * except that writing a loose file reports nothing.
 */
#pragma once

#include <minizip/zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Util/ZipReader.h"
#include "BuildPaths.h"

namespace SkinFixtures
{
struct ZipEntry
{
    std::string strName;
    std::string strData;
};

// A zip archive of the entries, in order, deflated, as a skin author's tool makes one.
inline bool WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries)
{
    // Replaces an archive already at this path. The parent folder must exist, since only WriteFile
    // creates it.
    zipFile hZip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (hZip == nullptr)
        return false;
    bool bOk = true;
    for (const ZipEntry& entry : entries)
    {
        zip_fileinfo info{};
        // After the first failure the short circuit skips every later entry, so no data is written
        // to an entry that did not open.
        bOk = bOk &&
              zipOpenNewFileInZip(hZip, entry.strName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_BEST_COMPRESSION) == ZIP_OK &&
              zipWriteInFileInZip(hZip, entry.strData.data(), static_cast<unsigned>(entry.strData.size())) == ZIP_OK &&
              zipCloseFileInZip(hZip) == ZIP_OK;
    }
    // The close comes first in the condition so that the handle is released even when an entry
    // failed.
    return zipClose(hZip, nullptr) == ZIP_OK && bOk;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& strData)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the data is written out before
    // a caller opens the file.
    std::ofstream(path, std::ios::binary) << strData;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 3 x 2 PNG, every pixel RGBA 20 40 60 FF.
inline std::string TinyPng()
{
    static const uint8_t kBytes[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49,
                                     0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06,
                                     0x00, 0x00, 0x00, 0x9d, 0x74, 0x66, 0x1a, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44,
                                     0x41, 0x54, 0x78, 0xda, 0x63, 0x50, 0x70, 0x48, 0xf8, 0x0f, 0xc3, 0x0c, 0xc8,
                                     0x1c, 0x00, 0x80, 0x15, 0x0a, 0x7b, 0x3e, 0x50, 0xea, 0xfb, 0x00, 0x00, 0x00,
                                     0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed explicitly because the picture contains zero bytes, which would end a C
    // string early.
    return std::string(reinterpret_cast<const char*>(kBytes), sizeof(kBytes));
}

// The entries of the built-in skin archive as the build generates it, in the archive's order;
// none when it cannot be read whole.
inline std::vector<ZipEntry> GeneratedSkinEntries()
{
    const std::string strArchive =
        ReadFile(std::filesystem::path(TAMBORO_BINARY_DIR) / "generated" / "skin" / "skins" / "Default.tamboroskin");
    bool bOk = false;
    Util::ZipReader zip(uint32_t(strArchive.size()), reinterpret_cast<const uint8_t*>(strArchive.data()), &bOk);
    std::vector<String> names;
    zip.GetFileNames(names);
    std::vector<ZipEntry> entries;
    for (const String& strName : names)
    {
        std::vector<uint8_t> data;
        // One unreadable entry discards those already collected, so callers never get a partial
        // skin.
        if (!bOk || !zip.ReadFile(strName, data, true))
            return {};
        entries.push_back({strName.GetCString(), std::string(data.begin(), data.end())});
    }
    return entries;
}

// A skin description with the standard declaration and root around the entries.
inline std::string Description(const std::string& strEntries)
{
    // The entries are inserted unescaped, which lets a test pass malformed or deeply nested XML.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin SkinVersion=\"1\">\n" + strEntries + "\n</Skin>\n";
}
} // namespace SkinFixtures
