/*
 * Moves recorded events through one reused vector: Execute has the drum fill it, then ExecuteUI
 * emits it.
 */
#include "drum/engine/commands/GetRecordedEventsCommand.h"

#include "drum/engine/Drum.h"

namespace DSP::Drum
{
GetRecordedEventsCommand::GetRecordedEventsCommand(Drum* pDrum) : Object("GetRecordedEventsCommand"), DrumCommand(pDrum)
{
    m_Events.reserve(Drum::kRecordCapacity);
}

bool GetRecordedEventsCommand::Execute()
{
    m_pDrum->TakeRecordedEvents(m_Events);
    return true;
}

bool GetRecordedEventsCommand::ExecuteUI()
{
    if (!m_Events.empty())
        sigRecordedEvents(m_Events);
    // True even after an empty pass, which keeps the collection going.
    return true;
}
} // namespace DSP::Drum
