#pragma once

// An ALSA playback PCM made in the process (ALSA's I/O plug-in interface) whose hardware
// pointer follows the monotonic clock at 48 kHz, as a sound card's would, and whose poll
// descriptor is a timer that fires once per period. The test can make its pointer report an
// underrun, hold its configuration or its writes (a sound server that hangs, a sink that takes
// no more), or make every write fail (a card unplugged). It takes 32-bit float stereo,
// interleaved, at 48 kHz only.
//
// Built into an ALSA plug-in module (tests/e2e/peer/ClockedAlsaModule.cpp), it stands in for a
// sound card under the shipped program and writes, for each period it takes, what it still
// had queued to play: the card's own view of the program's queue.

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <ctime>
#include <mutex>

namespace DeviceFakes
{
class ClockedAlsaPcm
{
public:
    static constexpr unsigned kRate = 48000;

    ClockedAlsaPcm()
    {
        m_callbacks.start = &Start;
        m_callbacks.stop = &Stop;
        m_callbacks.pointer = &Pointer;
        m_callbacks.transfer = &Transfer;
        m_callbacks.prepare = &Prepare;
        m_callbacks.poll_revents = &PollRevents;
        m_callbacks.close = &CloseCallback;
        m_callbacks.hw_params = &HwParams;
    }

    // The opener for AlsaPcmLayer: makes the PCM (one at a time).
    static int Open(void* pContext, snd_pcm_t** ppPcm, const char* pszName)
    {
        return static_cast<ClockedAlsaPcm*>(pContext)->Create(ppPcm, pszName, SND_PCM_NONBLOCK);
    }

    // Makes the PCM with ALSA's open mode.
    int Create(snd_pcm_t** ppPcm, const char* pszName, int iMode)
    {
        ClockedAlsaPcm& self = *this;
        self.m_bClosed = false;
        self.m_io = snd_pcm_ioplug_t{};
        self.m_io.version = SND_PCM_IOPLUG_VERSION;
        self.m_io.name = "Tamboro clocked test PCM";
        self.m_io.callback = &self.m_callbacks;
        self.m_io.private_data = &self;
        self.m_iTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        self.m_io.poll_fd = self.m_iTimerFd;
        self.m_io.poll_events = POLLIN;
        int iError = snd_pcm_ioplug_create(&self.m_io, pszName, SND_PCM_STREAM_PLAYBACK, iMode);
        if (iError < 0)
            return iError;
        static const unsigned accesses[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
        static const unsigned formats[] = {SND_PCM_FORMAT_FLOAT_LE};
        static const unsigned rates[] = {kRate};
        if ((iError = snd_pcm_ioplug_set_param_list(&self.m_io, SND_PCM_IOPLUG_HW_ACCESS, 1, accesses)) < 0 ||
            (iError = snd_pcm_ioplug_set_param_list(&self.m_io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats)) < 0 ||
            (iError = snd_pcm_ioplug_set_param_minmax(&self.m_io, SND_PCM_IOPLUG_HW_CHANNELS, 2, 2)) < 0 ||
            (iError = snd_pcm_ioplug_set_param_list(&self.m_io, SND_PCM_IOPLUG_HW_RATE, 1, rates)) < 0 ||
            (iError = snd_pcm_ioplug_set_param_minmax(&self.m_io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64 * 8, 4096 * 8)) <
                0 ||
            (iError = snd_pcm_ioplug_set_param_minmax(&self.m_io, SND_PCM_IOPLUG_HW_PERIODS, 2, 4)) < 0)
        {
            snd_pcm_ioplug_delete(&self.m_io);
            return iError;
        }
        *ppPcm = self.m_io.pcm;
        return 0;
    }

    // The next pointer query reports an underrun.
    void ForceUnderrun() { m_iForcedUnderruns.fetch_add(1); }
    uint64_t FramesReceived() const { return m_uFrames.load(); }
    // The PCM while it is open (for ALSA's own view of it: its delay, its parameters).
    snd_pcm_t* Pcm() const { return m_io.pcm; }
    // Each period taken writes a line "period <frames> buffer <frames> rate <Hz> queued
    // <frames> size <frames>" to the file: queued is what the card had not played yet when
    // the period came (0 before it starts playing, as a card's queue fills).
    void LogQueueTo(std::FILE* pLog) { m_pLog = pLog; }
    // Each period taken is appended to the file as what the card plays: 32-bit float stereo,
    // interleaved, at 48 kHz, frame after frame as the program hands them over.
    void WriteAudioTo(std::FILE* pAudio) { m_pAudio = pAudio; }
    // The PCM owns itself, its log and its audio file: closing it closes them and deletes it
    // (as a plug-in module's PCM does).
    void DeleteOnClose() { m_bDeleteOnClose = true; }
    int Prepares() const { return m_iPrepares.load(); }

    // While held, taking a configuration (snd_pcm_hw_params) waits: a sound server that hangs
    // there. Released, the waiting configuration goes on.
    void HoldConfiguration(bool bHold) { m_configuration.Hold(bHold); }
    // While held, a write waits inside ALSA: a sink that takes no more data.
    void HoldWrites(bool bHold) { m_writes.Hold(bHold); }
    // How many threads wait in a held configuration or write now.
    int ConfigurationsWaiting() const { return m_configuration.Waiting(); }
    int WritesWaiting() const { return m_writes.Waiting(); }
    // Every write from now on fails, as on a card that is gone.
    void FailWrites() { m_bFailWrites = true; }
    // The PCM was closed (by whichever thread closed it last).
    bool IsClosed() const { return m_bClosed.load(); }

private:
    // A door that threads wait at while it is held.
    class Gate
    {
    public:
        void Hold(bool bHold)
        {
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_bHeld = bHold;
            }
            m_opened.notify_all();
        }
        void Pass()
        {
            std::unique_lock<std::mutex> lock(m_lock);
            ++m_iWaiting;
            m_opened.wait(lock, [this] { return !m_bHeld; });
            --m_iWaiting;
        }
        int Waiting() const
        {
            std::lock_guard<std::mutex> guard(m_lock);
            return m_iWaiting;
        }

    private:
        mutable std::mutex m_lock;
        std::condition_variable m_opened;
        bool m_bHeld = false;
        int m_iWaiting = 0;
    };

