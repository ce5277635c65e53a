/*
 * Builds, copies, transforms and scales pictures held in ImageData records. The transforms fill a
 * new record and leave the source alone. Pixels are reached row by row through the stride, because
 * records taken from a PixelBuffer may have padding. Blit clips its rectangles and leaves the
 * averaging to ResamplePixels, which asks SourceWindow which source rows and columns feed a pixel.
 */
#include "UI/Image.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "UI/DrawContext.h"
#include "UI/PixelBuffer.h"

namespace UI
{
namespace
{
// An image of size w x h with stride w, transparency flag copied from the source.
ImageData* AllocateLike(const ImageData& source, int32_t iWidth, int32_t iHeight)
{
    ImageData* pData = ImageData::Allocate(iWidth, iHeight);
    pData->hasTransparency = source.hasTransparency;
    return pData;
}

// round(v) = trunc(v + 0.5) for v >= 0, trunc(v - 0.5) below.
int32_t RoundHalfAway(float v)
{
    return static_cast<int32_t>(v >= 0.0f ? std::trunc(v + 0.5f) : std::trunc(v - 0.5f));
}

// The first and last source index averaged into destination index i.
void SourceWindow(int32_t i, float fScale, int32_t iSourceLength, int32_t& iFirst, int32_t& iLast)
{
    // The window is fScale wide and centred on i * fScale. At scale 1, i = 3 gives 2.5 to 3.5,
    // which rounds to 3 and 4; dropping the last leaves 3 alone, an exact copy.
    const float a = (float(i) - 0.5f) * fScale;
    const float b = a + fScale;
    iFirst = std::clamp(RoundHalfAway(a), 0, iSourceLength - 1);
    iLast = std::clamp(RoundHalfAway(b), 0, iSourceLength - 1);
    // The rounded end of one window is the rounded start of the next, so one end is dropped to
    // avoid counting that pixel in both. At scale 2, i = 1 spans 1 to 3 and keeps 1 and 2.
    if (iFirst != iLast)
    {
        if ((b - float(iLast)) >= (float(iLast) - a))
            ++iFirst;
        else
            --iLast;
    }
}
} // namespace

Image::Image(const Size& size, Color fill)
{
    int32_t iWidth = size.width;
    int32_t iHeight = size.height;
    if (iWidth <= 0 || iHeight <= 0)
        iWidth = iHeight = 1;
    m_data.Reset(ImageData::Allocate(iWidth, iHeight));
    std::fill_n(m_data->Data(), size_t(iWidth) * size_t(iHeight), fill);
}

Image Image::Create(const Size& size)
{
    // A zero or negative side gives a record without pixels, which IsEmpty still reports as not
    // empty.
    return Image(ImageData::Allocate(std::max(size.width, 0), std::max(size.height, 0)));
}

Image Image::FromPixelBuffer(const PixelBuffer& buffer)
{
    auto pData = std::make_unique<ImageData>();
    pData->width = buffer.GetWidth();
    pData->height = buffer.GetHeight();
    pData->stride = buffer.GetStride();
    if (buffer.GetData())
    {
        // The padding is copied too: stride 12 and height 4 make 48 pixels even when the width is
        // 10. Without data the record keeps the size and has no pixels.
        const size_t uCount = size_t(buffer.GetStride()) * size_t(buffer.GetHeight());
        pData->pixels.Reset(new uint32_t[uCount]);
        std::copy_n(buffer.GetData(), uCount, pData->pixels.Get());
    }
    return Image(pData.release());
}

Size Image::GetSize() const noexcept
{
    if (IsEmpty())
        return {-1, -1};
    return {m_data->width, m_data->height};
}

Image Image::Copy() const
{
    if (IsEmpty())
        return Image();
    return Image(m_data->Clone());
}

Image Image::Flip(bool bMirrorX, bool bMirrorY) const
{
    if (IsEmpty())
        return Image();
    const ImageData& src = *m_data;
    Image result(AllocateLike(src, src.width, src.height));
    for (int32_t y = 0; y < src.height; ++y)
    {
        const uint32_t* pSrcRow = src.Row(bMirrorY ? src.height - 1 - y : y);
        uint32_t* pDstRow = result->Row(y);
        if (bMirrorX)
            std::reverse_copy(pSrcRow, pSrcRow + src.width, pDstRow);
        else
            std::copy_n(pSrcRow, src.width, pDstRow);
    }
    return result;
}

Image Image::Rotate(bool bCounterClockwise) const
{
    if (IsEmpty())
        return Image();
    const ImageData& src = *m_data;
    const int32_t iWidth = src.height;
    const int32_t iHeight = src.width;
    Image result(AllocateLike(src, iWidth, iHeight));
    for (int32_t y = 0; y < iHeight; ++y)
    {
        uint32_t* pDstRow = result->Row(y);
        for (int32_t x = 0; x < iWidth; ++x)
        {
            // For a 3 x 2 source the first result pixel is the top right one counterclockwise (row
            // 0, column 2) and the bottom left one clockwise (row 1, column 0).
            pDstRow[x] = bCounterClockwise ? src.Row(x)[src.width - 1 - y] : src.Row(src.height - 1 - x)[y];
        }
    }
    return result;
}

Image Image::Colorize(Color colour, bool bBinary) const
{
    if (IsEmpty())
        return Image();
    Image result = Copy();
    const uint32_t uColour = colour & 0x00FFFFFFu;
    for (int32_t y = 0; y < result->height; ++y)
    {
        uint32_t* pRow = result->Row(y);
        for (int32_t x = 0; x < result->width; ++x)
        {
            const uint32_t uTransparency = pRow[x] & 0xFF000000u;
            // The test is for 255 exactly: transparency 254 becomes 0.
            if (bBinary)
                pRow[x] = (uTransparency == 0xFF000000u ? 0xFF000000u : 0u) | uColour;
            else
                pRow[x] = uTransparency | uColour;
        }
    }
    return result;
}

void Image::Blit(const Image& src, const Rect& srcRect, Image& dst, const Rect& dstRect)
{
    if (src.IsEmpty() || dst.IsEmpty())
        return;
    dst->hasTransparency = src->hasTransparency;
    // Each rectangle is clipped by itself and the scale follows from what is left: a 20 wide
    // srcRect on a 10 wide image spreads those 10 columns over the whole dstRect.
    const Rect S = Rect::Intersect(srcRect, Rect(0, src->width - 1, 0, src->height - 1));
    const Rect D = Rect::Intersect(dstRect, Rect(0, dst->width - 1, 0, dst->height - 1));
    if (S.IsEmpty() || D.IsEmpty())
        return;
    ResamplePixels(src->Data(), src->stride, S, dst->Data(), dst->stride, D);
}

void Image::DrawTo(DrawContext& dc, const Point& at, uint8_t uTransparency) const
{
    if (IsEmpty())
        return;
    dc.DrawImage(*m_data, Rect(0, m_data->width - 1, 0, m_data->height - 1), at, uTransparency);
}

void ResamplePixels(const uint32_t* pSrc, int32_t iSrcStride, Rect S, uint32_t* pDst, int32_t iDstStride, Rect D)
{
    if (!pSrc || !pDst)
        return;
    // The height is unknown here, so the caller must keep both bottoms inside the pixel memory;
    // Blit does so by clipping first.
    S.top = std::max(S.top, 0);
    D.top = std::max(D.top, 0);
    S.left = std::clamp(S.left, 0, std::max(iSrcStride - 1, 0));
    S.right = std::clamp(S.right, 0, iSrcStride - 1);
    D.left = std::clamp(D.left, 0, std::max(iDstStride - 1, 0));
    D.right = std::clamp(D.right, 0, iDstStride - 1);
    if (iSrcStride <= 0 || iDstStride <= 0 || S.IsEmpty() || D.IsEmpty())
        return;

    const int32_t sw = S.Width(), sh = S.Height(), dw = D.Width(), dh = D.Height();
    // Source pixels per destination pixel: 100 columns onto 50 give 2, 50 onto 100 give 0.5.
    const float xScale = float(sw) / float(dw);
    const float yScale = float(sh) / float(dh);
    for (int32_t i = 0; i < dh; ++i)
    {
        int32_t r0, r1;
        SourceWindow(i, yScale, sh, r0, r1);
        // Widened to 64 bits so that row times stride cannot overflow.
        uint32_t* pDstRow = pDst + int64_t(D.top + i) * iDstStride + D.left;
        for (int32_t j = 0; j < dw; ++j)
        {
            int32_t c0, c1;
            SourceWindow(j, xScale, sw, c0, c1);
            uint32_t uSums[4] = {0, 0, 0, 0};
            for (int32_t r = r0; r <= r1; ++r)
            {
                const uint32_t* pSrcRow = pSrc + int64_t(S.top + r) * iSrcStride + S.left;
                for (int32_t c = c0; c <= c1; ++c)
                {
                    const uint32_t s = pSrcRow[c];
                    uSums[0] += s >> 24;
                    uSums[1] += (s >> 16) & 0xFF;
                    uSums[2] += (s >> 8) & 0xFF;
                    uSums[3] += s & 0xFF;
                }
            }
            const float fInverse = 1.0f / float((r1 - r0 + 1) * (c1 - c0 + 1));
            uint32_t uPixel = 0;
            // The sums run from the top byte down, so shifting puts each mean back in its place;
            // bytes 10 and 14 average to 12.
            for (uint32_t uSum : uSums)
                uPixel = (uPixel << 8) | (uint32_t(std::lrint(float(uSum) * fInverse)) & 0xFF);
            pDstRow[j] = uPixel;
        }
    }
}
} // namespace UI
