#pragma once

#include "Util/CriticalSection.h"
#include "dsp/element/ElementHost.h"

namespace DSP
{
// The host of an element that was made without one (a private element that its owner
// drives itself, such as an offline render on the user-interface thread): it never counts
// as processing, so every posted command runs at once under its own lock, and it keeps no
// record of commands.
class StandaloneElementHost : public ElementHost
{
public:
    StandaloneElementHost() : m_lock("Standalone Element Host Processing") {}

    bool IsProcessing() override { return false; }
    Util::CriticalSection* GetProcessingLock() override { return &m_lock; }
    // Latency and command reports have no listener here.
    void UpdateLatency(bool) override {}
    void OnCommandPosted(ElementCommand*) override {}
    void OnCommandDone(ElementCommand*) override {}

private:
    Util::CriticalSection m_lock;
};
} // namespace DSP
