/*
 * Makes an instance's two locks, hands them out by index and deletes them in a fixed order.
 */
#include "plugin/ThreadController.h"

// Only the processing lock is made with Modal::Forbidden. For the name "A" it is called "A
// Processing CritSec".
ThreadController::ThreadController(const String& strName)
    : m_strName(strName)
    , m_pProcessingLock(new Util::CriticalSection(String("%1 Processing CritSec").Arg(strName),
                                                  Util::CriticalSection::Modal::Forbidden))
    , m_pUILock(new Util::CriticalSection(String("%1 UI CritSec").Arg(strName)))
{
}

ThreadController::~ThreadController()
{
    m_pUILock.reset();
    m_pProcessingLock.reset();
}

Util::CriticalSection& ThreadController::GetLock(uint32_t uLockIndex)
{
    return uLockIndex == 1 ? *m_pUILock : *m_pProcessingLock;
}
