#pragma once

#include "host/devices/DevicePoolUI.h"
#include "host/devices/MIDIPort.h"
#include "Util/Task.h"

#include <memory>
#include <vector>

namespace Travik
{
class EngineUI;
class MIDIBackend;

namespace DriverBridge
{
class DriverBridge;
}

// The device pool: the audio devices of the driver bridge with the one selected device, and
// the MIDI ports of PortMidi. It manages audio, MIDI or both: the engine's pool is audio
// only, with the engine as owner (stopped before its device changes); the plug-in's pool is
// MIDI only, without owner.
//
// Both lists are built once, from the construction on: an index or a port pointer taken from
// the pool stays valid as long as the pool lives. Ports are in PortMidi's device order; a
// device that is both input and output is listed in both. The audio list is made on a task of
// the pool's own (probing the sound system takes milliseconds that the program's start-up
// spends on other work meanwhile); every method that reads the list or the bridge joins that
// task first, and so does the destructor.
//
// Threads: one thread at a time (the UI thread); no lock. A port's ReadEvents may run on the
// audio thread once the port is open (see MIDIPort).
class DevicePool : public DevicePoolUI
{
public:
    // The system's bridge (ALSA, the null device) and PortMidi.
    DevicePool(EngineUI* pOwner, bool bAudio, bool bMIDI);
    // Other surroundings (tests): a null bridge means no audio, a null backend no MIDI.
    DevicePool(EngineUI* pOwner, std::unique_ptr<DriverBridge::DriverBridge> pBridge, MIDIBackend* pMIDI);
    ~DevicePool() override;

    void GetAudioDevices(std::vector<DriverBridge::DeviceDescriptor>& devices) override;
    void GetDefaultAudioDevice(DriverBridge::DeviceDescriptor& device) override;
    uint32_t GetMIDIInputCount() override { return uint32_t(m_midiInputNames.size()); }
    String GetMIDIInputName(uint32_t uIndex) override;
    uint32_t GetMIDIOutputCount() override { return uint32_t(m_midiOutputNames.size()); }
    String GetMIDIOutputName(uint32_t uIndex) override;
    DriverBridge::Device* GetAudioDevice() override { return m_pDevice.get(); }
    void SelectAudioDevice(int32_t iDriverType, uint32_t uDeviceId) override;
    void ReleaseAudioDevice() override;
    bool IsMIDIInputOpen(uint32_t uIndex) override;
    bool SetMIDIInputOpen(uint32_t uIndex, bool bOpen) override;
    bool IsMIDIOutputOpen(uint32_t uIndex) override;
    bool SetMIDIOutputOpen(uint32_t uIndex, bool bOpen) override;

    // The ports themselves, for the readers of their events; null out of range.
    std::shared_ptr<MIDIPort> GetMIDIInput(uint32_t uIndex) const;
    std::shared_ptr<MIDIPort> GetMIDIOutput(uint32_t uIndex) const;

    bool ManagesAudio() const { return m_pBridge != nullptr; }
    bool ManagesMIDI() const { return m_pMIDI != nullptr; }

    // The name of a MIDI device that has none.
    static constexpr const char* kUnnamedMIDIDevice = "Unnamed MIDI Device";

private:
    // Waits until the audio list is made.
    void AwaitAudioDevices();
    void RefreshAudioDevices();
    void RefreshMIDIDevices();
    static bool SetPortOpen(const std::vector<std::shared_ptr<MIDIPort>>& ports, uint32_t uIndex, bool bOpen);

    EngineUI* m_pOwner;
    std::unique_ptr<DriverBridge::DriverBridge> m_pBridge;
    MIDIBackend* m_pMIDI;
    std::vector<DriverBridge::DeviceDescriptor> m_audioDevices;
    std::unique_ptr<DriverBridge::Device> m_pDevice;
    std::vector<String> m_midiInputNames;
    std::vector<String> m_midiOutputNames;
    std::vector<std::shared_ptr<MIDIPort>> m_midiInputs;
    std::vector<std::shared_ptr<MIDIPort>> m_midiOutputs;
    // Makes m_audioDevices through the bridge; nothing else touches either until it is joined.
    std::unique_ptr<Util::Task> m_pAudioLister;
};
} // namespace Travik
