#pragma once

#include "host/engine/Command.h"
#include "host/engine/Engine.h"

namespace Travik
{
// The base of every engine command: its target is the engine. Sent through
// "Travik::Engine-UI" or "Travik::Engine-DiskReader"; Execute runs under the engine's
// major lock (on the audio thread while the engine runs), OnSend and OnComplete on the
// sender, which also deletes the command.
class EngineCommand : public Atomic::Command
{
protected:
    Engine& GetEngine() const { return *static_cast<Engine*>(GetTarget()); }
};
} // namespace Travik
