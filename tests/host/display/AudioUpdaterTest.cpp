/*
 * Checks how UI::AudioUpdater schedules the passes of its calculators, both inside the calling
 * method and on its own thread. A scripted calculator decides how a pass behaves (finishes, waits
 * for a cancel, blocks or throws), and its probe keeps a record of the pass for the test to read.
 * A visible job that is not offloaded has run by the time the call returns, so its count is
 * checked directly; an offloaded one is waited for first. Each pass is handed a dirty sample range
 * and a redraw flag, and many tests follow these two through cancelling, hiding, failing or moving
 * a job.
 */
#include "host/display/AudioUpdater.h"

#include "ScriptedCalculator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace
{
using DisplayTest::CalculatorProbe;
using DisplayTest::PassRecord;
using DisplayTest::PassScript;
using DisplayTest::ScriptedCalculator;
using Travik::SampleRange;

// The top byte is transparency, not opacity: 0xFF there means that nothing of the pixel covers the
// background.
constexpr Color kTransparent = 0xFF000000u;

UI::AudioViewGeometry View(uint64_t nTotal)
{
    UI::AudioViewGeometry g;
    g.nChannels = 1;
    g.nTotalSamples = nTotal;
    // Ranges include their last sample, so 1000 samples give 0..999. Zero needs its own case,
    // since nTotal - 1 would wrap to the largest uint64_t.
    g.visibleSamples = nTotal ? SampleRange{0, nTotal - 1} : SampleRange{};
    g.ampRange = g.visibleAmpRange = float_range{-1.0f, 1.0f};
    return g;
}

bool IsTransparent(const UI::Image& image)
{
    const UI::ImageData& data = *image;
    for (int32_t y = 0; y < data.height; ++y)
        for (int32_t x = 0; x < data.width; ++x)
            if (data.Row(y)[x] != kTransparent)
                return false;
    // The pixels alone are not enough: the image must also be marked as having transparency.
    return data.hasTransparency;
}

// A short look for something that must not happen.
void Settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Gives each test a fresh updater and remembers the thread the test runs on, so that a pass
// computed inside a call can be told from one computed by the updater's thread.
struct AudioUpdaterThreads : ::testing::Test
{
    // The probe is shared with the calculator and can still be read after the updater has
    // destroyed it. pCalculator does not own anything: it names the job in later calls and dangles
    // once the job is removed or the updater is gone.
    struct Job
    {
        std::shared_ptr<CalculatorProbe> pProbe;
        UI::AudioCalculator* pCalculator = nullptr;
        UI::Image image;
    };

    Job Add(bool bOffloaded, bool bVisible, uint64_t nTotal = 1000, PassScript script = PassScript::kFinish,
            Size size = Size(64, 32))
    {
        Job job;
        job.pProbe = std::make_shared<CalculatorProbe>();
        // Must come before AddJob, because a visible job that is not offloaded runs its first pass
        // inside that call.
        job.pProbe->SetScript(script);
        auto pCalculator = std::make_unique<ScriptedCalculator>(job.pProbe, bVisible);
        // Taken before the unique_ptr is moved into the updater, which leaves the local one null.
        job.pCalculator = pCalculator.get();
        job.image = pUpdater->AddJob(std::move(pCalculator), size, View(nTotal), bOffloaded, nullptr, nullptr);
        return job;
    }

    std::unique_ptr<UI::AudioUpdater> pUpdater = std::make_unique<UI::AudioUpdater>();
    const std::thread::id uiThread = std::this_thread::get_id();
};

TEST_F(AudioUpdaterThreads, AJobWithoutSamplesRunsOnceWhenVisible)
{
    Job now = Add(false, true, 0);
    ASSERT_EQ(now.pProbe->PassCount(), 1u);
    const PassRecord pass = now.pProbe->Passes()[0];
    EXPECT_TRUE(pass.dirty.IsEmpty());
    EXPECT_TRUE(pass.bFullRedraw);
    EXPECT_EQ(pass.thread, uiThread);
    // Posting with nothing to do computes nothing.
    pUpdater->SetJobOffloaded(now.pCalculator, false);
    // The geometry equals the one the job already has, so neither this call nor the one before it
    // may add a pass.
    pUpdater->SetJobGeometry(now.pCalculator, View(0), nullptr, nullptr);
    EXPECT_EQ(now.pProbe->PassCount(), 1u);

    Job later = Add(true, true, 0);
    ASSERT_TRUE(later.pProbe->WaitForPasses(1));
    EXPECT_TRUE(later.pProbe->Passes()[0].bFullRedraw);
    EXPECT_NE(later.pProbe->Passes()[0].thread, uiThread);
    Settle();
    EXPECT_EQ(later.pProbe->PassCount(), 1u);
}

TEST_F(AudioUpdaterThreads, AnInvisibleJobNeverRunsUntilShown)
{
    Job now = Add(false, false);
    pUpdater->InvalidateJob(now.pCalculator);
    // The job still has its first 0..999 dirty, so 0..10 adds nothing to it. The three requests
    // made while hidden or on showing end in one pass over 0..999, not in one pass each.
    pUpdater->AddDirtyRange(now.pCalculator, SampleRange{0, 10}, nullptr, nullptr);
    EXPECT_EQ(now.pProbe->PassCount(), 0u);
    pUpdater->SetJobVisible(now.pCalculator, true);
    ASSERT_EQ(now.pProbe->PassCount(), 1u);
    EXPECT_EQ(now.pProbe->Passes()[0].dirty, (SampleRange{0, 999}));

    // The thread scans jobs in order: once the later job has run, the hidden one was passed over.
    Job hidden = Add(true, false);
    Job shown = Add(true, true);
    ASSERT_TRUE(shown.pProbe->WaitForPasses(1));
    EXPECT_EQ(hidden.pProbe->PassCount(), 0u);
    pUpdater->SetJobVisible(hidden.pCalculator, true);
    ASSERT_TRUE(hidden.pProbe->WaitForPasses(1));
    EXPECT_EQ(hidden.pProbe->Passes()[0].dirty, (SampleRange{0, 999}));
}

TEST_F(AudioUpdaterThreads, DirtyRangesMergeWithUnsignedBounds)
{
    struct Case
    {
        std::vector<SampleRange> posted;
        SampleRange expected;
    };
    // The merged range runs from the smaller first to the larger last: {100, 200} and {50, 120}
    // give {50, 200}. In the last case ~0ull must count as the largest sample; compared as signed
    // it would be -1 and the upper end would stay at 200.
    const Case cases[] = {
        {{{100, 200}}, {100, 200}},
        {{{100, 200}, {50, 120}}, {50, 200}},
        {{{100, 200}, {1, 0}}, {100, 200}},     // an empty range changes nothing
        {{{5, 3}}, {5, 3}},                     // into an empty one a range is taken as it is
        {{{100, 200}, {300, 400}}, {100, 400}}, // the gap is covered too
        {{{100, 200}, {~0ull, ~0ull}}, {100, ~0ull}},
    };
    for (const Case& c : cases)
    {
        // Without samples the job has nothing dirty after its first pass; hidden, it
        // collects what is posted.
        Job job = Add(false, true, 0);
        pUpdater->SetJobVisible(job.pCalculator, false);
        for (const SampleRange& r : c.posted)
            pUpdater->AddDirtyRange(job.pCalculator, r, nullptr, nullptr);
        // A full redraw makes the pass run even when the range stayed empty.
        pUpdater->InvalidateJob(job.pCalculator);
        pUpdater->SetJobVisible(job.pCalculator, true);
        // One pass from adding the job and one from showing it again; the posts in between found
        // it hidden and ran nothing.
        ASSERT_EQ(job.pProbe->PassCount(), 2u);
        EXPECT_EQ(job.pProbe->Passes()[1].dirty, c.expected) << c.expected.first << ".." << c.expected.last;
        pUpdater->RemoveJob(job.pCalculator);
    }
}

TEST_F(AudioUpdaterThreads, AResizedOffloadedJobGetsATransparentImageAtOnce)
{
    Job job = Add(true, false);
    EXPECT_EQ(job.image.GetSize(), Size(64, 32));
    EXPECT_TRUE(IsTransparent(job.image));

    const UI::Image resized = pUpdater->ResizeJob(job.pCalculator, Size(80, 40));
    EXPECT_EQ(resized.GetSize(), Size(80, 40));
    EXPECT_TRUE(IsTransparent(resized));
    // The caller may still be showing the old image, so the new one must have pixels of its own.
    EXPECT_FALSE(resized.SharesWith(job.image));

    // The next preparation draws into the new image.
    pUpdater->SetJobVisible(job.pCalculator, true);
    ASSERT_TRUE(job.pProbe->WaitForPasses(1));
    EXPECT_EQ(job.pProbe->Passes()[0].iWidth, 80);

    Job now = Add(false, true);
    pUpdater->ResizeJob(now.pCalculator, Size(30, 20));
    // Not offloaded, so ResizeJob has already redrawn at the new width when it returns: pass 0
    // came from Add, pass 1 from the resize.
    ASSERT_EQ(now.pProbe->PassCount(), 2u);
    EXPECT_EQ(now.pProbe->Passes()[1].iWidth, 30);
    EXPECT_TRUE(now.pProbe->Passes()[1].bFullRedraw);

    // This calculator was never given to the updater; an unknown one yields an empty image.
    ScriptedCalculator stranger(std::make_shared<CalculatorProbe>());
    EXPECT_TRUE(pUpdater->ResizeJob(&stranger, Size(10, 10)).IsEmpty());
}

TEST_F(AudioUpdaterThreads, RemovingAJobDuringItsPassReturnsAfterTheStop)
{
    Job job = Add(true, true, 1000, PassScript::kUntilCancelled);
    // Makes sure that the pass is under way. Without it RemoveJob could come before the thread has
    // picked the job up, and no pass would be recorded.
    ASSERT_TRUE(job.pProbe->WaitForEntries(1));
    pUpdater->RemoveJob(job.pCalculator);
    // The pass had stopped and the calculator was gone before RemoveJob returned.
    ASSERT_EQ(job.pProbe->PassCount(), 1u);
    EXPECT_EQ(job.pProbe->Passes()[0].iResult, UI::AudioCalculator::kStopped);
    EXPECT_TRUE(job.pProbe->IsDestroyed());

    // Nothing was put back anywhere: the thread goes on with the next job.
    Job next = Add(true, true);
    ASSERT_TRUE(next.pProbe->WaitForPasses(1));
    EXPECT_EQ(next.pProbe->Passes()[0].dirty, (SampleRange{0, 999}));
}

TEST_F(AudioUpdaterThreads, RemovingAJobDoesNotMakeTheThreadStepOverTheNext)
{
    // Both jobs are posted before the scan starts; the scan prepares the first, which is
    // removed during its pass, so the second moves into its place. The thread first comes
    // to rest, so that no wake-up from before is still pending.
    Job settled = Add(true, true);
    ASSERT_TRUE(settled.pProbe->WaitForPasses(1));
    pUpdater->RemoveJob(settled.pCalculator);
    Settle();
    pUpdater->Suspend();
    Job first = Add(true, true, 1000, PassScript::kUntilCancelled);
    Job second = Add(true, true);
    pUpdater->Resume();
    ASSERT_TRUE(first.pProbe->WaitForEntries(1));
    pUpdater->RemoveJob(first.pCalculator);
    // Say the scan stands at index 0 when the first job goes: the second moves from 1 to 0, and a
    // scan going on at 1 would miss it. No further call wakes the thread here, so such a miss
    // would show as a wait that fails.
    ASSERT_TRUE(second.pProbe->WaitForPasses(1));
    EXPECT_EQ(second.pProbe->Passes()[0].dirty, (SampleRange{0, 999}));
}

TEST_F(AudioUpdaterThreads, HidingAJobStopsItsPassAndShowingItRedoesTheWork)
{
    Job job = Add(true, true, 1000, PassScript::kUntilCancelled);
    ASSERT_TRUE(job.pProbe->WaitForEntries(1));
    pUpdater->SetJobVisible(job.pCalculator, false);
    ASSERT_TRUE(job.pProbe->WaitForPasses(1));
    EXPECT_EQ(job.pProbe->Passes()[0].iResult, UI::AudioCalculator::kStopped);

    // Changed before the job is shown, or the second pass would again wait for a cancel that
    // nobody sends.
    job.pProbe->SetScript(PassScript::kFinish);
    pUpdater->SetJobVisible(job.pCalculator, true);
    ASSERT_TRUE(job.pProbe->WaitForPasses(2));
    // The stopped pass had taken the dirty range and the redraw flag with it; both must be back in
    // the job, though nothing was posted in the meantime.
    EXPECT_EQ(job.pProbe->Passes()[1].dirty, (SampleRange{0, 999}));
    EXPECT_TRUE(job.pProbe->Passes()[1].bFullRedraw);
}

TEST_F(AudioUpdaterThreads, TwoSuspendsNeedTwoResumes)
{
    // Must not be saved up as a credit. If it took a count to -1, the two suspends would bring it
    // to 1 and the first Resume below to 0, and the job would run too early.
    pUpdater->Resume(); // not suspended: nothing
    pUpdater->Suspend();
    pUpdater->Suspend();
    Job job = Add(true, true);
    Settle();
    EXPECT_EQ(job.pProbe->PassCount(), 0u);
    pUpdater->Resume();
    // A change is one more reason for the thread to wake, and one suspend still outstanding must
    // hold it back all the same.
    pUpdater->InvalidateJob(job.pCalculator);
    Settle();
    EXPECT_EQ(job.pProbe->PassCount(), 0u);
    pUpdater->Resume();
    ASSERT_TRUE(job.pProbe->WaitForPasses(1));
    EXPECT_EQ(job.pProbe->Passes()[0].dirty, (SampleRange{0, 999}));
}

TEST_F(AudioUpdaterThreads, TheDestructorOutlastsAPassThatNeverReportsProgress)
{
    pUpdater = std::make_unique<UI::AudioUpdater>(50);
    Job job = Add(true, true, 1000, PassScript::kBlock);
    ASSERT_TRUE(job.pProbe->WaitForEntries(1));

    const auto start = std::chrono::steady_clock::now();
    // The blocked pass ends only through Release, and this thread will be stuck in the destructor,
    // so a second thread has to call it. The lambda holds its own reference to the probe, which
    // keeps it alive whatever happens to the calculator.
    std::thread releaser([pProbe = job.pProbe] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pProbe->Release();
    });
    // Has to wait for the pass to leave the calculator before destroying it. The release comes 300
    // ms after the start at the earliest, so a destructor that gave up sooner would fail the check
    // for 250 ms.
    pUpdater.reset();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    releaser.join();

    EXPECT_EQ(job.pProbe->PassCount(), 1u);
    EXPECT_TRUE(job.pProbe->IsDestroyed());
    EXPECT_GE(elapsed, std::chrono::milliseconds(250));
}

