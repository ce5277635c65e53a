/*
 * Checks a draw context that paints into its own pixel buffer and then copies parts of it to a
 * window. A typical test sizes a context, fills the buffer with a known value, draws, and reads
 * pixels back or counts those that differ. A paint runs from SetSize, which opens the clip to the
 * whole buffer, to the blit; after that the clip stays empty until the next SetSize. Rectangles
 * are written left, right, top, bottom with both ends included, so a 20 by 10 buffer is Rect(0,
 * 19, 0, 9).
 */
#include "UI/MemoryDrawContext.h"
#include "UI/Native/WindowBlit.h"
#include "UI/PixelOps.h"
#include "UI/Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using UI::MemoryDrawContext;

SharedPtr<String> Name()
{
    return SharedPtr<String>(new String("Test Memory DrawContext"));
}

// Steps from row to row by the stride, which can exceed the width: with a stride of 32, pixel (2,
// 4) is at index 4 * 32 + 2 = 130. It takes buffer coordinates, with no origin added, and needs a
// sized context and a point inside it, as nothing is checked here.
uint32_t At(const MemoryDrawContext& dc, int32_t x, int32_t y)
{
    const SharedPtr<UI::PixelBuffer> buffer = dc.GetBuffer();
    return buffer->GetData()[y * buffer->GetStride() + x];
}

// Writes straight to the memory, so neither the clip nor a finished paint holds it back. The
// padding behind each row is filled too.
void Clear(MemoryDrawContext& dc, uint32_t uFill)
{
    const SharedPtr<UI::PixelBuffer> buffer = dc.GetBuffer();
    std::fill_n(buffer->GetData(), buffer->GetStride() * buffer->GetHeight(), uFill);
}

// Walks the visible size, so the padding between width and stride is not counted. A pixel drawn in
// the fill colour itself counts as unchanged, so the fill must differ from what is drawn.
int CountChanged(const MemoryDrawContext& dc, uint32_t uFill)
{
    int iChanged = 0;
    const Size size = dc.GetBuffer()->GetSize();
    for (int32_t y = 0; y < size.height; ++y)
        for (int32_t x = 0; x < size.width; ++x)
            iChanged += At(dc, x, y) != uFill;
    return iChanged;
}

// Until SetSize there is no buffer. The drawing and blit calls carry no expectation of their own:
// they only have to return without one.
TEST(MemoryDrawContextTest, StartsWithoutBufferAndDrawsNothing)
{
    MemoryDrawContext dc(Name());
    EXPECT_FALSE(dc.GetBuffer());
    EXPECT_TRUE(dc.GetClipRect().IsEmpty());
    EXPECT_TRUE(dc.CopyToImage().IsEmpty());
    dc.SetPixel(Point(0, 0), 0, 0);
    dc.DrawRect(Rect(0, 5, 0, 5), 1, 0, 0);
    dc.BlitRect(Rect(0, 5, 0, 5), nullptr, nullptr);
    EXPECT_EQ(std::string(dc.GetName()->GetCString()), "Test Memory DrawContext");
}

TEST(MemoryDrawContextTest, SameSizeKeepsTheBufferAndResetsTheClip)
{
    MemoryDrawContext dc(Name());
    dc.SetSize(Size(20, 10));
    // Holding the first buffer also keeps its address in use, so the comparison after the change
    // of size cannot be fooled by a new buffer placed at the same address.
    const SharedPtr<UI::PixelBuffer> first = dc.GetBuffer();
    Clear(dc, 0x123456);
    dc.SetClipRect(Rect(2, 3, 2, 3));
    EXPECT_EQ(dc.GetClipRect(), Rect(2, 3, 2, 3));
    dc.SetSize(Size(20, 10));
    EXPECT_TRUE(dc.GetBuffer() == first);
    EXPECT_EQ(At(dc, 19, 9), 0x123456u);
    EXPECT_EQ(dc.GetClipRect(), Rect(0, 19, 0, 9));

    dc.SetSize(Size(21, 10));
    EXPECT_FALSE(dc.GetBuffer() == first);
    EXPECT_EQ(first->GetWidth(), 20); // the old buffer lives on with its last holder
}

