/*
 * Measures what an action allocates through the sanitizer's malloc hook. MeasureAllocations resets
 * the shared figures, turns recording on around the action and returns what OnMalloc gathered
 * meanwhile. Where the sanitizer's functions are absent, the action still runs and the result is
 * all zeros, so callers ask AllocationProbeIsAvailable first.
 */
#include "support/AllocationProbe.h"

#include <atomic>
#include <mutex>

// The sanitizers' allocator hooks; absent (null) in a build without a sanitizer.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*pMalloc)(const volatile void*, size_t),
                                                         void (*pFree)(const volatile void*)) __attribute__((weak));
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace TestSupport
{
namespace
{
std::atomic<bool> g_bRecording{false};
std::atomic<size_t> g_uLargest{0};
std::atomic<size_t> g_uPeakHeld{0};
size_t g_uHeldAtStart = 0;

void OnMalloc(const volatile void*, size_t uSize)
{
    if (!g_bRecording.load(std::memory_order_relaxed))
        return;
    size_t uSeen = g_uLargest.load(std::memory_order_relaxed);
    while (uSize > uSeen && !g_uLargest.compare_exchange_weak(uSeen, uSize))
    {
    }
    const size_t uHeld = __sanitizer_get_current_allocated_bytes();
    // Memory held before the start may be freed during the action, so the difference stops at zero
    // instead of wrapping: from 1000 at the start, 1300 gives 300 and 900 gives 0.
    const size_t uAbove = uHeld > g_uHeldAtStart ? uHeld - g_uHeldAtStart : 0;
    size_t uPeak = g_uPeakHeld.load(std::memory_order_relaxed);
    while (uAbove > uPeak && !g_uPeakHeld.compare_exchange_weak(uPeak, uAbove))
    {
    }
}

void OnFree(const volatile void*) {}
} // namespace

bool AllocationProbeIsAvailable()
{
    return __sanitizer_install_malloc_and_free_hooks != nullptr && __sanitizer_get_current_allocated_bytes != nullptr;
}

AllocationPeak MeasureAllocations(const std::function<void()>& action)
{
    static std::once_flag once;
    static std::mutex mutex;
    if (!AllocationProbeIsAvailable())
    {
        action();
        return {};
    }
    // The hooks stay installed for the rest of the process; between measurements g_bRecording
    // makes OnMalloc return at once.
    std::call_once(once, [] { __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree); });
    std::lock_guard<std::mutex> guard(mutex);
    g_uLargest = 0;
    g_uPeakHeld = 0;
    g_uHeldAtStart = __sanitizer_get_current_allocated_bytes();
    g_bRecording = true;
    action();
    g_bRecording = false;
    return {g_uLargest.load(), g_uPeakHeld.load()};
}
} // namespace TestSupport