TEST_F(AudioUpdaterThreads, WithoutCancellingOnGeometryARunningPassFinishes)
{
    // With this flag off, a change of geometry leaves the running pass alone instead of cancelling
    // it.
    pUpdater->SetFlag(false);
    Job job = Add(true, true, 1000, PassScript::kTicks);
    ASSERT_TRUE(job.pProbe->WaitForEntries(1));
    pUpdater->SetJobGeometry(
        job.pCalculator,
        [] {
            UI::AudioViewGeometry g = View(1000);
            g.visibleSamples = SampleRange{0, 499};
            return g;
        }(),
        nullptr, nullptr);
    ASSERT_TRUE(job.pProbe->WaitForPasses(2));
    const auto passes = job.pProbe->Passes();
    EXPECT_EQ(passes[0].iResult, UI::AudioCalculator::kDone);
    EXPECT_EQ(passes[0].dirty, (SampleRange{0, 999}));
    // The new view is applied at the next preparation: a redraw of the new range only.
    EXPECT_EQ(passes[1].visible, (SampleRange{0, 499}));
    // Samples 0..499 were already computed by the first pass, so only the drawing is to be done
    // again.
    EXPECT_TRUE(passes[1].dirty.IsEmpty());
    EXPECT_TRUE(passes[1].bFullRedraw);
}

