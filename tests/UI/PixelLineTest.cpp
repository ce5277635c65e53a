/*
 * Draws lines into a small pixel array in memory and checks which pixels change and to what value.
 * Canvas::Line hands the call to the aliased or the antialiased routine, Changed collects the
 * touched coordinates, and GreyAt supplies the expected shade of a blended pixel. Each test starts
 * from a new black canvas, so whatever differs from the background was drawn by that test.
 */
#include "UI/PixelLine.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace
{
// Changed finds drawn pixels by comparing with this word, so a line that stores 0 would go
// unnoticed.
constexpr uint32_t kBackground = 0x00000000;
constexpr uint32_t kWhite = 0x00FFFFFF;

struct Canvas
{
    static constexpr int32_t kSize = 16;
    // Four words wider than the visible row, so a routine stepping by the width instead of the
    // stride would land on wrong pixels. Pixel (3,2) is word 2 * 20 + 3 = 43.
    static constexpr int32_t kStride = 20;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kStride * kSize, kBackground);

    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y * kStride + x)]; }
    std::set<std::pair<int32_t, int32_t>> Changed() const
    {
        std::set<std::pair<int32_t, int32_t>> changed;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
                if (At(x, y) != kBackground)
                    changed.insert({x, y});
        return changed;
    }
    // The default clip covers the whole canvas with inclusive edges, 0 to 15 in both directions.
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c, uint8_t t, bool bAA,
              Rect clip = Rect(0, kSize - 1, 0, kSize - 1))
    {
        if (bAA)
            UI::DrawLinePixelsAA(pixels.data(), kStride, clip, x0, y0, x1, y1, c, t);
        else
            UI::DrawLinePixels(pixels.data(), kStride, clip, x0, y0, x1, y1, c, t);
    }
};

// The grey level that a blend (B1) of white over black at transparency w gives.
uint32_t GreyAt(uint32_t w)
{
    // For w = 113 this is (142 * 255 + 128) >> 8 = 141. For w = 0 it gives 254, not 255, so the
    // fully opaque pixels are compared with kWhite instead.
    const uint32_t v = ((255 - w) * 255 + 128) >> 8;
    return v << 16 | v << 8 | v;
}

TEST(PixelLineTest, AliasedLinePlotsTheDdaPixels)
{
    Canvas canvas;
    // y grows by a third per column: 0, 0.33, 0.67 and 1 round to rows 0, 0, 1 and 1. At
    // transparency 0 the colour word is stored whole, high byte included.
    canvas.Line(0, 0, 3, 1, 0x80FFFFFF, 0, false);
    const std::set<std::pair<int32_t, int32_t>> expected{{0, 0}, {1, 0}, {2, 1}, {3, 1}};
    EXPECT_EQ(canvas.Changed(), expected);
    EXPECT_EQ(canvas.At(2, 1), 0x80FFFFFFu);

    Canvas reversed;
    reversed.Line(3, 1, 0, 0, kWhite, 0, false);
    EXPECT_EQ(reversed.Changed().size(), 4u);
}

TEST(PixelLineTest, StraightAliasedLinesAreFillsWhileDiagonalsBlendPerPixel)
{
    Canvas canvas;
    // Both straight lines run from the larger coordinate to the smaller, so the end points may
    // come in either order.
    canvas.Line(5, 2, 1, 2, kWhite, 128, false);
    canvas.Line(8, 9, 8, 4, kWhite, 128, false);
    canvas.Line(10, 10, 13, 13, kWhite, 128, false);
    for (int32_t x = 1; x <= 5; ++x)
        EXPECT_EQ(canvas.At(x, 2), 0x00808080u) << x; // fill blend: 255 * 128 / 255
    EXPECT_EQ(canvas.At(8, 4), 0x00808080u);
    EXPECT_EQ(canvas.At(8, 9), 0x00808080u);
    EXPECT_EQ(canvas.At(12, 12), 0x007F7F7Fu); // weighted blend: (127 * 255 + 128) >> 8
    // Five pixels in row 2, six in column 8 from row 4 to 9, and four on the diagonal, with none
    // shared.
    EXPECT_EQ(canvas.Changed().size(), 5u + 6u + 4u);
}

TEST(PixelLineTest, AliasedLineKeepsInsideTheClip)
{
    Canvas canvas;
    // The clip admits columns 4 to 7 and all rows, which leaves four of the sixteen diagonal
    // pixels, still in their unclipped places.
    canvas.Line(0, 0, 15, 15, kWhite, 0, false, Rect(4, 7, 0, 15));
    const std::set<std::pair<int32_t, int32_t>> expected{{4, 4}, {5, 5}, {6, 6}, {7, 7}};
    EXPECT_EQ(canvas.Changed(), expected);
}

TEST(PixelLineTest, AntialiasedHorizontalLineFadesItsNeighbours)
{
    Canvas canvas;
    canvas.Line(2, 5, 9, 5, 0x00FFFFFF, 0, true);
    for (int32_t x = 2; x <= 9; ++x)
    {
        EXPECT_EQ(canvas.At(x, 5), kWhite) << x;
        // Distance 1: transparency 255 * (2/3)^2 = 113.
        EXPECT_EQ(canvas.At(x, 4), GreyAt(113)) << x;
        EXPECT_EQ(canvas.At(x, 6), GreyAt(113)) << x;
    }
    // Eight columns times three rows; the line has no extra shaded pixel beyond either end.
    EXPECT_EQ(canvas.Changed().size(), 24u);
}

TEST(PixelLineTest, AntialiasedDiagonalShadesItsSidesByTheirDistance)
{
    Canvas canvas;
    canvas.Line(3, 3, 10, 10, kWhite, 0, true);
    for (int32_t i = 3; i <= 10; ++i)
    {
        EXPECT_EQ(canvas.At(i, i), kWhite);
        // Distance 1/sqrt(2): transparency trunc(255 * 2/9) = 56.
        EXPECT_EQ(canvas.At(i + 1, i), GreyAt(56)) << i;
        EXPECT_EQ(canvas.At(i - 1, i), GreyAt(56)) << i;
    }
}

TEST(PixelLineTest, AntialiasedPointShadesItselfAndItsSidesAtTheGivenTransparency)
{
    Canvas canvas;
    // With equal end points there is no direction to shade along; the left and right neighbours
    // get the line's own transparency, and the rows above and below stay untouched.
    canvas.Line(6, 6, 6, 6, kWhite, 40, true);
    const std::set<std::pair<int32_t, int32_t>> expected{{5, 6}, {6, 6}, {7, 6}};
    EXPECT_EQ(canvas.Changed(), expected);
    EXPECT_EQ(canvas.At(5, 6), GreyAt(40));
    EXPECT_EQ(canvas.At(7, 6), GreyAt(40));
}

TEST(PixelLineTest, AntialiasedLineOnTheClipEdgeDrawsItsInsidePixels)
{
    Canvas canvas;
    // The clip is one row high, so the shaded rows -1 and 1 must be dropped. Row -1 would lie
    // before the start of the pixel array.
    canvas.Line(0, 0, 15, 0, kWhite, 0, true, Rect(0, 15, 0, 0));
    EXPECT_EQ(canvas.Changed().size(), 16u);
    EXPECT_EQ(canvas.At(15, 0), kWhite);
}
} // namespace
