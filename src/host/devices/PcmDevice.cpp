// An audio output device over a PCM layer (PcmDevice.h): opening, the render callback per
// period, and the copy of each channel into the device's channels.
#include "host/devices/PcmDevice.h"

#include "Util/GetTimeMs.h"
#include "Util/ScopedLock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Travik::DriverBridge
{
namespace
{
// A device that claims more output channels than this is not believed: it gets a pair.
constexpr uint32_t kMaxDeviceChannels = 10000;
} // namespace

PcmDevice::PcmDevice(PcmLayerPtr pLayer)
    : m_pLayer(std::move(pLayer))
    , m_lock(String("%1 Device Critical Section").Arg(m_pLayer->GetName().c_str()))
{
}

PcmDevice::~PcmDevice()
{
    // The layer goes after this (PcmLayer::Dispose): left to an I/O thread given up on, it
    // outlives the device until that thread comes back.
    Util::ScopedLock lock(m_lock);
    StopLocked();
    Close();
}

// ---- Open and close

int32_t PcmDevice::Open(DeviceCallback callback, void* pContext, float fRate, const checked_float& fallbackRate1,
                        const checked_float& fallbackRate2, uint32_t uChannels, const std::vector<uint32_t>& channelMap,
                        const checked_uint& uBufferFrames, const checked_uint& /*uSecond*/, String& strError)
{
    Util::ScopedLock lock(m_lock);
    try
    {
        return OpenLocked(callback, pContext, fRate, fallbackRate1, fallbackRate2, uChannels, channelMap, uBufferFrames,
                          strError);
    }
    catch (const std::bad_alloc&)
    {
        Close();
        strError = "There is not enough memory to open the audio device";
        return kOpenUnavailable;
    }
}

int32_t PcmDevice::OpenLocked(DeviceCallback callback, void* pContext, float fRate, const checked_float& fallbackRate1,
                              const checked_float& fallbackRate2, uint32_t uChannels,
                              const std::vector<uint32_t>& channelMap, const checked_uint& uBufferFrames,
                              String& strError)
{
    const uint32_t uFrames = uBufferFrames.IsValid() ? uBufferFrames.Value() : kDefaultBufferFrames;
    std::vector<uint32_t> map = channelMap.empty() ? GetDefaultChannelMap() : channelMap;
    // The map is checked before the state: a wrong map is reported even on an open device.
    if (map.size() != uChannels)
        return kOpenChannelMap;
    if (GetState() != kClosed)
        return kOpenNotClosed;
    // Clears whatever an earlier failed Open left behind.
    Close();

    std::string strLayerError;
    if (!m_pLayer->Acquire(strLayerError))
    {
        strError = String(strLayerError.c_str());
        return kOpenUnavailable;
    }
    m_bAcquired = true;
    m_callback = callback;
    m_pContext = pContext;

    if (const int32_t iResult = SetSampleRate(fRate, fallbackRate1, fallbackRate2); iResult != 0)
        return iResult;

    m_pLayer->SetPeriodFrames(uFrames);
    uint32_t uGranted = 0;
    if (!m_pLayer->GetPeriodFrames(uGranted) || uGranted == 0)
        return kOpenBufferSize;
    m_uBufferFrames = checked_uint(uGranted);
    m_channelMap = std::move(map);

    // Latency in whole milliseconds: the device's own when it tells it, else one period.
    uint32_t uLatencyFrames = 0;
    const float fLatencyFrames = m_pLayer->GetLatencyFrames(uLatencyFrames) ? float(uLatencyFrames) : float(uGranted);
    const float fMs = fLatencyFrames / m_sampleRate.Value() * 1000.0f;
    m_uLatencyMs = checked_uint(fMs > 0.0f ? uint32_t(std::lround(fMs)) : 0u);

    // Every cycle renders into this storage; nothing is allocated on the I/O thread.
    m_channelStorage.assign(size_t(uGranted) * m_channelMap.size(), 0.0f);
    m_channelPointers.resize(m_channelMap.size());
    for (size_t i = 0; i < m_channelPointers.size(); ++i)
        m_channelPointers[i] = m_channelStorage.data() + i * uGranted;

    if (!m_pLayer->AddIOProc(&PcmDevice::IOProc, this))
        return kOpenNoIOProc;
    m_bIOProcInstalled = true;

    uint32_t uDeviceChannels = GetTotalOutputChannels();
    if (uDeviceChannels > kMaxDeviceChannels)
        uDeviceChannels = 2;
    m_uDeviceChannels = checked_uint(uDeviceChannels);
    m_channelNames.assign(uDeviceChannels, String());
    for (uint32_t i = 0; i < uDeviceChannels; ++i)
    {
        std::string strName;
        if (m_pLayer->GetChannelName(i + 1, strName) && !strName.empty())
            m_channelNames[i] = String("[%1] %2").Arg(i + 1).Arg(strName.c_str());
        else
            m_channelNames[i] = String("Channel %1").Arg(i + 1);
    }

    m_iState.store(kOpen, std::memory_order_release);
    return 0;
}

int32_t PcmDevice::SetSampleRate(float fRate, const checked_float& fallback1, const checked_float& fallback2)
{
    for (const checked_float& rate : {checked_float(fRate), fallback1, fallback2})
    {
        if (rate.IsValid() && m_pLayer->SetNominalRate(rate.Value()))
        {
            m_sampleRate = rate;
            return 0;
        }
    }
    double dCurrent = 0.0;
    // A NaN fails the comparison too.
    if (!m_pLayer->GetNominalRate(dCurrent) || !(dCurrent > 0.0))
        return kOpenSampleRate;
    m_sampleRate = checked_float(float(dCurrent));
    return 0;
}

uint32_t PcmDevice::GetTotalOutputChannels()
{
    std::vector<uint32_t> layout;
    if (!m_pLayer->GetStreamLayout(layout) || layout.empty())
        return 0;
    uint64_t uTotal = 0;
    for (uint32_t uChannels : layout)
        uTotal += uChannels;
    return uint32_t(std::min<uint64_t>(uTotal, UINT32_MAX));
}

void PcmDevice::Close()
{
    Util::ScopedLock lock(m_lock);
    if (GetState() == kStarted)
        return;
    if (m_bIOProcInstalled)
    {
        m_pLayer->RemoveIOProc();
        m_bIOProcInstalled = false;
    }
    if (m_bAcquired)
    {
        m_pLayer->Release();
        m_bAcquired = false;
    }
    m_channelMap.clear();
    m_uBufferFrames = checked_uint();
    m_sampleRate = checked_float();
    m_uLatencyMs = checked_uint();
    m_callback = nullptr;
    m_pContext = nullptr;
    m_iState.store(kClosed, std::memory_order_release);
}

// ---- Start and stop

int32_t PcmDevice::Start()
{
    Util::ScopedLock lock(m_lock);
    const int32_t iState = GetState();
    if (iState == kStarted)
        return 0;
    if (!m_bIOProcInstalled || iState != kOpen)
        return kStartNotOpen;
    m_bStopRequested.store(false, std::memory_order_release);
    m_uStoppingCycles.store(0, std::memory_order_release);
    // Started before the layer runs: its first cycle must find the device started.
    m_iState.store(kStarted, std::memory_order_release);
    if (!m_pLayer->StartIO())
    {
        m_iState.store(kOpen, std::memory_order_release);
        return kStartRefused;
    }
    return 0;
}

void PcmDevice::Stop()
{
    Util::ScopedLock lock(m_lock);
    StopLocked();
}

void PcmDevice::StopLocked()
{
    const int32_t iState = GetState();
    if ((iState == kStarted || iState == kStopping) && m_bIOProcInstalled)
    {
        // The I/O thread only tries the lock we hold, so it cannot keep StopIO waiting.
        m_pLayer->StopIO();
        m_iState.store(kOpen, std::memory_order_release);
    }
}

void PcmDevice::Idle()
{
    if (GetState() == kStopping && m_uStoppingCycles.load(std::memory_order_acquire) > 1)
        Stop();
}

// ---- Getters

std::vector<uint32_t> PcmDevice::GetChannelMap()
{
    Util::ScopedLock lock(m_lock);
    return m_channelMap;
}

String PcmDevice::GetChannelName(uint32_t uIndex)
{
    return uIndex < m_channelNames.size() ? m_channelNames[uIndex] : String();
}

std::vector<uint32_t> PcmDevice::GetDefaultChannelMap()
{
    uint32_t uLeft = 0, uRight = 0;
    if (m_pLayer->GetPreferredStereoPair(uLeft, uRight) && uLeft != 0 && uRight != 0)
        return {uLeft - 1, uRight - 1};
    return {0, 1};
}

// ---- The I/O thread

int32_t PcmDevice::IOProc(void* pClient, const OutputBufferList* pList)
{
    if (pClient == nullptr)
        return -1;
    return static_cast<PcmDevice*>(pClient)->RunCycle(pList);
}

int32_t PcmDevice::RunCycle(const OutputBufferList* pList) noexcept
{
    // Never wait for the owner: a busy lock skips this cycle, which the layer plays as
    // silence.
    if (!m_lock.TryLock())
        return 0;
    int32_t iState = GetState();
    if (iState == kStarted && m_bStopRequested.load(std::memory_order_acquire))
    {
        iState = kStopping;
        m_iState.store(kStopping, std::memory_order_release);
    }
    int32_t iResult = -1;
    if ((iState == kStarted || iState == kStopping) && m_callback != nullptr)
    {
        const uint32_t uTimeMs = Util::GetTimeMs() + m_uLatencyMs.Value();
        const uint32_t uFrames = m_uBufferFrames.Value();
        m_callback(m_pContext, uFrames, m_channelPointers.data(), uTimeMs, 0);
        if (pList != nullptr)
        {
            // The first channel that cannot be delivered ends the cycle.
            iResult = 0;
            for (size_t i = 0; i < m_channelMap.size() && iResult == 0; ++i)
                iResult = ScatterChannel(uFrames, m_channelPointers[i], pList, m_channelMap[i]);
        }
        if (iResult == 0 && iState == kStopping)
            m_uStoppingCycles.fetch_add(1, std::memory_order_acq_rel);
    }
    m_lock.Unlock();
    return iResult;
}

int32_t PcmDevice::ScatterChannel(uint32_t uFrames, const float* pSource, const OutputBufferList* pList,
                                  uint32_t uChannel) noexcept
{
    if (pList == nullptr || pList->uNumberBuffers == 0 || pList->pBuffers == nullptr)
        return -1;
    uint64_t uFirst = 0;
    for (uint32_t b = 0; b < pList->uNumberBuffers; ++b)
    {
        const OutputBuffer& buffer = pList->pBuffers[b];
        if (uChannel < uFirst || uChannel >= uFirst + buffer.uChannels)
        {
            uFirst += buffer.uChannels;
            continue;
        }
        const uint32_t uStride = std::max<uint32_t>(buffer.uChannels, 1);
        if (uint64_t(buffer.uByteSize) != uint64_t(uFrames) * uStride * sizeof(float) || buffer.pData == nullptr)
            return -1;
        if (uStride == 1)
            std::memcpy(buffer.pData, pSource, size_t(uFrames) * sizeof(float));
        else
        {
            float* pDest = buffer.pData + (uChannel - uFirst);
            for (uint32_t k = 0; k < uFrames; ++k)
                pDest[size_t(k) * uStride] = pSource[k];
        }
        return 0;
    }
    return -1;
}
} // namespace Travik::DriverBridge
