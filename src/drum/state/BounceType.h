#pragma once

#include <cstdint>

namespace DSP::Drum
{
// The file type of a bounce: ".aif" files for kBounceAIFF, ".wav" files for any other value.
enum BounceType : uint32_t
{
    kBounceWAV = 0,
    kBounceAIFF = 1,
};
} // namespace DSP::Drum
