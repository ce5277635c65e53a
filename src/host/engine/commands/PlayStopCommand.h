#pragma once

#include "host/engine/commands/EngineCommand.h"

namespace Travik
{
// Starts or stops the transport. Counted as pending from its sending to its execution.
class PlayStopCommand : public EngineCommand
{
public:
    explicit PlayStopCommand(bool bPlay) : m_bPlay(bPlay) {}

    void OnSend() override { GetEngine().AddPendingPlayStop(); }
    bool Execute() override
    {
        GetEngine().SetPlaying(m_bPlay, true);
        return false;
    }

private:
    bool m_bPlay;
};
} // namespace Travik