TEST(MemoryDrawContextTest, ClipIsCutToTheBufferAndEmptyAfterAPaintEnds)
{
    MemoryDrawContext dc(Name());
    dc.SetSize(Size(10, 10));
    // Columns -5 to 20 are cut to 0 to 9; rows 3 to 4 already lie inside and stay.
    dc.SetClipRect(Rect(-5, 20, 3, 4));
    EXPECT_EQ(dc.GetClipRect(), Rect(0, 9, 3, 4));

    // An empty list copies nothing but still ends the paint, so the SetClipRect below leaves the
    // clip empty and the three drawing calls change no pixel.
    dc.BlitRects({}, nullptr, nullptr);
    Clear(dc, 0);
    dc.SetClipRect(Rect(0, 9, 0, 9));
    EXPECT_TRUE(dc.GetClipRect().IsEmpty());
    dc.DrawRect(Rect(0, 9, 0, 9), 1, 0xFFFFFF, 0);
    dc.DrawLine(Point(0, 0), Point(9, 9), 0xFFFFFF, true, 0);
    dc.SetPixel(Point(0, 0), 0xFFFFFF, 0);
    EXPECT_EQ(CountChanged(dc, 0), 0);

    // Asking for the size it already has is enough to begin a new paint with a full clip.
    dc.SetSize(Size(10, 10));
    EXPECT_EQ(dc.GetClipRect(), Rect(0, 9, 0, 9));
}

TEST(MemoryDrawContextTest, DrawingIsMovedByTheOriginButClipIsNot)
{
    MemoryDrawContext dc(Name());
    dc.SetSize(Size(40, 40));
    Clear(dc, 0);
    dc.SetOrigin(Point(10, 20));
    // The pixel lands at (0 + 10, 0 + 20), and its top byte 0x80 is stored as given. The last
    // argument is a transparency: 0 replaces the pixel, while 128 over black leaves 127 of 255,
    // which is 0x7F in each channel below.
    dc.SetPixel(Point(0, 0), 0x80ABCDEF, 0);
    EXPECT_EQ(At(dc, 10, 20), 0x80ABCDEFu);
    dc.SetPixel(Point(1, 0), 0x00FFFFFF, 128);
    EXPECT_EQ(At(dc, 11, 20), 0x007F7F7Fu);

    // The clip is in buffer coordinates. Pixel (0, 1) goes to (10, 21), outside 0 to 5, and is
    // dropped; had the origin moved the clip too, it would cover (10, 20) to (15, 25) and the
    // pixel would show. The count stays at the two pixels drawn before.
    dc.SetClipRect(Rect(0, 5, 0, 5));
    dc.SetPixel(Point(0, 1), 0x00FFFFFF, 0);
    EXPECT_EQ(At(dc, 10, 21), 0u);
    EXPECT_EQ(CountChanged(dc, 0), 2);

    dc.SetClipRect(Rect(0, 39, 0, 39));
    dc.DrawLine(Point(0, 5), Point(3, 5), 0x00FFFFFF, false, 0);
    EXPECT_EQ(At(dc, 13, 25), 0x00FFFFFFu);
}

// The mode picks the shape: 0 draws the outline, 1 fills, and 2 draws nothing.
TEST(MemoryDrawContextTest, RectModesFillOutlineOrNothing)
{
    MemoryDrawContext dc(Name());
    dc.SetSize(Size(12, 12));
    Clear(dc, 0);
    dc.DrawRect(Rect(1, 8, 1, 8), 2, 0xFFFFFF, 0);
    EXPECT_EQ(CountChanged(dc, 0), 0);

    // The clip ends at row 5, which cuts off the bottom edge at row 8. What remains is 8 pixels of
    // top edge and 2 side pixels in each of rows 2 to 5, so 16. Pixel (4, 5) stays empty because
    // the cut does not become an edge of its own.
    dc.SetClipRect(Rect(0, 11, 0, 5));
    dc.DrawRect(Rect(1, 8, 1, 8), 0, 0x00FF0000, 0);
    EXPECT_EQ(At(dc, 1, 1), 0x00FF0000u);
    EXPECT_EQ(At(dc, 8, 5), 0x00FF0000u);
    EXPECT_EQ(At(dc, 4, 5), 0u);
    EXPECT_EQ(CountChanged(dc, 0), 8 + 2 * 4);

    dc.DrawRect(Rect(3, 4, 3, 4), 1, 0x0000FF00, 0);
    EXPECT_EQ(At(dc, 4, 4), 0x0000FF00u);
}

