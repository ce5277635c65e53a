#pragma once

// The routines every drawing of the UI ends in: they write 32-bit 0xTTRRGGBB pixels into a
// raw surface (pointer to the first pixel and a stride in pixels), in buffer coordinates,
// clipped to a clip rectangle that the caller keeps inside the buffer. None allocates.
//
// Transparency t: 0 is opaque (a plain store of the full 32-bit colour), 255 invisible
// (nothing changes). Blended results carry transparency byte 0. The blends:
//   B1 weighted  out = (w*d + (255-w)*s + 128) >> 8   (w = 0 stores s, w = 255 keeps d)
//   B2 outline   out = (t*d + (256-t)*c + 128) >> 8
//   B3 fill      out = min(255, floor(d*t/255) + floor(c*(256-t)/255))
//   B4 merge     two layers that both carry transparency (BlendBlitVariant)
// B1 divides by 256 while its weights sum to 255, so white over white at w = 128 gives 254.

#include <cstdint>

#include "UI/Color.h"
#include "UI/Point.h"
#include "UI/Rect.h"
#include "UI/Size.h"
#include "Util/SharedPtr.h"

namespace UI
{
class Image;
class PixelBuffer;
struct ImageData;

// ---- Channels

constexpr uint32_t GetRed(Color c) noexcept
{
    return (c >> 16) & 0xFF;
}
constexpr uint32_t GetGreen(Color c) noexcept
{
    return (c >> 8) & 0xFF;
}
constexpr uint32_t GetBlue(Color c) noexcept
{
    return c & 0xFF;
}
constexpr uint32_t GetTransparency(Color c) noexcept
{
    return c >> 24;
}
constexpr Color MakeColor(uint32_t uRed, uint32_t uGreen, uint32_t uBlue) noexcept
{
    return (uRed & 0xFF) << 16 | (uGreen & 0xFF) << 8 | (uBlue & 0xFF);
}

// B1 for 0 < w < 255, two channels per multiply; transparency byte 0.
constexpr uint32_t BlendWeighted(uint32_t d, uint32_t s, uint32_t w) noexcept
{
    const uint32_t v = 255 - w;
    const uint32_t rb = (((d & 0x00FF00FFu) * w + (s & 0x00FF00FFu) * v + 0x00800080u) & 0xFF00FF00u) >> 8;
    const uint32_t g = (((d & 0x0000FF00u) * w + (s & 0x0000FF00u) * v + 0x00008000u) & 0x00FF0000u) >> 8;
    return rb | g;
}

// One pixel under B1 with its shortcuts: w = 0 stores s whole, w = 255 keeps d.
inline void BlendPixel(uint32_t& d, uint32_t s, uint32_t w) noexcept
{
    if (w == 0)
        d = s;
    else if (w < 255)
        d = BlendWeighted(d, s, w);
}

// ---- Rectangles (rect and clip in buffer coordinates; nothing outside rect ∩ clip)

// Every pixel of rect ∩ clip becomes colour (all 32 bits).
void FillPixels(uint32_t* pPixels, int32_t iStride, const Rect& rect, const Rect& clip, Color colour) noexcept;

// Blend B3 over rect ∩ clip: t = 0 is FillPixels, t = 255 changes nothing.
void BlendFillPixels(uint32_t* pPixels, int32_t iStride, const Rect& rect, const Rect& clip, Color colour,
                     uint8_t t) noexcept;

// The one-pixel outline of rect, only where it lies inside clip, each pixel written once:
// t = 0 stores, t = 255 changes nothing, otherwise blend B2.
void FrameRectPixels(uint32_t* pPixels, int32_t iStride, const Rect& rect, const Rect& clip, Color colour,
                     uint8_t t) noexcept;

// ---- Pixel blocks of width x height starting at pPixels

// Each colour channel becomes floor(channel * t / 255); transparency byte 0.
void ScalePixels(uint8_t t, uint32_t* pPixels, int32_t iStride, int32_t iWidth, int32_t iHeight) noexcept;

// Each colour channel becomes min(255, channel + colour's channel); transparency byte 0.
void AddPixelsSaturated(Color colour, uint32_t* pPixels, int32_t iStride, int32_t iWidth, int32_t iHeight) noexcept;

// ---- Blits

// Where a blit may draw: with bUse false only the destination's own bounds clip.
struct BlitClip
{
    Rect rect;
    bool bUse = false;
};

// Clips a pair of corresponding, equally sized rectangles in place: the source to its
// image, the destination to its buffer and (when used) the clip, each following the other.
// Callers treat a dstRect with right < left or bottom < top as nothing to draw.
void ClipBlitRects(Rect& srcRect, Rect& dstRect, const Size& srcSize, const Size& dstSize,
                   const BlitClip& clip) noexcept;

// Composites srcRect onto the destination with its top-left at dstPoint:
//  - t != 0: each source pixel with transparency Z is blended (B1) at
//    T = round(Z + t - Z * t / 255), so t combines with the pixel's own transparency;
//  - t = 0 and bSrcHasTransparency: blended (B1) by each pixel's own transparency, with
//    noise of up to +-192/256 per channel when bDither;
//  - otherwise: rows copied as they are, transparency bytes included.
// The rectangles are expected inside both surfaces (ClipBlitRects); as a safeguard they
// are cut to rows >= 0 and to the strides' columns.
void BlendBlit(bool bSrcHasTransparency, const uint32_t* pSrc, int32_t iSrcStride, const Rect& srcRect, uint32_t* pDst,
               int32_t iDstStride, const Point& dstPoint, uint8_t t, bool bDither) noexcept;

// Merges a layer onto another where both carry transparency (blend B4): the colours are
// weighted by the two opacities and the result keeps the smaller transparency. Same
// safeguards as BlendBlit, no clip beyond them.
void BlendBlitVariant(const uint32_t* pSrc, int32_t iSrcStride, const Rect& srcRect, uint32_t* pDst, int32_t iDstStride,
                      const Point& dstPoint) noexcept;

// The blit family: the source rect is drawn at dstPoint after ClipBlitRects against both
// sizes and the clip. Whether source pixels blend by their own transparency follows the
// image's hasTransparency (or the argument for buffers).
void BlitImage(const ImageData& image, const Rect& srcRect, PixelBuffer& dst, const Point& dstPoint, uint8_t t,
               bool bDither, const BlitClip& clip) noexcept;
void BlitImageHandle(const Image& image, const Rect& srcRect, const SharedPtr<PixelBuffer>& dst, const Point& dstPoint,
                     uint8_t t, const BlitClip& clip) noexcept;
void BlitImageToImage(const Image& src, const Rect& srcRect, Image& dst, const Point& dstPoint, uint8_t t,
                      const BlitClip& clip) noexcept;
void BlitBufferToImage(const SharedPtr<PixelBuffer>& src, const Rect& srcRect, Image& dst, const Point& dstPoint,
                       bool bSrcHasTransparency, uint8_t t, const BlitClip& clip) noexcept;
void BlitBuffer(const PixelBuffer& src, const Point& srcTopLeft, const Size& srcSize, const SharedPtr<PixelBuffer>& dst,
                const Point& dstPoint, bool bSrcHasTransparency, uint8_t t, const BlitClip& clip) noexcept;
} // namespace UI
