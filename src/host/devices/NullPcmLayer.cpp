// The null device's layer (NullPcmLayer.h): a clock-paced I/O thread that throws its frames
// away.
#include "host/devices/NullPcmLayer.h"

#include "host/devices/DeviceDescriptor.h"

#include <cmath>

namespace Travik::DriverBridge
{
NullPcmLayer::NullPcmLayer(uint32_t uChannels) : m_uChannels(uChannels) {}

int32_t NullPcmLayer::GetDriverType() const
{
    return DeviceDescriptor::kNoDriver;
}

bool NullPcmLayer::Acquire(std::string&)
{
    return true;
}

void NullPcmLayer::Release()
{
    // Stops the cycles before the settings go. Zero marks rate and period as unset, so AddIOProc
    // refuses until both are there again.
    RemoveIOProc();
    m_dRate = 0.0;
    m_uPeriodFrames = 0;
}

bool NullPcmLayer::SetNominalRate(double dRate)
{
    // The finite test is needed for NaN, which would pass both range comparisons.
    if (!std::isfinite(dRate) || dRate < 1000.0 || dRate > 1000000.0)
        return false;
    m_dRate = dRate;
    return true;
}

bool NullPcmLayer::GetNominalRate(double& dRate)
{
    // The default is stored as well as returned, so AddIOProc finds a rate even when none was set.
    if (m_dRate == 0.0)
        m_dRate = kOwnRate;
    dRate = m_dRate;
    return true;
}

bool NullPcmLayer::SetPeriodFrames(uint32_t uFrames)
{
    if (uFrames < kMinPeriodFrames || uFrames > kMaxPeriodFrames)
        return false;
    m_uPeriodFrames = uFrames;
    return true;
}

bool NullPcmLayer::GetPeriodFrames(uint32_t& uFrames)
{
    // There is no default period: if 8 frames were refused on a fresh layer, this returns false
    // and PcmDevice::Open ends with kOpenBufferSize.
    if (m_uPeriodFrames == 0)
        return false;
    uFrames = m_uPeriodFrames;
    return true;
}

bool NullPcmLayer::GetLatencyFrames(uint32_t&)
{
    // A period is heard as soon as it has been computed: the latency is the period itself.
    return false;
}

bool NullPcmLayer::GetStreamLayout(std::vector<uint32_t>& channelsPerBuffer)
{
    // One entry stands for one interleaved buffer; PcmDevice adds up the entries to get its
    // channel count.
    channelsPerBuffer.assign(1, m_uChannels);
    return true;
}

bool NullPcmLayer::GetPreferredStereoPair(uint32_t&, uint32_t&)
{
    // Without a preferred pair, PcmDevice maps to channels 0 and 1.
    return false;
}

bool NullPcmLayer::GetChannelName(uint32_t, std::string&)
{
    return false;
}

bool NullPcmLayer::AddIOProc(IOProc proc, void* pClient)
{
    if (proc == nullptr || m_dRate == 0.0 || m_uPeriodFrames == 0)
        return false;
    // Cycles are stopped before the procedure, its client and the format are replaced.
    StopIO();
    InstallProc(proc, pClient, m_uPeriodFrames, m_uChannels, m_dRate);
    return true;
}

void NullPcmLayer::RemoveIOProc()
{
    StopIO();
    RemoveProc();
}
} // namespace Travik::DriverBridge
