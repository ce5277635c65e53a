#pragma once

// Screenshots of widget tests: the frame's content as the fake screen shows it, compared
// with a golden picture that the test builds from its own expectations (background, filled
// and blended rectangles, images laid with a transparency), using the blend definition
// written out per channel here rather than the packed drawing code. Both pictures are
// written as PNG under build/<preset>/screenshots/<area>/, and a difference picture too
// when they disagree.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/Image.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/PngEncoder.h"
#include "UI/Rect.h"
#include "BuildPaths.h"

namespace WidgetShot
{
// 0x00RRGGBB pixels, row by row.
struct Picture
{
    Size size;
    std::vector<uint32_t> pixels;

    Picture(const Size& s, uint32_t uFill) : size(s), pixels(size_t(s.width) * size_t(s.height), uFill & 0xFFFFFF) {}
    uint32_t& At(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(size.width) + size_t(x)]; }
    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(size.width) + size_t(x)]; }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < size.width && y < size.height; }

    // One channel of d under s with transparency t: (t*d + (255 - t)*s) / 255.
    static uint32_t Mix(uint32_t d, uint32_t s, uint32_t t)
    {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8)
        {
            const uint32_t dc = (d >> shift) & 0xFF;
            const uint32_t sc = (s >> shift) & 0xFF;
            out |= ((t * dc + (255 - t) * sc + 127) / 255) << shift;
        }
        return out;
    }

    // The rectangle (clipped to the picture and to clip) in colour, transparency t.
    void Blend(const Rect& rect, uint32_t uColour, uint32_t t, const Rect& clip = Rect(0, 1 << 20, 0, 1 << 20))
    {
        for (int32_t y = std::max(rect.top, clip.top); y <= std::min(rect.bottom, clip.bottom); ++y)
            for (int32_t x = std::max(rect.left, clip.left); x <= std::min(rect.right, clip.right); ++x)
                if (Contains(x, y))
                    At(x, y) = Mix(At(x, y), uColour & 0xFFFFFF, t);
    }
    void Fill(const Rect& rect, uint32_t uColour) { Blend(rect, uColour, 0); }
    // The outline of rect, one pixel wide.
    void Outline(const Rect& rect, uint32_t uColour)
    {
        Fill(Rect(rect.left, rect.right, rect.top, rect.top), uColour);
        Fill(Rect(rect.left, rect.right, rect.bottom, rect.bottom), uColour);
        Fill(Rect(rect.left, rect.left, rect.top, rect.bottom), uColour);
        Fill(Rect(rect.right, rect.right, rect.top, rect.bottom), uColour);
    }
    // The whole image at pt with the level t; a pixel's own transparency (when the image has
    // the flag) and t combine as opacities multiply.
    void Lay(const UI::Image& image, const Point& pt, uint32_t t)
    {
        const UI::ImageData& data = *image;
        for (int32_t y = 0; y < data.height; ++y)
            for (int32_t x = 0; x < data.width; ++x)
            {
                if (!Contains(pt.x + x, pt.y + y))
                    continue;
                const uint32_t s = data.Row(y)[x];
                const uint32_t ts = data.hasTransparency ? s >> 24 : 0;
                const uint32_t opacity = (255 - ts) * (255 - t); // of 255 * 255
                const uint32_t tEff = 255 - (opacity + 127) / 255;
                At(pt.x + x, pt.y + y) = Mix(At(pt.x + x, pt.y + y), s & 0xFFFFFF, tEff);
            }
    }
};

// The frame's content area of the host's native window, as the screen shows it.
inline Picture Grab(const UI::Native::HeadlessWindowSystem& system, const UI::Native::HeadlessHost& host)
{
    const Rect content = system.GetContentBounds(host.GetNativeWindow());
    Picture picture(content.GetSize(), 0);
    for (int32_t y = 0; y < content.Height(); ++y)
        for (int32_t x = 0; x < content.Width(); ++x)
            picture.At(x, y) = system.GetScreenPixel(Point(content.left + x, content.top + y)) & 0xFFFFFF;
    return picture;
}

inline std::filesystem::path Folder(const std::string& strArea)
{
    const std::filesystem::path dir = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots" / strArea;
    std::filesystem::create_directories(dir);
    return dir;
}

inline bool Write(const std::filesystem::path& path, const Picture& picture)
{
    return UI::WritePngFile(path.c_str(), picture.pixels.data(), picture.size.width, picture.size, false);
}

// Writes <name>.png and <name>-golden.png (and <name>-diff.png when they differ) and
// expects every channel within the tolerance; reports the first pixels that differ.
inline void ExpectMatches(const Picture& actual, const Picture& golden, const std::string& strArea,
                          const std::string& strName, uint32_t uTolerance = 2)
{
    const std::filesystem::path dir = Folder(strArea);
    ASSERT_TRUE(Write(dir / (strName + ".png"), actual));
    ASSERT_TRUE(Write(dir / (strName + "-golden.png"), golden));
    ASSERT_EQ(actual.size, golden.size);
    Picture diff(actual.size, 0xFFFFFF);
    size_t uDiffering = 0;
    for (int32_t y = 0; y < actual.size.height; ++y)
        for (int32_t x = 0; x < actual.size.width; ++x)
        {
            const uint32_t a = actual.At(x, y);
            const uint32_t g = golden.At(x, y);
            uint32_t uWorst = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                uWorst =
                    std::max<uint32_t>(uWorst, uint32_t(std::abs(int((a >> shift) & 0xFF) - int((g >> shift) & 0xFF))));
            if (uWorst <= uTolerance)
                continue;
            diff.At(x, y) = 0xFF0000;
            if (uDiffering++ < 5)
                ADD_FAILURE() << strName << ": pixel (" << x << ", " << y << ") is " << std::hex << a << ", expected "
                              << g;
        }
    if (uDiffering)
    {
        Write(dir / (strName + "-diff.png"), diff);
        ADD_FAILURE() << strName << ": " << uDiffering << " pixels differ from the golden picture";
    }
}
} // namespace WidgetShot
