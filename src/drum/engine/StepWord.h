#pragma once

#include <cstdint>

// The word of one step, as the engine plays it, the drum state edits it and the kit files
// store it: the step index in bits 0-7, the on flag in bits 8-15 (any non-zero bit plays)
// and the velocity in bits 16-23.
namespace DSP::Drum::StepWord
{
inline constexpr uint32_t kIndexMask = 0xFFu;
inline constexpr uint32_t kOnMask = 0xFF00u;
inline constexpr uint32_t kOnFlag = 0x100u;
inline constexpr uint32_t kVelocityShift = 16;

constexpr bool IsOn(uint32_t uWord)
{
    return (uWord & kOnMask) != 0;
}

constexpr uint8_t Velocity(uint32_t uWord)
{
    return static_cast<uint8_t>(uWord >> kVelocityShift);
}

// A word this program writes: bits 24-31 clear and a MIDI velocity (0 to 127).
constexpr bool IsWellFormed(uint32_t uWord)
{
    return (uWord >> 24) == 0 && Velocity(uWord) <= 127;
}

// The word of step uStep (0 to 255) with the velocity, on or off.
constexpr uint32_t Make(uint32_t uStep, uint8_t uVelocity, bool bOn)
{
    return (uStep & kIndexMask) | (uint32_t(uVelocity) << kVelocityShift) | (bOn ? kOnFlag : 0u);
}

// The word of a fresh or cleared step: off, velocity 127.
constexpr uint32_t Cleared(uint32_t uStep)
{
    return Make(uStep, 127, false);
}

// The word with its on flag set (to kOnFlag) or cleared, everything else kept.
constexpr uint32_t WithOn(uint32_t uWord, bool bOn)
{
    return (uWord & ~kOnMask) | (bOn ? kOnFlag : 0u);
}

// The word moved to step uStep, everything else kept.
constexpr uint32_t WithIndex(uint32_t uWord, uint32_t uStep)
{
    return (uWord & ~kIndexMask) | (uStep & kIndexMask);
}
} // namespace DSP::Drum::StepWord
