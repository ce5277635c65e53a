#pragma once

#include "host/engine/commands/EngineClipCommand.h"

namespace Travik
{
// Moves a clip's slot to another track and timeline position, keeping its length.
class EngineMoveClipCommand : public EngineClipCommand
{
public:
    EngineMoveClipCommand(uint32_t uClipId, uint32_t uSlot, int32_t iNewTrack, SampleIndex newFirst)
        : EngineClipCommand(uClipId, uSlot)
        , m_iNewTrack(iNewTrack)
        , m_newFirst(newFirst)
    {
    }

    bool Execute() override
    {
        GetEngine().MoveClip(m_uClipId, m_uSlot, m_iNewTrack, m_newFirst);
        return false;
    }

private:
    int32_t m_iNewTrack;
    SampleIndex m_newFirst;
};
} // namespace Travik
