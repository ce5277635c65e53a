/*
 * Searches a signal's connections in order, skipping entries without a receiver.
 */
#include "object/ConnectionList.h"

const SignalConnection* ConnectionList::GetFirstLive() const
{
    for (const SharedPtr<SignalConnection>& p : m_connections)
        if (p && p->pReceiver)
            return p.Get();
    return nullptr;
}
