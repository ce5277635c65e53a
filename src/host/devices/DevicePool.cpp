/*
 * Keeps the lists of audio devices and MIDI ports and owns the one selected audio device. Audio
 * devices are listed by a background task started at construction; the getters and the selection
 * join that task before they touch the list, so m_audioDevices needs no lock. MIDI ports are
 * listed in the constructor itself, as parallel name and port vectors that share an index. Without
 * a bridge or a MIDI backend, the matching half stays empty and its calls do nothing or return
 * empty results.
 */
#include "host/devices/DevicePool.h"

#include "host/devices/Device.h"
#include "host/devices/DriverBridge.h"
#include "host/devices/MIDIBackend.h"
#include "host/engine/EngineUI.h"

namespace Travik
{
DevicePool::DevicePool(EngineUI* pOwner, bool bAudio, bool bMIDI)
    : DevicePool(pOwner, bAudio ? std::make_unique<DriverBridge::DriverBridge>() : nullptr,
                 bMIDI ? &MIDIBackend::System() : nullptr)
{
}

DevicePool::DevicePool(EngineUI* pOwner, std::unique_ptr<DriverBridge::DriverBridge> pBridge, MIDIBackend* pMIDI)
    : m_pOwner(pOwner)
    , m_pBridge(std::move(pBridge))
    , m_pMIDI(pMIDI)
{
    // Without the sequencer PortMidi initialises with no devices; the lists are then empty.
    if (m_pMIDI != nullptr)
        m_pMIDI->Initialize();
    RefreshMIDIDevices();
    // Last, so that nothing can throw past a running task. Without a thread to be had, the
    // list is made when it is first wanted.
    if (m_pBridge)
        m_pAudioLister = std::make_unique<Util::Task>("Device lister", [this] { RefreshAudioDevices(); });
}

DevicePool::~DevicePool()
{
    // The task goes first because its lambda uses this object, the bridge and m_audioDevices.
    m_pAudioLister.reset();
    m_pDevice.reset();
    // Ports nobody else holds close here, before PortMidi goes.
    m_midiInputs.clear();
    m_midiOutputs.clear();
    if (m_pMIDI != nullptr)
        m_pMIDI->Terminate();
}

// ---- Audio

void DevicePool::AwaitAudioDevices()
{
    // The pointer doubles as the "list still pending" flag: the first caller joins and clears it,
    // later callers return at once.
    if (!m_pAudioLister)
        return;
    m_pAudioLister->Join();
    m_pAudioLister.reset();
}

void DevicePool::RefreshAudioDevices()
{
    // Runs on the lister's thread, so it must not call AwaitAudioDevices, which would make the
    // task wait for itself.
    if (!m_pBridge)
        return;
    m_pBridge->RefreshDevices();
    m_audioDevices = m_pBridge->GetDevices();
}

void DevicePool::GetAudioDevices(std::vector<DriverBridge::DeviceDescriptor>& devices)
{
    AwaitAudioDevices();
    devices = m_audioDevices;
}

void DevicePool::GetDefaultAudioDevice(DriverBridge::DeviceDescriptor& device)
{
    // Without a bridge the caller's descriptor is left as it was, not reset.
    if (!m_pBridge)
        return;
    AwaitAudioDevices();
    for (const DriverBridge::DeviceDescriptor& candidate : m_audioDevices)
    {
        if (candidate.bDefault)
        {
            device = candidate;
            return;
        }
    }
    // No sound card: the empty descriptor, which selects the null device.
    device = m_audioDevices.empty() ? DriverBridge::DeviceDescriptor() : m_audioDevices.front();
}

void DevicePool::SelectAudioDevice(int32_t iDriverType, uint32_t uDeviceId)
{
    if (!m_pBridge)
        return;
    AwaitAudioDevices();
    // The engine stops before its device is deleted, so that it is not left running on a destroyed
    // object.
    if (m_pOwner != nullptr && m_pOwner->GetState() != EngineUI::kStopped)
        m_pOwner->Stop();
    // The old device is closed before the new one is created, so the two never exist side by side.
    m_pDevice.reset();
    m_pDevice = m_pBridge->CreateDevice(iDriverType, uDeviceId);
}

void DevicePool::ReleaseAudioDevice()
{
    if (m_pBridge)
        m_pDevice.reset();
}

// ---- MIDI

void DevicePool::RefreshMIDIDevices()
{
    // Drops only the pool's references: a port that someone else still holds outlives the refresh,
    // but is no longer in the lists.
    m_midiInputNames.clear();
    m_midiOutputNames.clear();
    m_midiInputs.clear();
    m_midiOutputs.clear();
    if (m_pMIDI == nullptr)
        return;
    for (int i = 0, n = m_pMIDI->CountDevices(); i < n; ++i)
    {
        const PmDeviceInfo* pInfo = m_pMIDI->GetDeviceInfo(i);
        if (pInfo == nullptr)
            continue;
        const String strName(pInfo->name != nullptr ? pInfo->name : kUnnamedMIDIDevice);
        if (pInfo->input)
        {
            // Name and port are pushed together to keep the indices aligned. The port keeps the
            // backend's number i, which can differ from its list index: if device 0 is an input
            // and device 1 an output, output index 0 stands for device 1.
            m_midiInputNames.push_back(strName);
            m_midiInputs.push_back(std::make_shared<MIDIPort>(*m_pMIDI, true, i));
        }
        if (pInfo->output)
        {
            m_midiOutputNames.push_back(strName);
            m_midiOutputs.push_back(std::make_shared<MIDIPort>(*m_pMIDI, false, i));
        }
    }
}

String DevicePool::GetMIDIInputName(uint32_t uIndex)
{
    return uIndex < m_midiInputNames.size() ? m_midiInputNames[uIndex] : String();
}

String DevicePool::GetMIDIOutputName(uint32_t uIndex)
{
    return uIndex < m_midiOutputNames.size() ? m_midiOutputNames[uIndex] : String();
}

std::shared_ptr<MIDIPort> DevicePool::GetMIDIInput(uint32_t uIndex) const
{
    return uIndex < m_midiInputs.size() ? m_midiInputs[uIndex] : nullptr;
}

std::shared_ptr<MIDIPort> DevicePool::GetMIDIOutput(uint32_t uIndex) const
{
    return uIndex < m_midiOutputs.size() ? m_midiOutputs[uIndex] : nullptr;
}

bool DevicePool::IsMIDIInputOpen(uint32_t uIndex)
{
    return uIndex < m_midiInputs.size() && m_midiInputs[uIndex]->IsOpen();
}

bool DevicePool::IsMIDIOutputOpen(uint32_t uIndex)
{
    return uIndex < m_midiOutputs.size() && m_midiOutputs[uIndex]->IsOpen();
}

bool DevicePool::SetMIDIInputOpen(uint32_t uIndex, bool bOpen)
{
    return SetPortOpen(m_midiInputs, uIndex, bOpen);
}

bool DevicePool::SetMIDIOutputOpen(uint32_t uIndex, bool bOpen)
{
    return SetPortOpen(m_midiOutputs, uIndex, bOpen);
}

bool DevicePool::SetPortOpen(const std::vector<std::shared_ptr<MIDIPort>>& ports, uint32_t uIndex, bool bOpen)
{
    // An index out of range fails even for a close request.
    if (uIndex >= ports.size())
        return false;
    MIDIPort& port = *ports[uIndex];
    // A port already in the wanted state counts as success and is not reopened or closed again.
    if (port.IsOpen() == bOpen)
        return true;
    if (bOpen)
        return port.Open();
    port.Close();
    return true;
}
} // namespace Travik
