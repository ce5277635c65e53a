#pragma once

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
// plug-in, a file sink) is paced by the clock instead, as the null device is. A PCM that fails
// for good (unplugged, a pipe whose reader left) fails as a device: the stream goes on by the
// clock without it, so that the callback keeps its rhythm, and the layer reports no driver,
// as the null device does, until it is acquired again.
//
// The owner's thread sets the stream up and reads its figures; the I/O thread alone touches
// the stream's PCM while the I/O runs, so that the two never share a PCM or its parameters.
class AlsaPcmLayer : public ThreadedPcmLayer
{
public:
    // Opens a playback PCM for the name: 0 or a negative ALSA error.
    using Opener = int (*)(void* pContext, _snd_pcm** ppPcm, const char* pszName);

    // Where the stream's periods go. The owner sets it while the I/O is stopped; the I/O
    // thread moves it on while it runs.
    enum class Stream
    {
        Card,       // into the PCM, as its clock asks for them
        ClockPaced, // into a PCM without a clock (ALSA's null and file plug-ins), paced by ours
        Unanswered, // nowhere, paced by the clock, until the PCM answers its configuration
        Failed,     // nowhere, paced by the clock: the PCM failed for good
    };

    // The PCM name: "default", "plughw:1,0", "null"... Another opener than OpenPcm (tests:
    // a PCM made in the process) may stand in.
    explicit AlsaPcmLayer(std::string strPcmName, Opener opener = nullptr, void* pOpenerContext = nullptr);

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

    // Any thread.
    Stream GetStream() const { return m_stream.load(std::memory_order_acquire); }

    // Periods in the ring: the one playing and the one rendered next.
    static constexpr uint32_t kPeriods = 2;
    // How long the owner waits for the PCM to take its configuration. One that blocks longer
    // (a file sink whose FIFO nobody opened, a stuck USB device) is left to a helper thread;
    // the stream is paced by the clock without it until it answers, and the I/O thread takes
    // it then.
    static constexpr std::chrono::milliseconds kAnswerDeadline{1000};
    // Opens the PCM for playback, quietly (ALSA's own messages are not printed), without
    // ALSA's resampling and channel mapping; 0 or a negative ALSA error.
    static int OpenPcm(_snd_pcm** ppPcm, const char* pszName);

private:
    ~AlsaPcmLayer() override;
    bool PrepareIO() override;
    void FinishIO() override;
    void WakeIO() override;
    void IOLoop() override;
    bool StayOnClock() noexcept override;
    void PlayClockedPeriod(const float* pFrames) noexcept override;
    // Writes one period; false when the PCM failed and could not be recovered.
    bool WritePeriod(const float* pFrames) noexcept;
    bool Recover(long iError) noexcept;
    // Copies the configuration, lets change narrow the copy, and keeps it on success.
    template <typename Change>
    bool Narrow(Change change);

    int Open(_snd_pcm** ppPcm) const;
    struct Commit;
    // Commits m_pParams to the PCM on a helper thread: its result, or false with the stream
    // unanswered when it did not answer by the deadline (the PCM then waits in m_pAnswer, the
    // helper's until it answers).
    bool CommitWithDeadline();
    // Software parameters, poll descriptors and ring of a committed PCM, for the I/O thread.
    bool SetUpStream(_snd_pcm* pPcm, const _snd_pcm_hw_params* pParams);
    // I/O thread: takes the PCM once it answered; true when it plays from now on.
    bool TakeAnswer() noexcept;
    // I/O thread: the stream on the PCM, until the I/O stops or the stream leaves its clock.
    void StreamLoop() noexcept;
    // Owner's thread: runs the call on m_pPcm on a helper, waiting at most kStopDeadline; a
    // call that does not return by then keeps the PCM, which the layer forgets.
    void CallPcmWithDeadline(void (*call)(_snd_pcm*));

    std::string m_strName;
    Opener m_opener;
    void* m_pOpenerContext;
    // The owner's: the PCM while it is set up and after the I/O stopped, and its parameters.
    _snd_pcm* m_pPcm = nullptr;
    _snd_pcm_hw_params* m_pParams = nullptr;
    uint32_t m_uChannels = 0;
    double m_dRate = 0.0;
    bool m_bRateFixed = false;
    uint32_t m_uAskedRate = 0;
    bool m_bCommitted = false;
    std::shared_ptr<Commit> m_pAnswer; // the commit the PCM has not answered yet
    int m_iWakeFd = -1;
    std::atomic<Stream> m_stream{Stream::Card};
    // The I/O thread's while the I/O runs, the owner's while it is stopped.
    _snd_pcm* m_pStreamPcm = nullptr;
    std::vector<pollfd> m_pollFds; // the PCM's descriptors, then the wake-up descriptor
    uint64_t m_uRingFrames = 0;
    uint64_t m_uUnpacedStreak = 0; // periods written in a row without a wait
};
} // namespace Travik::DriverBridge
