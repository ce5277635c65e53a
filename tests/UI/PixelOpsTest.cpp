/*
 * Checks the pixel routines for blending, filling, framing, scaling, clipping and blitting, and
 * the random number generator, against results worked out independently. Surface supplies a raw
 * pixel array whose stride can exceed its width, and B1, B2 and B3 spell out three different blend
 * roundings one channel at a time. The tests run a routine on a Surface and compare the stored
 * words with those formulas or with fixed values. Random inputs come from fixed seeds, so a
 * failure repeats on the next run.
 */
#include "UI/Image.h"
#include "UI/PixelBuffer.h"
#include "UI/PixelOps.h"
#include "UI/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// A plain surface of width x height pixels with a stride of its own.
struct Surface
{
    int32_t iWidth, iHeight, iStride;
    std::vector<uint32_t> pixels;

    // The padding makes the stride differ from the width by default, so a mix-up of the two shows.
    // The vector is sized by the stride, padding included.
    Surface(int32_t w, int32_t h, uint32_t uFill, int32_t iPad = 3)
        : iWidth(w)
        , iHeight(h)
        , iStride(w + iPad)
        , pixels(size_t(w + iPad) * size_t(h), uFill)
    {
    }
    uint32_t* Data() { return pixels.data(); }
    uint32_t& At(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(iStride) + size_t(x)]; }
    // Edges are inclusive and in the order left, right, top, bottom; the padding columns stay
    // outside.
    Rect Bounds() const { return {0, iWidth - 1, 0, iHeight - 1}; }
};

// The blends written out per channel, straight from their definitions.
uint32_t PerChannel(uint32_t a, uint32_t b, uint32_t (*f)(uint32_t, uint32_t, uint32_t), uint32_t w)
{
    uint32_t out = 0;
    // The shifts stop at 16, so the high byte of the result is 0 whatever the inputs held there.
    for (int iShift = 0; iShift <= 16; iShift += 8)
        out |= (f((a >> iShift) & 0xFF, (b >> iShift) & 0xFF, w) & 0xFF) << iShift;
    return out;
}
uint32_t B1(uint32_t d, uint32_t s, uint32_t w)
{
    // Here w weighs the destination. The weights add up to 255 but the sum is divided by 256, so
    // white over white at 128 gives (255 * 255 + 128) >> 8 = 254.
    return PerChannel(
        d, s, [](uint32_t dc, uint32_t sc, uint32_t wt) { return (wt * dc + (255 - wt) * sc + 128) >> 8; }, w);
}
uint32_t B2(uint32_t d, uint32_t c, uint32_t t)
{
    // These weights add up to 256, so blending a colour onto itself leaves it unchanged, unlike
    // B1.
    return PerChannel(
        d, c, [](uint32_t dc, uint32_t cc, uint32_t tt) { return (tt * dc + (256 - tt) * cc + 128) >> 8; }, t);
}
uint32_t B3(uint32_t d, uint32_t c, uint32_t t)
{
    // The two quotients are truncated separately and their weights add up to 256 over 255, so the
    // sum can pass 255. White over white at 128 gives 128 + 128 = 256, which std::min holds at
    // 255.
    return PerChannel(
        d, c,
        [](uint32_t dc, uint32_t cc, uint32_t tt) { return std::min(255u, dc * tt / 255 + cc * (256 - tt) / 255); }, t);
}

TEST(PixelOpsTest, WeightedBlendMatchesItsPerChannelDefinition)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i)
    {
        // The weight runs from 1 to 254, because 0 and 255 do not follow the formula: 0 stores the
        // source word whole and 255 leaves the pixel alone, as checked below.
        const uint32_t d = rng(), s = rng(), w = 1 + rng() % 254;
        uint32_t pixel = d;
        UI::BlendPixel(pixel, s, w);
        ASSERT_EQ(pixel, B1(d, s, w)) << std::hex << d << " " << s << " " << std::dec << w;
    }
    uint32_t white = 0xFFFFFF;
    UI::BlendPixel(white, 0xFFFFFF, 128);
    EXPECT_EQ(white, 0xFEFEFEu);
    uint32_t stored = 0x123456;
    UI::BlendPixel(stored, 0x80ABCDEF, 0);
    EXPECT_EQ(stored, 0x80ABCDEFu);
    UI::BlendPixel(stored, 0x00FFFFFF, 255);
    EXPECT_EQ(stored, 0x80ABCDEFu);
}