TEST_F(AudioUpdaterThreads, TakingAJobOffTheThreadKeepsTheWorkOfItsUnfinishedPass)
{
    Job job = Add(true, true, 1000, PassScript::kUntilCancelled);
    ASSERT_TRUE(job.pProbe->WaitForEntries(1));
    // The pass under way still ends as stopped; the new script is for the one that follows. That
    // one runs on this thread inside SetJobOffloaded, where waiting for a cancel would never end.
    job.pProbe->SetScript(PassScript::kFinish);
    pUpdater->SetJobOffloaded(job.pCalculator, false);

    ASSERT_EQ(job.pProbe->PassCount(), 2u);
    const auto passes = job.pProbe->Passes();
    EXPECT_EQ(passes[0].iResult, UI::AudioCalculator::kStopped);
    // Computed at once on this thread, with what the stopped pass had been given.
    EXPECT_EQ(passes[1].thread, uiThread);
    EXPECT_EQ(passes[1].dirty, (SampleRange{0, 999}));
    EXPECT_TRUE(passes[1].bFullRedraw);
    EXPECT_EQ(passes[1].iResult, UI::AudioCalculator::kDone);
}

TEST_F(AudioUpdaterThreads, ACancelLeftFromBeforeIsClearedWhenThePassIsHandedOut)
{
    auto pProbe = std::make_shared<CalculatorProbe>();
    auto pCalculator = std::make_unique<ScriptedCalculator>(pProbe);
    // Set before the updater knows the calculator. A request still standing when the pass starts
    // would stop it, and the result would not be kDone.
    pCalculator->RequestCancel();
    pUpdater->AddJob(std::move(pCalculator), Size(10, 10), View(100), false, nullptr, nullptr);
    ASSERT_EQ(pProbe->PassCount(), 1u);
    EXPECT_EQ(pProbe->Passes()[0].iResult, UI::AudioCalculator::kDone);
}