    static ClockedAlsaPcm& Self(snd_pcm_ioplug_t* pIo) { return *static_cast<ClockedAlsaPcm*>(pIo->private_data); }
    static int64_t NowNs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    void ArmTimer(snd_pcm_uframes_t uPeriod)
    {
        const int64_t iNs = uPeriod == 0 ? 0 : int64_t(uPeriod) * 1000000000 / kRate;
        itimerspec spec{};
        spec.it_interval.tv_sec = time_t(iNs / 1000000000);
        spec.it_interval.tv_nsec = long(iNs % 1000000000);
        spec.it_value = spec.it_interval;
        timerfd_settime(m_iTimerFd, 0, &spec, nullptr);
    }

    static int Start(snd_pcm_ioplug_t* pIo)
    {
        Self(pIo).m_iStartNs = NowNs();
        Self(pIo).m_bStarted = true;
        Self(pIo).ArmTimer(pIo->period_size);
        return 0;
    }
    static int Stop(snd_pcm_ioplug_t* pIo)
    {
        Self(pIo).m_bStarted = false;
        Self(pIo).ArmTimer(0);
        return 0;
    }
    static int Prepare(snd_pcm_ioplug_t* pIo)
    {
        Self(pIo).m_iPrepares.fetch_add(1);
        Self(pIo).m_uQueuedSincePrepare = 0;
        Self(pIo).m_bStarted = false;
        Self(pIo).ArmTimer(0);
        return 0;
    }
    static snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* pIo)
    {
        ClockedAlsaPcm& self = Self(pIo);
        if (self.m_iForcedUnderruns.load() > 0)
        {
            self.m_iForcedUnderruns.fetch_sub(1);
            return -EPIPE;
        }
        // Until it starts, the card plays nothing.
        if (!self.m_bStarted)
            return 0;
        const int64_t iFrames = (NowNs() - self.m_iStartNs) * int64_t(kRate) / 1000000000;
        return snd_pcm_sframes_t(uint64_t(iFrames) % pIo->buffer_size);
    }
    static int HwParams(snd_pcm_ioplug_t* pIo, snd_pcm_hw_params_t*)
    {
        Self(pIo).m_configuration.Pass();
        return 0;
    }
    static snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t* pIo, const snd_pcm_channel_area_t* pAreas,
                                      snd_pcm_uframes_t uOffset, snd_pcm_uframes_t uSize)
    {
        ClockedAlsaPcm& self = Self(pIo);
        self.m_writes.Pass();
        if (self.m_bFailWrites)
            return -EIO;
        self.m_uFrames.fetch_add(uSize);
        if (self.m_pAudio != nullptr)
            self.WriteAudio(pAreas, uOffset, uSize);
        if (self.m_pLog != nullptr)
        {
            const int64_t iPlayed =
                self.m_bStarted ? (NowNs() - self.m_iStartNs) * int64_t(kRate) / 1000000000 : int64_t(0);
            const int64_t iQueued = std::max<int64_t>(0, int64_t(self.m_uQueuedSincePrepare) - iPlayed);
            std::fprintf(self.m_pLog, "period %lu buffer %lu rate %u queued %lld size %lu\n",
                         (unsigned long)pIo->period_size, (unsigned long)pIo->buffer_size, pIo->rate,
                         (long long)iQueued, (unsigned long)uSize);
            std::fflush(self.m_pLog);
        }
        self.m_uQueuedSincePrepare += uSize;
        return snd_pcm_sframes_t(uSize);
    }
    void WriteAudio(const snd_pcm_channel_area_t* pAreas, snd_pcm_uframes_t uOffset, snd_pcm_uframes_t uSize)
    {
        float frame[2] = {0.0f, 0.0f};
        for (snd_pcm_uframes_t i = 0; i < uSize; ++i)
        {
            for (unsigned c = 0; c < 2; ++c)
            {
                const snd_pcm_channel_area_t& area = pAreas[c];
                const size_t uBit = size_t(area.first) + size_t(uOffset + i) * size_t(area.step);
                std::memcpy(&frame[c], static_cast<const char*>(area.addr) + uBit / 8, sizeof(float));
            }
            std::fwrite(frame, sizeof frame, 1, m_pAudio);
        }
        std::fflush(m_pAudio);
    }
    static int PollRevents(snd_pcm_ioplug_t* pIo, struct pollfd*, unsigned int, unsigned short* pRevents)
    {
        uint64_t uTicks = 0;
        if (read(Self(pIo).m_iTimerFd, &uTicks, sizeof uTicks) < 0)
            uTicks = 0;
        *pRevents = POLLOUT;
        return 0;
    }
    static int CloseCallback(snd_pcm_ioplug_t* pIo)
    {
        ClockedAlsaPcm& self = Self(pIo);
        close(self.m_iTimerFd);
        self.m_iTimerFd = -1;
        if (self.m_bDeleteOnClose)
        {
            if (self.m_pLog != nullptr)
                std::fclose(self.m_pLog);
            if (self.m_pAudio != nullptr)
                std::fclose(self.m_pAudio);
            delete &self;
            return 0;
        }
        // Last: from here on whoever made the PCM may free it.
        self.m_bClosed = true;
        return 0;
    }

    snd_pcm_ioplug_t m_io{};
    snd_pcm_ioplug_callback_t m_callbacks{};
    int m_iTimerFd = -1;
    int64_t m_iStartNs = 0;
    std::atomic<bool> m_bStarted{false};
    std::atomic<int> m_iForcedUnderruns{0};
    std::atomic<uint64_t> m_uFrames{0};
    std::atomic<int> m_iPrepares{0};
    std::FILE* m_pLog = nullptr;
    std::FILE* m_pAudio = nullptr;
    uint64_t m_uQueuedSincePrepare = 0;
    bool m_bDeleteOnClose = false;
    Gate m_configuration;
    Gate m_writes;
    std::atomic<bool> m_bFailWrites{false};
    std::atomic<bool> m_bClosed{false};
};
} // namespace DeviceFakes