TEST(PixelOpsTest, BlendFillSaturatesAndTouchesOnlyTheClippedRect)
{
    Surface white(4, 4, 0x00FFFFFF);
    // The rectangle reaches far past the 4 by 4 surface; its overlap with the clip is columns and
    // rows 1 to 2.
    UI::BlendFillPixels(white.Data(), white.iStride, Rect(1, 10, 1, 10), Rect(0, 2, 0, 2), 0x00FFFFFF, 128);
    EXPECT_EQ(white.At(1, 1), 0x00FFFFFFu);
    Surface black(4, 4, 0x7F000000);
    UI::BlendFillPixels(black.Data(), black.iStride, Rect(1, 10, 1, 10), Rect(0, 2, 0, 2), 0x00FFFFFF, 128);
    // A blended pixel loses its high byte, while (3,3) outside the clip and (0,0) outside the
    // rectangle keep their 0x7F.
    EXPECT_EQ(black.At(2, 2), 0x00808080u);
    EXPECT_EQ(black.At(3, 3), 0x7F000000u);
    EXPECT_EQ(black.At(0, 0), 0x7F000000u);

    std::mt19937 rng(3);
    for (int i = 0; i < 5000; ++i)
    {
        Surface one(1, 1, rng());
        const uint32_t d = one.At(0, 0), c = rng(), t = 1 + rng() % 254;
        UI::BlendFillPixels(one.Data(), one.iStride, one.Bounds(), one.Bounds(), c, uint8_t(t));
        ASSERT_EQ(one.At(0, 0), B3(d, c, t));
    }
}

TEST(PixelOpsTest, FillExtremesStoreTheWordOrLeaveThePixel)
{
    Surface s(3, 3, 0x11223344);
    UI::BlendFillPixels(s.Data(), s.iStride, Rect(0, 0, 0, 2), s.Bounds(), 0x80FFFFFF, 0);
    EXPECT_EQ(s.At(0, 2), 0x80FFFFFFu);
    UI::BlendFillPixels(s.Data(), s.iStride, Rect(1, 1, 0, 2), s.Bounds(), 0x80FFFFFF, 255);
    EXPECT_EQ(s.At(1, 1), 0x11223344u);
    // Left is greater than right, so the rectangle is empty and nothing may be written.
    UI::FillPixels(s.Data(), s.iStride, Rect(2, 1, 0, 2), s.Bounds(), 0);
    EXPECT_EQ(s.At(2, 0), 0x11223344u);
}

TEST(PixelOpsTest, FrameWritesEachOutlinePixelOnce)
{
    const uint32_t d = 0x00102030, c = 0x00F0E0D0;
    Surface s(8, 8, d);
    // Corners belong to two edges and must still be blended once. For the channel 0x10 under 0xF0
    // one pass gives 128, and a second would give 184.
    UI::FrameRectPixels(s.Data(), s.iStride, Rect(1, 5, 2, 6), s.Bounds(), c, 128);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            const bool bOutline = (x >= 1 && x <= 5 && (y == 2 || y == 6)) || (y >= 2 && y <= 6 && (x == 1 || x == 5));
            ASSERT_EQ(s.At(x, y), bOutline ? B2(d, c, 128) : d) << x << "," << y;
        }

    Surface line(8, 3, d);
    // With a single row the top and bottom edges coincide, and with a single column further down
    // the left and right ones do; neither may be blended twice.
    UI::FrameRectPixels(line.Data(), line.iStride, Rect(1, 6, 1, 1), line.Bounds(), c, 128);
    EXPECT_EQ(line.At(1, 1), B2(d, c, 128));
    EXPECT_EQ(line.At(4, 1), B2(d, c, 128));
    EXPECT_EQ(line.At(4, 0), d);

    Surface column(3, 8, d);
    UI::FrameRectPixels(column.Data(), column.iStride, Rect(1, 1, 1, 6), column.Bounds(), c, 128);
    EXPECT_EQ(column.At(1, 1), B2(d, c, 128));
    EXPECT_EQ(column.At(1, 3), B2(d, c, 128));
}

TEST(PixelOpsTest, FrameCutByTheClipKeepsOnlyItsOwnEdges)
{
    Surface s(10, 10, 0);
    // The rect's top lies above the clip: no top row, and the side columns reach the clip's top.
    UI::FrameRectPixels(s.Data(), s.iStride, Rect(2, 7, -3, 5), Rect(0, 9, 1, 9), 0x80ABCDEF, 0);
    EXPECT_EQ(s.At(2, 1), 0x80ABCDEFu);
    EXPECT_EQ(s.At(7, 1), 0x80ABCDEFu);
    EXPECT_EQ(s.At(4, 1), 0u);
    EXPECT_EQ(s.At(4, 5), 0x80ABCDEFu);
    EXPECT_EQ(s.At(2, 5), 0x80ABCDEFu);
    EXPECT_EQ(s.At(2, 0), 0u);
}

