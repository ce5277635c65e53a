/*
 * Carries events from the posting threads to the editor windows through one locked queue, first
 * in, first out. Posting only appends; the handlers run later, inside DispatchPending.
 */
#include "plugin/EditorEventQueue.h"

#include "plugin/MainPluginWindow.h"

#include <algorithm>

EditorEventQueue& EditorEventQueue::GetMain()
{
    static EditorEventQueue queue;
    return queue;
}

bool EditorEventQueue::Post(UI::MainPluginWindow* pTarget, uint32_t uKind, uint32_t uCode)
{
    if (!pTarget)
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back(Event{pTarget, uKind, uCode});
    return true;
}

bool EditorEventQueue::PostTo(const std::atomic<UI::MainPluginWindow*>& target, uint32_t uKind, uint32_t uCode)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Read under the lock that Discard also takes: once the owner has cleared target, a post has
    // either queued its event already, for Discard to remove, or finds null.
    UI::MainPluginWindow* pTarget = target.load();
    if (!pTarget)
        return false;
    m_events.push_back(Event{pTarget, uKind, uCode});
    return true;
}

uint32_t EditorEventQueue::DispatchPending()
{
    uint32_t uHandled = 0;
    // The count is taken once, so events posted by handlers cannot prolong the loop: with 3 queued
    // and 1 posted meanwhile, 3 are taken and 1 stays.
    for (size_t uLeft = GetPendingCount(); uLeft > 0; --uLeft)
    {
        Event event;
        {
            // Released before the handler runs, which may then post or discard without deadlock.
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_events.empty())
                break;
            event = m_events.front();
            m_events.pop_front();
        }
        if (event.pTarget->HandleCustomEvent(event.uKind, event.uCode))
            ++uHandled;
    }
    return uHandled;
}

void EditorEventQueue::Discard(UI::MainPluginWindow* pTarget)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                                  [pTarget](const Event& event) { return event.pTarget == pTarget; }),
                   m_events.end());
}

size_t EditorEventQueue::GetPendingCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events.size();
}
