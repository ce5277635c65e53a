#pragma once

#include <cstdint>

namespace DSP::Drum
{
// The cursor the drum editor shows; any value other than kDrumCursorBusy shows the arrow.
enum DrumCursor : uint32_t
{
    kDrumCursorArrow = 0,
    kDrumCursorBusy = 1,
};
} // namespace DSP::Drum
