#pragma once

#include <cstdint>

#include "object/Object.h"

namespace Util
{
// Forwards a signal that carries a float value and puts the identifier (and, through the
// second slot, the instance pointer) in front of the value.
class SignalProxyFloat : public Object
{
    TAMBORO_OBJECT(Util::SignalProxyFloat, Object,
                   SIGNALS((sigProxy, (uint, uID), (float)), (sigProxy, (void*, pInstance), (uint, uID), (float))),
                   SLOTS((slotProxy, (float, fValue)), (slotProxyInstance, (float, fValue))))

public:
    SignalProxyFloat(const String& strName, uint32_t uID, void* pInstance = nullptr);

    uint32_t GetID() const { return m_uID; }
    void* GetInstance() const { return m_pInstance; }

    // Emits sigProxy(uint,float) with the identifier and the value.
    void slotProxy(float fValue);
    // Emits sigProxy(void*,uint,float) with the instance, the identifier and the value.
    void slotProxyInstance(float fValue);

private:
    const uint32_t m_uID;
    void* const m_pInstance;
};
} // namespace Util