TEST(PixelOpsTest, ScaleAndSaturatedAdd)
{
    Surface s(2, 1, 0xFFFF8001);
    // Covers the first pixel alone. The results match channel * 128 / 255 truncated: 255 gives
    // 128, 128 gives 64, 1 gives 0, and the high byte is cleared.
    UI::ScalePixels(128, s.Data(), s.iStride, 1, 1);
    EXPECT_EQ(s.At(0, 0), 0x00804000u);
    // In the first pixel 0x80 + 0x90 exceeds a byte and stops at 0xFF without carrying into the
    // high byte. The second pixel was not scaled, so it still starts from 0xFFFF8001.
    UI::AddPixelsSaturated(0x00900001, s.Data(), s.iStride, 2, 1);
    EXPECT_EQ(s.At(0, 0), 0x00FF4001u);
    EXPECT_EQ(s.At(1, 0), 0x00FF8002u);
}

TEST(PixelOpsTest, ClipBlitRectsMovesBothRectsTogether)
{
    Rect src(-5, 14, -5, 14);
    Rect dst(10, 29, 10, 29);
    // Five source columns and rows lie before 0, so both rectangles lose five at the left and top
    // and stay 15 by 15.
    UI::ClipBlitRects(src, dst, Size(30, 30), Size(100, 100), UI::BlitClip());
    EXPECT_EQ(src, Rect(0, 14, 0, 14));
    EXPECT_EQ(dst, Rect(15, 29, 15, 29));

    src = Rect(0, 9, 0, 9);
    dst = Rect(-2, 7, 3, 12);
    // Cutting two columns on the left and three on the right takes the destination from -2..7 to
    // 0..4 and the source from 0..9 to 2..6. Rows 3..12 end at 5, leaving source rows 0..2.
    UI::ClipBlitRects(src, dst, Size(10, 10), Size(100, 100), UI::BlitClip{Rect(0, 4, 0, 5), true});
    EXPECT_EQ(dst, Rect(0, 4, 3, 5));
    EXPECT_EQ(src, Rect(2, 6, 0, 2));

    src = Rect(0, 9, 0, 9);
    dst = Rect(50, 59, 0, 9);
    UI::ClipBlitRects(src, dst, Size(10, 10), Size(20, 20), UI::BlitClip());
    EXPECT_TRUE(dst.IsEmpty());
}

// The three composite modes against their definitions.
TEST(PixelOpsTest, BlendBlitChoosesCopySourceOrCombinedTransparency)
{
    // The high byte is each pixel's transparency: 0 is opaque, 0xFF invisible, and 0x80 and 0x40
    // lie between.
    const uint32_t src[] = {0x00112233, 0x80445566, 0xFF778899, 0x40AABBCC};
    const uint32_t dstFill = 0x00F0F0F0;
    auto blit = [&](bool bSrcT, uint8_t t) {
        Surface d(4, 1, dstFill);
        UI::BlendBlit(bSrcT, src, 4, Rect(0, 3, 0, 0), d.Data(), d.iStride, Point(0, 0), t, false);
        return d;
    };

    Surface copy = blit(false, 0);
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(copy.At(x, 0), src[x]);

    Surface own = blit(true, 0);
    EXPECT_EQ(own.At(0, 0), src[0]);
    EXPECT_EQ(own.At(1, 0), B1(dstFill, src[1], 0x80));
    EXPECT_EQ(own.At(2, 0), dstFill);
    EXPECT_EQ(own.At(3, 0), B1(dstFill, src[3], 0x40));

    // Once the overall transparency is not 0, the flag makes no difference: the source's own
    // transparency counts either way.
    for (bool bSrcT : {false, true})
    {
        Surface one = blit(bSrcT, 1);
        for (int32_t x = 0; x < 4; ++x)
        {
            const uint32_t z = src[x] >> 24;
            // The combination z + t - z * t / 255 with t = 1. For z = 0x40 it is 64.75, rounded to
            // 65; for z = 255 it stays 255 and the destination must remain.
            const uint32_t t = uint32_t(std::lround(double(z) + 1.0 - double(z) / 255.0));
            EXPECT_EQ(one.At(x, 0), t >= 255 ? dstFill : B1(dstFill, src[x], t)) << x;
        }
        Surface none = blit(bSrcT, 255);
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(none.At(x, 0), dstFill);
    }
}

TEST(PixelOpsTest, DitheredBlendStaysWithinOneStepOfThePlainBlend)
{
    std::vector<uint32_t> src(64);
    std::mt19937 rng(11);
    for (uint32_t& p : src)
        p = rng();
    Surface plain(64, 1, 0x00808080), dithered(64, 1, 0x00808080);
    UI::BlendBlit(true, src.data(), 64, Rect(0, 63, 0, 0), plain.Data(), plain.iStride, Point(0, 0), 0, false);
    // Same source and same starting surface as the plain blend, so the dithering is the one
    // difference between the two results.
    UI::BlendBlit(true, src.data(), 64, Rect(0, 63, 0, 0), dithered.Data(), dithered.iStride, Point(0, 0), 0, true);
    for (int32_t x = 0; x < 64; ++x)
        for (int iShift = 0; iShift < 32; iShift += 8)
        {
            const int a = int((plain.At(x, 0) >> iShift) & 0xFF);
            const int b = int((dithered.At(x, 0) >> iShift) & 0xFF);
            EXPECT_LE(std::abs(a - b), 1) << x;
        }
}

