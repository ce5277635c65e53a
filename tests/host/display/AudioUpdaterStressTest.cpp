/*
 * Drives an AudioUpdater with random calls from the test's thread while calculators that draw
 * nothing record which samples their passes covered. A range is first stamped in the job's
 * Coverage and then given to the updater; preparing a pass draws a later stamp from the same
 * counter, and a finished pass writes that stamp over its dirty samples. Comparing the two stamps
 * for each sample shows whether a post was lost. Failures are switched off before the final check,
 * so the remaining work can complete.
 */
#include "host/display/AudioUpdater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Travik::SampleRange;

constexpr uint64_t kTotal = 2000;
constexpr size_t kJobs = 6;

// Orders posts against preparations: a post takes its number before it reaches the
// updater, a preparation when the updater hands the pass out.
std::atomic<uint64_t> g_sequence{0};
// While set, passes sometimes fail or throw, and settings sometimes fail to apply.
std::atomic<bool> g_bFailures{true};

// What was posted to one calculator and what its passes computed; outlives the calculator.
struct Coverage
{
    // Guards the two vectors, which the test's thread and a running pass both touch; the atomics
    // below are used without it.
    std::mutex mutex;
    std::vector<uint64_t> posted = std::vector<uint64_t>(kTotal, 0);   // number of the last post of each sample
    std::vector<uint64_t> computed = std::vector<uint64_t>(kTotal, 0); // preparation of the last finished pass over it
    std::atomic<int> depth{0};
    std::atomic<bool> bEnteredTwice{false};

    // Must run before the range is handed to the updater. With post 10 and preparation 11 the
    // sample counts as covered; in the reverse order an immediate pass could be prepared as 10 and
    // the later post 11 would look lost.
    void Post(const SampleRange& r)
    {
        const uint64_t uPost = ++g_sequence;
        std::lock_guard<std::mutex> lock(mutex);
        for (uint64_t s = r.first; s <= r.last; ++s)
            posted[s] = uPost;
    }

    // Samples posted after the last finished pass that covered them.
    size_t Missing()
    {
        std::lock_guard<std::mutex> lock(mutex);
        size_t n = 0;
        // A stamp of 0 means never posted, so such samples are not counted even if no pass has
        // reached them.
        for (uint64_t s = 0; s < kTotal; ++s)
            n += posted[s] != 0 && computed[s] < posted[s];
        return n;
    }
};

class StressCalculator : public UI::AudioCalculator
{
public:
    StressCalculator(std::shared_ptr<Coverage> pCoverage, uint32_t uSeed)
        : UI::AudioCalculator(nullptr)
        , m_pCoverage(std::move(pCoverage))
        , m_random(uSeed)
    {
        SetVisible(true);
    }

    void SetDirtyRange(const SampleRange& range, bool bFullRedraw) override
    {
        UI::AudioCalculator::SetDirtyRange(range, bFullRedraw);
        m_uPrepared = ++g_sequence;
    }

    void ApplySettings(const std::vector<uint8_t>& settings, bool& bRecalculate, bool& bRerender) override
    {
        // Throws before m_settings is assigned, so a failed apply leaves the old settings in place
        // and the same bytes still count as a change next time.
        if (g_bFailures.load() && !settings.empty() && settings[0] == 0)
            throw std::bad_alloc();
        bRecalculate = false;
        bRerender = settings != m_settings;
        m_settings = settings;
    }

protected:
    int32_t Calculate(UI::ImageData&) override
    {
        // The count before the increment is 0 unless another pass is still inside, so any other
        // value proves an overlap. The flag is never cleared and survives until the final check.
        if (m_pCoverage->depth.fetch_add(1) != 0)
            m_pCoverage->bEnteredTwice.store(true);
        // Lowers the depth on every way out, including the throw and the early returns; otherwise
        // one failed pass would make the next look like an overlap.
        struct Leave
        {
            Coverage& coverage;
            ~Leave() { coverage.depth.fetch_sub(1); }
        } leave{*m_pCoverage};

        // Of the rolls 0 to 99, 0 to 2 throw and 3 to 7 return kFailed. These exits come before
        // any sample is recorded, so a failed pass never counts as coverage.
        const uint32_t uRoll = m_random() % 100;
        if (g_bFailures.load() && uRoll < 3)
            throw std::bad_alloc();
        if (g_bFailures.load() && uRoll < 8)
            return kFailed;
        const uint32_t uReports = 1 + m_random() % 4;
        for (uint32_t u = 0; u < uReports; ++u)
        {
            std::this_thread::yield();
            // A pass told to stop leaves without recording, so its samples stay missing until a
            // later pass finishes them.
            if (!ReportProgress(float(u * 25), false))
                return kStopped;
        }

        const SampleRange dirty = GetDirty();
        if (!dirty.IsEmpty())
        {
            std::lock_guard<std::mutex> lock(m_pCoverage->mutex);
            // The max keeps a lower preparation number from replacing a higher one already
            // recorded for the sample.
            for (uint64_t s = dirty.first; s <= dirty.last && s < kTotal; ++s)
                m_pCoverage->computed[s] = std::max(m_pCoverage->computed[s], m_uPrepared);
        }
        return kDone;
    }

    int32_t CalculateDirtyRange(UI::ImageData&) override { return kDone; }

private:
    std::shared_ptr<Coverage> m_pCoverage;
    std::mt19937 m_random;
    std::vector<uint8_t> m_settings;
    uint64_t m_uPrepared = 0;
};

