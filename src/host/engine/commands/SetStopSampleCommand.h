#pragma once

#include "host/engine/commands/EngineCommand.h"

namespace Travik
{
// Playback stops when it reaches the sample (while enabled).
class SetStopSampleCommand : public EngineCommand
{
public:
    SetStopSampleCommand(SampleIndex sample, bool bEnabled) : m_stopSample{sample, bEnabled} {}

    bool Execute() override
    {
        GetEngine().SetStopSample(m_stopSample);
        return false;
    }

private:
    MarkedSample m_stopSample;
};
} // namespace Travik
