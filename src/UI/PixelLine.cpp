/*
 * Draws one-pixel lines into a 32-bit buffer, either hard-edged or smoothed by distance from the
 * ideal line. The two wrappers pack their arguments into a PixelLine, and DrawPixelLine picks the
 * routine by mode. Both routines step along the longer axis and test each pixel against an
 * inclusive clip box before blending it. That test is the sole bound on sloped and smoothed lines,
 * so the clip must lie inside the buffer.
 */
#include "UI/PixelLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "UI/PixelOps.h"

namespace UI
{
namespace
{
struct ClipBox
{
    int32_t left, top, right, bottom;

    bool Contains(int64_t x, int64_t y) const noexcept { return left <= x && x <= right && top <= y && y <= bottom; }
};

// Does no bounds check, so callers test the clip box first. Transparency 255 would leave the pixel
// as it is and is skipped.
void Plot(uint32_t* pPixels, int32_t iStride, int64_t x, int64_t y, Color colour, uint32_t uTransparency) noexcept
{
    if (uTransparency == 255)
        return;
    BlendPixel(pPixels[y * iStride + x], colour, uTransparency);
}

// Transparency of a pixel at distance q from the ideal line.
uint32_t FadeByDistance(float q, uint8_t t) noexcept
{
    // Opacity falls with the square of the distance and is gone at 1.5 pixels. With t = 0, q = 1
    // gives 255 * 0.444, cut to 113; the sign of q drops out in the square.
    const float e = q * 0.6666667f;
    const double dFade = std::trunc(double(255 - t) * double(e) * double(e));
    const double dLimited = std::clamp(dFade, 0.0, 4294967295.0);
    const uint64_t uSum = uint64_t(t) + uint64_t(dLimited);
    return uSum >= 256 ? 255u : uint32_t(uSum);
}

void DrawAliased(const PixelLine& line) noexcept
{
    // Rect takes left, right, top, bottom here, while ClipBox takes left, top, right, bottom.
    const Rect clip(line.clipLeft, line.clipRight, line.clipTop, line.clipBottom);
    if (line.y0 == line.y1)
    {
        BlendFillPixels(line.pPixels, line.stride,
                        Rect(std::min(line.x0, line.x1), std::max(line.x0, line.x1), line.y0, line.y0), clip,
                        line.colour, line.transparency);
        return;
    }
    if (line.x0 == line.x1)
    {
        BlendFillPixels(line.pPixels, line.stride,
                        Rect(line.x0, line.x0, std::min(line.y0, line.y1), std::max(line.y0, line.y1)), clip,
                        line.colour, line.transparency);
        return;
    }
    const ClipBox box{line.clipLeft, line.clipTop, line.clipRight, line.clipBottom};
    const int64_t dx = std::llabs(int64_t(line.x1) - line.x0);
    const int64_t dy = std::llabs(int64_t(line.y1) - line.y0);
    const int64_t sx = line.x1 < line.x0 ? -1 : 1;
    const int64_t sy = line.y1 < line.y0 ? -1 : 1;
    const int64_t n = std::max(dx, dy);
    // Both accumulators start at half of n, which centres the minor steps. From (0,0) to (4,2), n
    // is 4 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
    int64_t ex = n >> 1, ey = n >> 1;
    int64_t x = line.x0, y = line.y0;
    for (int64_t i = 0; i <= n; ++i)
    {
        if (box.Contains(x, y))
            Plot(line.pPixels, line.stride, x, y, line.colour, line.transparency);
        ey += dy;
        if (ey >= n)
        {
            ey -= n;
            y += sy;
        }
        ex += dx;
        if (ex >= n)
        {
            ex -= n;
            x += sx;
        }
    }
}
} // namespace

void DrawLinePixels(uint32_t* pPixels, int32_t iStride, const Rect& clip, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1, Color colour, uint8_t t) noexcept
{
    DrawPixelLine(PixelLine(pPixels, iStride, clip, x0, y0, x1, y1, PixelLine::Aliased, colour, t));
}

void DrawLinePixelsAA(uint32_t* pPixels, int32_t iStride, const Rect& clip, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, Color colour, uint8_t t) noexcept
{
    DrawPixelLine(PixelLine(pPixels, iStride, clip, x0, y0, x1, y1, PixelLine::Antialiased, colour, t));
}

void DrawPixelLine(const PixelLine& line) noexcept
{
    if (!line.pPixels)
        return;
    if (line.mode == PixelLine::Antialiased)
    {
        DrawAntialiasedLine(line.x0, line.y0, line.x1, line.y1, line.stride, line.pPixels, line.colour,
                            line.transparency, line.clipLeft, line.clipTop, line.clipRight, line.clipBottom);
        return;
    }
    DrawAliased(line);
}

void DrawAntialiasedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t iStride, uint32_t* pPixels,
                         Color colour, uint8_t t, int32_t iClipLeft, int32_t iClipTop, int32_t iClipRight,
                         int32_t iClipBottom) noexcept
{
    if (!pPixels)
        return;
    const ClipBox box{iClipLeft, iClipTop, iClipRight, iClipBottom};
    int64_t du = std::llabs(int64_t(x1) - x0);
    int64_t dv = std::llabs(int64_t(y1) - y0);
    const int64_t sx = x1 < x0 ? -1 : 1;
    const int64_t sy = y1 < y0 ? -1 : 1;
    // Steps along the major axis and across it; the side pixels lie across.
    int64_t majorX, majorY, minorX, minorY;
    if (dv < du)
    {
        majorX = sx, majorY = 0;
        minorX = 0, minorY = sy;
    }
    else
    {
        majorX = 0, majorY = sy;
        minorX = sx, minorY = 0;
        // From here on du is the length along the major axis, whichever that is.
        std::swap(du, dv);
    }

    const float L = float(std::sqrt(double(du) * double(du) + double(dv) * double(dv)));
    // A zero-length line would otherwise divide by zero.
    const float D = L < 0.001f ? 0.002f : 2.0f * L;
    const float invD = 1.0f / D;
    // Perpendicular distance covered by one minor step: 1 for a horizontal line, about 0.707 at 45
    // degrees.
    const float k = float(2 * du) * invD;

    int64_t d = 2 * dv - du;
    const int64_t incE = 2 * dv;
    const int64_t incNE = 2 * (dv - du);
    int64_t twoVdu = 0;
    int64_t x = x0, y = y0;

    auto shade = [&](int64_t px, int64_t py, float q) {
        if (box.Contains(px, py))
            Plot(pPixels, iStride, px, py, colour, FadeByDistance(q, t));
    };

    for (int64_t i = 0; i <= du; ++i)
    {
        // Signed distance of the centre pixel from the line; the side pixels lie at k - p and k +
        // p.
        const float p = float(twoVdu) * invD;
        shade(x, y, p);
        shade(x + minorX, y + minorY, k - p);
        shade(x - minorX, y - minorY, k + p);
        if (d < 0)
        {
            // Must read d before it is advanced, as must the diagonal branch. From (0,0) to (4,2),
            // d starts at 0 and steps diagonally: twoVdu = -4, so at (1,1) p is about -0.447, and
            // (1,0), equally far off, gets k + p = 0.447.
            twoVdu = d + du;
            d += incE;
            x += majorX;
            y += majorY;
        }
        else
        {
            twoVdu = d - du;
            d += incNE;
            x += majorX + minorX;
            y += majorY + minorY;
        }
    }
}
} // namespace UI
