#pragma once

#include <cstdint>

#include "object/Object.h"

namespace Util
{
// Forwards a signal that carries a uint value and puts the identifier (and, through the
// second slot, the instance pointer) in front of the value.
class SignalProxyUint : public Object
{
    TAMBORO_OBJECT(Util::SignalProxyUint, Object,
                   SIGNALS((sigProxy, (uint, uID), (uint)), (sigProxy, (void*, pInstance), (uint, uID), (uint))),
                   SLOTS((slotProxy, (uint, uValue)), (slotProxyInstance, (uint, uValue))))

public:
    SignalProxyUint(const String& strName, uint32_t uID, void* pInstance = nullptr);

    uint32_t GetID() const { return m_uID; }
    void* GetInstance() const { return m_pInstance; }

    // Emits sigProxy(uint,uint) with the identifier and the value.
    void slotProxy(uint uValue);
    // Emits sigProxy(void*,uint,uint) with the instance, the identifier and the value.
    void slotProxyInstance(uint uValue);

private:
    const uint32_t m_uID;
    void* const m_pInstance;
};
} // namespace Util
