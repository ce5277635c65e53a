#include "platform/ModalState.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/X11Connection.h"

namespace Platform::Modal
{
namespace
{
// Per thread: the no-modal locks it holds, innermost last. A fixed array: the audio thread
// takes such locks and never allocates; levels beyond it are counted, not named.
constexpr int kMaxNamedSections = 16;
thread_local const char* t_apszSections[kMaxNamedSections];
thread_local int t_iSections = 0;

std::mutex s_mutex; // guards the dialog stack
std::vector<unsigned long> s_dialogs;
} // namespace

void EnterNoModalSection(const char* pszWhat)
{
    if (t_iSections < kMaxNamedSections)
        t_apszSections[t_iSections] = pszWhat ? pszWhat : "a processing lock";
    ++t_iSections;
}

void LeaveNoModalSection()
{
    if (t_iSections > 0)
        --t_iSections;
}

const char* GetNoModalSection()
{
    if (t_iSections == 0)
        return nullptr;
    return t_apszSections[std::min(t_iSections, kMaxNamedSections) - 1];
}

bool MayRunModalLoop()
{
    const char* pszLock = GetNoModalSection();
    if (!pszLock)
        return true;
    std::fprintf(stderr, "Tamboro: a modal loop was asked for while this thread holds \"%s\"; it does not run\n",
                 pszLock);
#ifdef TAMBORO_CHECK_MODAL_LOCKS
    std::fflush(stderr);
    std::abort();
#else
    return false;
#endif
}

bool ModalChecksEndTheProcess()
{
#ifdef TAMBORO_CHECK_MODAL_LOCKS
    return true;
#else
    return false;
#endif
}

void PushDialog(unsigned long uWindow)
{
    std::lock_guard<std::mutex> guard(s_mutex);
    s_dialogs.push_back(uWindow);
}

void PopDialog(unsigned long uWindow)
{
    std::lock_guard<std::mutex> guard(s_mutex);
    auto it = std::find(s_dialogs.rbegin(), s_dialogs.rend(), uWindow);
    if (it != s_dialogs.rend())
        s_dialogs.erase(std::next(it).base());
}

bool RaiseInnermostDialog()
{
    unsigned long uWindow = 0;
    {
        std::lock_guard<std::mutex> guard(s_mutex);
        if (s_dialogs.empty())
            return false;
        uWindow = s_dialogs.back();
    }
    Display* pDisplay = X11::GetOpenDisplay();
    if (!pDisplay || X11::IsConnectionLost())
        return true;
    // The window may be going away meanwhile: a trap keeps that quiet.
    X11::BeginErrorTrap();
    XRaiseWindow(pDisplay, uWindow);
    XSetInputFocus(pDisplay, uWindow, RevertToParent, CurrentTime);
    X11::EndErrorTrap();
    return true;
}
} // namespace Platform::Modal
