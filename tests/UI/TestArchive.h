#pragma once

// The resource archive of the UI tests. The process's archive loads once, so every suite
// that needs resource images loads this one archive, with the same entries whichever test
// runs first: the PNG fixtures of an encoder of their own (python3's zlib and struct) under
// "Skin/", and the widget tests' images under "Widgets/".

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "UI/Image.h"
#include "UI/PngEncoder.h"
#include "Util/ResourceArchive.h"
#include "support/TestSupport.h"
#include "BuildPaths.h"

namespace TestArchive
{
using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixtures by file name; empty when python3 is missing.
inline const std::map<std::string, Bytes>& Fixtures()
{
    static const std::map<std::string, Bytes> s_files = [] {
        std::map<std::string, Bytes> files;
        TestSupport::TempDir dir;
        const std::string strScript = std::string(TAMBORO_SOURCE_DIR) + "/tests/UI/fixtures/write_pngs.py";
        if (TestSupport::RunCommand("python3 '" + strScript + "' '" + dir.Str() + "'") != 0)
            return files;
        for (const char* pszName :
             {"rgb.png", "grey.png", "rgba.png", "grey_alpha.png", "palette_trns.png", "grey_1bit.png", "rgb_16bit.png",
              "huge.png", "claims_16384.png", "claims_4096.png", "claims_4096_interlaced.png", "long_text_chunk.png",
              "long_private_chunk.png", "long_profile_chunk.png", "interlaced.png", "interlaced_twin.png", "large.png"})
            files[pszName] = ReadFile(dir.Path() / pszName);
        return files;
    }();
    return s_files;
}

// The widget images: a pad face of size with a one-pixel border, opaque.
inline UI::Image Pad(const Size& size, Color face, Color border)
{
    UI::Image image = UI::Image::Create(size);
    for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = 0; x < size.width; ++x)
        {
            const bool bEdge = x == 0 || y == 0 || x == size.width - 1 || y == size.height - 1;
            image->Row(y)[x] = bEdge ? border : face;
        }
    return image;
}

// The images the archive holds under "Widgets/" (names without the folder), as drawn.
inline const std::map<std::string, UI::Image>& WidgetImages()
{
    static const std::map<std::string, UI::Image> s_images = {
        {"PadNormal.png", Pad(Size(30, 16), 0x2E3A4C, 0x8A9BB4)},
        {"PadPressed.png", Pad(Size(30, 16), 0xF2A93B, 0x5A3A08)},
        {"Background.png", Pad(Size(64, 40), 0x1B2430, 0x3D8EF0)},
    };
    return s_images;
}

inline std::string LE32(uint32_t u)
{
    return {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
}

// Loads the process's archive with every entry; true when it holds them.
inline bool Load()
{
    std::vector<std::pair<std::string, Bytes>> entries = {
        {"Skin/Knob.png", Fixtures().at("rgba.png")},
        {"Skin/knob.png", Fixtures().at("grey.png")},
        {"Skin/Broken.png", Bytes(40, 7)},
    };
    TestSupport::TempDir dir;
    for (const auto& [strName, image] : WidgetImages())
    {
        const std::filesystem::path path = dir.Path() / strName;
        if (!UI::WritePngFile(path.c_str(), image->Data(), image->stride, image.GetSize(), false))
            return false;
        entries.emplace_back("Widgets/" + strName, ReadFile(path));
    }
    size_t uIndexSize = 1;
    for (const auto& entry : entries)
        uIndexSize += entry.first.size() + 1 + 8;
    std::string strIndex, strData;
    for (const auto& entry : entries)
    {
        strIndex += entry.first + std::string(1, '\0') + LE32(uint32_t(uIndexSize + strData.size())) +
                    LE32(uint32_t(entry.second.size()));
        strData.append(entry.second.begin(), entry.second.end());
    }
    const std::string strArchive = strIndex + std::string(1, '\0') + strData;
    return Util::ResourceArchive::Get().LoadBytes(Bytes(strArchive.begin(), strArchive.end()));
}
} // namespace TestArchive
