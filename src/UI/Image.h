#pragma once

#include <cstdint>

#include "UI/Color.h"
#include "UI/ImageData.h"
#include "UI/Point.h"
#include "UI/Rect.h"
#include "UI/Size.h"
#include "Util/SharedPtr.h"
#include "Util/String.h"

namespace UI
{
class DrawContext;
class PixelBuffer;

// A picture: a shared handle to an ImageData record (or to nothing, the empty image).
// Copying a handle shares the record, and there is no copy-on-write: writing into a record
// (Blit, ImageData::ReplaceColor, a blit into an image) changes the picture for every handle
// to it, while the operations that produce a changed picture (Copy, Flip, Rotate, Colorize)
// return new, independent images. UI thread only.
class Image
{
public:
    Image() noexcept = default;
    // Takes ownership of a record (may be null).
    explicit Image(ImageData* pData) : m_data(pData) {}
    // A new record of size filled with the full 32-bit fill value (its top byte is the
    // transparency), without transparency flag. A negative or zero-area size becomes 1 x 1.
    Image(const Size& size, Color fill);
    // The image of that resource name, shared from the process-wide image cache; empty when
    // the resource archive has no such entry.
    explicit Image(const String& strName);

    // A new record of size with stride = width and all pixels 0, which the caller writes.
    static Image Create(const Size& size);
    // A new record with the buffer's width, height and stride and a copy of its pixels.
    static Image FromPixelBuffer(const PixelBuffer& buffer);

    bool IsEmpty() const noexcept { return m_data.IsNull(); }
    ImageData* GetData() const noexcept { return m_data.Get(); }
    ImageData& operator*() const noexcept { return *m_data; }
    ImageData* operator->() const noexcept { return m_data.Get(); }
    // True when both handles share one record (or both are empty).
    bool SharesWith(const Image& other) const noexcept { return m_data == other.m_data; }

    // (width, height); (-1, -1) for the empty image.
    Size GetSize() const noexcept;

    // Deep copy: same fields, own pixels. Empty stays empty.
    Image Copy() const;

    // result(x, y) = source(bMirrorX ? w-1-x : x, bMirrorY ? h-1-y : y); with both flags
    // false a deep copy.
    Image Flip(bool bMirrorX, bool bMirrorY) const;

    // A quarter turn. Counterclockwise the right column becomes the top row; clockwise the
    // left column, read bottom to top, becomes the top row.
    Image Rotate(bool bCounterClockwise) const;

    // A copy whose colour bits are all colour's. bBinary false keeps each pixel's
    // transparency; bBinary true keeps 255 where it was 255 and makes every other pixel
    // opaque. Empty stays empty.
    Image Colorize(Color colour, bool bBinary) const;

    // Scaling copy by box averaging from srcRect of src into dstRect of dst (both clipped to
    // their images). dst takes src's transparency flag even when nothing is drawn.
    static void Blit(const Image& src, const Rect& srcRect, Image& dst, const Rect& dstRect);

    // Draws the whole image through dc.DrawImage at the point; nothing for the empty image.
    void DrawTo(DrawContext& dc, const Point& at, uint8_t uTransparency) const;

private:
    SharedPtr<ImageData> m_data;
};

// Box-averaging copy of the source rectangle S into the destination rectangle D on raw
// pixels (strides in pixels). Each destination pixel is the per-byte average of the source
// window that maps onto it, the transparency byte averaged like a colour; equal sizes copy
// exactly. The rectangles are cut to rows >= 0 and to the strides' columns.
void ResamplePixels(const uint32_t* pSrc, int32_t iSrcStride, Rect S, uint32_t* pDst, int32_t iDstStride, Rect D);
} // namespace UI
