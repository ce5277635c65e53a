// The ALSA PCM layer (AlsaPcmLayer.h): opening and configuring the PCM within a deadline on a
// helper task, the I/O thread's poll-and-write cycle, and the hand-over to the clock when the
// card answers late or fails.
#include "host/devices/AlsaPcmLayer.h"

#include "host/devices/DeviceDescriptor.h"
#include "platform/PipeSignalBlock.h"
#include "platform/SoundSystem.h"
#include "Util/Task.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <mutex>

namespace Travik::DriverBridge
{
namespace
{
constexpr int kPollTimeoutMs = 200;

// Drains the wake-up counter.
void DrainWakeFd(int iFd)
{
    eventfd_t value = 0;
    while (iFd >= 0 && eventfd_read(iFd, &value) == 0)
    {
    }
}

// Runs a call into ALSA on a helper thread, waiting for it at most the limit: a PCM may block
// there (a file plug-in opens its file, or writes out what it holds, into a sink that takes
// nothing). The helper keeps SIGPIPE off, as the I/O thread does.
bool RunOnHelper(const char* pszName, std::chrono::milliseconds limit, std::function<void()> fnCall)
{
    return Util::Task::RunWithDeadline(
        pszName,
        [fnCall = std::move(fnCall)] {
            const Platform::PipeSignalBlock pipeSignal;
            fnCall();
        },
        limit);
}
} // namespace

// A configuration committed on a helper thread, shared by the layer and the helper. The helper
// frees the PCM and its copy of the configuration when it answers after the layer let it go;
// the I/O thread takes them when it answers before.
struct AlsaPcmLayer::Commit
{
    std::mutex lock;
    bool bAnswered = false;
    bool bGivenUp = false;
    bool bTaken = false;
    int iResult = 0;
    snd_pcm_t* pPcm = nullptr;
    snd_pcm_hw_params_t* pParams = nullptr;
};

int AlsaPcmLayer::OpenPcm(snd_pcm_t** ppPcm, const char* pszName)
{
    Platform::QuietAlsaMessages();
    return snd_pcm_open(ppPcm, pszName, SND_PCM_STREAM_PLAYBACK,
                        SND_PCM_NONBLOCK | SND_PCM_NO_AUTO_RESAMPLE | SND_PCM_NO_AUTO_CHANNELS);
}

AlsaPcmLayer::AlsaPcmLayer(std::string strPcmName, Opener opener, void* pOpenerContext)
    : m_strName(std::move(strPcmName))
    , m_opener(opener)
    , m_pOpenerContext(pOpenerContext)
{
}

int AlsaPcmLayer::Open(snd_pcm_t** ppPcm) const
{
    return m_opener != nullptr ? m_opener(m_pOpenerContext, ppPcm, m_strName.c_str())
                               : OpenPcm(ppPcm, m_strName.c_str());
}

AlsaPcmLayer::~AlsaPcmLayer()
{
    Release();
}

int32_t AlsaPcmLayer::GetDriverType() const
{
    // A PCM that did not answer, or failed, plays nothing: the stream runs as the null device's.
    const Stream stream = GetStream();
    return stream == Stream::Unanswered || stream == Stream::Failed ? DeviceDescriptor::kNoDriver
                                                                    : DeviceDescriptor::kDriverALSA;
}

// ---- Set-up

bool AlsaPcmLayer::Acquire(std::string& strError)
{
    if (IsIOAbandoned())
    {
        strError = "The ALSA device \"" + m_strName + "\" does not answer";
        return false;
    }
    // Whatever a stream given up on left behind goes first: its thread has come back.
    Release();
    const auto fail = [&](const std::string& strWhat, int iError) {
        strError = "The ALSA device \"" + m_strName + "\" " + strWhat;
        if (iError < 0)
            strError += std::string(": ") + snd_strerror(iError);
        Release();
        return false;
    };
    if (const int iError = Open(&m_pPcm); iError < 0)
    {
        m_pPcm = nullptr;
        return fail("can't be opened", iError);
    }
    if (const int iError = snd_pcm_hw_params_malloc(&m_pParams); iError < 0)
        return fail("can't be set up", iError);
    if (const int iError = snd_pcm_hw_params_any(m_pPcm, m_pParams); iError < 0)
        return fail("can't be set up", iError);
    if (const int iError = snd_pcm_hw_params_set_access(m_pPcm, m_pParams, SND_PCM_ACCESS_RW_INTERLEAVED); iError < 0)
        return fail("takes no interleaved frames", iError);
    if (const int iError = snd_pcm_hw_params_set_format(m_pPcm, m_pParams, SND_PCM_FORMAT_FLOAT_LE); iError < 0)
        return fail("takes no 32-bit float samples", iError);
    // A PCM that takes several channel counts is opened in stereo where it can be.
    unsigned uMin = 0, uMax = 0;
    snd_pcm_hw_params_get_channels_min(m_pParams, &uMin);
    snd_pcm_hw_params_get_channels_max(m_pParams, &uMax);
    m_uChannels = std::clamp(2u, uMin, std::max(uMin, uMax));
    if (const int iError = snd_pcm_hw_params_set_channels(m_pPcm, m_pParams, m_uChannels); iError < 0)
        return fail("takes no channel count that can be used", iError);
    m_dRate = 0.0;
    m_bRateFixed = false;
    m_uAskedRate = 0;
    return true;
}

void AlsaPcmLayer::Release()
{
    // The stuck I/O thread still uses the PCM: it is left as it is until the thread came back.
    RemoveIOProc();
    if (IsIOAbandoned())
        return;
    if (const std::shared_ptr<Commit> pAnswer = std::move(m_pAnswer))
    {
        // Answered and never taken, the PCM is closed here; otherwise by the helper when it
        // answers. The helper may have let go of the commit already: it lives on here until
        // its lock is given back.
        std::lock_guard<std::mutex> guard(pAnswer->lock);
        if (pAnswer->bAnswered && !pAnswer->bTaken)
        {
            snd_pcm_close(pAnswer->pPcm);
            snd_pcm_hw_params_free(pAnswer->pParams);
        }
        pAnswer->bGivenUp = true;
    }
    if (m_pParams != nullptr)
    {
        snd_pcm_hw_params_free(m_pParams);
        m_pParams = nullptr;
    }
    if (m_pPcm != nullptr)
        CallPcmWithDeadline([](snd_pcm_t* pPcm) { snd_pcm_close(pPcm); });
    m_pPcm = nullptr;
    m_bRateFixed = false;
    m_stream.store(Stream::Card, std::memory_order_release);
}

template <typename Change>
bool AlsaPcmLayer::Narrow(Change change)
{
    if (m_pPcm == nullptr || m_pParams == nullptr || m_bCommitted)
        return false;
    snd_pcm_hw_params_t* pTrial = nullptr;
    if (snd_pcm_hw_params_malloc(&pTrial) < 0)
        return false;
    snd_pcm_hw_params_copy(pTrial, m_pParams);
    const bool bOk = change(pTrial) >= 0;
    if (bOk)
        snd_pcm_hw_params_copy(m_pParams, pTrial);
    snd_pcm_hw_params_free(pTrial);
    return bOk;
}

bool AlsaPcmLayer::SetNominalRate(double dRate)
{
    // ALSA rates are whole numbers of frames per second.
    if (!(dRate >= 1.0 && dRate <= 4.0e6) || dRate != std::floor(dRate))
        return false;
    const unsigned uRate = unsigned(dRate);
    if (m_uAskedRate == 0)
        m_uAskedRate = uRate;
    if (m_bRateFixed ||
        !Narrow([&](snd_pcm_hw_params_t* p) { return snd_pcm_hw_params_set_rate(m_pPcm, p, uRate, 0); }))
        return false;
    m_dRate = uRate;
    m_bRateFixed = true;
    return true;
}

bool AlsaPcmLayer::GetNominalRate(double& dRate)
{
    if (!m_bRateFixed)
    {
        // The rate the card runs at nearest to what was asked for.
        unsigned uRate = m_uAskedRate != 0 ? m_uAskedRate : 48000;
        if (!Narrow(
                [&](snd_pcm_hw_params_t* p) { return snd_pcm_hw_params_set_rate_near(m_pPcm, p, &uRate, nullptr); }))
            return false;
        m_dRate = uRate;
        m_bRateFixed = true;
    }
    dRate = m_dRate;
    return true;
}

bool AlsaPcmLayer::SetPeriodFrames(uint32_t uFrames)
{
    if (uFrames == 0)
        return false;
    return Narrow([&](snd_pcm_hw_params_t* p) {
        snd_pcm_uframes_t uPeriod = uFrames;
        int iError = snd_pcm_hw_params_set_period_size_near(m_pPcm, p, &uPeriod, nullptr);
        if (iError < 0)
            return iError;
        snd_pcm_uframes_t uBuffer = uPeriod * kPeriods;
        return snd_pcm_hw_params_set_buffer_size_near(m_pPcm, p, &uBuffer);
    });
}

bool AlsaPcmLayer::GetPeriodFrames(uint32_t& uFrames)
{
    snd_pcm_uframes_t uPeriod = 0;
    int iDir = 0;
    if (m_pParams == nullptr || snd_pcm_hw_params_get_period_size(m_pParams, &uPeriod, &iDir) < 0)
        return false;
    uFrames = uint32_t(std::min<snd_pcm_uframes_t>(uPeriod, UINT32_MAX));
    return true;
}

bool AlsaPcmLayer::GetLatencyFrames(uint32_t& uFrames)
{
    snd_pcm_uframes_t uPeriod = 0, uBuffer = 0;
    int iDir = 0;
    if (m_pParams == nullptr || snd_pcm_hw_params_get_period_size(m_pParams, &uPeriod, &iDir) < 0 ||
        snd_pcm_hw_params_get_buffer_size(m_pParams, &uBuffer) < 0 || uBuffer < uPeriod)
        return false;
    uFrames = uint32_t(std::min<snd_pcm_uframes_t>(uBuffer - uPeriod, UINT32_MAX));
    return true;
}

bool AlsaPcmLayer::GetStreamLayout(std::vector<uint32_t>& channelsPerBuffer)
{
    // A stream left to the helper or taken by the I/O thread keeps its layout.
    if (m_pPcm == nullptr && !m_bCommitted)
        return false;
    channelsPerBuffer.assign(1, m_uChannels);
    return true;
}

bool AlsaPcmLayer::GetPreferredStereoPair(uint32_t& uLeft, uint32_t& uRight)
{
    // Asked before Open too: then the PCM is opened for the question alone.
    snd_pcm_t* pPcm = m_pPcm;
    if (pPcm == nullptr && Open(&pPcm) < 0)
        return false;
    bool bFound = false;
    if (snd_pcm_chmap_query_t** ppMaps = snd_pcm_query_chmaps(pPcm))
    {
        for (snd_pcm_chmap_query_t** pp = ppMaps; *pp != nullptr && !bFound; ++pp)
        {
            const snd_pcm_chmap_t& map = (*pp)->map;
            uint32_t uFL = 0, uFR = 0;
            for (unsigned i = 0; i < map.channels; ++i)
            {
                if (map.pos[i] == SND_CHMAP_FL)
                    uFL = i + 1;
                else if (map.pos[i] == SND_CHMAP_FR)
                    uFR = i + 1;
            }
            if (uFL != 0 && uFR != 0)
            {
                uLeft = uFL;
                uRight = uFR;
                bFound = true;
            }
        }
        snd_pcm_free_chmaps(ppMaps);
    }
    if (pPcm != m_pPcm)
        snd_pcm_close(pPcm);
    return bFound;
}

bool AlsaPcmLayer::GetChannelName(uint32_t uChannel, std::string& strName)
{
    if (m_pPcm == nullptr || !m_bCommitted || uChannel == 0)
        return false;
    snd_pcm_chmap_t* pMap = snd_pcm_get_chmap(m_pPcm);
    if (pMap == nullptr)
        return false;
    bool bFound = false;
    if (uChannel <= pMap->channels && pMap->pos[uChannel - 1] != SND_CHMAP_UNKNOWN)
    {
        if (const char* pszName = snd_pcm_chmap_long_name(snd_pcm_chmap_position(pMap->pos[uChannel - 1])))
        {
            strName = pszName;
            bFound = true;
        }
    }
    free(pMap);
    return bFound;
}

// ---- The stream

bool AlsaPcmLayer::CommitWithDeadline()
{
    auto pCommit = std::make_shared<Commit>();
    if (snd_pcm_hw_params_malloc(&pCommit->pParams) < 0)
        return false;
    snd_pcm_hw_params_copy(pCommit->pParams, m_pParams);
    pCommit->pPcm = m_pPcm;
    const bool bAnswered = RunOnHelper("Device opener", kAnswerDeadline, [pCommit] {
        const int iResult = snd_pcm_hw_params(pCommit->pPcm, pCommit->pParams);
        std::lock_guard<std::mutex> guard(pCommit->lock);
        pCommit->iResult = iResult;
        pCommit->bAnswered = true;
        if (pCommit->bGivenUp)
        {
            snd_pcm_close(pCommit->pPcm);
            snd_pcm_hw_params_free(pCommit->pParams);
        }
    });
    if (!bAnswered)
    {
        // The PCM is the helper's until it answers, and then the I/O thread's.
        m_pAnswer = std::move(pCommit);
        m_pPcm = nullptr;
        m_stream.store(Stream::Unanswered, std::memory_order_release);
        return false;
    }
    if (pCommit->iResult >= 0)
        snd_pcm_hw_params_copy(m_pParams, pCommit->pParams);
    snd_pcm_hw_params_free(pCommit->pParams);
    return pCommit->iResult >= 0;
}

bool AlsaPcmLayer::AddIOProc(IOProc proc, void* pClient)
{
    uint32_t uPeriod = 0;
    if (proc == nullptr || m_pPcm == nullptr || m_bCommitted || !m_bRateFixed || !GetPeriodFrames(uPeriod) ||
        uPeriod == 0)
        return false;
    m_iWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_iWakeFd < 0)
        return false;
    const bool bAnswered = CommitWithDeadline();
    // Until a PCM that did not answer does, the stream is paced by the clock, as the null device's.
    if (!bAnswered && GetStream() != Stream::Unanswered)
    {
        RemoveIOProc();
        return false;
    }
    m_bCommitted = true;
    if (bAnswered)
    {
        m_pStreamPcm = m_pPcm;
        if (!SetUpStream(m_pPcm, m_pParams))
        {
            RemoveIOProc();
            return false;
        }
    }
    InstallProc(proc, pClient, uPeriod, m_uChannels, m_dRate);
    return true;
}

