#pragma once

#include <cstdint>

#include "object/Object.h"

namespace Util
{
// Turns a widget's parameterless signal into a signal that says which widget spoke: the
// identifier, the flag or the instance pointer fixed when the proxy was made.
//
// Connect the widget's signal to one of the slots and sigProxy to the receiver, and let
// the widget own the proxy (TakeOwnership) so that it goes with the widget.
class SignalProxy : public Object
{
    TAMBORO_OBJECT(Util::SignalProxy, Object,
                   SIGNALS((sigProxy, (uint, uID)), (sigProxy, (bool, bID)),
                           (sigProxy, (void*, pInstance), (uint, uID)), (sigProxy, (void*, pInstance), (bool, bID))),
                   SLOTS((slotProxyUInt), (slotProxyBool), (slotProxyInstanceUInt), (slotProxyInstanceBool)))

public:
    SignalProxy(const String& strName, uint32_t uID, bool bID, void* pInstance);

    uint32_t GetID() const { return m_uID; }
    bool GetFlag() const { return m_bID; }
    void* GetInstance() const { return m_pInstance; }

    // Each emits the sigProxy named after it.
    void slotProxyUInt();
    void slotProxyBool();
    void slotProxyInstanceUInt();
    void slotProxyInstanceBool();

private:
    const uint32_t m_uID;
    const bool m_bID;
    void* const m_pInstance;
};
} // namespace Util
