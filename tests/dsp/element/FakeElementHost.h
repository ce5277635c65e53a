/*
 * Stands in for the host that an element calls back, with its answers set by the test. The two
 * states are atomics and the command records have a mutex of their own, so a test may change or
 * read them while another thread processes. That mutex is separate from the processing lock, so
 * recording a command never needs the latter.
 */
#pragma once

#include "Util/CriticalSection.h"
#include "Util/ScopedLock.h"
#include "dsp/element/ElementHost.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace TestSupport
{
// An element host whose processing state the test sets. It records which commands were
// posted and reported done, and counts them.
class FakeElementHost : public DSP::ElementHost
{
public:
    explicit FakeElementHost(bool bProcessing = false) : m_bProcessing(bProcessing) {}

    bool IsProcessing() override { return m_bProcessing.load(); }
    // Points into this object, so it must not be used after the host is gone.
    Util::CriticalSection* GetProcessingLock() override { return &m_lock; }
    bool IsInputInvalid() override { return m_bInputInvalid.load(); }
    void UpdateLatency(bool) override {}
    void OnCommandPosted(DSP::ElementCommand* pCommand) override
    {
        std::lock_guard<std::mutex> guard(m_recordLock);
        m_posted.push_back(pCommand);
    }
    void OnCommandDone(DSP::ElementCommand* pCommand) override
    {
        std::lock_guard<std::mutex> guard(m_recordLock);
        m_done.push_back(pCommand);
    }

    void SetProcessing(bool bProcessing) { m_bProcessing.store(bProcessing); }
    void SetInputInvalid(bool bInvalid) { m_bInputInvalid.store(bInvalid); }
    size_t PostedCount()
    {
        std::lock_guard<std::mutex> guard(m_recordLock);
        return m_posted.size();
    }
    DSP::ElementCommand* Posted(size_t uIndex)
    {
        std::lock_guard<std::mutex> guard(m_recordLock);
        // Bounds check and access happen under one lock, and an index past the end gives null.
        return uIndex < m_posted.size() ? m_posted[uIndex] : nullptr;
    }
    size_t DoneCount()
    {
        std::lock_guard<std::mutex> guard(m_recordLock);
        return m_done.size();
    }
    std::vector<DSP::ElementCommand*> Done()
    {
        std::lock_guard<std::mutex> guard(m_recordLock);
        // Returns a copy, so the caller can walk it without holding the lock.
        return m_done;
    }

    // A processing call as a real host makes it: under the processing lock.
    template <typename Element>
    void ProcessLocked(Element& element, uint32_t uFrames, float** ppBuffers)
    {
        // Held until Process returns.
        Util::ScopedLock lock(m_lock);
        element.Process(uFrames, ppBuffers);
    }

private:
    std::atomic<bool> m_bProcessing;
    std::atomic<bool> m_bInputInvalid{false};
    Util::CriticalSection m_lock{"Fake Host Processing"};
    std::mutex m_recordLock;
    // Plain pointers that this class never deletes; they serve for counting and comparing.
    std::vector<DSP::ElementCommand*> m_posted;
    std::vector<DSP::ElementCommand*> m_done;
};
} // namespace TestSupport
