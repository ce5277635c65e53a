/*
 * Checks how images and pixel buffers lay out, share, turn, recolour and scale their pixels. Most
 * tests build a small picture with known words, run one operation and compare single pixels with
 * values worked out by hand. A pixel word holds transparency in its top byte and red, green and
 * blue below it. Image handles may share one record, so several tests also check whether a change
 * shows through another handle.
 */
#include "UI/Image.h"
#include "UI/PixelBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using UI::Image;
using UI::PixelBuffer;

// An image whose pixel (x, y) is base + y * 16 + x, so every position is recognisable.
Image Numbered(int32_t iWidth, int32_t iHeight, uint32_t uBase = 0x01000000)
{
    // Values stay distinct only up to a width of 16, because each row starts 16 higher. With the
    // default base, pixel (2, 1) is 0x01000012.
    Image image = Image::Create(Size(iWidth, iHeight));
    for (int32_t y = 0; y < iHeight; ++y)
        for (int32_t x = 0; x < iWidth; ++x)
            image->Row(y)[x] = uBase + uint32_t(y * 16 + x);
    return image;
}

// Reads through Row, so it finds the right pixel even where the stride is larger than the width.
uint32_t At(const Image& image, int32_t x, int32_t y)
{
    return image->Row(y)[x];
}

// Compares size and pixels only; stride and the transparency flag may differ.
bool SamePicture(const Image& a, const Image& b)
{
    // Must come first: the loops run over the size of a and would read outside a smaller b.
    if (a.GetSize() != b.GetSize())
        return false;
    for (int32_t y = 0; y < a->height; ++y)
        for (int32_t x = 0; x < a->width; ++x)
            if (At(a, x, y) != At(b, x, y))
                return false;
    return true;
}

// Rows are padded to a multiple of 16 pixels, so 17 becomes 32 and 100 becomes 112. A width of 0
// needs no memory and has no data pointer.
TEST(PixelBufferTest, StrideIsTheWidthRoundedUpToSixteen)
{
    const struct
    {
        int32_t iWidth, iStride;
    } cases[] = {{0, 0}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {100, 112}};
    for (const auto& c : cases)
    {
        PixelBuffer buffer(Size(c.iWidth, 3));
        EXPECT_EQ(buffer.GetStride(), c.iStride) << c.iWidth;
        EXPECT_EQ(buffer.GetSize(), Size(c.iWidth, 3));
        EXPECT_EQ(buffer.GetData() != nullptr, c.iWidth > 0);
    }
}

TEST(PixelBufferTest, NegativeSizeAllocatesNothing)
{
    for (const Size& size : {Size(-1, 4), Size(4, -1)})
    {
        PixelBuffer buffer(size);
        EXPECT_EQ(buffer.GetData(), nullptr);
        EXPECT_EQ(buffer.GetStride(), 0);
    }
}

// The fill word is stored with its top byte, yet the transparency flag stays false: the flag is
// separate from the pixels. A stride of 3 means no padding, so the six pixels lie in one run.
TEST(ImageTest, FilledImageHoldsTheWholeWordAndNeverHasNoArea)
{
    Image image(Size(3, 2), 0x80FF0000);
    EXPECT_EQ(image.GetSize(), Size(3, 2));
    EXPECT_EQ(image->stride, 3);
    EXPECT_FALSE(image->hasTransparency);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(image->Data()[i], 0x80FF0000u);

    // One bad dimension replaces the whole size: -3 x 4 becomes 1 x 1, not 1 x 4.
    for (const Size& size : {Size(0, 5), Size(5, 0), Size(-3, 4)})
    {
        Image tiny(size, 0x123456);
        EXPECT_EQ(tiny.GetSize(), Size(1, 1));
        EXPECT_EQ(At(tiny, 0, 0), 0x123456u);
    }
}

// Operations on an empty image return another empty one, so they can be chained without a check in
// between.
TEST(ImageTest, EmptyImageStaysEmptyThroughEveryOperation)
{
    const Image empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetSize(), Size(-1, -1));
    EXPECT_TRUE(empty.Copy().IsEmpty());
    EXPECT_TRUE(empty.Flip(true, true).IsEmpty());
    EXPECT_TRUE(empty.Rotate(true).IsEmpty());
    EXPECT_TRUE(empty.Colorize(0xFF, false).IsEmpty());
}