UI::AudioViewGeometry View(const SampleRange& visible)
{
    UI::AudioViewGeometry g;
    g.nChannels = 2;
    g.nTotalSamples = kTotal;
    g.visibleSamples = visible;
    g.ampRange = g.visibleAmpRange = float_range{-1.0f, 1.0f};
    return g;
}

struct Slot
{
    // Not owned: the updater takes the calculator in AddJob, and this pointer is replaced as soon
    // as the job is removed.
    UI::AudioCalculator* pCalculator = nullptr;
    std::shared_ptr<Coverage> pCoverage;
    bool bVisible = true;
};

// Ten seconds of random display operations against a mix of offloaded and immediate jobs;
// afterwards every posted range is computed by a pass prepared after the post, and no
// calculator was ever run by two passes at once.
TEST(AudioUpdaterStressThreads, EveryPostedRangeGetsComputed)
{
    std::mt19937 random(20261214);
    auto pick = [&random](uint64_t n) { return uint64_t(random() % n); };
    // Set again here because the end of the test clears it, and a repeated run in one process
    // would otherwise have no failures.
    g_bFailures = true;

    // Declared before the slots, so it is destroyed after them; the calculators' shared pointers
    // keep each Coverage alive until then.
    UI::AudioUpdater updater;
    std::vector<std::shared_ptr<Coverage>> retired;
    std::vector<Slot> slots(kJobs);
    auto addJob = [&](Slot& slot, bool bOffloaded) {
        slot.pCoverage = std::make_shared<Coverage>();
        auto pCalculator = std::make_unique<StressCalculator>(slot.pCoverage, uint32_t(random()));
        slot.pCalculator = pCalculator.get();
        slot.bVisible = true;
        updater.AddJob(std::move(pCalculator), Size(1 + int32_t(pick(200)), 1 + int32_t(pick(100))),
                       View(SampleRange{0, kTotal - 1}), bOffloaded, nullptr, nullptr);
    };
    // Jobs 0 and 3 start immediate, the other four offloaded.
    for (size_t i = 0; i < kJobs; ++i)
        addJob(slots[i], i % 3 != 0);

    int nSuspended = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end)
    {
        Slot& slot = slots[pick(kJobs)];
        switch (pick(12))
        {
        case 0:
        case 1:
        case 2:
        case 3:
        {
            const uint64_t uFirst = pick(kTotal);
            // Capped to the last sample, since Post indexes its vector by it: a start of 1990 plus
            // 299 would give 2289 and becomes 1999.
            const SampleRange range{uFirst, std::min(kTotal - 1, uFirst + pick(300))};
            slot.pCoverage->Post(range);
            updater.AddDirtyRange(slot.pCalculator, range, nullptr, nullptr);
            break;
        }
        case 4:
        {
            const uint64_t uFirst = pick(kTotal);
            const SampleRange visible{uFirst, uFirst + pick(kTotal - uFirst)};
            updater.SetJobGeometry(slot.pCalculator, View(visible), nullptr, nullptr);
            break;
        }
        case 5:
            // Either side can be 0 here, unlike in addJob, so images of no area are tried too.
            updater.ResizeJob(slot.pCalculator, Size(int32_t(pick(200)), int32_t(pick(100))));
            break;
        case 6:
            slot.bVisible = pick(3) != 0;
            updater.SetJobVisible(slot.pCalculator, slot.bVisible);
            break;
        case 7:
            updater.SetJobOffloaded(slot.pCalculator, pick(4) != 0);
            break;
        case 8:
            // At most two suspensions are open at once, and Resume is called only against one of
            // them.
            if (nSuspended < 2 && pick(2) == 0)
            {
                updater.Suspend();
                ++nSuspended;
            }
            else if (nSuspended > 0)
            {
                updater.Resume();
                --nSuspended;
            }
            break;
        case 9:
            updater.RemoveJob(slot.pCalculator);
            // The removed job's ranges no longer need computing, but its overlap flag is still
            // checked at the end.
            retired.push_back(slot.pCoverage);
            addJob(slot, pick(2) == 0);
            break;
        case 10:
        {
            const uint8_t settings[] = {uint8_t(pick(4)), uint8_t(pick(4))};
            updater.SetJobSettings(slot.pCalculator, 1 + uint32_t(pick(2)), settings);
            break;
        }
        default:
            if (pick(2) == 0)
                updater.InvalidateJob(slot.pCalculator);
            else
                updater.SetFlag(pick(2) == 0);
            break;
        }
    }

    // Quiet down: no more failures, everything visible and posted once more.
    g_bFailures = false;
    // Balances the suspensions still open when the time ran out.
    while (nSuspended-- > 0)
        updater.Resume();
    updater.SetFlag(true);
    for (Slot& slot : slots)
    {
        updater.SetJobVisible(slot.pCalculator, true);
        // Gives samples whose last pass failed or stopped another chance. It needs no Post, as the
        // check concerns only the ranges already stamped.
        updater.InvalidateJob(slot.pCalculator);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto missing = [&slots] {
        size_t n = 0;
        for (Slot& slot : slots)
            n += slot.pCoverage->Missing();
        return n;
    };
    // Polls because offloaded passes finish on another thread; the deadline turns a lost range
    // into a failed expectation instead of a hang.
    while (missing() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(missing(), 0u);

    for (Slot& slot : slots)
        EXPECT_FALSE(slot.pCoverage->bEnteredTwice.load());
    for (const auto& pCoverage : retired)
        EXPECT_FALSE(pCoverage->bEnteredTwice.load());
}
} // namespace
