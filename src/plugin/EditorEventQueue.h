#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace UI
{
class MainPluginWindow;
}

// The stand-in for the system's posted custom events that carry the editor update: any
// thread posts an event for an open main window; the user-interface thread's event loop
// hands the queued events to their windows (DispatchPending), each under its instance's UI
// lock. A window that goes away takes its queued events with it (Discard).
class EditorEventQueue
{
public:
    // The kind of the editor update event.
    static constexpr uint32_t kUpdateEventKind = 1238721;

    // The process's queue (the application's main event queue).
    static EditorEventQueue& GetMain();

    // Queues an event of uKind with uCode for pTarget; false when nothing was queued.
    // Any thread.
    bool Post(UI::MainPluginWindow* pTarget, uint32_t uKind, uint32_t uCode);
    // The same for the window in target, read under the queue's lock: an owner that clears
    // target before its window discards its events leaves no event for a gone window.
    bool PostTo(const std::atomic<UI::MainPluginWindow*>& target, uint32_t uKind, uint32_t uCode);
    // Hands every event queued so far to its window's custom-event handler; returns how many
    // were handled. User-interface thread.
    uint32_t DispatchPending();
    // Drops the events queued for pTarget. User-interface thread.
    void Discard(UI::MainPluginWindow* pTarget);
    size_t GetPendingCount();

private:
    struct Event
    {
        UI::MainPluginWindow* pTarget;
        uint32_t uKind;
        uint32_t uCode;
    };
    std::mutex m_lock;
    std::deque<Event> m_events;
};
