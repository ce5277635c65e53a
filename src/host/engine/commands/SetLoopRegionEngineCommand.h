#pragma once

#include "host/engine/commands/EngineCommand.h"

namespace Travik
{
// Playback wraps from the region's last sample to its first; an empty region ({1, 0})
// turns looping off.
class SetLoopRegionEngineCommand : public EngineCommand
{
public:
    explicit SetLoopRegionEngineCommand(const SampleRange& region) : m_region(region) {}

    bool Execute() override
    {
        GetEngine().SetLoopRegion(m_region);
        return true;
    }
    bool OnComplete() override
    {
        GetEngine().WakeDiskReader();
        return false;
    }

private:
    SampleRange m_region;
};
} // namespace Travik
