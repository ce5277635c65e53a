/*
 * Identifier and value are both uint, so swapping them would still compile: the identifier must
 * stay ahead of the value.
 */
#include "object/SignalProxyUint.h"

namespace Util
{
SignalProxyUint::SignalProxyUint(const String& strName, uint32_t uID, void* pInstance)
    : Object(strName)
    , m_uID(uID)
    , m_pInstance(pInstance)
{
}

void SignalProxyUint::slotProxy(uint uValue)
{
    sigProxy(uint(m_uID), uValue);
}

void SignalProxyUint::slotProxyInstance(uint uValue)
{
    sigProxy(m_pInstance, uint(m_uID), uValue);
}
} // namespace Util
