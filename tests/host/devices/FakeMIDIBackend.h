#pragma once

// A scripted PortMidi: devices as the test lists them, input queues the test fills, and a
// record of what was opened, closed, read and written.

#include "host/devices/MIDIBackend.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace DeviceFakes
{
class FakeMIDIBackend : public Travik::MIDIBackend
{
public:
    struct FakeDevice
    {
        const char* pszName; // null: a device without a name
        bool bInput;
        bool bOutput;
        bool bOpenFails = false;
    };

    std::vector<FakeDevice> devices;
    // Device ids that answer no device info.
    std::vector<int> missingInfo;
    // Events waiting on each input device, and a forced read error.
    std::map<int, std::deque<PmMessage>> pending;
    int iReadError = 0;

    int iInitializes = 0, iTerminates = 0, iOpens = 0, iCloses = 0;
    std::vector<std::vector<PmEvent>> writes; // one entry per Write

    // The ids of the open streams: a stream pointer is &streams[id].
    bool IsStreamOpen(int iId) const { return m_open.count(iId) != 0 && m_open.at(iId); }

    PmError Initialize() override
    {
        ++iInitializes;
        return pmNoError;
    }
    void Terminate() override { ++iTerminates; }
    int CountDevices() override { return int(devices.size()); }
    const PmDeviceInfo* GetDeviceInfo(PmDeviceID id) override
    {
        if (id < 0 || id >= int(devices.size()))
            return nullptr;
        for (int iMissing : missingInfo)
            if (iMissing == id)
                return nullptr;
        m_info = PmDeviceInfo{};
        m_info.name = devices[size_t(id)].pszName;
        m_info.input = devices[size_t(id)].bInput;
        m_info.output = devices[size_t(id)].bOutput;
        return &m_info;
    }
    PmError OpenInput(PortMidiStream** ppStream, PmDeviceID id) override { return Open(ppStream, id); }
    PmError OpenOutput(PortMidiStream** ppStream, PmDeviceID id) override { return Open(ppStream, id); }
    PmError Close(PortMidiStream* pStream) override
    {
        ++iCloses;
        m_open[IdOf(pStream)] = false;
        return pmNoError;
    }
    int Read(PortMidiStream* pStream, PmEvent* pBuffer, int32_t iLength) override
    {
        if (iReadError != 0)
            return iReadError;
        std::deque<PmMessage>& queue = pending[IdOf(pStream)];
        int32_t n = 0;
        for (; n < iLength && !queue.empty(); ++n)
        {
            pBuffer[n].message = queue.front();
            pBuffer[n].timestamp = 1234;
            queue.pop_front();
        }
        return n;
    }
    PmError Write(PortMidiStream*, PmEvent* pBuffer, int32_t iLength) override
    {
        writes.emplace_back(pBuffer, pBuffer + iLength);
        return pmNoError;
    }

private:
    PmError Open(PortMidiStream** ppStream, PmDeviceID id)
    {
        ++iOpens;
        if (id < 0 || id >= int(devices.size()) || devices[size_t(id)].bOpenFails)
        {
            *ppStream = nullptr;
            return pmInvalidDeviceId;
        }
        m_open[id] = true;
        *ppStream = reinterpret_cast<PortMidiStream*>(&m_streams[size_t(id)]);
        return pmNoError;
    }
    int IdOf(PortMidiStream* pStream) const
    {
        return int(reinterpret_cast<const char*>(pStream) - reinterpret_cast<const char*>(m_streams));
    }

    PmDeviceInfo m_info{};
    char m_streams[64]{};
    std::map<int, bool> m_open;
};
} // namespace DeviceFakes
