#include "object/ObjectInvokeImpl.h"

namespace Util
{
namespace
{
// Connects the invoker's signal to the method. A target without the method is a case of
// its own here, not a mistake: only the connection is probed, never the call it makes.
bool ConnectInvoker(Object* pInvoker, const char* szSignal, Object* pTarget, const char* szMethod)
{
    Object::ConnectProbe probe;
    return Object::Connect(pInvoker, szSignal, pTarget, szMethod);
}
} // namespace

ObjectInvokeImpl::ObjectInvokeImpl(const String& strName) : Object(strName) {}

bool ObjectInvokeImpl::Invoke(Object* pTarget, const char* szMethod)
{
    ObjectInvokeImpl invoker("ObjectInvokeImpl");
    if (!ConnectInvoker(&invoker, "2sig()", pTarget, szMethod))
        return false;
    invoker.sig();
    return true;
}

bool ObjectInvokeImpl::Invoke(Object* pTarget, const char* szMethod, uint32_t uValue)
{
    ObjectInvokeImpl invoker("ObjectInvokeImpl - uint");
    if (!ConnectInvoker(&invoker, "2sig(uint)", pTarget, szMethod))
        return false;
    invoker.sig(uint(uValue));
    return true;
}
} // namespace Util
