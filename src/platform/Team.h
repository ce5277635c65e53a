#pragma once

#include "platform/PlatformExport.h"
#include "platform/Task.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform
{
// Helpers for data-parallel work: a job's items are done on the calling thread and on as many of
// the team's helpers as are free, and Run returns when every item is done. The program's one way
// to spread a loop over the processors (work that goes on beside its caller is a Task).
//
// Items are handed out in rising order, each to one worker, and a worker finishes an item it took;
// which worker takes which item is not fixed, so an item depends only on its own index (and on the
// worker's scratch, numbered below GetSize()). The caller is worker 0 and works on its own job
// whatever the helpers do, so a job always ends: several threads may run jobs at once (the
// helpers go to the oldest job that wants them), and a job's item may run a job of its own.
// Any thread.
class TAMBORO_PLATFORM_API Team
{
public:
    using Job = std::function<void(uint32_t uItem, uint32_t uWorker)>;
    using StepJob = std::function<void(uint32_t uStep, uint32_t uItem, uint32_t uWorker)>;

    // The process's team, shared by every module that loads this layer: one helper fewer than
    // the machine has processors (the caller is the last worker), sized at its first use. A
    // helper starts when a job first wants it; the helpers wait between jobs and end with the
    // process.
    static Team& Process();

    explicit Team(uint32_t uHelpers);
    ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    // The workers a job can have: the helpers and the caller.
    uint32_t GetSize() const { return m_uHelpers + 1; }

    // Calls job(item, worker) for every item of [0, uItems), on the calling thread and on at most
    // uMaxWorkers - 1 helpers (0: every helper). An exception an item throws is thrown here once
    // every item is done (the first, when several throw).
    void Run(uint32_t uItems, const Job& job, uint32_t uMaxWorkers = 0);

    // The steps of one job, in order: job(step, item, worker) for every item of [0, counts[step])
    // of each step, every item of a step done before any of a later step starts. The helpers are
    // asked once for all of them; a worker that reaches a step before the steps ahead of it are
    // done waits for them (spinning briefly, then yielding), rather than every step costing a
    // Run of its own.
    void RunSteps(std::initializer_list<uint32_t> counts, const StepJob& job);

private:
    struct Open;

    void HelperBody(uint32_t uWorker);
    // Under the lock: at least uWanted helpers exist, as far as the system gives threads.
    void StartHelpers(uint32_t uWanted);
    // Under the lock: the oldest job that a helper can join; null when none.
    Open* JobForHelper() const;
    static void TakeItems(Open& open, uint32_t uWorker);

    const uint32_t m_uHelpers;
    std::mutex m_lock;
    std::condition_variable m_posted; // a job wants helpers, or the team ends
    std::condition_variable m_left;   // a helper left a job
    std::vector<Open*> m_open;        // the jobs in progress, oldest first
    std::vector<std::unique_ptr<Task>> m_helpers;
    bool m_bNoMoreThreads = false;
    bool m_bQuit = false;
};
} // namespace Platform
