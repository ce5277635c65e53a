/*
 * Passes the backend interface straight through to PortMidi, except for starting and ending it,
 * which go through the platform's shared count, so each Initialize needs its own Terminate.
 */
#include "host/devices/MIDIBackend.h"

#include "platform/SoundSystem.h"

namespace Travik
{
namespace
{
class PortMidiBackend final : public MIDIBackend
{
public:
    PmError Initialize() override { return PmError(Platform::AcquirePortMidi()); }
    void Terminate() override { Platform::ReleasePortMidi(); }
    int CountDevices() override { return Pm_CountDevices(); }
    const PmDeviceInfo* GetDeviceInfo(PmDeviceID id) override { return Pm_GetDeviceInfo(id); }
    PmError OpenInput(PortMidiStream** ppStream, PmDeviceID id) override
    {
        return Pm_OpenInput(ppStream, id, nullptr, 0, nullptr, nullptr);
    }
    PmError OpenOutput(PortMidiStream** ppStream, PmDeviceID id) override
    {
        // Latency 0 makes PortMidi send each message at once and ignore its time stamp.
        return Pm_OpenOutput(ppStream, id, nullptr, 0, nullptr, nullptr, 0);
    }
    PmError Close(PortMidiStream* pStream) override { return Pm_Close(pStream); }
    int Read(PortMidiStream* pStream, PmEvent* pBuffer, int32_t iLength) override
    {
        return Pm_Read(pStream, pBuffer, iLength);
    }
    PmError Write(PortMidiStream* pStream, PmEvent* pBuffer, int32_t iLength) override
    {
        return Pm_Write(pStream, pBuffer, iLength);
    }
};
} // namespace

MIDIBackend& MIDIBackend::System()
{
    // Made on the first call, which C++ keeps to one construction even when threads race; it holds
    // no data of its own.
    static PortMidiBackend backend;
    return backend;
}
} // namespace Travik