TEST(PixelOpsTest, BlendBlitCutsRectanglesReachingOutsideTheStrides)
{
    const std::vector<uint32_t> src(16, 0x00ABCDEF);
    // No padding here, so the stride of 4 is also the real width and a write past it would spill
    // into the next row.
    Surface d(4, 4, 0, 0);
    // Source columns -2..5 of a 4-wide source, placed at x = 1: columns 0..3 land at 3..4
    // only as far as the destination stride allows.
    UI::BlendBlit(false, src.data(), 4, Rect(-2, 5, 0, 1), d.Data(), d.iStride, Point(1, 1), 0, false);
    // Source column 0 lands at 1 + 2 = 3 and column 1 would already land at 4, so x = 3 alone is
    // written, on rows 1 and 2.
    EXPECT_EQ(d.At(3, 1), 0x00ABCDEFu);
    EXPECT_EQ(d.At(2, 1), 0u);
    EXPECT_EQ(d.At(3, 2), 0x00ABCDEFu);
    EXPECT_EQ(d.At(3, 3), 0u);
}

TEST(PixelOpsTest, LayerMergeWeightsByOpacity)
{
    struct Case
    {
        uint32_t s, d, expected;
    };
    // In the last case the source's share is 255 * 127 / (127 + 191), about 102. Red becomes (102
    // * 255 + 128) >> 8 = 0x66 and blue (153 * 255 + 128) >> 8 = 0x98. The high byte of each
    // result is the smaller of the two transparencies.
    const Case cases[] = {
        {0x00FFFFFF, 0xFF000000, 0x00FEFEFE}, // opaque over invisible
        {0x00123456, 0x00ABCDEF, 0x00123456}, // both opaque: the source
        {0xFF123456, 0xFFABCDEF, 0xFF123456}, // both invisible: the source
        {0x80FF0000, 0x400000FF, 0x40660098}, // opacities 127 over 191: weights 102 and 153
    };
    for (const Case& c : cases)
    {
        Surface d(1, 1, c.d);
        UI::BlendBlitVariant(&c.s, 1, Rect(0, 0, 0, 0), d.Data(), d.iStride, Point(0, 0));
        EXPECT_EQ(d.At(0, 0), c.expected) << std::hex << c.s << " over " << c.d;
    }
}

TEST(PixelOpsTest, BlitFamilyClipsToTheClipRecord)
{
    UI::Image image(Size(4, 4), 0x00FF0000);
    SharedPtr<UI::PixelBuffer> buffer(new UI::PixelBuffer(Size(8, 8)));
    std::fill_n(buffer->GetData(), buffer->GetStride() * 8, 0u);
    // The image would cover columns and rows 2 to 5; the clip ends at column 3, so two of its four
    // columns arrive.
    UI::BlitImageHandle(image, Rect(0, 3, 0, 3), buffer, Point(2, 2), 0, UI::BlitClip{Rect(0, 3, 0, 7), true});
    const auto at = [&](int x, int y) { return buffer->GetData()[y * buffer->GetStride() + x]; };
    EXPECT_EQ(at(3, 5), 0x00FF0000u);
    EXPECT_EQ(at(4, 5), 0u);
    EXPECT_EQ(at(2, 1), 0u);

    UI::Image target(Size(2, 2), 0);
    // Reads back the red pixels written by the blit above, so the two steps must stay in this
    // order. Target pixel (1,1) comes from buffer pixel (3,3).
    UI::BlitBufferToImage(buffer, Rect(2, 3, 2, 3), target, Point(0, 0), false, 0, UI::BlitClip());
    EXPECT_EQ(target->Row(1)[1], 0x00FF0000u);
}

TEST(RandomTest, FollowsTheLinearCongruentialSequence)
{
    UI::Random random(0u);
    EXPECT_EQ(random.Next(), 38);
    int32_t iExpected = 38;
    for (int i = 0; i < 100; ++i)
    {
        // Each step starts from the previous 15-bit result, not from a wider hidden state: 38
        // leads to (38 * 214013 + 2531011) >> 16 = 162. Unsigned arithmetic keeps the wrap-around
        // defined.
        iExpected = int32_t(((uint32_t(iExpected) * 214013u + 2531011u) >> 16) & 0x7FFF);
        const float f = random.NextFloat();
        // The divisor is the largest value the mask allows, so 1.0 itself can occur.
        EXPECT_FLOAT_EQ(f, float(iExpected) * (1.0f / 32767.0f));
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
}
} // namespace
