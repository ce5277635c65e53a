/*
 * Keeps one map from window to owner behind a mutex; Note and Forget edit it, and the queries
 * follow its links at the moment they are asked.
 */
#include "platform/WindowOwners.h"

#include <map>
#include <mutex>

namespace Platform::WindowOwners
{
namespace
{
std::mutex s_mutex;
std::map<uint64_t, uint64_t> s_owners; // window -> owner (0: none)

// A chain longer than this is taken to be a loop that a reused id made.
constexpr int kMaxChain = 64;
} // namespace

void Note(uint64_t uWindow, uint64_t uOwner)
{
    if (uWindow == 0)
        return;
    std::lock_guard<std::mutex> guard(s_mutex);
    // A window given as its own owner is stored with 0, so the walk in Owns ends there.
    s_owners[uWindow] = uOwner == uWindow ? 0 : uOwner;
}

void Forget(uint64_t uWindow)
{
    std::lock_guard<std::mutex> guard(s_mutex);
    // Windows owned by this one keep their entries, and IsTopOfChain then holds for them.
    s_owners.erase(uWindow);
}

bool IsKnown(uint64_t uWindow)
{
    std::lock_guard<std::mutex> guard(s_mutex);
    return s_owners.count(uWindow) != 0;
}

bool Owns(uint64_t uOwner, uint64_t uWindow)
{
    if (uOwner == 0 || uWindow == 0)
        return false;
    std::lock_guard<std::mutex> guard(s_mutex);
    for (int i = 0; i < kMaxChain && uWindow != 0; ++i)
    {
        // Compared before the lookup, so an owner never noted, such as a foreign host's window,
        // still matches.
        if (uWindow == uOwner)
            return true;
        auto it = s_owners.find(uWindow);
        if (it == s_owners.end())
            return false;
        uWindow = it->second;
    }
    return false;
}

bool IsTopOfChain(uint64_t uWindow)
{
    std::lock_guard<std::mutex> guard(s_mutex);
    auto it = s_owners.find(uWindow);
    return it != s_owners.end() && (it->second == 0 || s_owners.count(it->second) == 0);
}
} // namespace Platform::WindowOwners
