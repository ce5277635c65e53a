#pragma once

#include "drum/engine/DrumLimits.h"

#include <array>
#include <cstdint>

namespace DSP::Drum
{
// The 27 swing clock maps: map m gives, for each of the 64 steps of a bar, the tick within
// the bar (0 to 1919) at which the step plays. Map 0 is straight (step i at 30 × i); maps 1
// to 26 delay the off-beat sixteenths by growing amounts.
class ClockMaps
{
public:
    static constexpr uint32_t kMapCount = 27;
    static constexpr uint32_t kSteps = Limits::kSteps;
    static constexpr uint32_t kTicksPerBar = 1920;

    using Map = std::array<uint32_t, kSteps>;

    // Map uIndex; an index above 26 gives map 26.
    static const Map& Get(uint32_t uIndex);
};
} // namespace DSP::Drum
