#pragma once

#include "host/engine/commands/EngineCommand.h"

#include "Util/checked_bool.h"

namespace Travik
{
// Sets a track's mute and solo (each when valid); an exclusive solo clears every other
// track's solo. A track index out of range changes nothing.
class SetTrackMuteSoloCommand : public EngineCommand
{
public:
    SetTrackMuteSoloCommand(int32_t iTrack, const checked_bool& mute, const checked_bool& solo, bool bExclusive)
        : m_iTrack(iTrack)
        , m_mute(mute)
        , m_solo(solo)
        , m_bExclusive(bExclusive)
    {
    }

    bool Execute() override
    {
        GetEngine().SetTrackMuteSolo(m_iTrack, m_mute, m_solo, m_bExclusive);
        return false;
    }

private:
    int32_t m_iTrack;
    checked_bool m_mute;
    checked_bool m_solo;
    bool m_bExclusive;
};
} // namespace Travik
