#pragma once

#include "host/devices/DeviceDescriptor.h"

#include "Util/String.h"

#include <cstdint>
#include <vector>

namespace Travik
{
namespace DriverBridge
{
class Device;
}

// Where the host keeps its devices: the one selected audio output device and the MIDI
// input and output ports. MIDI ports are addressed by their position in the pool's lists.
// One thread at a time uses a pool (the UI thread for the engine's pool).
class DevicePoolUI
{
public:
    DevicePoolUI() = default;
    DevicePoolUI(const DevicePoolUI&) = delete;
    DevicePoolUI& operator=(const DevicePoolUI&) = delete;

    virtual void GetAudioDevices(std::vector<DriverBridge::DeviceDescriptor>& devices) = 0;
    // The system's default output device, the first one when none is marked, or the empty
    // descriptor when there is none; untouched when the pool manages no audio.
    virtual void GetDefaultAudioDevice(DriverBridge::DeviceDescriptor& device) = 0;
    virtual uint32_t GetMIDIInputCount() = 0;
    virtual String GetMIDIInputName(uint32_t uIndex) = 0;
    virtual uint32_t GetMIDIOutputCount() = 0;
    virtual String GetMIDIOutputName(uint32_t uIndex) = 0;
    // The selected device or null; the pool keeps it.
    virtual DriverBridge::Device* GetAudioDevice() = 0;
    // Replaces the selected device by a closed one of that driver and id (stopping the
    // owner engine first).
    virtual void SelectAudioDevice(int32_t iDriverType, uint32_t uDeviceId) = 0;
    virtual void ReleaseAudioDevice() = 0;
    // False out of range.
    virtual bool IsMIDIInputOpen(uint32_t uIndex) = 0;
    // Opens or closes a port: true when it ends in the asked state, false when opening
    // failed or the index is out of range.
    virtual bool SetMIDIInputOpen(uint32_t uIndex, bool bOpen) = 0;
    virtual bool IsMIDIOutputOpen(uint32_t uIndex) = 0;
    virtual bool SetMIDIOutputOpen(uint32_t uIndex, bool bOpen) = 0;
    virtual ~DevicePoolUI() = default;
};
} // namespace Travik
