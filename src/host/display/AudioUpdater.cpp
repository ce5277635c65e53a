/*
 * Keeps a table of calculation jobs and computes their images, either on its own thread or inside
 * the call that changed a job. A change records what is stale and goes through Post. PrepareJob
 * then brings the calculator up to date and takes the stale work, the calculator draws, and
 * unfinished work returns through PutBack. On the thread, Run does this job by job and then sleeps
 * until m_bWake is set. m_pCurrent names the calculator the thread has in hand, so that the UI
 * thread can cancel its pass or take it away.
 */
#include "host/display/AudioUpdater.h"

#include "Util/ScopedLock.h"
#include "host/display/AudioCalculator.h"

#include <algorithm>
#include <utility>

namespace UI
{
namespace
{
constexpr Color kTransparent = 0xFF000000u;

// Every sample of the view's material; {1, 0} when there is none.
Travik::SampleRange WholeMaterial(const AudioViewGeometry& geometry)
{
    // 48000 samples give {0, 47999}; with none, the last index below would fall under 0.
    if (geometry.nTotalSamples == 0)
        return Travik::SampleRange{};
    return Travik::SampleRange{0, geometry.nTotalSamples - 1};
}

// Into an empty dirty range the range is taken as it is; otherwise a range that is not
// empty widens it. Comparisons are unsigned.
void MergeRange(Travik::SampleRange& dirty, const Travik::SampleRange& range)
{
    // {100, 199} and {500, 599} become {100, 599}: a job keeps a single range, so the gap from 200
    // to 499 is computed as well.
    if (dirty.IsEmpty())
        dirty = range;
    else if (!range.IsEmpty())
        dirty = Travik::SampleRange{std::min(dirty.first, range.first), std::max(dirty.last, range.last)};
}

// The work handed to a pass that did not finish goes back to its job, together with what
// collected there meanwhile.
void PutBack(AudioUpdaterJob& job, const Travik::SampleRange& range, bool bFullRedraw)
{
    MergeRange(job.dirty, range);
    job.bFullRedraw = job.bFullRedraw || bFullRedraw;
}
} // namespace

AudioUpdater::AudioUpdater(uint32_t uStopGraceMs)
    : Util::Thread("AudioUpdater", 2, false)
    , m_uStopGraceMs(uStopGraceMs)
    , m_pInfoLock(std::make_unique<Util::CriticalSection>("Audio Updater Info Critical Section"))
    , m_pCalculatingLock(std::make_unique<Util::CriticalSection>("Audio Updater Calculating Critical Section"))
    , m_pImageLock(std::make_unique<Util::CriticalSection>("Audio Updater Image Critical Section"))
    , m_pWakeCondition(std::make_unique<Util::WaitCondition>("Audio Updater Wait Condition"))
{
    Start();
}

AudioUpdater::~AudioUpdater()
{
    {
        Util::ScopedLock info(*m_pInfoLock);
        if (m_pCurrent)
            m_pCurrent->RequestCancel();
    }
    // Set before the wake: the woken thread leaves its wait and next tests this flag at the head
    // of Run's loop.
    m_bQuit.store(true);
    Wake();
    // A pass that never reports progress cannot be cancelled: after the grace, wait on.
    if (!Wait(checked_uint(m_uStopGraceMs)))
        Join();
    // Only after the thread has ended, since its pass draws with a job's calculator and images and
    // uses the locks.
    m_jobs.clear();
    m_pWakeCondition.reset();
    m_pImageLock.reset();
    m_pCalculatingLock.reset();
    m_pInfoLock.reset();
}

// The index holds only while the caller keeps the info lock, because RemoveJob moves later jobs
// down by one.
std::ptrdiff_t AudioUpdater::FindJob(const AudioCalculator* pCalculator) const
{
    for (std::size_t i = 0; i < m_jobs.size(); ++i)
        if (m_jobs[i].pCalculator.Get() == pCalculator)
            return std::ptrdiff_t(i);
    return -1;
}

Image AudioUpdater::CreateImage(const Size& size)
{
    Image image = Image::Create(size);
    if (ImageData* pData = image.GetData(); pData && pData->Data())
        std::fill_n(pData->Data(), std::size_t(pData->stride) * std::size_t(pData->height), kTransparent);
    image->hasTransparency = true;
    return image;
}

bool AudioUpdater::IsIdle()
{
    Util::ScopedLock info(*m_pInfoLock);
    // Both are needed: after Wake the thread still counts as sleeping until it gets the info lock
    // again, though work is waiting.
    return m_bSleeping && !m_bWake;
}

void AudioUpdater::Wake()
{
    // Post and others call this with the info lock held, so the lock has to allow a second entry
    // by the same thread. The flag outlasts the broadcast: a wake that comes during a scan makes
    // Run scan again instead of sleeping.
    Util::ScopedLock info(*m_pInfoLock);
    m_bWake = true;
    m_pWakeCondition->Broadcast();
}

void AudioUpdater::CancelIfCurrent(AudioCalculator* pCalculator)
{
    if (pCalculator == m_pCurrent)
        pCalculator->RequestCancel();
}

void AudioUpdater::TakeFromThread(AudioCalculator* pCalculator, bool bKeepWork)
{
    if (pCalculator != m_pCurrent)
        return;
    pCalculator->RequestCancel();
    {
        // Waits until the thread's pass has returned.
        Util::ScopedLock calculating(*m_pCalculatingLock);
        // Run reads m_pCurrent again under the calculating lock, so a pass that was prepared but
        // not started is dropped here too. Run gives up the calculating lock before it asks for
        // the info lock, which is why this call can wait while holding the latter.
        m_pCurrent = nullptr;
    }
    // The thread will not put this pass's work back any more; when the job stays, keep it,
    // so that a pass that stopped half way is done again rather than left half drawn.
    if (bKeepWork)
        PutBack(m_jobs[std::size_t(FindJob(pCalculator))], m_currentRange, m_bCurrentFullRedraw);
}

void AudioUpdater::Post(std::size_t index, AudioProgressSink* pProgress, AudioCalculator* pSibling)
{
    // The progress sink and the sibling reach only a calculation done here; the thread passes null
    // for both.
    if (m_jobs[index].bOffloaded)
        Wake();
    else
        CalculateNow(index, pProgress, pSibling);
}

Image AudioUpdater::AddJob(std::unique_ptr<AudioCalculator> pCalculator, const Size& size,
                           const AudioViewGeometry& geometry, bool bOffloaded, AudioProgressSink* pProgress,
                           AudioCalculator* pSibling)
{
    AudioUpdaterJob job;
    job.pCalculator = SharedPtr<AudioCalculator>(pCalculator.release());
    job.bOffloaded = bOffloaded;
    job.image = CreateImage(size);
    job.drawing = CreateImage(size);
    job.pGeometry = SharedPtr<AudioViewGeometry>(new AudioViewGeometry(geometry));
    job.dirty = WholeMaterial(geometry);
    job.bFullRedraw = true;
    const Image image = job.image;

    Util::ScopedLock info(*m_pInfoLock);
    m_jobs.push_back(std::move(job));
    Post(m_jobs.size() - 1, pProgress, pSibling);
    return image;
}

void AudioUpdater::RemoveJob(AudioCalculator* pCalculator)
{
    Util::ScopedLock info(*m_pInfoLock);
    const std::ptrdiff_t index = FindJob(pCalculator);
    if (index < 0)
        return;
    // Before the erase, because the thread uses the calculator through a plain pointer. The work
    // it was handed is dropped with the job.
    TakeFromThread(pCalculator, false);
    m_jobs.erase(m_jobs.begin() + index);
    // The thread's scan counts jobs by index: after an erase it would step over the job that
    // moved into this place, so it scans again.
    Wake();
}

Image AudioUpdater::ResizeJob(AudioCalculator* pCalculator, const Size& size)
{
    Util::ScopedLock info(*m_pInfoLock);
    const std::ptrdiff_t index = FindJob(pCalculator);
    if (index < 0)
        return Image();
    CancelIfCurrent(pCalculator);
    AudioUpdaterJob& job = m_jobs[std::size_t(index)];
    // A cancelled pass may still be drawing into the old images, so the new ones wait here until
    // PrepareJob exchanges them. A second resize before that simply replaces them.
    job.pendingImage = CreateImage(size);
    job.pendingDrawing = CreateImage(size);
    job.bFullRedraw = true;
    if (job.bOffloaded)
    {
        Wake();
        return job.pendingImage;
    }
    job.image = std::exchange(job.pendingImage, Image());
    job.drawing = std::exchange(job.pendingDrawing, Image());
    const Image image = job.image;
    CalculateNow(std::size_t(index), nullptr, nullptr);
    return image;
}

void AudioUpdater::SetJobOffloaded(AudioCalculator* pCalculator, bool bOffloaded)
{
    Util::ScopedLock info(*m_pInfoLock);
    const std::ptrdiff_t index = FindJob(pCalculator);
    if (index < 0)
        return;
    // Comes first so that the post below finds the interrupted work in the job. When a visible job
    // is switched to not offloaded during a pass over {0, 999}, that range is calculated again
    // inside this call.
    TakeFromThread(pCalculator, true);
    m_jobs[std::size_t(index)].bOffloaded = bOffloaded;
    Post(std::size_t(index), nullptr, nullptr);
}

void AudioUpdater::SetJobVisible(AudioCalculator* pCalculator, bool bVisible)
{
    Util::ScopedLock info(*m_pInfoLock);
    const std::ptrdiff_t index = FindJob(pCalculator);
    if (index < 0 || pCalculator->IsVisible() == bVisible)
        return;
    pCalculator->SetVisible(bVisible);
    if (!bVisible)
    {
        // The thread puts the cancelled work back, and a hidden job goes on collecting changes, so
        // showing it again catches up on both.
        CancelIfCurrent(pCalculator);
        return;
    }
    Post(std::size_t(index), nullptr, nullptr);
}

void AudioUpdater::AddDirtyRange(AudioCalculator* pCalculator, const Travik::SampleRange& range,
                                 AudioProgressSink* pProgress, AudioCalculator* pSibling)
{
    Util::ScopedLock info(*m_pInfoLock);
    const std::ptrdiff_t index = FindJob(pCalculator);
    if (index < 0)
        return;
    CancelIfCurrent(pCalculator);
    // If this call stops a pass over {0, 999} and adds {2000, 2999}, the thread's PutBack leaves
    // {0, 2999} for the next pass.
    MergeRange(m_jobs[std::size_t(index)].dirty, range);
    Post(std::size_t(index), pProgress, pSibling);
}

void AudioUpdater::InvalidateJob(AudioCalculator* pCalculator)
{
    Util::ScopedLock info(*m_pInfoLock);
    const std::ptrdiff_t index = FindJob(pCalculator);
    if (index < 0)
        return;
    CancelIfCurrent(pCalculator);
    m_jobs[std::size_t(index)].bFullRedraw = true;
    Post(std::size_t(index), nullptr, nullptr);
}

void AudioUpdater::SetJobGeometry(AudioCalculator* pCalculator, const AudioViewGeometry& geometry,
                                  AudioProgressSink* pProgress, AudioCalculator* pSibling)
{
    SharedPtr<AudioViewGeometry> pCopy(new AudioViewGeometry(geometry));
    Util::ScopedLock info(*m_pInfoLock);
    const std::ptrdiff_t index = FindJob(pCalculator);
    if (index < 0)
        return;
    // Without the cancel a running pass first finishes with the old view. Nothing is marked stale
    // here: PrepareJob learns from ApplyGeometry what the new view requires, and of several views
    // set before that only the last is applied.
    if (m_bCancelOnGeometry.load())
        CancelIfCurrent(pCalculator);
    m_jobs[std::size_t(index)].pGeometry = pCopy;
    Post(std::size_t(index), pProgress, pSibling);
}

void AudioUpdater::SetJobSettings(AudioCalculator* pCalculator, uint32_t uLength, const uint8_t* pBytes)
{
    // A null pointer gives empty settings, which PrepareJob does not apply. Declared before the
    // lock, the vector frees the old bytes it receives from the swap after the lock is released.
    std::vector<uint8_t> settings(pBytes, pBytes + (pBytes ? uLength : 0));
    Util::ScopedLock info(*m_pInfoLock);
    const std::ptrdiff_t index = FindJob(pCalculator);
    if (index < 0)
        return;
    CancelIfCurrent(pCalculator);
    m_jobs[std::size_t(index)].settings.swap(settings);
    Post(std::size_t(index), nullptr, nullptr);
}

void AudioUpdater::Suspend()
{
    // Only the step from 0 to 1 cancels. The call does not wait for the pass to return, and jobs
    // that are not offloaded are still computed while suspended.
    if (m_nSuspendCount.fetch_add(1) != 0)
        return;
    Util::ScopedLock info(*m_pInfoLock);
    if (m_pCurrent)
        m_pCurrent->RequestCancel();
}

void AudioUpdater::Resume()
{
    // The exchange loop keeps the count from going below 0 when calls overlap. After two Suspends
    // the first Resume goes from 2 to 1, and the second, from 1 to 0, wakes the thread.
    int32_t n = m_nSuspendCount.load();
    do
    {
        if (n == 0)
            return;
    } while (!m_nSuspendCount.compare_exchange_weak(n, n - 1));
    if (n == 1)
        Wake();
}

void AudioUpdater::SetFlag(bool bCancelOnGeometry)
{
    if (m_bCancelOnGeometry.exchange(bCancelOnGeometry) == bCancelOnGeometry)
        return;
    if (bCancelOnGeometry)
        Wake();
}

bool AudioUpdater::PrepareJob(std::size_t& index, Image& drawing, Image& shown, Travik::SampleRange& range,
                              bool& bFullRedraw, bool bThread)
{
    for (;; ++index)
    {
        if (index >= m_jobs.size())
            return false;
        AudioUpdaterJob& job = m_jobs[index];
        AudioCalculator& calculator = *job.pCalculator;
        if (!calculator.IsVisible())
        {
            if (!bThread)
                return false;
            continue;
        }
        if (bThread && !job.bOffloaded)
            continue;

        // The calculator follows the job's view and settings even when the job turns out to
        // have nothing to do. What a change means for the job is recorded before the next
        // step may throw; a failure half way through leaves the job wholly stale.
        try
        {
            auto consequences = [&job](bool bRecalculate, bool bRerender) {
                if (bRecalculate)
                    job.dirty = WholeMaterial(*job.pGeometry);
                if (bRerender)
                    job.bFullRedraw = true;
            };
            bool bRecalculate = false;
            bool bRerender = false;
            calculator.ApplyGeometry(*job.pGeometry, bRecalculate, bRerender);
            consequences(bRecalculate, bRerender);
            if (!job.settings.empty())
            {
                calculator.ApplySettings(job.settings, bRecalculate, bRerender);
                consequences(bRecalculate, bRerender);
            }
        }
        catch (...)
        {
            job.dirty = WholeMaterial(*job.pGeometry);
            job.bFullRedraw = true;
            throw;
        }

        if (job.dirty.IsEmpty() && !job.bFullRedraw)
        {
            if (!bThread)
                return false;
            continue;
        }

        range = job.dirty;
        bFullRedraw = job.bFullRedraw;
        calculator.SetDirtyRange(range, bFullRedraw);
        // A cancel from now on is meant for this pass, also one that arrives before it starts.
        calculator.ClearCancel();
        // Cleared only after SetDirtyRange has returned, so the work is still in the job if that
        // call throws.
        job.dirty = Travik::SampleRange{};
        job.bFullRedraw = false;
        if (!job.pendingImage.IsEmpty())
        {
            job.image = std::exchange(job.pendingImage, Image());
            job.drawing = std::exchange(job.pendingDrawing, Image());
        }
        if (bThread)
        {
            // Recorded before the info lock is released, so the UI thread can cancel or take the
            // pass in the gap before Run starts it.
            m_pCurrent = &calculator;
            m_currentRange = range;
            m_bCurrentFullRedraw = bFullRedraw;
        }
        drawing = job.drawing;
        shown = job.image;
        return true;
    }
}

void AudioUpdater::CalculateNow(std::size_t index, AudioProgressSink* pProgress, AudioCalculator* pSibling)
{
    // Held through the pass, so the thread can neither prepare a job nor put work back until this
    // one is done.
    Util::ScopedLock info(*m_pInfoLock);
    if (index >= m_jobs.size())
        return;
    Image drawing;
    Image shown;
    Travik::SampleRange range;
    bool bFullRedraw = false;
    try
    {
        if (!PrepareJob(index, drawing, shown, range, bFullRedraw, false))
            return;
    }
    catch (...)
    {
        // The job was left wholly stale; the next change computes it again.
        return;
    }

    AudioCalculator* pCalculator = m_jobs[index].pCalculator.Get();
    int32_t r = AudioCalculator::kFailed;
    try
    {
        r = pCalculator->Run(*drawing, pProgress, pSibling, Shown(shown));
    }
    catch (...)
    {
        r = AudioCalculator::kFailed;
    }
    if (r == AudioCalculator::kDone)
        return;
    // Found again: a progress sink on this thread may have changed the table meanwhile.
    const std::ptrdiff_t found = FindJob(pCalculator);
    if (found >= 0)
        PutBack(m_jobs[std::size_t(found)], range, bFullRedraw);
}

void AudioUpdater::Run()
{
    while (!m_bQuit.load())
    {
        // Each wake scans from the first job, and the index moves on past each prepared one, so
        // that a scan does not compute the same job again.
        std::size_t index = 0;
        for (;;)
        {
            if (m_bQuit.load())
                return;
            if (m_nSuspendCount.load() != 0)
                break;

            Image drawing;
            Image shown;
            Travik::SampleRange range;
            bool bFullRedraw = false;
            bool bPrepared = false;
            {
                Util::ScopedLock info(*m_pInfoLock);
                try
                {
                    bPrepared = PrepareJob(index, drawing, shown, range, bFullRedraw, true);
                }
                catch (...)
                {
                    // The job was left wholly stale; it waits for the next change.
                    bPrepared = false;
                }
            }
            if (!bPrepared)
                break;
            ++index;

            int32_t r = AudioCalculator::kStopped;
            {
                Util::ScopedLock calculating(*m_pCalculatingLock);
                // Null when the job was removed or taken off the thread since it was prepared.
                if (AudioCalculator* pCalculator = m_pCurrent)
                {
                    try
                    {
                        r = pCalculator->Run(*drawing, nullptr, nullptr, Shown(shown));
                    }
                    catch (...)
                    {
                        r = AudioCalculator::kFailed;
                    }
                }
            }

            {
                Util::ScopedLock info(*m_pInfoLock);
                // m_pCurrent is null when TakeFromThread ran meanwhile; that call has already kept
                // or dropped the work.
                if (r != AudioCalculator::kDone && m_pCurrent)
                    PutBack(m_jobs[std::size_t(FindJob(m_pCurrent))], m_currentRange, m_bCurrentFullRedraw);
                m_pCurrent = nullptr;
            }
            // A stopped pass lets the scan go on, but a failed one ends it: its work waits for the
            // next wake, so a failing calculator is not run over and over.
            if (r == AudioCalculator::kFailed)
                break;
        }

        Util::ScopedLock info(*m_pInfoLock);
        m_bSleeping = true;
        // A wake set during the scan skips the wait, and the loop covers a wait that returns
        // without one. The flag is cleared under the same lock, so a later wake is not lost.
        while (!m_bWake)
            m_pWakeCondition->Wait(m_pInfoLock.get(), checked_uint());
        m_bSleeping = false;
        m_bWake = false;
    }
}
} // namespace UI
