#pragma once

#include <cstdint>
#include <vector>

#include "Util/SharedPtr.h"
#include "object/SignalConnection.h"

class Object;

// The connections of one signal of one sender, in the order they were made.
//
// Emission may run code that connects, disconnects or destroys the sender or any
// receiver. The list therefore counts how deeply it is being emitted (emissions of the
// same signal nest when a receiver emits it again): while the count is above 0 nothing
// is removed from it and it is never freed; a removed connection only loses its receiver.
// When the outermost emission ends, those entries are dropped, and a list left empty, or
// whose sender has gone, is freed.
class ConnectionList
{
public:
    ConnectionList(const ConnectionList&) = delete;
    ConnectionList& operator=(const ConnectionList&) = delete;

    // Entries, removed ones included while an emission runs (their receiver is null).
    uint32_t GetCount() const { return uint32_t(m_connections.size()); }
    const SharedPtr<SignalConnection>& GetAt(uint32_t uPos) const { return m_connections[uPos]; }
    // The first connection that still has a receiver, or null.
    const SignalConnection* GetFirstLive() const;
    bool IsEmitting() const { return m_uEmitDepth > 0; }

private:
    friend class Object;

    ConnectionList(Object* pSender, uint32_t uSignal) : m_pSender(pSender), m_uSignal(uSignal) {}

    std::vector<SharedPtr<SignalConnection>> m_connections;
    Object* m_pSender;  // null once the sender was destroyed during an emission
    uint32_t m_uSignal; // the sender's global signal index this list belongs to
    uint32_t m_uEmitDepth = 0;
    bool m_bHasRemoved = false; // some entry lost its receiver during an emission
};
