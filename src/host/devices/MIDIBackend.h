#pragma once

#include <portmidi.h>

#include <cstdint>

namespace Travik
{
// The PortMidi calls the device pool and its ports make, behind an interface so that tests
// put a scripted backend in PortMidi's place. The system's backend is PortMidi itself,
// shared by every pool of the process through a reference count (Platform::AcquirePortMidi):
// the first pool's Initialize initialises PortMidi, the last pool's Terminate shuts it down,
// whichever module the pools live in.
//
// Threads: as PortMidi. Read may run on the audio thread (it does not block).
class MIDIBackend
{
public:
    MIDIBackend() = default;
    MIDIBackend(const MIDIBackend&) = delete;
    MIDIBackend& operator=(const MIDIBackend&) = delete;
    virtual ~MIDIBackend() = default;

    // Each pool calls Initialize once when it is made and Terminate once when it goes.
    virtual PmError Initialize() = 0;
    virtual void Terminate() = 0;
    virtual int CountDevices() = 0;
    // Null when there is no device of that id.
    virtual const PmDeviceInfo* GetDeviceInfo(PmDeviceID id) = 0;
    virtual PmError OpenInput(PortMidiStream** ppStream, PmDeviceID id) = 0;
    virtual PmError OpenOutput(PortMidiStream** ppStream, PmDeviceID id) = 0;
    virtual PmError Close(PortMidiStream* pStream) = 0;
    // The number of events read, or a negative error.
    virtual int Read(PortMidiStream* pStream, PmEvent* pBuffer, int32_t iLength) = 0;
    virtual PmError Write(PortMidiStream* pStream, PmEvent* pBuffer, int32_t iLength) = 0;

    // PortMidi, shared by the process.
    static MIDIBackend& System();
};
} // namespace Travik
