#pragma once

#include "host/devices/PeriodClock.h"
#include "host/devices/ThreadedPcmLayer.h"

#include <memory>
#include <string>
#include <vector>

struct _snd_pcm;
struct _snd_pcm_hw_params;
struct pollfd;

namespace Travik::DriverBridge
{
// An ALSA playback PCM as a PCM layer: 32-bit float interleaved frames, written from the
// layer's I/O thread one period at a time as the PCM asks for them (poll on its
// descriptors).
//
// Set-up narrows one hardware configuration: the rate is set exactly (the PCM is opened
// without ALSA's own resampler, so a rate the card cannot run at is refused and the engine
// converts instead), the period is the nearest the card takes, the ring holds kPeriods
// periods: while one plays the next is rendered, so what waits ahead of a cycle's first
// frame is one period, the latency the device reports. The layout is one interleaved buffer
// of the card's channels (a converting PCM that takes any count gets two).
//
// The I/O thread never waits for anything but the PCM itself: an underrun is recovered with
// snd_pcm_recover and counted; a PCM that never makes the thread wait (ALSA's "null"
// plug-in, a file sink) is paced by the clock instead, as the null device is; a PCM that
// cannot be recovered (unplugged) goes on being paced by the clock, so that the callback
// keeps its rhythm until the owner stops the device.
class AlsaPcmLayer : public ThreadedPcmLayer
{
public:
    // Opens a playback PCM for the name: 0 or a negative ALSA error.
    using Opener = int (*)(void* pContext, _snd_pcm** ppPcm, const char* pszName);

    // The PCM name: "default", "plughw:1,0", "null"... Another opener than OpenPcm (tests:
    // a PCM made in the process) may stand in.
    explicit AlsaPcmLayer(std::string strPcmName, Opener opener = nullptr, void* pOpenerContext = nullptr);
    ~AlsaPcmLayer() override;

    int32_t GetDriverType() const override;
    std::string GetName() const override { return m_strName; }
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

    // True when the I/O thread paces the PCM by the clock (it never made the thread wait).
    bool IsClockPaced() const { return m_bClockPaced.load(std::memory_order_relaxed); }

    // True while the PCM has not answered its configuration: the stream is paced by the clock
    // without it, as the null device's is, until the PCM answers and the I/O thread takes it.
    bool IsUnanswered() const { return m_bUnanswered.load(std::memory_order_acquire); }

    // Periods in the ring: the one playing and the one rendered next.
    static constexpr uint32_t kPeriods = 2;
    // How long the owner waits for the PCM to take its configuration. One that blocks longer
    // (a file sink whose FIFO nobody opened, a stuck USB device) is left to a helper thread.
    static constexpr std::chrono::milliseconds kAnswerDeadline{1000};
    // Opens the PCM for playback, quietly (ALSA's own messages are not printed), without
    // ALSA's resampling and channel mapping; 0 or a negative ALSA error.
    static int OpenPcm(_snd_pcm** ppPcm, const char* pszName);

private:
    bool PrepareIO() override;
    void FinishIO() override;
    void WakeIO() override;
    void IOLoop() override;
    // Writes one period; false when the PCM failed and could not be recovered.
    bool WritePeriod(const float* pFrames) noexcept;
    bool Recover(long iError) noexcept;
    // Copies the configuration, lets change narrow the copy, and keeps it on success.
    template <typename Change>
    bool Narrow(Change change);

    int Open(_snd_pcm** ppPcm) const;
    struct Commit;
    // Commits m_pParams to the PCM on a helper thread: its result, or false with
    // m_bUnanswered set when it did not answer by the deadline (the PCM then waits in
    // m_pAnswer, the helper's until it answers).
    bool CommitWithDeadline();
    // Software parameters and poll descriptors of the committed PCM.
    bool SetUpStream(uint32_t uPeriod);
    // I/O thread: plays by the clock until the PCM answers; true when it was taken.
    bool PlayUntilAnswered() noexcept;
    // I/O thread: takes the PCM once it answered; true when it plays from now on.
    bool TakeAnswer() noexcept;
    // The stream on the PCM.
    void StreamLoop() noexcept;
    // Owner's thread: runs the call on the PCM on a helper, waiting at most kStopDeadline; a
    // call that does not return by then keeps the PCM, which the layer forgets.
    void CallPcmWithDeadline(void (*call)(_snd_pcm*));

    std::string m_strName;
    Opener m_opener;
    void* m_pOpenerContext;
    _snd_pcm* m_pPcm = nullptr;
    _snd_pcm_hw_params* m_pParams = nullptr;
    uint32_t m_uChannels = 0;
    double m_dRate = 0.0;
    bool m_bRateFixed = false;
    uint32_t m_uAskedRate = 0;
    bool m_bCommitted = false;
    std::atomic<bool> m_bUnanswered{false};
    std::shared_ptr<Commit> m_pAnswer; // the commit the PCM has not answered yet
    std::vector<pollfd> m_pollFds;     // the PCM's descriptors, then the wake-up descriptor
    int m_iWakeFd = -1;
    std::atomic<bool> m_bClockPaced{false};
    uint64_t m_uUnpacedStreak = 0; // I/O thread: periods written in a row without a wait
    PeriodClock m_clock;
};
} // namespace Travik::DriverBridge
