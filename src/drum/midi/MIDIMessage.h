#pragma once

#include <cstdint>

namespace MIDI
{
// One MIDI event at an absolute time in ticks (480 per quarter note): recorded notes and
// the notes of a MIDI file export. The status type is the high nibble of the status byte
// (0x90 for a note-on), the channel its low nibble.
struct MIDIMessage
{
    uint32_t uTime = 0;
    uint8_t uChannel = 0;
    uint8_t uType = 0;
    uint8_t uData1 = 0;
    uint8_t uData2 = 0;
};
static_assert(sizeof(MIDIMessage) == 8);
} // namespace MIDI
