#pragma once

#include "host/engine/commands/EngineCommand.h"

namespace Travik
{
// Moves the play position; playback waits until the clip rings are refilled from there.
// Counted as pending from its sending to its execution.
class SeekCommand : public EngineCommand
{
public:
    explicit SeekCommand(SampleIndex position) : m_position(position) {}

    void OnSend() override { GetEngine().AddPendingSeek(); }
    bool Execute() override
    {
        GetEngine().SeekTo(m_position, true);
        return true;
    }
    bool OnComplete() override
    {
        GetEngine().WakeDiskReader();
        return false;
    }

private:
    SampleIndex m_position;
};
} // namespace Travik
