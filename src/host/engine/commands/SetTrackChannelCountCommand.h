#pragma once

#include "host/engine/commands/EngineCommand.h"

namespace Travik
{
// A track plays one or two channels; any other count, or a track out of range, changes
// nothing.
class SetTrackChannelCountCommand : public EngineCommand
{
public:
    SetTrackChannelCountCommand(int32_t iTrack, int32_t iChannelCount)
        : m_iTrack(iTrack)
        , m_iChannelCount(iChannelCount)
    {
    }

    bool Execute() override
    {
        GetEngine().SetTrackChannelCount(m_iTrack, m_iChannelCount);
        return false;
    }

private:
    int32_t m_iTrack;
    int32_t m_iChannelCount;
};
} // namespace Travik
