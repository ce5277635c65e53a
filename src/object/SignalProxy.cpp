/*
 * The argument types alone choose among the four sigProxy overloads, so changing a member's type
 * or a cast here can emit a different signal.
 */
#include "object/SignalProxy.h"

namespace Util
{
SignalProxy::SignalProxy(const String& strName, uint32_t uID, bool bID, void* pInstance)
    : Object(strName)
    , m_uID(uID)
    , m_bID(bID)
    , m_pInstance(pInstance)
{
}

void SignalProxy::slotProxyUInt()
{
    sigProxy(uint(m_uID));
}

void SignalProxy::slotProxyBool()
{
    sigProxy(m_bID);
}

void SignalProxy::slotProxyInstanceUInt()
{
    sigProxy(m_pInstance, uint(m_uID));
}

void SignalProxy::slotProxyInstanceBool()
{
    sigProxy(m_pInstance, m_bID);
}
} // namespace Util
