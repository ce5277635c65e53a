#pragma once

// The memory the program's start-up allocates, made resident ahead of it. Building the core,
// its kit, the engine and the first frame touches some megabytes of fresh heap, and every page
// of it costs a fault on first touch; a helper thread makes the top of the heap resident in
// large steps (MADV_POPULATE_WRITE, which only maps pages and never writes into them) while the
// main thread goes on, so that its allocations land on resident pages. Until Finish, freed
// memory stays in the heap and large blocks come from the heap rather than from their own
// mappings; Finish joins the helper and puts the allocator's usual thresholds back, after which
// the unused rest is given back to the system at the next free.
//
// Behaviour is unchanged: the pages are the zeroed pages a first touch would have mapped. Where
// the allocator is not glibc's own (the sanitizer builds) nothing is prepared. Main thread only.

#include <cstddef>
#include <thread>

namespace Standalone
{
class StartupHeap
{
public:
    // Before any other thread starts: every thread allocates from the main heap, the one made
    // resident here. The core's instance is made on a helper, whose arena of its own would
    // grow page by page. The allocator fixes its arena limit once a second thread allocates,
    // so this holds for the life of the process; the program's other threads allocate little
    // (the audio thread nothing).
    static void ShareOneArena();

    explicit StartupHeap(size_t uBytes);
    ~StartupHeap();
    StartupHeap(const StartupHeap&) = delete;
    StartupHeap& operator=(const StartupHeap&) = delete;

    // The start-up is over: the helper is joined and the allocator's thresholds are its usual.
    // Safe to call more than once.
    void Finish();

private:
    std::thread m_helper;
    bool m_bPrepared = false;
};
} // namespace Standalone
