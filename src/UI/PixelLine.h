#pragma once

// Straight lines on a raw surface (pixel pointer, stride in pixels), in buffer coordinates,
// clipped pixel by pixel to an inclusive clip rectangle, with the transparency conventions
// of PixelOps.h (0 opaque store, 255 invisible, blends give transparency byte 0).

#include <cstdint>

#include "UI/Color.h"
#include "UI/Rect.h"

namespace UI
{
// One line to render; both endpoints are drawn.
struct PixelLine
{
    enum Mode : int32_t
    {
        Aliased = 0,
        Antialiased = 1,
    };

    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int32_t mode = Aliased;
    Color colour = 0;
    const Color* pColourTable = nullptr; // per-pixel colours; not used by the renderer
    uint8_t transparency = 0;
    uint32_t* pPixels = nullptr;
    int32_t stride = 0;
    int32_t clipLeft = 0, clipTop = 0, clipRight = -1, clipBottom = -1;

    PixelLine() = default;
    PixelLine(uint32_t* pSurface, int32_t iStride, const Rect& clip, int32_t iX0, int32_t iY0, int32_t iX1, int32_t iY1,
              int32_t iMode, Color c, uint8_t t)
        : x0(iX0)
        , y0(iY0)
        , x1(iX1)
        , y1(iY1)
        , mode(iMode)
        , colour(c)
        , transparency(t)
        , pPixels(pSurface)
        , stride(iStride)
        , clipLeft(clip.left)
        , clipTop(clip.top)
        , clipRight(clip.right)
        , clipBottom(clip.bottom)
    {
    }
};

// A line of single pixels: horizontal and vertical lines (and single points) are rectangle
// fills under blend B3; any other line is a DDA whose pixels are stored (t = 0) or blended
// under B1.
void DrawLinePixels(uint32_t* pPixels, int32_t iStride, const Rect& clip, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1, Color colour, uint8_t t) noexcept;

// An antialiased line whose pixels fade with their distance from the ideal line.
void DrawLinePixelsAA(uint32_t* pPixels, int32_t iStride, const Rect& clip, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, Color colour, uint8_t t) noexcept;

void DrawPixelLine(const PixelLine& line) noexcept;

// Gupta-Sproull: each step along the major axis shades the pixel on the line and its two
// neighbours across it by their distance from the line.
void DrawAntialiasedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t iStride, uint32_t* pPixels,
                         Color colour, uint8_t t, int32_t iClipLeft, int32_t iClipTop, int32_t iClipRight,
                         int32_t iClipBottom) noexcept;
} // namespace UI
