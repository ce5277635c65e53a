#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

namespace UI
{
// A fixed team of threads for the display calculators' heavy loops: Run hands out the items
// of one job to the team and to the calling thread, and returns when every item is done.
// Items are taken in rising order, each by one worker; which worker takes which item is not
// fixed, so an item must depend only on its own index (and on the worker's scratch).
//
// One job at a time: Run is called by one thread (the calculator's pass), never from inside
// a job. The threads wait on a condition variable between jobs and end with the team.
class WorkerTeam
{
public:
    using Job = std::function<void(uint32_t uItem, uint32_t uWorker)>;

    // uWorkers counts the calling thread; 0 takes the number of processors.
    explicit WorkerTeam(uint32_t uWorkers = 0);
    ~WorkerTeam();
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;

    // Workers are numbered 0 .. GetSize() - 1; the calling thread is worker 0.
    uint32_t GetSize() const { return uint32_t(m_threads.size()) + 1; }
    // Calls job(item, worker) for every item of [0, uItems).
    void Run(uint32_t uItems, const Job& job);

    // The steps of one job, in order: job(step, item, worker) for every item of [0, counts[step])
    // of each step, every item of a step done before any of a later step starts. The team is
    // woken once for all of them; a worker that reaches a step before the steps ahead of it
    // are done waits for them (spinning briefly, then yielding), rather than every step
    // costing a Run of its own.
    using StepJob = std::function<void(uint32_t uStep, uint32_t uItem, uint32_t uWorker)>;
    void RunSteps(std::initializer_list<uint32_t> counts, const StepJob& job);

    static uint32_t ProcessorCount();

private:
    void Work(uint32_t uWorker);
    void TakeItems(uint32_t uWorker);

    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_start; // a job was posted, or the team ends
    std::condition_variable m_idle;  // the last helper finished its part of the job
    const Job* m_pJob = nullptr;
    uint32_t m_uItems = 0;
    std::atomic<uint32_t> m_uNext{0};
    uint64_t m_uGeneration = 0;
    uint32_t m_uBusy = 0;
    bool m_bQuit = false;
};
} // namespace UI
