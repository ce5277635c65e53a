#pragma once

#include "host/engine/commands/DiskReaderCommand.h"

namespace Travik
{
// Moves a clip to another track and timeline position.
class MoveClipCommand : public DiskReaderCommand
{
public:
    MoveClipCommand(uint32_t uClipId, int32_t iTrack, SampleIndex position)
        : m_uClipId(uClipId)
        , m_iTrack(iTrack)
        , m_position(position)
    {
    }

    bool Execute() override
    {
        GetDiskReader().MoveClip(m_uClipId, m_iTrack, m_position);
        return false;
    }

private:
    uint32_t m_uClipId;
    int32_t m_iTrack;
    SampleIndex m_position;
};
} // namespace Travik
