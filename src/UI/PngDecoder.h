#pragma once

#include <cstdint>

#include "UI/Image.h"

namespace UI
{
// Decodes a complete PNG file held in memory into a new image of 32-bit 0xTTRRGGBB pixels
// (stride = width). Alpha becomes transparency 255 - alpha, and hasTransparency is set when
// any pixel is not opaque. Palette, low-bit grey and transparency-chunk images are expanded,
// 16-bit samples are reduced to 8 bits. Malformed, truncated or oversized data gives the
// empty image; nothing is thrown and nothing is printed. The data only has to stay valid
// during the call; nothing is cached.
Image DecodePngFromMemory(uint32_t uSize, const void* pData);

// The decoder behind DecodePngFromMemory and the image cache.
Image DecodePng(uint32_t uSize, const void* pData);

// The largest width and height accepted, so a hostile header cannot ask for gigabytes.
constexpr uint32_t kMaxPngDimension = 16384;
} // namespace UI
