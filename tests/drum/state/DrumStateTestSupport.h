#pragma once

// What the drum state tests share: access to the document's members, and receivers that
// record the signals that reach them.

#include "drum/state/DrumState.h"
#include "object/Object.h"

#include <string>
#include <vector>

namespace DSP::Drum
{
// Reaches the drum state's members, so that tests can set up a document (channels, flags)
// without the operations that are built and tested elsewhere.
struct DrumStateTestAccess
{
    // Appends a channel with that identifier and marks the identifier used.
    static ChannelState& AddChannel(DrumState& state, ChannelID id, const FilePath& path = FilePath())
    {
        state.m_Channels.push_back(SharedPtr<ChannelState>(new ChannelState(id, state.m_iNextMIDINote, path)));
        state.m_ChannelIDsInUse[id] = true;
        return *state.m_Channels.back();
    }
    static std::vector<bool>& IDsInUse(DrumState& state) { return state.m_ChannelIDsInUse; }
    static FlaggedValue<FolderPath>& DataFolder(DrumState& state) { return state.m_DataFolder; }
};
} // namespace DSP::Drum

namespace DrumStateTest
{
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
