#pragma once

#include <cstdint>

namespace Travik
{
// One MIDI event as the host passes it around.
struct MIDIEvent
{
    double dTime = 0.0;   // 0 for events read from an input
    uint8_t uChannel = 0; // low nibble of the status byte
    uint8_t uCommand = 0; // high nibble of the status byte, in place (0x80 to 0xF0)
    uint8_t uData1 = 0;
    uint8_t uData2 = 0;
    uint8_t uFlags = 0;
};
} // namespace Travik