bool AlsaPcmLayer::SetUpStream(snd_pcm_t* pPcm, const snd_pcm_hw_params_t* pParams)
{
    snd_pcm_uframes_t uBuffer = 0, uPeriod = 0;
    int iDir = 0;
    if (snd_pcm_hw_params_get_buffer_size(pParams, &uBuffer) < 0 ||
        snd_pcm_hw_params_get_period_size(pParams, &uPeriod, &iDir) < 0)
        return false;
    m_uRingFrames = uBuffer;
    snd_pcm_sw_params_t* pSw = nullptr;
    bool bOk = snd_pcm_sw_params_malloc(&pSw) >= 0;
    // Playback starts once the ring is full; the thread is woken when a period has room.
    bOk = bOk && snd_pcm_sw_params_current(pPcm, pSw) >= 0 &&
          snd_pcm_sw_params_set_start_threshold(pPcm, pSw, uBuffer) >= 0 &&
          snd_pcm_sw_params_set_avail_min(pPcm, pSw, uPeriod) >= 0 && snd_pcm_sw_params(pPcm, pSw) >= 0;
    if (pSw != nullptr)
        snd_pcm_sw_params_free(pSw);
    const int iCount = bOk ? snd_pcm_poll_descriptors_count(pPcm) : -1;
    if (iCount < 0)
        return false;
    m_pollFds.assign(size_t(iCount) + 1, pollfd{});
    bOk = snd_pcm_poll_descriptors(pPcm, m_pollFds.data(), unsigned(iCount)) == iCount;
    m_pollFds.back() = pollfd{m_iWakeFd, POLLIN, 0};
    return bOk;
}

