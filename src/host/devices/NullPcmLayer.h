#pragma once

#include "host/devices/ThreadedPcmLayer.h"

namespace Travik::DriverBridge
{
// The null device's layer: no sound card, a timer. Its I/O thread runs one cycle at the
// start of every period on the monotonic clock (PeriodClock) and throws the frames away, so
// that everything above the device runs the same where no sound card exists (CI, servers).
//
// It takes any rate from 1 kHz to 1 MHz and any period of 16 to 65536 frames; its own rate
// is 48 kHz; it has iChannels channels (2 by default) in one interleaved buffer. A cycle
// that ends after its period began counts as a deadline miss; one more than a period late
// restarts the schedule and counts as an underrun.
class NullPcmLayer : public ThreadedPcmLayer
{
public:
    explicit NullPcmLayer(uint32_t uChannels = 2);

    int32_t GetDriverType() const override;
    std::string GetName() const override { return "null device"; }
    bool Acquire(std::string& strError) override;
    void Release() override;
    bool SetNominalRate(double dRate) override;
    bool GetNominalRate(double& dRate) override;
    bool SetPeriodFrames(uint32_t uFrames) override;
    bool GetPeriodFrames(uint32_t& uFrames) override;
    bool GetLatencyFrames(uint32_t& uFrames) override;
    bool GetStreamLayout(std::vector<uint32_t>& channelsPerBuffer) override;
    bool GetPreferredStereoPair(uint32_t& uLeft, uint32_t& uRight) override;
    bool GetChannelName(uint32_t uChannel, std::string& strName) override;
    bool AddIOProc(IOProc proc, void* pClient) override;
    void RemoveIOProc() override;

    static constexpr double kOwnRate = 48000.0;
    static constexpr uint32_t kMinPeriodFrames = 16;
    static constexpr uint32_t kMaxPeriodFrames = 65536;

private:
    ~NullPcmLayer() override = default;
    void IOLoop() override { PaceByClock(); }

    uint32_t m_uChannels;
    double m_dRate = 0.0;
    uint32_t m_uPeriodFrames = 0;
};
} // namespace Travik::DriverBridge
