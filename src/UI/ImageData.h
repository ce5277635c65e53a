#pragma once

#include <cstdint>

#include "UI/Color.h"
#include "Util/SharedArray.h"

namespace UI
{
// The record a UI::Image handle shares: stride x height pixels, row after row. When
// hasTransparency is set the pixels carry meaningful transparency bytes and blits blend each
// pixel by its own transparency; otherwise they copy. UI thread only.
struct ImageData
{
    SharedArray<uint32_t> pixels;
    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool hasTransparency = false;

    // A new record of that size with stride = width and all pixels 0.
    static ImageData* Allocate(int32_t iWidth, int32_t iHeight);

    uint32_t* Data() const noexcept { return pixels.Get(); }
    uint32_t* Row(int32_t y) const noexcept { return pixels.Get() + int64_t(y) * stride; }

    // A new record equal to this one with its own copy of the pixels.
    ImageData* Clone() const;

    // In place, over every pixel of the picture: keeps each pixel's transparency byte and
    // takes the colour bits of colour.
    void ReplaceColor(Color colour) noexcept;

    // Clone followed by ReplaceColor on the clone.
    ImageData* WithColor(Color colour) const;
};
} // namespace UI
