#include "platform/Team.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>
#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Platform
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

// A job in progress, on its caller's stack.
struct Team::Open
{
    const Job* pJob = nullptr;
    uint32_t uItems = 0;
    std::atomic<uint32_t> uNext{0};
    // Under the team's lock: helpers that may still join, helpers in it now.
    uint32_t uSeats = 0;
    uint32_t uInside = 0;
    std::mutex failureLock;
    std::exception_ptr failure;
};

Team& Team::Process()
{
    static Team team(std::max(1u, std::thread::hardware_concurrency()) - 1);
    return team;
}

Team::Team(uint32_t uHelpers) : m_uHelpers(uHelpers) {}

Team::~Team()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bQuit = true;
    }
    m_posted.notify_all();
    for (const std::unique_ptr<Task>& pHelper : m_helpers)
        pHelper->Join();
}

void Team::TakeItems(Open& open, uint32_t uWorker)
{
    for (uint32_t i = open.uNext.fetch_add(1); i < open.uItems; i = open.uNext.fetch_add(1))
    {
        try
        {
            (*open.pJob)(i, uWorker);
        }
        catch (...)
        {
            std::lock_guard<std::mutex> guard(open.failureLock);
            if (!open.failure)
                open.failure = std::current_exception();
        }
    }
}

void Team::StartHelpers(uint32_t uWanted)
{
    while (!m_bNoMoreThreads && m_helpers.size() < uWanted)
    {
        const auto uWorker = uint32_t(m_helpers.size()) + 1;
        auto pHelper =
            std::make_unique<Task>("Team " + std::to_string(uWorker), [this, uWorker] { HelperBody(uWorker); });
        // No thread to be had: the jobs make do with the helpers there are.
        if (!pHelper->HasThread())
            m_bNoMoreThreads = true;
        else
            m_helpers.push_back(std::move(pHelper));
    }
}

Team::Open* Team::JobForHelper() const
{
    for (Open* pOpen : m_open)
        if (pOpen->uSeats > 0 && pOpen->uNext.load(std::memory_order_relaxed) < pOpen->uItems)
            return pOpen;
    return nullptr;
}

void Team::HelperBody(uint32_t uWorker)
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        Open* pOpen = nullptr;
        m_posted.wait(lock, [&] { return m_bQuit || (pOpen = JobForHelper()) != nullptr; });
        if (m_bQuit)
            return;
        --pOpen->uSeats;
        ++pOpen->uInside;
        lock.unlock();
        TakeItems(*pOpen, uWorker);
        lock.lock();
        if (--pOpen->uInside == 0)
            m_left.notify_all();
    }
}

void Team::Run(uint32_t uItems, const Job& job, uint32_t uMaxWorkers)
{
    if (uItems == 0)
        return;
    const uint32_t uHelpers = std::min({m_uHelpers, uMaxWorkers == 0 ? m_uHelpers : uMaxWorkers - 1, uItems - 1});
    Open open;
    open.pJob = &job;
    open.uItems = uItems;
    if (uHelpers > 0)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            StartHelpers(uHelpers);
            open.uSeats = uHelpers;
            m_open.push_back(&open);
        }
        m_posted.notify_all();
    }
    TakeItems(open, 0);
    if (uHelpers > 0)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_open.erase(std::find(m_open.begin(), m_open.end(), &open));
        m_left.wait(lock, [&] { return open.uInside == 0; });
    }
    if (open.failure)
        std::rethrow_exception(open.failure);
}

void Team::RunSteps(std::initializer_list<uint32_t> counts, const StepJob& job)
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
        // Items are taken in rising order and finished by whoever took them, so every item of
        // the steps before is taken already and its worker busy with it: the wait ends.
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
        // An item that throws still counts as done, so that the steps after it end.
        struct Count
        {
            std::atomic<uint32_t>& done;
            ~Count() { done.fetch_add(1, std::memory_order_release); }
        } count{done[uStep]};
        job(uStep, uItem - uFirst, uWorker);
    });
}
} // namespace Platform
