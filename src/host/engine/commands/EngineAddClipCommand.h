#pragma once

#include "host/engine/commands/EngineClipCommand.h"

namespace Travik
{
// Puts a loaded clip into its clip slot on a track. Sent by the disk reader, which learns
// on completion (its own thread) that the engine holds the slot.
class EngineAddClipCommand : public EngineClipCommand
{
public:
    EngineAddClipCommand(uint32_t uClipId, uint32_t uSlot, int32_t iTrack, int32_t iChannelCount,
                         const SampleRange& range, SourceRingHolder* pSourceHolder,
                         ProcessedRingHolder* pProcessedHolder, DoneHandler onDone = DoneHandler())
        : EngineClipCommand(uClipId, uSlot, std::move(onDone))
        , m_iTrack(iTrack)
        , m_iChannelCount(iChannelCount)
        , m_range(range)
        , m_pSourceHolder(pSourceHolder)
        , m_pProcessedHolder(pProcessedHolder)
    {
    }

    bool Execute() override
    {
        GetEngine().AddClipToSlot(m_uClipId, m_uSlot, m_iTrack, m_iChannelCount, m_range, m_pSourceHolder,
                                  m_pProcessedHolder);
        return true;
    }

private:
    int32_t m_iTrack;
    int32_t m_iChannelCount;
    SampleRange m_range;
    SourceRingHolder* m_pSourceHolder;
    ProcessedRingHolder* m_pProcessedHolder;
};
} // namespace Travik
