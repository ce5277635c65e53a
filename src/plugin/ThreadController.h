#pragma once

#include "Util/CriticalSection.h"
#include "Util/String.h"

#include <cstdint>
#include <memory>

// The two recursive locks of one plug-in instance: processing ("%1 Processing CritSec")
// and user interface ("%1 UI CritSec"), named after the controller.
class ThreadController
{
public:
    explicit ThreadController(const String& strName);
    ThreadController(const ThreadController&) = delete;
    ThreadController& operator=(const ThreadController&) = delete;
    // Deletes the user-interface lock, then the processing lock.
    virtual ~ThreadController();

    // Lock index 1 gives the user-interface lock; 0 and every other value the processing lock.
    Util::CriticalSection& GetLock(uint32_t uLockIndex);
    Util::CriticalSection& GetProcessingLock() { return *m_pProcessingLock; }
    Util::CriticalSection& GetUILock() { return *m_pUILock; }
    const String& GetName() const { return m_strName; }

private:
    String m_strName;
    std::unique_ptr<Util::CriticalSection> m_pProcessingLock;
    std::unique_ptr<Util::CriticalSection> m_pUILock;
};
