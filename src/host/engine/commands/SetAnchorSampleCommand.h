#pragma once

#include "host/engine/commands/EngineCommand.h"

namespace Travik
{
// Where the position returns to after reaching the stop sample (while enabled; else 0).
class SetAnchorSampleCommand : public EngineCommand
{
public:
    SetAnchorSampleCommand(SampleIndex sample, bool bEnabled) : m_anchorSample{sample, bEnabled} {}

    bool Execute() override
    {
        GetEngine().SetAnchorSample(m_anchorSample);
        return false;
    }

private:
    MarkedSample m_anchorSample;
};
} // namespace Travik
