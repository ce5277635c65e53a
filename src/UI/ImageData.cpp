/*
 * Creates, clones and recolours the pixel records that image handles share. Allocate and Clone
 * return a raw pointer whose ownership passes to the caller; until then a unique_ptr holds the
 * record, so a failing pixel allocation does not leak it.
 */
#include "UI/ImageData.h"

#include <algorithm>
#include <cstddef>
#include <memory>

namespace UI
{
namespace
{
size_t WordCount(int32_t iStride, int32_t iHeight)
{
    // Zero and negative sides count as no pixels; cast straight to size_t, a negative one would
    // turn into a huge count.
    return iStride > 0 && iHeight > 0 ? size_t(iStride) * size_t(iHeight) : 0;
}
} // namespace

ImageData* ImageData::Allocate(int32_t iWidth, int32_t iHeight)
{
    auto pData = std::make_unique<ImageData>();
    pData->width = iWidth;
    pData->height = iHeight;
    pData->stride = iWidth;
    const size_t uCount = WordCount(iWidth, iHeight);
    if (uCount)
        pData->pixels.Reset(new uint32_t[uCount]());
    return pData.release();
}

ImageData* ImageData::Clone() const
{
    auto pCopy = std::make_unique<ImageData>();
    pCopy->stride = stride;
    pCopy->width = width;
    pCopy->height = height;
    pCopy->hasTransparency = hasTransparency;
    const size_t uCount = WordCount(stride, height);
    if (uCount && pixels)
    {
        pCopy->pixels.Reset(new uint32_t[uCount]);
        std::copy_n(pixels.Get(), uCount, pCopy->pixels.Get());
    }
    return pCopy.release();
}

void ImageData::ReplaceColor(Color colour) noexcept
{
    if (!pixels)
        return;
    // Row by row through the stride, so records copied from a padded buffer work too.
    for (int32_t y = 0; y < height; ++y)
    {
        uint32_t* p = Row(y);
        // Pixel 0x80112233 with colour 0xFF445566 becomes 0x80445566.
        for (int32_t x = 0; x < width; ++x)
            p[x] = (p[x] & 0xFF000000u) | (colour & 0x00FFFFFFu);
    }
}

ImageData* ImageData::WithColor(Color colour) const
{
    ImageData* pCopy = Clone();
    pCopy->ReplaceColor(colour);
    return pCopy;
}
} // namespace UI
