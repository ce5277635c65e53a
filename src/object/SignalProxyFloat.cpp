/*
 * Both slots pass the value on unchanged behind the fixed identifier; two or three arguments
 * decide which sigProxy is emitted.
 */
#include "object/SignalProxyFloat.h"

namespace Util
{
SignalProxyFloat::SignalProxyFloat(const String& strName, uint32_t uID, void* pInstance)
    : Object(strName)
    , m_uID(uID)
    , m_pInstance(pInstance)
{
}

void SignalProxyFloat::slotProxy(float fValue)
{
    sigProxy(uint(m_uID), fValue);
}

void SignalProxyFloat::slotProxyInstance(float fValue)
{
    sigProxy(m_pInstance, uint(m_uID), fValue);
}
} // namespace Util
