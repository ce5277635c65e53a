#pragma once

#include <cstdint>

#include "object/Object.h"

namespace Util
{
// Forwards a signal that carries a string value and puts the identifier (and, through the
// second slot, the instance pointer) in front of the value.
class SignalProxyString : public Object
{
    TAMBORO_OBJECT(Util::SignalProxyString, Object,
                   SIGNALS((sigProxy, (uint, uID), (const String&, str)),
                           (sigProxy, (void*, pInstance), (uint, uID), (const String&, str))),
                   SLOTS((slotProxy, (const String&, str)), (slotProxyInstance, (const String&, str))))

public:
    SignalProxyString(const String& strName, uint32_t uID, void* pInstance = nullptr);

    uint32_t GetID() const { return m_uID; }
    void* GetInstance() const { return m_pInstance; }

    // Emits sigProxy(uint,const String&) with the identifier and the value.
    void slotProxy(const String& str);
    // Emits sigProxy(void*,uint,const String&) with the instance, the identifier and the value.
    void slotProxyInstance(const String& str);

private:
    const uint32_t m_uID;
    void* const m_pInstance;
};
} // namespace Util