TEST(ImageTest, CopiesShareTheRecordWhileOperationsMakeNewOnes)
{
    Image a = Numbered(2, 2);
    Image b = a;
    // Assigning a handle to itself must not let go of the record it shares.
    b = b;
    EXPECT_TRUE(a.SharesWith(b));
    b->Row(0)[0] = 7;
    EXPECT_EQ(At(a, 0, 0), 7u);

    // A flip along neither axis changes no pixel but still makes a new record, so the later write
    // to it must not show in the source.
    Image copy = a.Flip(false, false);
    EXPECT_FALSE(copy.SharesWith(a));
    EXPECT_TRUE(SamePicture(copy, a));
    copy->Row(1)[1] = 99;
    EXPECT_NE(At(a, 1, 1), 99u);
}

TEST(ImageTest, RotationsTurnAQuarterAndUndoEachOther)
{
    // The rows hold 0 1 2 and 16 17 18 on top of the base. Counterclockwise they become 2 18, 1 17
    // and 0 16; clockwise the top row is 16 0.
    const Image source = Numbered(3, 2);
    source->hasTransparency = true;
    const Image ccw = source.Rotate(true);
    ASSERT_EQ(ccw.GetSize(), Size(2, 3));
    EXPECT_EQ(ccw->stride, 2);
    EXPECT_TRUE(ccw->hasTransparency);
    // Counterclockwise: the right column becomes the top row.
    EXPECT_EQ(At(ccw, 0, 0), At(source, 2, 0));
    EXPECT_EQ(At(ccw, 1, 0), At(source, 2, 1));
    EXPECT_EQ(At(ccw, 0, 2), At(source, 0, 0));

    const Image cw = source.Rotate(false);
    // Clockwise: the left column read bottom to top becomes the top row.
    EXPECT_EQ(At(cw, 0, 0), At(source, 0, 1));
    EXPECT_EQ(At(cw, 1, 0), At(source, 0, 0));

    EXPECT_TRUE(SamePicture(ccw.Rotate(false), source));
    EXPECT_TRUE(SamePicture(source.Flip(true, true), source.Rotate(true).Rotate(true)));
}

// Mirroring the first axis swaps columns, x with 2 - x here; the second swaps the two rows.
TEST(ImageTest, FlipMirrorsEachAxis)
{
    const Image source = Numbered(3, 2);
    EXPECT_EQ(At(source.Flip(true, false), 0, 1), At(source, 2, 1));
    EXPECT_EQ(At(source.Flip(false, true), 0, 0), At(source, 0, 1));
}

// The colour's own top byte is ignored in both modes. With true, 0xFF stays and both 0x7F and 0x00
// become 0; with false each pixel keeps its own transparency, so 0x7F00FF00 turns into 0x7F123456.
TEST(ImageTest, ColorizeKeepsOrBinarisesTransparency)
{
    Image source = Image::Create(Size(3, 1));
    source->Row(0)[0] = 0xFF00FF00;
    source->Row(0)[1] = 0x7F00FF00;
    source->Row(0)[2] = 0x00ABCDEF;
    const Image binary = source.Colorize(0xAA123456, true);
    EXPECT_EQ(At(binary, 0, 0), 0xFF123456u);
    EXPECT_EQ(At(binary, 1, 0), 0x00123456u);
    EXPECT_EQ(At(binary, 2, 0), 0x00123456u);
    const Image kept = source.Colorize(0x123456, false);
    EXPECT_EQ(At(kept, 1, 0), 0x7F123456u);
    EXPECT_EQ(At(source, 1, 0), 0x7F00FF00u);
}

TEST(ImageTest, ReplaceColorWorksInPlaceAndWithColorOnAClone)
{
    Image image = Numbered(2, 1, 0x40000000);
    // The clone belongs to the caller and is deleted below; the image it came from keeps its
    // pixels.
    UI::ImageData* pClone = image->WithColor(0x00FFEE);
    EXPECT_EQ(pClone->Data()[1], 0x4000FFEEu);
    EXPECT_EQ(At(image, 1, 0), 0x40000001u);
    delete pClone;
    image->ReplaceColor(0xFF112233);
    EXPECT_EQ(At(image, 0, 0), 0x40112233u);
}

