#pragma once

#include <cstdint>

// The drum machine's fixed sizes, written once. The engine, the drum state, the kit files and
// the plug-in adapter name them through their own members, which alias these.
namespace DSP::Drum::Limits
{
// Channels of a kit (and of the engine).
inline constexpr uint32_t kChannels = 128;
// Patterns of every channel, numbered 0 to kLastPattern.
inline constexpr uint32_t kPatterns = 100;
inline constexpr uint32_t kLastPattern = kPatterns - 1;
// Steps of a pattern (of a part: one channel's steps in one pattern).
inline constexpr uint32_t kSteps = 64;
// Stereo auxiliary output pairs beside the main pair.
inline constexpr uint32_t kAuxPairs = 7;
} // namespace DSP::Drum::Limits
