#pragma once

#include "UI/Image.h"
#include "UI/Size.h"
#include "Util/CriticalSection.h"
#include "Util/Thread.h"
#include "host/display/AudioCalculator.h"
#include "host/display/AudioUpdaterJob.h"
#include "host/framework/WaitCondition.h"
#include "host/display/AudioViewGeometry.h"
#include "host/engine/SampleRange.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace UI
{
class AudioCalculator;
class AudioProgressSink;

// Computes the images of the audio displays, so that the UI thread never waits for a long
// calculation. It keeps one job per display (its calculator, the image it draws into, the
// display's view and settings, and what has become stale). An offloaded job is computed by
// the updater's own thread "AudioUpdater"; any other job at once, on the thread that
// changed it, inside the call that changed it.
//
// Every display operation names its job by the calculator, does nothing when no job has
// it, and holds "Audio Updater Info Critical Section" for its whole duration. "Post" below
// means: wake the thread when the job is offloaded, otherwise compute it now. The thread
// holds "Audio Updater Calculating Critical Section" for exactly one pass; the info lock is
// always taken first.
//
// A pass takes the job's stale state (dirty range and full-redraw flag) and clears it in
// the job, so that changes arriving meanwhile collect there (and cancel the pass). A pass
// that stops or fails puts its state back, merged with what collected. Exceptions thrown by
// a calculator (allocation failures) are caught: the pass counts as failed and its work is
// put back.
//
// Each job has two images of one size: the calculator draws into its own, and every pass
// copies the columns it finishes into the one the display paints, under "Audio Updater
// Image Critical Section". A painter holds that lock while it reads the image, and nothing
// else is done under it, so it is never held for long and never taken before another lock.
//
// Threads: the display operations, the constructor and the destructor run on the UI
// thread. The UI thread blocks while the updater thread prepares a job or puts work back,
// in RemoveJob and SetJobOffloaded until the job's running pass has returned, in every
// operation on a job that is not offloaded for the whole pass, and in the destructor.
class AudioUpdater : public Util::Thread
{
public:
    static constexpr uint32_t kStopGraceMs = 3000;

    // Starts the thread at once. uStopGraceMs is how long the destructor waits for a
    // cancelled pass before it waits without limit.
    explicit AudioUpdater(uint32_t uStopGraceMs = kStopGraceMs);
    // Cancels the running pass, ends the thread (waiting for a pass that never reports
    // progress as long as it runs) and destroys the remaining jobs.
    ~AudioUpdater() override;

    // Appends a job that owns the calculator, with a fully transparent image of that size,
    // every sample of the geometry dirty and a full redraw pending, and posts it. The
    // calculator's visibility is the display's to set beforehand: a calculator that is not
    // visible is not computed. Returns the job's image.
    Image AddJob(std::unique_ptr<AudioCalculator> pCalculator, const Size& size, const AudioViewGeometry& geometry,
                 bool bOffloaded, AudioProgressSink* pProgress, AudioCalculator* pSibling);
    // Cancels and waits out the job's running pass, then erases the job (deleting the
    // calculator and images with their last holder).
    void RemoveJob(AudioCalculator* pCalculator);
    // A new transparent image of that size and a full redraw, posted. For an offloaded job
    // the new image is returned at once and becomes the one drawn into at its next
    // preparation. Empty when there is no such job.
    Image ResizeJob(AudioCalculator* pCalculator, const Size& size);
    // Takes the job off the thread (waiting out its running pass and keeping what that pass
    // left undone), sets the flag and posts.
    void SetJobOffloaded(AudioCalculator* pCalculator, bool bOffloaded);
    // Sets the calculator's visibility; hiding cancels its running pass, showing posts.
    void SetJobVisible(AudioCalculator* pCalculator, bool bVisible);
    // Merges the range into the dirty range (unsigned comparisons; into an empty dirty range
    // the range is taken as it is) and posts.
    void AddDirtyRange(AudioCalculator* pCalculator, const Travik::SampleRange& range, AudioProgressSink* pProgress,
                       AudioCalculator* pSibling);
    // A full redraw, posted.
    void InvalidateJob(AudioCalculator* pCalculator);
    // Replaces the job's view (applied at the job's next preparation) and posts; cancels the
    // running pass unless SetFlag(false) was called.
    void SetJobGeometry(AudioCalculator* pCalculator, const AudioViewGeometry& geometry, AudioProgressSink* pProgress,
                        AudioCalculator* pSibling);
    // Replaces the job's settings bytes and posts.
    void SetJobSettings(AudioCalculator* pCalculator, uint32_t uLength, const uint8_t* pBytes);

    // Stops the thread from starting passes; nests, each Suspend needs its Resume.
    void Suspend();
    // Undoes one Suspend; nothing when not suspended.
    void Resume();
    // Whether a new geometry cancels the running pass of its job (true at construction).
    void SetFlag(bool bCancelOnGeometry);
    // True while the thread sleeps with no wake pending: it has scanned the jobs since the
    // last change and computed every offloaded, visible one (or it is suspended). What its
    // passes drew happens before a true answer, so a caller may then read the images.
    bool IsIdle();
    // Held by a painter while it reads a job's image (any thread).
    Util::CriticalSection& GetImageLock() const noexcept { return *m_pImageLock; }

protected:
    void Run() override;

private:
    std::ptrdiff_t FindJob(const AudioCalculator* pCalculator) const;
    static Image CreateImage(const Size& size);
    // Under the info lock: hands out the job at index (bThread false) or the first
    // offloaded, visible job from index on that has work (bThread true, index moved to it).
    // Applies the job's view and settings to the calculator first.
    // The pass draws into drawing and shows its columns in shown.
    bool PrepareJob(std::size_t& index, Image& drawing, Image& shown, Travik::SampleRange& range, bool& bFullRedraw,
                    bool bThread);
    AudioShownImage Shown(const Image& shown) const noexcept
    {
        return AudioShownImage{shown.GetData(), m_pImageLock.get()};
    }
    // Under the info lock: computes the job at index on the calling thread.
    void CalculateNow(std::size_t index, AudioProgressSink* pProgress, AudioCalculator* pSibling);
    void Post(std::size_t index, AudioProgressSink* pProgress, AudioCalculator* pSibling);
    void Wake();
    // Under the info lock: asks the job's pass to stop when the thread runs it.
    void CancelIfCurrent(AudioCalculator* pCalculator);
    // Under the info lock: cancels the thread's pass of this calculator, waits until it has
    // returned and takes it from the thread; the work handed to it goes back to its job
    // when bKeepWork (the job stays).
    void TakeFromThread(AudioCalculator* pCalculator, bool bKeepWork);

    const uint32_t m_uStopGraceMs;
    std::atomic<bool> m_bQuit{false};
    std::unique_ptr<Util::CriticalSection> m_pInfoLock;
    std::unique_ptr<Util::CriticalSection> m_pCalculatingLock;
    std::unique_ptr<Util::CriticalSection> m_pImageLock;
    // The thread sleeps on it with the info lock, until m_bWake.
    std::unique_ptr<Util::WaitCondition> m_pWakeCondition;
    bool m_bWake = false;
    // The thread waits on the condition; under the info lock.
    bool m_bSleeping = false;
    std::atomic<int32_t> m_nSuspendCount{0};
    std::atomic<bool> m_bCancelOnGeometry{true};
    std::vector<AudioUpdaterJob> m_jobs;
    // The calculator whose pass the thread has prepared or runs, with what was handed to
    // that pass; under the info lock (and also the calculating lock when cleared by the UI
    // thread).
    AudioCalculator* m_pCurrent = nullptr;
    Travik::SampleRange m_currentRange;
    bool m_bCurrentFullRedraw = false;
};
} // namespace UI
