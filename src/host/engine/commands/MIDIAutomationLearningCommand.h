#pragma once

#include "host/engine/commands/EngineCommand.h"

namespace Travik
{
// Switches MIDI learn on or off.
class MIDIAutomationLearningCommand : public EngineCommand
{
public:
    explicit MIDIAutomationLearningCommand(bool bLearning) : m_bLearning(bLearning) {}

    bool Execute() override
    {
        GetEngine().SetMIDILearning(m_bLearning);
        return false;
    }

private:
    bool m_bLearning;
};
} // namespace Travik
