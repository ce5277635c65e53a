/*
 * Compares a rendered picture pixel by pixel with a stored PNG. The picture and an opaque preview
 * are written before the comparison, so they are there to look at when it fails. A failed ASSERT
 * leaves only ExpectGolden, and the calling test goes on.
 */
#pragma once

#include "UI/ImageData.h"
#include "UI/PngDecoder.h"
#include "UI/PngEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "BuildPaths.h"

namespace DisplayTest
{
// Compares a picture with tests/host/display/golden/<name>.png, transparency included.
// The picture is also written to build/.../screenshots/display/<name>.png, to be looked at;
// with TAMBORO_UPDATE_GOLDEN set in the environment it becomes the golden.
inline void ExpectGolden(const UI::ImageData& image, const std::string& strName)
{
    const std::filesystem::path golden =
        std::filesystem::path(TAMBORO_SOURCE_DIR) / "tests" / "host" / "display" / "golden" / (strName + ".png");
    const std::filesystem::path shots = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots" / "display";
    std::filesystem::create_directories(shots);
    const Size size{image.width, image.height};
    ASSERT_TRUE(UI::WritePngFile((shots / (strName + ".png")).c_str(), image.Data(), image.stride, size, true));
    // Over the display frame's dark background, as an editor would show it.
    std::vector<uint32_t> preview(std::size_t(size.width) * size.height);
    for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = 0; x < size.width; ++x)
        {
            const uint32_t p = image.Row(y)[x];
            const uint32_t t = p >> 24;
            uint32_t out = 0;
            // The top byte t weighs the background and 255 - t the colour, channel by channel.
            // With t = 128, a background of 0x40 and a colour of 200 this gives (128 * 64 + 127 *
            // 200) / 255 = 131.
            for (const int shift : {0, 8, 16})
                out |= ((t * ((0x203040u >> shift) & 0xFFu) + (255 - t) * ((p >> shift) & 0xFFu)) / 255) << shift;
            preview[std::size_t(y) * size.width + x] = out;
        }
    ASSERT_TRUE(
        UI::WritePngFile((shots / (strName + "-preview.png")).c_str(), preview.data(), size.width, size, false));
    // Being set is enough, whatever the value. The new golden is then read back and compared like
    // any other, which also checks that the picture survives encoding and decoding.
    if (std::getenv("TAMBORO_UPDATE_GOLDEN"))
    {
        ASSERT_TRUE(UI::WritePngFile(golden.c_str(), image.Data(), image.stride, size, true));
    }

    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "no golden " << golden;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const UI::Image expected = UI::DecodePngFromMemory(uint32_t(bytes.size()), bytes.data());
    ASSERT_FALSE(expected.IsEmpty()) << golden;
    // Must hold before the loop, which reads both images with the same coordinates.
    ASSERT_EQ(expected.GetSize(), size) << strName;
    // Counts all differing pixels but prints just the first three, so that a wholly different
    // picture does not flood the log.
    std::size_t nDifferent = 0;
    for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = 0; x < size.width; ++x)
            if (expected->Row(y)[x] != image.Row(y)[x] && ++nDifferent <= 3)
                ADD_FAILURE() << strName << ": pixel " << x << "," << y << " is " << std::hex << image.Row(y)[x]
                              << ", the golden " << expected->Row(y)[x];
    EXPECT_EQ(nDifferent, 0u) << strName;
}
} // namespace DisplayTest
