#pragma once

#include "host/engine/commands/EngineClipCommand.h"

namespace Travik
{
// Gives a clip's slot a new channel layout and timeline range (after an edit).
class EngineUpdateClipCommand : public EngineClipCommand
{
public:
    EngineUpdateClipCommand(uint32_t uClipId, uint32_t uSlot, int32_t iChannelCount, const SampleRange& range)
        : EngineClipCommand(uClipId, uSlot), m_iChannelCount(iChannelCount), m_range(range)
    {
    }

    bool Execute() override
    {
        GetEngine().UpdateClip(m_uClipId, m_uSlot, m_iChannelCount, m_range);
        return false;
    }

private:
    int32_t m_iChannelCount;
    SampleRange m_range;
};
} // namespace Travik
