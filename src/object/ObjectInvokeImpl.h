#pragma once

#include <cstdint>

#include "object/Object.h"

namespace Util
{
// Calls a method given as data, an object and a prefixed signature text ("1slotOpen()",
// or "2sigX()" to make the target re-emit its signal), through an ordinary connection:
// a short-lived invoker connects its own signal to the method and emits it. The call is
// synchronous, on the calling thread; nothing is queued.
class ObjectInvokeImpl : public Object
{
    TAMBORO_OBJECT(Util::ObjectInvokeImpl, Object,
                   SIGNALS((sig), (sig, (uint, uVal)), (sig, (uint, uVal), (uint, uVal2))))

public:
    explicit ObjectInvokeImpl(const String& strName);

    // Calls szMethod of pTarget now. False, calling nothing, when the target's class chain
    // has no such method or the method wants arguments that are not offered. A method
    // without parameters may take the call with a value, which it then does not see.
    static bool Invoke(Object* pTarget, const char* szMethod);
    static bool Invoke(Object* pTarget, const char* szMethod, uint32_t uValue);
};
} // namespace Util
