/*
 * Wraps a recursive pthread mutex and, for locks that forbid nested loops, reports each level to
 * Platform::Modal. The section is entered only once the mutex is held and left before it is
 * released, so both happen on the holding thread.
 */
#include "Util/CriticalSection.h"

#include "platform/ModalState.h"

namespace Util
{
CriticalSection::CriticalSection(const String& strName, Modal eModal)
    : m_strName(strName)
    , m_bForbidsModal(eModal == Modal::Forbidden)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection()
{
    pthread_mutex_destroy(&m_mutex);
}

void CriticalSection::Lock()
{
    pthread_mutex_lock(&m_mutex);
    if (m_bForbidsModal)
        Platform::Modal::EnterNoModalSection(m_strName.GetCString());
}

void CriticalSection::Unlock()
{
    if (m_bForbidsModal)
        Platform::Modal::LeaveNoModalSection();
    pthread_mutex_unlock(&m_mutex);
}

bool CriticalSection::TryLock()
{
    // A failed attempt enters no section, so the caller must not call Unlock for it.
    if (pthread_mutex_trylock(&m_mutex) != 0)
        return false;
    if (m_bForbidsModal)
        Platform::Modal::EnterNoModalSection(m_strName.GetCString());
    return true;
}
} // namespace Util
