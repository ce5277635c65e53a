#pragma once

// A scripted sound system under a PcmDevice: the test sets what it accepts and reports, and
// runs the device's cycles itself (RunCycle), on its own thread.

#include "host/devices/PcmLayer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace DeviceFakes
{
class FakePcmLayer : public Travik::DriverBridge::PcmLayer
{
public:
    // What the layer accepts and reports.
    bool bAcquirable = true;
    std::set<double> acceptedRates{44100.0, 48000.0};
    bool bCurrentRateReadable = true;
    double dCurrentRate = 48000.0;
    // The period read back: the one asked for, unless set.
    bool bPeriodReadable = true;
    int64_t iPeriodReadBack = -1;
    bool bLatencyReadable = false;
    uint32_t uLatencyFrames = 0;
    std::vector<uint32_t> layout{2};
    bool bLayoutReadable = true;
    bool bHasPreferredPair = false;
    uint32_t uPreferredLeft = 0, uPreferredRight = 0;
    std::vector<std::string> channelNames; // by 0-based channel; empty: none
    bool bIOProcAccepted = true;
    bool bStartAccepted = true;

    // What was done to it.
    double dRateSet = 0.0;
    uint32_t uPeriodAsked = 0;
    int iAcquires = 0, iReleases = 0, iStarts = 0, iStops = 0, iRemoves = 0;
    bool bRunning = false;

    // Where the counters go when the layer is destroyed with its device.
    struct Record
    {
        int iStops = 0, iRemoves = 0, iReleases = 0;
    };
    Record* pRecord = nullptr;
    ~FakePcmLayer() override
    {
        if (pRecord != nullptr)
            *pRecord = Record{iStops, iRemoves, iReleases};
    }

    int32_t GetDriverType() const override { return 4; }
    std::string GetName() const override { return "fake"; }
    bool Acquire(std::string& strError) override
    {
        ++iAcquires;
        if (!bAcquirable)
            strError = "The fake device is busy";
        return bAcquirable;
    }
    void Release() override { ++iReleases; }
    bool SetNominalRate(double dRate) override
    {
        if (acceptedRates.count(dRate) == 0)
            return false;
        dRateSet = dRate;
        return true;
    }
    bool GetNominalRate(double& dRate) override
    {
        if (!bCurrentRateReadable)
            return false;
        dRate = dCurrentRate;
        return true;
    }
    bool SetPeriodFrames(uint32_t uFrames) override
    {
        uPeriodAsked = uFrames;
        return true;
    }
    bool GetPeriodFrames(uint32_t& uFrames) override
    {
        if (!bPeriodReadable)
            return false;
        uFrames = iPeriodReadBack >= 0 ? uint32_t(iPeriodReadBack) : uPeriodAsked;
        return true;
    }
    bool GetLatencyFrames(uint32_t& uFrames) override
    {
        uFrames = uLatencyFrames;
        return bLatencyReadable;
    }
    bool GetStreamLayout(std::vector<uint32_t>& channelsPerBuffer) override
    {
        channelsPerBuffer = layout;
        return bLayoutReadable;
    }
    bool GetPreferredStereoPair(uint32_t& uLeft, uint32_t& uRight) override
    {
        uLeft = uPreferredLeft;
        uRight = uPreferredRight;
        return bHasPreferredPair;
    }
    bool GetChannelName(uint32_t uChannel, std::string& strName) override
    {
        if (uChannel == 0 || uChannel > channelNames.size() || channelNames[uChannel - 1].empty())
            return false;
        strName = channelNames[uChannel - 1];
        return true;
    }
    bool AddIOProc(IOProc proc, void* pClient) override
    {
        if (!bIOProcAccepted)
            return false;
        m_proc = proc;
        m_pClient = pClient;
        return true;
    }
    void RemoveIOProc() override
    {
        ++iRemoves;
        bRunning = false;
        m_proc = nullptr;
        m_pClient = nullptr;
    }
    bool StartIO() override
    {
        ++iStarts;
        bRunning = bStartAccepted;
        return bStartAccepted;
    }
    void StopIO() override
    {
        ++iStops;
        bRunning = false;
    }
    Travik::DriverBridge::PcmStats GetStats() const override { return {}; }

    bool HasIOProc() const { return m_proc != nullptr; }
    // One cycle into the given list, as the layer's I/O thread would run it (the list is
    // zeroed first). The procedure's result, or -2 when none is installed.
    int32_t RunCycle(const Travik::DriverBridge::OutputBufferList* pList)
    {
        if (m_proc == nullptr)
            return -2;
        if (pList != nullptr)
        {
            for (uint32_t b = 0; b < pList->uNumberBuffers; ++b)
            {
                const auto& buffer = pList->pBuffers[b];
                if (buffer.pData != nullptr)
                    std::fill_n(buffer.pData, buffer.uByteSize / sizeof(float), 0.0f);
            }
        }
        return m_proc(m_pClient, pList);
    }

private:
    IOProc m_proc = nullptr;
    void* m_pClient = nullptr;
};

// Interleaved buffers laid out as a device would hand them: one buffer per entry of
// channelsPerBuffer, each uFrames long.
struct SyntheticBuffers
{
    SyntheticBuffers(const std::vector<uint32_t>& channelsPerBuffer, uint32_t uFrames)
    {
        for (uint32_t uChannels : channelsPerBuffer)
            storage.emplace_back(size_t(uFrames) * std::max<uint32_t>(uChannels, 1), -9.0f);
        for (size_t b = 0; b < channelsPerBuffer.size(); ++b)
        {
            Travik::DriverBridge::OutputBuffer buffer;
            buffer.uChannels = channelsPerBuffer[b];
            buffer.uByteSize = uint32_t(storage[b].size() * sizeof(float));
            buffer.pData = storage[b].data();
            buffers.push_back(buffer);
        }
        list.uNumberBuffers = uint32_t(buffers.size());
        list.pBuffers = buffers.data();
    }

    std::vector<std::vector<float>> storage;
    std::vector<Travik::DriverBridge::OutputBuffer> buffers;
    Travik::DriverBridge::OutputBufferList list;
};
} // namespace DeviceFakes
