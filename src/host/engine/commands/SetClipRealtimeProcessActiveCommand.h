#pragma once

#include "host/engine/commands/EngineCommand.h"

namespace Travik
{
// The first active slot of the clip plays realtime-processed audio from now on; playback
// waits until its processed ring is full.
class SetClipRealtimeProcessActiveCommand : public EngineCommand
{
public:
    SetClipRealtimeProcessActiveCommand(uint32_t uClipId, bool bActive) : m_uClipId(uClipId), m_bActive(bActive) {}

    bool Execute() override
    {
        GetEngine().SetClipRealtimeProcessActive(m_uClipId);
        return false;
    }

private:
    uint32_t m_uClipId;
    bool m_bActive; // carried for the sender; the engine only switches processing on
};
} // namespace Travik