TEST_F(AudioUpdaterThreads, AThrowingPassCountsAsFailedAndKeepsItsWork)
{
    for (bool bOffloaded : {true, false})
    {
        Job job = Add(bOffloaded, true, 1000, PassScript::kThrowOnce);
        ASSERT_TRUE(job.pProbe->WaitForPasses(1));
        // A failed pass ends the thread's scan; a change starts the job again.
        pUpdater->InvalidateJob(job.pCalculator);
        // The first pass to finish after the failure (a pass the change cancelled does
        // not) redoes the work that failed.
        const PassRecord* pFinished = nullptr;
        // pFinished points into this vector, so the outer loop must end as soon as it is set:
        // another assignment would leave it dangling.
        std::vector<PassRecord> passes;
        // Waits for the second pass, then for one more at a time up to the fifth, since an
        // offloaded job may have cancelled passes in between. The search starts at index 1 because
        // pass 0 is the one that threw.
        for (size_t n = 2; !pFinished && n < 6 && job.pProbe->WaitForPasses(n); ++n)
        {
            passes = job.pProbe->Passes();
            for (size_t i = 1; i < passes.size() && !pFinished; ++i)
                if (passes[i].iResult == UI::AudioCalculator::kDone)
                    pFinished = &passes[i];
        }
        ASSERT_NE(pFinished, nullptr) << bOffloaded;
        EXPECT_EQ(passes[0].iResult, -100);
        EXPECT_EQ(pFinished->dirty, (SampleRange{0, 999})) << bOffloaded;
        EXPECT_TRUE(pFinished->bFullRedraw) << bOffloaded;
    }
}