TEST(ImageTest, FromPixelBufferKeepsTheBufferStride)
{
    // A width of 20 gives a stride of 32, and the fill covers the padding too. Pixel (3, 1) is
    // therefore 32 + 3 = 35; stepping by the width would read 23. After the rotation, (1, 0) comes
    // from the last column of row 1: 32 + 19 = 51.
    PixelBuffer buffer(Size(20, 2));
    for (int32_t i = 0; i < buffer.GetStride() * 2; ++i)
        buffer.GetData()[i] = uint32_t(i);
    const Image image = Image::FromPixelBuffer(buffer);
    EXPECT_EQ(image.GetSize(), Size(20, 2));
    EXPECT_EQ(image->stride, 32);
    EXPECT_EQ(At(image, 3, 1), 35u);
    // Operations on it read through the stride and produce compact images.
    EXPECT_EQ(At(image.Rotate(true), 1, 0), 51u);
    // Unlike a rotation, a plain copy keeps the padded stride.
    EXPECT_EQ(image.Copy()->stride, 32);
}

TEST(ImageTest, BlitAveragesBoxesWhenShrinking)
{
    Image source = Image::Create(Size(4, 4));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            source->Row(y)[x] = uint32_t(x * 40) << 16 | uint32_t(y * 40) << 8 | uint32_t(x + y);
    // Set on the source only; the blit has to carry it over to the destination.
    source->hasTransparency = true;
    Image dst(Size(2, 2), 0);
    Image::Blit(source, Rect(0, 3, 0, 3), dst, Rect(0, 1, 0, 1));
    EXPECT_TRUE(dst->hasTransparency);
    EXPECT_EQ(At(dst, 0, 0), At(source, 0, 0));
    // Rows and columns 1..2: red (40+80)/2 = 60, green 60, blue (2+3+3+4)/4 = 3.
    EXPECT_EQ(At(dst, 1, 1), 60u << 16 | 60u << 8 | 3u);
}

TEST(ImageTest, BlitRoundsAveragesToEven)
{
    Image source(Size(4, 4), 0);
    // Destination pixel (1, 1) of a halving averages source pixels (1..2, 1..2).
    // Blues 1, 2, 2, 2 average 1.75 -> 2; transparencies 1, 0, 0, 0 average 0.25 -> 0;
    // greens 1, 1, 0, 0 average 0.5 -> 0 and reds 3, 3, 0, 0 average 1.5 -> 2 (ties to even).
    source->Row(1)[1] = 0x01030101;
    source->Row(1)[2] = 0x00030102;
    source->Row(2)[1] = 0x00000002;
    source->Row(2)[2] = 0x00000002;
    Image dst(Size(2, 2), 0);
    Image::Blit(source, Rect(0, 3, 0, 3), dst, Rect(0, 1, 0, 1));
    // Channels are rounded separately. Rounding halves up would give green 1 and the word
    // 0x00020102.
    EXPECT_EQ(At(dst, 1, 1), 0x00020002u);
}

TEST(ImageTest, BlitBetweenEqualSizesIsExactAndWritesThroughSharedHandles)
{
    const Image source = Numbered(5, 3, 0x80000000);
    Image dst(Size(8, 8), 0x11111111);
    // Taken before the blit, so it sees the new pixels only if the blit writes into the shared
    // record instead of a new one.
    const Image otherHandle = dst;
    Image::Blit(source, Rect(1, 4, 0, 2), dst, Rect(3, 6, 4, 6));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(At(otherHandle, 3 + x, 4 + y), At(source, 1 + x, y));
    // The column just left of the target rectangle must keep its fill.
    EXPECT_EQ(At(otherHandle, 2, 4), 0x11111111u);
}

TEST(ImageTest, BlitFromOutsideTheSourceDrawsNothingButTakesTheFlag)
{
    Image source = Numbered(4, 4);
    source->hasTransparency = true;
    Image dst(Size(2, 2), 0x22);
    // The source rectangle starts at 10, past the 4 x 4 picture. No pixel is written, but the flag
    // is still passed on.
    Image::Blit(source, Rect(10, 20, 10, 20), dst, Rect(0, 1, 0, 1));
    EXPECT_TRUE(dst->hasTransparency);
    EXPECT_EQ(At(dst, 0, 0), 0x22u);
    EXPECT_EQ(At(dst, 1, 1), 0x22u);
}

TEST(ImageTest, BlitStretchesBySamplingNearestWindows)
{
    const Image source = Numbered(2, 1);
    Image dst = Image::Create(Size(4, 1));
    Image::Blit(source, Rect(0, 1, 0, 0), dst, Rect(0, 3, 0, 0));
    // Doubling the width repeats each source pixel twice, with no blended values between them.
    const uint32_t expected[] = {At(source, 0, 0), At(source, 0, 0), At(source, 1, 0), At(source, 1, 0)};
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(At(dst, x, 0), expected[x]) << x;
}
} // namespace