void AlsaPcmLayer::RemoveIOProc()
{
    StopIO();
    if (IsIOAbandoned())
        return;
    RemoveProc();
    if (m_iWakeFd >= 0)
        close(m_iWakeFd);
    m_iWakeFd = -1;
    m_pollFds.clear();
    m_pStreamPcm = nullptr;
    if (m_bCommitted && m_pPcm != nullptr)
        CallPcmWithDeadline([](snd_pcm_t* pPcm) { snd_pcm_hw_free(pPcm); });
    m_bCommitted = false;
}

bool AlsaPcmLayer::PrepareIO()
{
    if (!m_bCommitted)
        return false;
    // A PCM without a clock shows it again; one that failed or has not answered stays so.
    const Stream stream = GetStream();
    if (stream == Stream::ClockPaced)
        m_stream.store(Stream::Card, std::memory_order_release);
    if ((stream == Stream::Card || stream == Stream::ClockPaced) && snd_pcm_prepare(m_pStreamPcm) < 0)
        return false;
    DrainWakeFd(m_iWakeFd);
    return true;
}

void AlsaPcmLayer::FinishIO()
{
    // A PCM the I/O thread took over while it played is the owner's from now on.
    if (m_pPcm == nullptr)
        m_pPcm = m_pStreamPcm;
    if (m_pPcm != nullptr)
        CallPcmWithDeadline([](snd_pcm_t* pPcm) { snd_pcm_drop(pPcm); });
}