TEST_F(AudioUpdaterThreads, SettingsThatFailToApplyLeaveTheJobWhollyStale)
{
    for (bool bOffloaded : {true, false})
    {
        Job job = Add(bOffloaded, true, 1000);
        ASSERT_TRUE(job.pProbe->WaitForPasses(1));
        const uint8_t bad[] = {CalculatorProbe::kThrowingSetting};
        pUpdater->SetJobSettings(job.pCalculator, 1, bad);
        // The bad settings must have been tried before the good ones are posted; otherwise the
        // later call could replace them and nothing would have failed.
        ASSERT_TRUE(job.pProbe->WaitForSettingsFailures(1)) << bOffloaded;
        const uint8_t good[] = {1, 2, 3};
        pUpdater->SetJobSettings(job.pCalculator, 3, good);
        ASSERT_TRUE(job.pProbe->WaitForPasses(2)) << bOffloaded;
        const PassRecord pass = job.pProbe->Passes()[1];
        // New settings alone leave the dirty range empty. After a failure the calculator may hold
        // half of a change, so all samples are computed again as well.
        EXPECT_EQ(pass.dirty, (SampleRange{0, 999})) << bOffloaded;
        EXPECT_TRUE(pass.bFullRedraw) << bOffloaded;
    }
}

TEST_F(AudioUpdaterThreads, NewSettingsRedrawTheImage)
{
    Job job = Add(false, true, 1000);
    const uint8_t settings[] = {7};
    pUpdater->SetJobSettings(job.pCalculator, 1, settings);
    pUpdater->SetJobSettings(job.pCalculator, 1, settings); // unchanged: nothing to do
    // The job is not offloaded, so the count is exact: one pass from Add and one from the first
    // call, none from the repeated settings.
    ASSERT_EQ(job.pProbe->PassCount(), 2u);
    EXPECT_TRUE(job.pProbe->Passes()[1].dirty.IsEmpty());
    EXPECT_TRUE(job.pProbe->Passes()[1].bFullRedraw);
}
} // namespace
