#include "host/display/WorkerTeam.h"

#include <algorithm>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace UI
{
namespace
{
// A spin-wait hint to the processor.
inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}
} // namespace

uint32_t WorkerTeam::ProcessorCount()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerTeam::WorkerTeam(uint32_t uWorkers)
{
    const uint32_t uCount = uWorkers == 0 ? ProcessorCount() : uWorkers;
    m_threads.reserve(uCount - 1);
    for (uint32_t w = 1; w < uCount; ++w)
        m_threads.emplace_back([this, w] { Work(w); });
}

WorkerTeam::~WorkerTeam()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bQuit = true;
    }
    m_start.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void WorkerTeam::TakeItems(uint32_t uWorker)
{
    for (uint32_t i = m_uNext.fetch_add(1); i < m_uItems; i = m_uNext.fetch_add(1))
        (*m_pJob)(i, uWorker);
}

void WorkerTeam::Run(uint32_t uItems, const Job& job)
{
    if (uItems == 0)
        return;
    if (m_threads.empty() || uItems == 1)
    {
        for (uint32_t i = 0; i < uItems; ++i)
            job(i, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pJob = &job;
        m_uItems = uItems;
        m_uNext.store(0);
        m_uBusy = uint32_t(m_threads.size());
        ++m_uGeneration;
    }
    m_start.notify_all();
    TakeItems(0);
    std::unique_lock<std::mutex> lock(m_lock);
    m_idle.wait(lock, [this] { return m_uBusy == 0; });
    m_pJob = nullptr;
}

void WorkerTeam::RunSteps(std::initializer_list<uint32_t> counts, const StepJob& job)
{
    const auto uSteps = uint32_t(counts.size());
    std::vector<uint32_t> ends(counts);
    for (uint32_t s = 1; s < uSteps; ++s)
        ends[s] += ends[s - 1];
    const uint32_t uTotal = uSteps == 0 ? 0 : ends.back();
    std::vector<std::atomic<uint32_t>> done(uSteps);
    Run(uTotal, [&](uint32_t uItem, uint32_t uWorker) {
        const auto uStep = uint32_t(std::upper_bound(ends.begin(), ends.end(), uItem) - ends.begin());
        const uint32_t uFirst = uStep == 0 ? 0 : ends[uStep - 1];
        // Items are taken in rising order, so every item of the steps before is taken already
        // and its worker busy with it: the wait ends.
        for (uint32_t s = 0; s < uStep; ++s)
        {
            const uint32_t uCount = ends[s] - (s == 0 ? 0 : ends[s - 1]);
            for (uint32_t uSpins = 0; done[s].load(std::memory_order_acquire) < uCount; ++uSpins)
            {
                if (uSpins < 4096)
                    Pause();
                else
                    std::this_thread::yield();
            }
        }
        job(uStep, uItem - uFirst, uWorker);
        done[uStep].fetch_add(1, std::memory_order_release);
    });
}

void WorkerTeam::Work(uint32_t uWorker)
{
    uint64_t uSeen = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_start.wait(lock, [&] { return m_bQuit || m_uGeneration != uSeen; });
            if (m_bQuit)
                return;
            uSeen = m_uGeneration;
        }
        TakeItems(uWorker);
        std::lock_guard<std::mutex> guard(m_lock);
        if (--m_uBusy == 0)
            m_idle.notify_one();
    }
}
} // namespace UI
