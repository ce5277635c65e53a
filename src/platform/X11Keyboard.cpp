/*
 * Answers from a process-wide cache and asks the X server again only when the cached answer is 25
 * ms old or came from another connection.
 */
#include "platform/X11Keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <chrono>
#include <mutex>

#include "platform/X11Connection.h"

namespace Platform::X11
{
namespace
{
constexpr std::chrono::milliseconds kFreshFor{25};

struct LockState
{
    std::mutex mutex;
    Display* pDisplay = nullptr; // the connection the answer came from
    std::chrono::steady_clock::time_point read;
    bool bCapsLock = false;
};
} // namespace

bool IsCapsLockOn()
{
    static LockState s_state;
    Display* pDisplay = GetOpenDisplay();
    if (!pDisplay)
        return false;
    std::lock_guard<std::mutex> lock(s_state.mutex);
    const auto now = std::chrono::steady_clock::now();
    if (s_state.pDisplay == pDisplay && now - s_state.read < kFreshFor)
        return s_state.bCapsLock;
    XkbStateRec state = {};
    // A failed query keeps the previous answer; the time is stamped all the same, so the next
    // attempt also waits out the 25 ms.
    if (XkbGetState(pDisplay, XkbUseCoreKbd, &state) == Success)
        s_state.bCapsLock = (state.locked_mods & LockMask) != 0;
    s_state.pDisplay = pDisplay;
    s_state.read = now;
    return s_state.bCapsLock;
}
} // namespace Platform::X11