TEST(MemoryDrawContextTest, ImagesAreCopiedBlendedOrLeftOut)
{
    MemoryDrawContext dc(Name());
    dc.SetSize(Size(8, 8));
    Clear(dc, 0x00101010);
    UI::Image image(Size(2, 2), 0x40ABCDEF);
    // Transparency 255 leaves the image out altogether. With 0, an image not marked as transparent
    // is copied as it is, top byte 0x40 included.
    dc.DrawImage(*image, Rect(0, 1, 0, 1), Point(0, 0), 255);
    EXPECT_EQ(CountChanged(dc, 0x00101010), 0);
    dc.DrawImage(*image, Rect(0, 1, 0, 1), Point(0, 0), 0);
    EXPECT_EQ(At(dc, 1, 1), 0x40ABCDEFu);

    // Once the image is marked, the top byte of each pixel becomes its blend weight, here 0x40.
    // Origin (4, 4) plus (1, 1) puts the first pixel at (5, 5).
    image->hasTransparency = true;
    dc.SetOrigin(Point(4, 4));
    image.DrawTo(dc, Point(1, 1), 0);
    EXPECT_EQ(At(dc, 5, 5), UI::BlendWeighted(0x00101010, 0x40ABCDEF, 0x40));
    EXPECT_EQ(At(dc, 4, 4), 0x00101010u);
    UI::Image().DrawTo(dc, Point(0, 0), 0);
}

TEST(MemoryDrawContextTest, BuffersAreDrawnInsideTheClip)
{
    MemoryDrawContext dc(Name());
    dc.SetSize(Size(8, 8));
    Clear(dc, 0);
    UI::PixelBuffer source(Size(4, 4));
    std::fill_n(source.GetData(), source.GetStride() * 4, 0x00FFFFFFu);
    dc.SetClipRect(Rect(0, 7, 0, 2));
    // The rectangle selects from the source and the point says where it goes, so the 4 by 4 block
    // covers (1, 1) to (4, 4). The clip keeps rows 1 and 2, which makes 2 * 4 = 8 pixels.
    dc.DrawBuffer(source, Rect(0, 3, 0, 3), Point(1, 1), false, 0);
    EXPECT_EQ(At(dc, 1, 2), 0x00FFFFFFu);
    EXPECT_EQ(At(dc, 1, 3), 0u);
    EXPECT_EQ(CountChanged(dc, 0), 8);
}

TEST(MemoryDrawContextTest, CopyToImageIsCompactAndOpaque)
{
    MemoryDrawContext dc(Name());
    dc.SetSize(Size(100, 50));
    EXPECT_EQ(dc.GetBuffer()->GetStride(), 112);
    // Each pixel carries its row in the top byte and its column below, so a copy that ignored the
    // 12 padding pixels per row, or dropped the top byte, would not match.
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 100; ++x)
            dc.GetBuffer()->GetData()[y * 112 + x] = uint32_t(y << 24 | x);
    const UI::Image image = dc.CopyToImage();
    ASSERT_EQ(image.GetSize(), Size(100, 50));
    EXPECT_EQ(image->stride, 100);
    EXPECT_FALSE(image->hasTransparency);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(image->Row(y)[x], At(dc, x, y));
}

// What the native window layer was asked to show.
struct WindowCopy
{
    UI::Native::PlatformWindow* pWindow;
    Rect windowRect;
    uint32_t uFirstPixel;
    int32_t iStride;
};
// Shared by the tests of this program run, as RecordCopy is a plain function without state of its
// own; a test clears it before use.
std::vector<WindowCopy> s_copies;

