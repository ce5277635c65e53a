#pragma once

#include <cstddef>
#include <functional>

namespace Util
{
// Calls fnItem(0) ... fnItem(uCount - 1), each once, on at most uMaxThreads threads (the calling
// thread among them; no more than the machine's processors or the items): a batch of
// independent jobs, such as files to decode, done together. Where no further thread can be
// started the calling thread does the rest. Returns once every item is done and every helper
// joined. fnItem must not throw; each call may touch only what belongs to its own item.
void RunOnFewThreads(size_t uCount, unsigned uMaxThreads, const std::function<void(size_t)>& fnItem);
} // namespace Util
