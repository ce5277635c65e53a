#pragma once

namespace UI::Native
{
class HostWindow;
}

// Owns the editor's native host window (or nothing) so that the window can outlive one
// main window: the audio-format change keeps a reference across its close and reopen, and
// the last reference deletes the window. Shared as SharedPtr<HostWindowHolder> on the
// user-interface thread. Whoever puts a window in names the function that deletes it.
class HostWindowHolder
{
public:
    using Deleter = void (*)(UI::Native::HostWindow*);

    HostWindowHolder() = default;
    HostWindowHolder(const HostWindowHolder&) = delete;
    HostWindowHolder& operator=(const HostWindowHolder&) = delete;
    ~HostWindowHolder() { Set(nullptr, nullptr); }

    UI::Native::HostWindow* Get() const { return m_pWindow; }
    // Deletes the window held before (when it is another one) and takes pWindow.
    void Set(UI::Native::HostWindow* pWindow, Deleter pfnDelete)
    {
        if (m_pWindow && m_pWindow != pWindow && m_pfnDelete)
            m_pfnDelete(m_pWindow);
        m_pWindow = pWindow;
        m_pfnDelete = pfnDelete;
    }

private:
    UI::Native::HostWindow* m_pWindow = nullptr;
    Deleter m_pfnDelete = nullptr;
};
