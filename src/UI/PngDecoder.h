#pragma once

#include <cstddef>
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

// What one decoding asked of the heap: every block that libpng (with its inflater) and the
// decoder allocated, the returned image's pixels included. uLargest is the largest single
// block, uPeakHeld the most bytes held at once.
struct PngDecodeCost
{
    size_t uLargest = 0;
    size_t uPeakHeld = 0;
};

// DecodePng, reporting its cost (also when it gives the empty image).
Image DecodePng(uint32_t uSize, const void* pData, PngDecodeCost& cost);

// A PNG file's first bytes: the signature and the header chunk up to its width and height.
constexpr uint32_t kPngHeaderBytes = 24;
// Width x height as the first kPngHeaderBytes of a PNG file announce them (only those are
// read, so a caller may hand just the start of a file); 0 when the bytes are fewer or do not
// begin like a PNG file.
uint64_t PngHeaderPixels(uint32_t uSize, const void* pData);

// The largest width and height accepted, and the most pixels, so that a hostile header
// cannot ask for gigabytes. Beyond these, the decoder reads rows as their data arrive,
// refuses a header whose rows the file's bytes could not inflate to, and allocates no chunk
// longer than the file: no file costs more than a small multiple of the image it really
// holds.
constexpr uint32_t kMaxPngDimension = 16384;
constexpr uint64_t kMaxPngPixels = uint64_t(4096) * 4096;
} // namespace UI
