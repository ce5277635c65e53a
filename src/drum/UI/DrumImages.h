#pragma once

#include <cstdint>

#include "UI/DrawContext.h"
#include "UI/Image.h"
#include "UI/ImageCache.h"
#include "Util/String.h"

namespace UI::DrumImages
{
// The resource image of a drum widget: the pattern's first "%1" filled with "mac_resources",
// the second with the prefix ("%1/%1SliderTrackLeftImage.png" with "InfoPanel" loads
// mac_resources/InfoPanelSliderTrackLeftImage.png). Empty when the archive lacks it.
inline Image Load(const char* pszPattern, const String& strPrefix)
{
    return LoadImage(String(pszPattern).Arg("mac_resources").Arg(strPrefix));
}

// Sizes that read 0 for an empty image, so a missing image shrinks the geometry instead of
// dereferencing nothing.
inline int32_t Width(const Image& image)
{
    return image.IsEmpty() ? 0 : image->width;
}

inline int32_t Height(const Image& image)
{
    return image.IsEmpty() ? 0 : image->height;
}

// The whole image at pt; nothing for an empty image.
inline void Draw(DrawContext* pDC, const Image& image, const Point& pt, uint8_t uTransparency)
{
    if (!image.IsEmpty())
        image.DrawTo(*pDC, pt, uTransparency);
}

// Rows first..last of the image (its full width) with their top at pt; drawing clips to the
// image, so rows outside it draw nothing.
inline void DrawRows(DrawContext* pDC, const Image& image, int32_t iFirst, int32_t iLast, const Point& pt,
                     uint8_t uTransparency)
{
    if (!image.IsEmpty() && iLast >= iFirst)
        pDC->DrawImage(*image, Rect(0, image->width - 1, iFirst, iLast), pt, uTransparency);
}

// A horizontal three-piece image across a width at row y: the left image at 0, the tile at
// every column from the left image's width up to (width - right width) - 1, each draw
// overlapping the last, and the right image at width - right width.
inline void DrawThreePiece(DrawContext* pDC, const Image& left, const Image& tile, const Image& right, int32_t iWidth,
                           int32_t y, uint8_t uTransparency)
{
    Draw(pDC, left, Point(0, y), uTransparency);
    const int32_t xr = iWidth - Width(right);
    if (!tile.IsEmpty())
        for (int32_t x = Width(left); x < xr; ++x)
            tile.DrawTo(*pDC, Point(x, y), uTransparency);
    Draw(pDC, right, Point(xr, y), uTransparency);
}
} // namespace UI::DrumImages