void RecordCopy(UI::Native::PlatformWindow* pWindow, const uint32_t* pTopLeft, int32_t iStride, const Rect& windowRect)
{
    // The pixel is read during the call, so the record does not depend on how long the buffer
    // lives.
    s_copies.push_back({pWindow, windowRect, *pTopLeft, iStride});
}

TEST(MemoryDrawContextTest, CopiesOnlyTheBufferPartOfEachRectToTheWindow)
{
    s_copies.clear();
    UI::Native::SetWindowBlitFunction(RecordCopy);
    // A made-up address that RecordCopy stores and the test compares; there is no window behind
    // it.
    auto* pWindow = reinterpret_cast<UI::Native::PlatformWindow*>(0x1000);

    MemoryDrawContext dc(Name());
    dc.SetSize(Size(30, 20));
    // The value tells the place: 402 is row 4, column 2.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 30; ++x)
            dc.GetBuffer()->GetData()[y * 32 + x] = uint32_t(y * 100 + x);
    dc.SetWindowOffset(Point(5, 7));
    // The first rectangle is cut to columns 25 to 29 and rows 0 to 4, then moved by (5, 7) to
    // Rect(30, 34, 7, 11). The second lies outside the buffer and causes no call. The third
    // becomes Rect(7, 8, 11, 12).
    dc.BlitRects({Rect(25, 40, -3, 4), Rect(100, 200, 0, 5), Rect(2, 3, 4, 5)}, pWindow, nullptr);
    dc.BlitRect(Rect(0, 0, 0, 0), nullptr, nullptr);
    // Taken out before the first ASSERT, which on failure would leave the test with the recorder
    // still installed.
    UI::Native::SetWindowBlitFunction(nullptr);

    ASSERT_EQ(s_copies.size(), 2u);
    EXPECT_EQ(s_copies[0].pWindow, pWindow);
    EXPECT_EQ(s_copies[0].windowRect, Rect(30, 34, 7, 11));
    EXPECT_EQ(s_copies[0].uFirstPixel, 25u);
    EXPECT_EQ(s_copies[0].iStride, 32);
    EXPECT_EQ(s_copies[1].windowRect, Rect(7, 8, 11, 12));
    EXPECT_EQ(s_copies[1].uFirstPixel, 402u);
    // The paint is over: clips stay empty until the next SetSize.
    dc.SetClipRect(Rect(0, 5, 0, 5));
    EXPECT_TRUE(dc.GetClipRect().IsEmpty());
}

TEST(MemoryDrawContextTest, TextGoesToTheFontInBufferCoordinatesInsideTheClip)
{
    MemoryDrawContext dc(Name());
    dc.SetSize(Size(40, 30));
    // The top byte 1 marks untouched pixels: it must survive outside the clip, while inside it
    // text drawing sets it to 0 even where no ink falls.
    Clear(dc, 0x01FFFFFF);
    dc.DrawText(nullptr, Point(1, 1), "abc", 0, 0); // a null font draws nothing
    EXPECT_EQ(CountChanged(dc, 0x01FFFFFF), 0);

    UI::FontSpec spec;
    spec.strFace = "DejaVu Sans";
    spec.fSize = 14.0f;
    spec.iMode = 1;
    UI::Font font(spec);
    dc.SetOrigin(Point(3, 4));
    // The text starts at (1 + 3, 1 + 4) = (4, 5), above and to the left of this clip, so a font
    // that ignored the clip would be noticed.
    dc.SetClipRect(Rect(6, 20, 6, 15));
    dc.DrawText(&font, Point(1, 1), "Wm", 0x000000, 0);
    int iInk = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
        {
            const uint32_t uPixel = At(dc, x, y);
            if (!Rect(6, 20, 6, 15).Contains(Point(x, y)))
                ASSERT_EQ(uPixel, 0x01FFFFFFu) << x << "," << y;
            else
            {
                EXPECT_EQ(uPixel >> 24, 0u) << "the drawn area is opaque";
                iInk += (uPixel & 0xFFFFFF) != 0xFFFFFF;
            }
        }
    // A low bound rather than an exact count, since the number of inked pixels depends on how the
    // font is rendered.
    EXPECT_GT(iInk, 10);
}
} // namespace
