#include "Util/CriticalSection.h"

namespace Util
{
CriticalSection::CriticalSection(const String& strName) : m_strName(strName)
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
}

void CriticalSection::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

bool CriticalSection::TryLock()
{
    return pthread_mutex_trylock(&m_mutex) == 0;
}
} // namespace Util
