#pragma once

#include <array>
#include <cstdint>

namespace Travik
{
// An optional 32-bit integer; two are equal when both are invalid or both valid and equal.
struct OptionalInt
{
    int32_t iValue = 0;
    bool bValid = false;

    bool operator==(const OptionalInt& other) const
    {
        return bValid == other.bValid && (!bValid || iValue == other.iValue);
    }
};

// One entry of the MIDI automation table: three keys that select the MIDI input, a block
// of 512 bytes copied whole, and the automation target.
struct MIDIAutomationMapping
{
    OptionalInt key1;
    OptionalInt key2;
    OptionalInt key3;
    std::array<uint8_t, 512> block{};
    OptionalInt target;
};
} // namespace Travik
