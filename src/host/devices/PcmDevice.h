#pragma once

#include "host/devices/Device.h"
#include "host/devices/PcmLayer.h"

#include "Util/CriticalSection.h"

#include <atomic>
#include <memory>

namespace Travik::DriverBridge
{
// An audio output device over a PCM layer (ALSA, the null timer): opened with a render
// callback, it calls the callback once per period on the layer's I/O thread into one planar
// buffer per channel-map entry, then copies each into the layer's output buffers at the
// device channel the map names.
//
// Open: buffer frames (default 2048); the map (empty: the device's preferred pair) must have
// uChannels entries (else 7) and the device must be closed (else 1); the layer is acquired
// (else 10, kOpenUnavailable, with its message); the rate is the requested one, else fallback 1,
// else fallback 2, else the device's own (else 9); the period is set and read back (0 or
// unreadable: 6); the I/O procedure is installed (else 4). Memory that runs short on the way
// fails the open as an unavailable device (10) with its message, and the device stays closed.
//
// Threads: the owner's thread (UI) runs Open, Start, Stop, Close, Idle, RequestStop, the
// getters and destruction; Open, Start, Stop, Close and destruction hold the device lock.
// The I/O thread only *tries* the lock: while the owner holds it the cycle is skipped (the
// layer plays silence), so neither thread ever waits for the other.
class PcmDevice : public Device
{
public:
    explicit PcmDevice(PcmLayerPtr pLayer);
    ~PcmDevice() override;

    int32_t GetState() override { return m_iState.load(std::memory_order_acquire); }
    // Completes a requested stop once more than one full cycle has played since.
    void Idle() override;
    int32_t Open(DeviceCallback callback, void* pContext, float fRate, const checked_float& fallbackRate1,
                 const checked_float& fallbackRate2, uint32_t uChannels, const std::vector<uint32_t>& channelMap,
                 const checked_uint& uBufferFrames, const checked_uint& uSecond, String& strError) override;
    float GetSampleRate() override { return m_sampleRate.Value(); }
    uint32_t GetBufferFrames() override { return m_uBufferFrames.Value(); }
    int32_t GetDriverType() override { return m_pLayer->GetDriverType(); }
    std::vector<uint32_t> GetChannelMap() override;
    uint32_t GetDeviceChannelCount() override { return m_uDeviceChannels.Value(); }
    String GetChannelName(uint32_t uIndex) override;
    uint32_t GetDefaultBufferFrames() override { return kDefaultBufferFrames; }
    uint32_t GetDefaultChannelCount() override { return 2; }
    std::vector<uint32_t> GetDefaultChannelMap() override;
    int32_t Start() override;
    void RequestStop() override { m_bStopRequested.store(true, std::memory_order_release); }
    bool IsStopRequested() override { return m_bStopRequested.load(std::memory_order_acquire); }
    void Stop() override;
    void Close() override;

    // Latency in milliseconds since the last Open (0 before).
    uint32_t GetLatencyMs() const { return m_uLatencyMs.Value(); }
    // Full cycles played since a stop was requested.
    uint32_t GetStoppingCycles() const { return m_uStoppingCycles.load(std::memory_order_acquire); }
    PcmStats GetStats() const { return m_pLayer->GetStats(); }
    PcmLayer& GetLayer() { return *m_pLayer; }
    // The device lock; held, it makes the I/O thread skip its cycles (owner's thread).
    Util::CriticalSection& GetLock() { return m_lock; }

    // Copies uFrames samples of pSource into device channel uChannel of the list: 0, or -1
    // when no buffer holds that channel or the buffer's size or data is wrong.
    static int32_t ScatterChannel(uint32_t uFrames, const float* pSource, const OutputBufferList* pList,
                                  uint32_t uChannel) noexcept;

    static constexpr uint32_t kDefaultBufferFrames = 2048;

private:
    static int32_t IOProc(void* pClient, const OutputBufferList* pList);
    int32_t RunCycle(const OutputBufferList* pList) noexcept;
    int32_t SetSampleRate(float fRate, const checked_float& fallback1, const checked_float& fallback2);
    uint32_t GetTotalOutputChannels();
    void StopLocked();
    int32_t OpenLocked(DeviceCallback callback, void* pContext, float fRate, const checked_float& fallbackRate1,
                       const checked_float& fallbackRate2, uint32_t uChannels, const std::vector<uint32_t>& channelMap,
                       const checked_uint& uBufferFrames, String& strError);

    PcmLayerPtr m_pLayer;
    std::atomic<int32_t> m_iState{kClosed};
    Util::CriticalSection m_lock;
    DeviceCallback m_callback = nullptr;
    void* m_pContext = nullptr;
    std::vector<uint32_t> m_channelMap;
    checked_uint m_uBufferFrames;
    checked_float m_sampleRate;
    checked_uint m_uLatencyMs;
    checked_uint m_uDeviceChannels;
    std::vector<String> m_channelNames;
    std::vector<float> m_channelStorage;
    std::vector<float*> m_channelPointers;
    bool m_bIOProcInstalled = false;
    bool m_bAcquired = false;
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<uint32_t> m_uStoppingCycles{0};
};
} // namespace Travik::DriverBridge
