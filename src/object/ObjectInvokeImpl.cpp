#include "object/ObjectInvokeImpl.h"

namespace Util
{
ObjectInvokeImpl::ObjectInvokeImpl(const String& strName) : Object(strName) {}

bool ObjectInvokeImpl::Invoke(Object* pTarget, const char* szMethod)
{
    ObjectInvokeImpl invoker("ObjectInvokeImpl");
    if (!Connect(&invoker, "2sig()", pTarget, szMethod))
        return false;
    invoker.sig();
    return true;
}

bool ObjectInvokeImpl::Invoke(Object* pTarget, const char* szMethod, uint32_t uValue)
{
    ObjectInvokeImpl invoker("ObjectInvokeImpl - uint");
    if (!Connect(&invoker, "2sig(uint)", pTarget, szMethod))
        return false;
    invoker.sig(uint(uValue));
    return true;
}
} // namespace Util
