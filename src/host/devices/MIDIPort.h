#pragma once

#include "host/devices/MIDIBackend.h"
#include "host/devices/MIDIEvent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Travik
{
// One PortMidi port of a device pool, closed until opened.
//
// An input serves several readers from one stream: each reader names itself by an id, and
// each receives the current batch of events once. A reader that asks again starts the next
// read, so with readers A and B asking A, B, A, B both get every event; with A, A, B the
// batch of A's first call never reaches B.
//
// Threads: one at a time. ReadEvents runs once per processing block (the audio thread
// during playback): it reads into storage reserved at construction, and allocates nothing
// while fewer than kReserved readers share the port and out has room for kMaxBatch events.
class MIDIPort
{
public:
    static constexpr int32_t kMaxBatch = 1024;
    static constexpr size_t kReservedReaders = 100;

    MIDIPort(MIDIBackend& backend, bool bInput, int32_t iDeviceId);
    ~MIDIPort();

    MIDIPort(const MIDIPort&) = delete;
    MIDIPort& operator=(const MIDIPort&) = delete;

    // False when already open or PortMidi refused.
    bool Open();
    void Close();
    bool IsOpen() const { return m_pStream != nullptr; }
    bool IsInput() const { return m_bInput; }
    int32_t GetDeviceId() const { return m_iDeviceId; }

    // out becomes the current batch for this reader (reading a new batch when this reader
    // had it already, or nobody had); untouched unless this is an open input.
    void ReadEvents(std::vector<MIDIEvent>& out, int32_t iReaderId);
    // Sends the events in order, in writes of at most kMaxBatch; open outputs only.
    void WriteEvents(const std::vector<MIDIEvent>& events);
    // Drops the current batch and up to kMaxBatch waiting events; PortMidi's read result.
    int32_t Flush();

    // The event PortMidi delivers as the host's event (time 0, flags 0), and back.
    static MIDIEvent FromPortMidi(PmMessage message);
    static PmEvent ToPortMidi(const MIDIEvent& event);

private:
    MIDIBackend& m_backend;
    bool m_bInput;
    int32_t m_iDeviceId;
    PortMidiStream* m_pStream = nullptr;
    std::vector<int32_t> m_readerIds;
    std::vector<MIDIEvent> m_batch;
    std::vector<PmEvent> m_scratch;
};
} // namespace Travik
