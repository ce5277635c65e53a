#pragma once

#include "Util/CriticalSection.h"
#include "dsp/element/ElementHost.h"

namespace DSP::Drum
{
// The element host of a bounce's private drum element: it never processes on another
// thread, so every command posted to the element runs at once on the posting (UI) thread,
// under this host's own lock, apart from the host that plays the live element.
class BounceHost : public ElementHost
{
public:
    BounceHost() : m_lock("Bounce Processing CritSec") {}

    bool IsProcessing() override { return false; }
    Util::CriticalSection* GetProcessingLock() override { return &m_lock; }
    void UpdateLatency(bool) override {}
    void OnCommandPosted(ElementCommand*) override {}
    void OnCommandDone(ElementCommand*) override {}

private:
    Util::CriticalSection m_lock;
};
} // namespace DSP::Drum