void AlsaPcmLayer::CallPcmWithDeadline(void (*call)(snd_pcm_t*))
{
    // Past the deadline the PCM is the helper's, and the layer forgets it.
    if (!RunOnHelper("Device closer", kStopDeadline, [call, pPcm = m_pPcm] { call(pPcm); }))
    {
        m_pPcm = nullptr;
        m_pStreamPcm = nullptr;
    }
}

void AlsaPcmLayer::WakeIO()
{
    if (m_iWakeFd >= 0)
        eventfd_write(m_iWakeFd, 1);
}

// ---- The I/O thread

void AlsaPcmLayer::IOLoop()
{
    while (IsRunning())
    {
        if (GetStream() == Stream::Card)
            StreamLoop();
        else
            PaceByClock();
    }
}

bool AlsaPcmLayer::StayOnClock() noexcept
{
    return GetStream() != Stream::Unanswered || !TakeAnswer();
}

void AlsaPcmLayer::PlayClockedPeriod(const float* pFrames) noexcept
{
    if (GetStream() == Stream::ClockPaced && !WritePeriod(pFrames))
        m_stream.store(Stream::Failed, std::memory_order_release);
}

bool AlsaPcmLayer::TakeAnswer() noexcept
{
    // Never waits: the helper holds the lock only to leave its answer.
    std::unique_lock<std::mutex> lock(m_pAnswer->lock, std::try_to_lock);
    if (!lock.owns_lock() || !m_pAnswer->bAnswered || m_pAnswer->bTaken)
        return false;
    m_pAnswer->bTaken = true;
    const bool bConfigured = m_pAnswer->iResult >= 0;
    snd_pcm_t* pPcm = m_pAnswer->pPcm;
    snd_pcm_hw_params_t* pParams = m_pAnswer->pParams;
    lock.unlock();
    const bool bPlays = bConfigured && SetUpStream(pPcm, pParams) && snd_pcm_prepare(pPcm) >= 0;
    snd_pcm_hw_params_free(pParams);
    // The owner closes the PCM once the I/O stopped; one that cannot play leaves the stream on
    // the clock.
    m_pStreamPcm = pPcm;
    m_stream.store(bPlays ? Stream::Card : Stream::Failed, std::memory_order_release);
    return bPlays;
}

