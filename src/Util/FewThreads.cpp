/*
 * Hands out item numbers from one atomic counter to the calling thread and its helpers, so a
 * thread with short items simply takes more of them.
 */
#include "Util/FewThreads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace Util
{
void RunOnFewThreads(size_t uCount, unsigned uMaxThreads, const std::function<void(size_t)>& fnItem)
{
    std::atomic<size_t> uNext{0};
    const auto work = [&] {
        for (size_t u = uNext.fetch_add(1); u < uCount; u = uNext.fetch_add(1))
            fnItem(u);
    };
    // hardware_concurrency may give 0 when the number is unknown.
    const unsigned uProcessors = std::max(1u, std::thread::hardware_concurrency());
    const size_t uThreads = std::min<size_t>({size_t(uMaxThreads), size_t(uProcessors), uCount});
    std::vector<std::thread> helpers;
    try
    {
        // Starts at 1 for the calling thread: 3 items on 8 processors with 4 threads allowed start
        // 2 helpers.
        for (size_t u = 1; u < uThreads; ++u)
            helpers.emplace_back(work);
    }
    catch (const std::system_error&) // no further thread: the calling thread does the rest
    {
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}
} // namespace Util
