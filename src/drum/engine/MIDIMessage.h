#pragma once

#include <cstdint>

namespace MIDI
{
// One MIDI event at a musical time: what the drum element records from its MIDI input and
// what the MIDI export writes. The status holds the message type in its high four bits
// (0x90 is a note-on) and zero in its low four; the MIDI channel travels apart.
struct MIDIMessage
{
    uint32_t uTime = 0; // ticks, 480 per quarter note
    uint8_t uChannel = 0; // 0 to 15
    uint8_t uStatus = 0;
    uint8_t uData1 = 0;
    uint8_t uData2 = 0;

    bool operator==(const MIDIMessage&) const = default;
};
static_assert(sizeof(MIDIMessage) == 8);
} // namespace MIDI