bool AlsaPcmLayer::Recover(long iError) noexcept
{
    if (iError == -EPIPE || iError == -ESTRPIPE)
        CountUnderrun();
    return snd_pcm_recover(m_pStreamPcm, int(iError), 1) >= 0;
}

bool AlsaPcmLayer::WritePeriod(const float* pFrames) noexcept
{
    const snd_pcm_uframes_t uPeriod = GetFrames();
    const bool bClockPaced = GetStream() == Stream::ClockPaced;
    snd_pcm_uframes_t uDone = 0;
    while (uDone < uPeriod && IsRunning())
    {
        const snd_pcm_sframes_t iWritten =
            snd_pcm_writei(m_pStreamPcm, pFrames + size_t(uDone) * m_uChannels, uPeriod - uDone);
        if (iWritten == -EAGAIN)
        {
            // Paced by the clock, a full ring drops the rest of the period.
            if (bClockPaced)
                return true;
            m_uUnpacedStreak = 0;
            poll(m_pollFds.data(), nfds_t(m_pollFds.size()), kPollTimeoutMs);
            continue;
        }
        if (iWritten < 0)
        {
            if (!Recover(iWritten))
                return false;
            m_uUnpacedStreak = 0;
            continue;
        }
        uDone += snd_pcm_uframes_t(iWritten);
    }
    return true;
}

