/*
 * Fills, outlines and composites 32-bit pixels on raw surfaces. The image and buffer blits funnel
 * through ClippedBlit, which clips with ClipBlitRects and hands over to BlendBlit; that cuts once
 * more to the strides, then blends pixel by pixel or copies rows. Fills and outlines clip for
 * themselves, and a blended fill passes twice over its block, scaling what is there before adding
 * the colour. BlendBlitVariant stands apart, merging two transparent layers with the stride cut
 * alone.
 */
#include "UI/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "UI/Image.h"
#include "UI/PixelBuffer.h"
#include "UI/Random.h"

namespace UI
{
namespace
{
uint32_t* PixelAt(uint32_t* pPixels, int32_t iStride, int32_t x, int32_t y) noexcept
{
    // y is widened before the multiplication, so the row offset can't overflow 32 bits.
    return pPixels + int64_t(y) * iStride + x;
}

// B2: weights t and 256 - t.
uint32_t BlendOutline(uint32_t d, uint32_t c, uint32_t t) noexcept
{
    // The weights add up to the divisor 256, so a colour drawn over itself comes back unchanged.
    const uint32_t v = 256 - t;
    // Red and blue share one word, 16 bits apart. A channel's sum is at most 255 * 256 + 128 =
    // 65408, so blue can't carry into red.
    const uint32_t rb = (((d & 0x00FF00FFu) * t + (c & 0x00FF00FFu) * v + 0x00800080u) & 0xFF00FF00u) >> 8;
    const uint32_t g = (((d & 0x0000FF00u) * t + (c & 0x0000FF00u) * v + 0x00008000u) & 0x00FF0000u) >> 8;
    return rb | g;
}

void OutlineRow(uint32_t* p, int32_t iCount, Color colour, uint8_t t) noexcept
{
    for (int32_t i = 0; i < iCount; ++i)
        p[i] = t == 0 ? colour : BlendOutline(p[i], colour, t);
}

// B1 with noise added to each channel's sum before the shift; a sum pushed below 0 counts as 0.
uint32_t BlendWeightedNoisy(uint32_t d, uint32_t s, uint32_t w, int32_t iNoise) noexcept
{
    const int32_t v = 255 - int32_t(w);
    uint32_t uOut = 0;
    for (int iShift = 0; iShift <= 16; iShift += 8)
    {
        const int32_t dc = int32_t((d >> iShift) & 0xFF);
        const int32_t sc = int32_t((s >> iShift) & 0xFF);
        const int32_t iSum = dc * int32_t(w) + sc * v + 128 + iNoise;
        // Two black channels with noise -192 sum to -64, which shifts to -1; unclamped, its set
        // bits would spill over the channels above.
        uOut |= uint32_t(std::clamp(iSum >> 8, 0, 255)) << iShift;
    }
    return uOut;
}

// Cuts srcRect to rows >= 0 and the source stride's columns, places it at dstPoint (moved by
// what was cut), cuts that to the destination likewise and lets the source follow. False when
// nothing is left.
bool SafeBlitRects(Rect& src, int32_t iSrcStride, Point& dst, int32_t iDstStride, Rect srcRect,
                   const Point& dstPoint) noexcept
{
    // The height isn't known here, so columns are bounded on both sides but rows only at 0; the
    // last row is up to the caller.
    src = Rect::Intersect(srcRect, Rect(0, iSrcStride - 1, 0, srcRect.bottom));
    src.top = std::max(src.top, 0);
    if (src.IsEmpty())
        return false;
    // A source starting at column -3 and drawn at x = 10 becomes column 0 at x = 13.
    Rect d = Rect(Point(dstPoint.x + (src.left - srcRect.left), dstPoint.y + (src.top - srcRect.top)), src.GetSize());
    const Rect cut = Rect::Intersect(d, Rect(0, iDstStride - 1, 0, std::max(d.bottom, 0)));
    if (cut.IsEmpty())
        return false;
    src = Rect(Point(src.left + (cut.left - d.left), src.top + (cut.top - d.top)), cut.GetSize());
    dst = cut.TopLeft();
    return true;
}

// The blit family's common path: clip both rectangles, then composite.
void ClippedBlit(bool bSrcHasTransparency, const uint32_t* pSrc, int32_t iSrcStride, const Size& srcSize,
                 const Rect& srcRect, uint32_t* pDst, int32_t iDstStride, const Size& dstSize, const Point& dstPoint,
                 uint8_t t, bool bDither, const BlitClip& clip) noexcept
{
    if (!pSrc || !pDst)
        return;
    Rect src = srcRect;
    // ClipBlitRects needs rectangles of equal size, so the destination starts with the unclipped
    // source size.
    Rect dst(dstPoint, srcRect.GetSize());
    ClipBlitRects(src, dst, srcSize, dstSize, clip);
    if (dst.IsEmpty())
        return;
    BlendBlit(bSrcHasTransparency, pSrc, iSrcStride, src, pDst, iDstStride, dst.TopLeft(), t, bDither);
}
} // namespace

void FillPixels(uint32_t* pPixels, int32_t iStride, const Rect& rect, const Rect& clip, Color colour) noexcept
{
    const Rect r = Rect::Intersect(rect, clip);
    if (r.IsEmpty() || r.Width() == 0 || r.Height() == 0 || !pPixels)
        return;
    for (int32_t y = r.top; y <= r.bottom; ++y)
        std::fill_n(PixelAt(pPixels, iStride, r.left, y), r.Width(), colour);
}

void BlendFillPixels(uint32_t* pPixels, int32_t iStride, const Rect& rect, const Rect& clip, Color colour,
                     uint8_t t) noexcept
{
    // Needed for more than speed: a weight of 256 would turn a channel of 255 into 256, which
    // MakeColor masks to 0.
    if (t == 0)
        return FillPixels(pPixels, iStride, rect, clip, colour);
    if (t == 255)
        return;
    const Rect r = Rect::Intersect(rect, clip);
    if (r.IsEmpty() || r.Width() == 0 || r.Height() == 0 || !pPixels)
        return;
    uint32_t* pFirst = PixelAt(pPixels, iStride, r.left, r.top);
    // Neither helper clips or tests the pointer, hence the checks above. Scaling comes first, or
    // the added colour would be scaled too.
    ScalePixels(t, pFirst, iStride, r.Width(), r.Height());
    const uint32_t uWeight = 256 - t;
    // At t = 128 a colour channel of 200 adds 200 * 128 / 255 = 100 to the 100 left of a
    // destination channel of 200. White over white makes 128 + 128 and saturates at 255.
    const Color scaled =
        MakeColor(GetRed(colour) * uWeight / 255, GetGreen(colour) * uWeight / 255, GetBlue(colour) * uWeight / 255);
    AddPixelsSaturated(scaled, pFirst, iStride, r.Width(), r.Height());
}

void FrameRectPixels(uint32_t* pPixels, int32_t iStride, const Rect& rect, const Rect& clip, Color colour,
                     uint8_t t) noexcept
{
    const Rect r = Rect::Intersect(rect, clip);
    if (t == 255 || r.IsEmpty() || r.Width() == 0 || r.Height() == 0 || !pPixels)
        return;
    // A side is drawn only if rect's own edge survived the clip; a border made by the clip is not
    // part of the outline.
    const bool bTop = rect.top >= clip.top;
    // In a rectangle one row high, top and bottom are the same row, which would be blended twice.
    // The right column follows the same rule.
    const bool bBottom = rect.bottom <= clip.bottom && !(bTop && r.bottom == r.top);
    const bool bLeft = rect.left >= clip.left;
    const bool bRight = rect.right <= clip.right && !(bLeft && r.right == r.left);
    if (bTop)
        OutlineRow(PixelAt(pPixels, iStride, r.left, r.top), r.Width(), colour, t);
    if (bBottom)
        OutlineRow(PixelAt(pPixels, iStride, r.left, r.bottom), r.Width(), colour, t);
    // The corners belong to the top and bottom rows. With rect rows 5 to 9 and a clip starting at
    // 7 there is no top edge: the sides cover 7 and 8, the bottom row 9.
    const int32_t iFirstRow = bTop ? r.top + 1 : r.top;
    const int32_t iLastRow = bBottom ? r.bottom - 1 : r.bottom;
    for (int32_t y = iFirstRow; y <= iLastRow; ++y)
    {
        if (bLeft)
            OutlineRow(PixelAt(pPixels, iStride, r.left, y), 1, colour, t);
        if (bRight)
            OutlineRow(PixelAt(pPixels, iStride, r.right, y), 1, colour, t);
    }
}

void ScalePixels(uint8_t t, uint32_t* pPixels, int32_t iStride, int32_t iWidth, int32_t iHeight) noexcept
{
    for (int32_t y = 0; y < iHeight; ++y)
    {
        uint32_t* p = PixelAt(pPixels, iStride, 0, y);
        for (int32_t x = 0; x < iWidth; ++x)
            p[x] = MakeColor(GetRed(p[x]) * t / 255, GetGreen(p[x]) * t / 255, GetBlue(p[x]) * t / 255);
    }
}

void AddPixelsSaturated(Color colour, uint32_t* pPixels, int32_t iStride, int32_t iWidth, int32_t iHeight) noexcept
{
    const uint32_t r = GetRed(colour), g = GetGreen(colour), b = GetBlue(colour);
    for (int32_t y = 0; y < iHeight; ++y)
    {
        uint32_t* p = PixelAt(pPixels, iStride, 0, y);
        for (int32_t x = 0; x < iWidth; ++x)
        {
            // Clamped before packing, since MakeColor keeps just 8 bits: 200 + 100 would come out
            // as 44.
            p[x] = MakeColor(std::min(GetRed(p[x]) + r, 255u), std::min(GetGreen(p[x]) + g, 255u),
                             std::min(GetBlue(p[x]) + b, 255u));
        }
    }
}

void ClipBlitRects(Rect& srcRect, Rect& dstRect, const Size& srcSize, const Size& dstSize,
                   const BlitClip& clip) noexcept
{
    // The source is cut first and D follows it; the later cuts touch D alone, and the source is
    // derived from D at the end.
    const Rect S = Rect::Intersect(srcRect, Rect(0, srcSize.width - 1, 0, srcSize.height - 1));
    Rect D(Point(dstRect.left + (S.left - srcRect.left), dstRect.top + (S.top - srcRect.top)), S.GetSize());
    D = Rect::Intersect(D, Rect(0, dstSize.width - 1, 0, dstSize.height - 1));
    if (clip.bUse)
        D = Rect::Intersect(D, clip.rect);
    // Reads the original pair, so dstRect may be overwritten only afterwards. Source columns 0 to
    // 9 drawn at x = -4 leave destination columns 0 to 5 and source columns 4 to 9.
    srcRect = Rect(Point(srcRect.left + (D.left - dstRect.left), srcRect.top + (D.top - dstRect.top)), D.GetSize());
    dstRect = D;
}

void BlendBlit(bool bSrcHasTransparency, const uint32_t* pSrc, int32_t iSrcStride, const Rect& srcRect, uint32_t* pDst,
               int32_t iDstStride, const Point& dstPoint, uint8_t t, bool bDither) noexcept
{
    Rect src;
    Point dst;
    if (!pSrc || !pDst || !SafeBlitRects(src, iSrcStride, dst, iDstStride, srcRect, dstPoint))
        return;
    const int32_t iWidth = src.Width();
    const int32_t iHeight = src.Height();

    // This path ignores bSrcHasTransparency and bDither: the source's top byte counts either way.
    if (t != 0)
    {
        const float fT = float(t);
        for (int32_t y = 0; y < iHeight; ++y)
        {
            const uint32_t* s = pSrc + int64_t(src.top + y) * iSrcStride + src.left;
            uint32_t* d = PixelAt(pDst, iDstStride, dst.x, dst.y + y);
            for (int32_t x = 0; x < iWidth; ++x)
            {
                const uint32_t z = s[x] >> 24;
                // The constant is 1/255, so the two opacities are multiplied: z = t = 128 gives
                // 256 - 64.25, rounded to 192, while z = 0 gives t and z = 255 stays 255.
                const float fCombined = float(z + t) + float(z) * -0.00392157f * fT;
                const uint32_t uT = uint32_t(std::nearbyint(fCombined)) & 0xFF;
                BlendPixel(d[x], s[x], uT);
            }
        }
        return;
    }

    if (bSrcHasTransparency)
    {
        // Seeded from the clock only when noise is asked for.
        Random random(bDither ? checked_uint() : checked_uint(0u));
        const float fScale = random.GetScale();
        for (int32_t y = 0; y < iHeight; ++y)
        {
            const uint32_t* s = pSrc + int64_t(src.top + y) * iSrcStride + src.left;
            uint32_t* d = PixelAt(pDst, iDstStride, dst.x, dst.y + y);
            for (int32_t x = 0; x < iWidth; ++x)
            {
                const uint32_t z = s[x] >> 24;
                // Opaque and invisible pixels get no noise, so they are stored exactly or left
                // untouched.
                if (bDither && z != 0 && z != 255)
                {
                    const int32_t r1 = random.Next();
                    const int32_t r2 = random.Next();
                    // One colour level is 256 in the sum. Blending 101 over 100 at z = 128 sums to
                    // 25755, level 100; noise of -192 makes it 99 and +192 makes it 101.
                    const int32_t iNoise = int32_t(float(r1 - r2) * 192.0f * fScale);
                    d[x] = BlendWeightedNoisy(d[x], s[x], z, iNoise);
                }
                else
                    BlendPixel(d[x], s[x], z);
            }
        }
        return;
    }

    // Rows are copied one at a time because the strides may differ from the width and from each
    // other; memcpy requires that source and destination don't overlap.
    for (int32_t y = 0; y < iHeight; ++y)
    {
        std::memcpy(PixelAt(pDst, iDstStride, dst.x, dst.y + y), pSrc + int64_t(src.top + y) * iSrcStride + src.left,
                    size_t(iWidth) * sizeof(uint32_t));
    }
}

void BlendBlitVariant(const uint32_t* pSrc, int32_t iSrcStride, const Rect& srcRect, uint32_t* pDst, int32_t iDstStride,
                      const Point& dstPoint) noexcept
{
    Rect src;
    Point dst;
    if (!pSrc || !pDst || !SafeBlitRects(src, iSrcStride, dst, iDstStride, srcRect, dstPoint))
        return;
    for (int32_t y = 0; y < src.Height(); ++y)
    {
        const uint32_t* s = pSrc + int64_t(src.top + y) * iSrcStride + src.left;
        uint32_t* d = PixelAt(pDst, iDstStride, dst.x, dst.y + y);
        for (int32_t x = 0; x < src.Width(); ++x)
        {
            const uint32_t ts = s[x] >> 24;
            const uint32_t td = d[x] >> 24;
            // Two opaque pixels would otherwise be averaged, so the source replaces the
            // destination. Two invisible ones have opacities summing to 0, which the division
            // below can't take.
            if ((td == 0 && ts == 0) || (td == 255 && ts == 255))
            {
                d[x] = s[x];
                continue;
            }
            const float fOd = float(255 - td);
            const float fOs = float(255 - ts);
            // Scales the opacities to weights totalling about 255: td = 128 and ts = 64 have
            // opacities 127 and 191, which become weights 102 and 153, and the result keeps
            // transparency 64.
            const float fX = 255.0f / (fOd + fOs);
            const uint32_t wd = uint32_t(std::nearbyint(fOd * fX));
            const uint32_t ws = uint32_t(std::nearbyint(fX * fOs));
            const uint32_t rb =
                (((d[x] & 0x00FF00FFu) * wd + (s[x] & 0x00FF00FFu) * ws + 0x00800080u) & 0xFF00FF00u) >> 8;
            const uint32_t g =
                (((d[x] & 0x0000FF00u) * wd + (s[x] & 0x0000FF00u) * ws + 0x00008000u) & 0x00FF0000u) >> 8;
            d[x] = rb | g | (std::min(td, ts) << 24);
        }
    }
}

void BlitImage(const ImageData& image, const Rect& srcRect, PixelBuffer& dst, const Point& dstPoint, uint8_t t,
               bool bDither, const BlitClip& clip) noexcept
{
    // The one wrapper that passes bDither on; those below ask for no noise.
    ClippedBlit(image.hasTransparency, image.Data(), image.stride, {image.width, image.height}, srcRect, dst.GetData(),
                dst.GetStride(), dst.GetSize(), dstPoint, t, bDither, clip);
}

void BlitImageHandle(const Image& image, const Rect& srcRect, const SharedPtr<PixelBuffer>& dst, const Point& dstPoint,
                     uint8_t t, const BlitClip& clip) noexcept
{
    if (image.IsEmpty() || !dst)
        return;
    BlitImage(*image, srcRect, *dst, dstPoint, t, false, clip);
}

void BlitImageToImage(const Image& src, const Rect& srcRect, Image& dst, const Point& dstPoint, uint8_t t,
                      const BlitClip& clip) noexcept
{
    if (src.IsEmpty() || dst.IsEmpty())
        return;
    // Only pixels are handed on, so dst's hasTransparency stays as it was even when transparency
    // bytes are copied in.
    ClippedBlit(src->hasTransparency, src->Data(), src->stride, {src->width, src->height}, srcRect, dst->Data(),
                dst->stride, {dst->width, dst->height}, dstPoint, t, false, clip);
}

void BlitBufferToImage(const SharedPtr<PixelBuffer>& src, const Rect& srcRect, Image& dst, const Point& dstPoint,
                       bool bSrcHasTransparency, uint8_t t, const BlitClip& clip) noexcept
{
    if (!src || dst.IsEmpty())
        return;
    ClippedBlit(bSrcHasTransparency, src->GetData(), src->GetStride(), src->GetSize(), srcRect, dst->Data(),
                dst->stride, {dst->width, dst->height}, dstPoint, t, false, clip);
}

void BlitBuffer(const PixelBuffer& src, const Point& srcTopLeft, const Size& srcSize, const SharedPtr<PixelBuffer>& dst,
                const Point& dstPoint, bool bSrcHasTransparency, uint8_t t, const BlitClip& clip) noexcept
{
    if (!dst)
        return;
    ClippedBlit(bSrcHasTransparency, src.GetData(), src.GetStride(), src.GetSize(), Rect(srcTopLeft, srcSize),
                dst->GetData(), dst->GetStride(), dst->GetSize(), dstPoint, t, false, clip);
}
} // namespace UI
