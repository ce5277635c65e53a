#pragma once

#include "drum/engine/MIDIMessage.h"
#include "drum/engine/commands/DrumCommand.h"
#include "object/Object.h"

#include <cstdint>
#include <vector>

namespace DSP::Drum
{
// Collects the MIDI events that the drum element recorded and hands them to the
// user-interface thread. It never finishes: each pass takes the element's events on the
// processing side and emits sigRecordedEvents on the user-interface side when there was
// at least one, then goes back into the process FIFO, until the element is destroyed.
// Room for 2000 events is reserved at construction, so a pass never allocates.
class GetRecordedEventsCommand : public Object, public DrumCommand
{
    template <class T>
    using vector = std::vector<T>;

    TAMBORO_OBJECT(DSP::Drum::GetRecordedEventsCommand, Object,
                   SIGNALS((sigRecordedEvents, (const vector<MIDI::MIDIMessage>&, events))))

public:
    explicit GetRecordedEventsCommand(Drum* pDrum);

    bool Execute() override;
    bool ExecuteUI() override;

    const std::vector<MIDI::MIDIMessage>& GetEvents() const { return m_Events; }

private:
    std::vector<MIDI::MIDIMessage> m_Events;
};
} // namespace DSP::Drum
