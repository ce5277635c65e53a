/*
 * The string is handed on unaltered, even when empty, after the constructor's constants; a leading
 * instance pointer selects the three-argument sigProxy.
 */
#include "object/SignalProxyString.h"

namespace Util
{
SignalProxyString::SignalProxyString(const String& strName, uint32_t uID, void* pInstance)
    : Object(strName)
    , m_uID(uID)
    , m_pInstance(pInstance)
{
}

void SignalProxyString::slotProxy(const String& str)
{
    sigProxy(uint(m_uID), str);
}

void SignalProxyString::slotProxyInstance(const String& str)
{
    sigProxy(m_pInstance, uint(m_uID), str);
}
} // namespace Util
