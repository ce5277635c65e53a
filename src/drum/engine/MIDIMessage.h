#pragma once

#include <cstdint>

namespace MIDI
{
// One MIDI event as the drum machine records and exports it: the time in clock ticks (480
// per quarter note), the MIDI channel (0 to 15), the message type in the high four bits of
// uStatus (0x90 note-on) and the two data bytes.
struct MIDIMessage
{
    uint32_t uTime = 0;
    uint8_t uChannel = 0;
    uint8_t uStatus = 0;
    uint8_t uData1 = 0;
    uint8_t uData2 = 0;

    bool operator==(const MIDIMessage& other) const = default;
};
} // namespace MIDI
