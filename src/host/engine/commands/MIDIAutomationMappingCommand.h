#pragma once

#include "host/engine/MIDIAutomationMapping.h"
#include "host/engine/commands/EngineCommand.h"

namespace Travik
{
// Inserts (0), replaces (1) or erases (2) a mapping of the MIDI automation table; an index
// out of range or a full table changes nothing.
class MIDIAutomationMappingCommand : public EngineCommand
{
public:
    MIDIAutomationMappingCommand(int32_t iOperation, int32_t iIndex, const MIDIAutomationMapping& mapping)
        : m_iOperation(iOperation)
        , m_iIndex(iIndex)
        , m_mapping(mapping)
    {
    }

    bool Execute() override
    {
        GetEngine().EditMIDIMapping(m_iOperation, m_iIndex, m_mapping);
        return false;
    }

private:
    int32_t m_iOperation;
    int32_t m_iIndex;
    MIDIAutomationMapping m_mapping;
};
} // namespace Travik