void AlsaPcmLayer::StreamLoop() noexcept
{
    const snd_pcm_uframes_t uPeriod = GetFrames();
    const nfds_t uPcmFds = nfds_t(m_pollFds.size() - 1);
    // A PCM with a clock takes, without a wait, its ring and then no more than what it
    // played meanwhile (the start, an underrun, a slow cycle). One that takes more than that
    // has none (ALSA's null and file plug-ins): its stream is paced by the clock from there
    // on, a ring's worth ahead like any card, rather than rendered ahead as fast as it goes.
    const uint64_t uRing = std::max<uint64_t>(m_uRingFrames, uint64_t(uPeriod) * kPeriods);
    const uint64_t uRingPeriods = (uRing + uPeriod - 1) / std::max<snd_pcm_uframes_t>(uPeriod, 1);
    const double dPeriodNs = GetRate() > 0.0 ? double(uPeriod) * 1e9 / GetRate() : 1e9;
    int64_t iStreakStartNs = 0;
    m_uUnpacedStreak = 0;
    const auto leaveFor = [&](Stream stream) { m_stream.store(stream, std::memory_order_release); };
    while (IsRunning())
    {
        const snd_pcm_sframes_t iAvail = snd_pcm_avail_update(m_pStreamPcm);
        if (iAvail < 0)
        {
            if (!Recover(iAvail))
                return leaveFor(Stream::Failed);
            m_uUnpacedStreak = 0;
            continue;
        }
        if (snd_pcm_uframes_t(iAvail) < uPeriod)
        {
            m_uUnpacedStreak = 0;
            if (poll(m_pollFds.data(), nfds_t(m_pollFds.size()), kPollTimeoutMs) > 0)
            {
                if (m_pollFds.back().revents & POLLIN)
                    DrainWakeFd(m_iWakeFd);
                unsigned short uEvents = 0;
                snd_pcm_poll_descriptors_revents(m_pStreamPcm, m_pollFds.data(), unsigned(uPcmFds), &uEvents);
            }
            continue;
        }
        const int64_t iNowNs = PeriodClock::NowNs();
        if (m_uUnpacedStreak++ == 0)
            iStreakStartNs = iNowNs;
        const uint64_t uPlayedMeanwhile = uint64_t(double(iNowNs - iStreakStartNs) / dPeriodNs);
        if (m_uUnpacedStreak > uRingPeriods + 1 + uPlayedMeanwhile)
            return leaveFor(Stream::ClockPaced);
        if (!WritePeriod(RunCycle()))
            return leaveFor(Stream::Failed);
    }
}
} // namespace Travik::DriverBridge
