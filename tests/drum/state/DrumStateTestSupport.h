#pragma once

// What the drum state tests share: setting up a document's channels, and receivers that
// record the signals that reach them.

#include "drum/state/DrumState.h"
#include "object/Object.h"

#include <string>
#include <vector>

namespace DrumStateTest
{
// Appends a channel record with that identifier and the list's next MIDI note (which stays
// the next), as a test's document starts from; nothing is posted or announced.
inline DSP::Drum::ChannelState& AddChannel(DSP::Drum::DrumState& state, DSP::Drum::ChannelID id,
                                           const FilePath& path = FilePath())
{
    DSP::Drum::ChannelList& channels = state.GetChannelList();
    return channels.Insert(channels.GetCount(), SharedPtr<DSP::Drum::ChannelState>(
                                                    new DSP::Drum::ChannelState(id, channels.GetNextMIDINote(), path)));
}

// Appends its name to a shared log each time one of the signals connected to it fires.
class Recorder : public Object
{
    TAMBORO_OBJECT(DrumStateTest::Recorder, Object, SLOTS((slotFired)))

public:
    Recorder(const char* szName, std::vector<std::string>& log) : Object(szName), m_log(log) {}
    void slotFired() { m_log.push_back(GetName().GetCString()); }

    // Connects the signal ("2sig...") of the sender to a new recorder that logs the
    // signal's text; the recorder is owned by the sender.
    static void Watch(Object* pSender, const char* szSignal, std::vector<std::string>& log)
    {
        Recorder* pRecorder = new Recorder(szSignal + 1, log);
        pSender->TakeOwnership(pRecorder);
        Object::Connect(pSender, szSignal, pRecorder, "1slotFired()");
    }

private:
    std::vector<std::string>& m_log;
};
} // namespace DrumStateTest
