#pragma once

#include "host/engine/commands/EngineClipCommand.h"

namespace Travik
{
// A clip plays another version (after an edit): the slot's ring is refilled, and with
// bSetRange the slot takes the version's channel layout and timeline range.
class EngineUpdateClipCommand : public EngineClipCommand
{
public:
    EngineUpdateClipCommand(uint32_t uClipId, uint32_t uSlot, int32_t iChannelCount, const SampleRange& range,
                            bool bSetRange = true)
        : EngineClipCommand(uClipId, uSlot)
        , m_iChannelCount(iChannelCount)
        , m_range(range)
        , m_bSetRange(bSetRange)
    {
    }

    bool Execute() override
    {
        GetEngine().UpdateClip(m_uClipId, m_uSlot, m_iChannelCount, m_range, m_bSetRange);
        return false;
    }

private:
    int32_t m_iChannelCount;
    SampleRange m_range;
    bool m_bSetRange;
};
} // namespace Travik
