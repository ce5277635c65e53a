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

// The status of a note-on (of MIDI channel 0); a note-on of velocity 0 is a note-off.
inline constexpr uint8_t kNoteOn = 0x90;

// The message of a word packed as the plug-in core delivers MIDI: the status byte in bits
// 24-31 (the type in its high four bits, the MIDI channel in the low four), the first data
// byte in bits 16-23 and the second in bits 8-15.
constexpr MIDIMessage UnpackMessage(uint32_t uWord, uint32_t uTime = 0)
{
    const uint8_t uStatusByte = static_cast<uint8_t>(uWord >> 24);
    return {uTime, static_cast<uint8_t>(uStatusByte & 0x0F), static_cast<uint8_t>(uStatusByte & 0xF0),
            static_cast<uint8_t>(uWord >> 16), static_cast<uint8_t>(uWord >> 8)};
}
} // namespace MIDI
