#pragma once

#include "drum/engine/DrumLimits.h"

#include <cstdint>

namespace DSP::Drum
{
// Names one channel of the drum document, 0 to 127, for as long as the channel exists,
// whatever its place in the channel list; it is also the channel's slot in the engine. A
// new channel takes the lowest identifier not in use.
using ChannelID = uint32_t;

constexpr uint32_t kMaxChannels = Limits::kChannels;
} // namespace DSP::Drum
