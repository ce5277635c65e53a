#pragma once

#include <cstdint>

// One 32-bit word 0xTTRRGGBB: blue in bits 0-7, green 8-15, red 16-23 and a transparency
// in bits 24-31 (0 fully opaque ... 255 invisible; never an alpha). Colours given as
// settings carry transparency 0, so 0 is opaque black and 0xFFFFFF opaque white. The
// pixels of the UI's images and buffers use the same layout.
using Color = uint32_t;
