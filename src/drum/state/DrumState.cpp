#include "drum/state/DrumState.h"

#include "Util/SpecialFolders.h"
#include "drum/engine/Drum.h"
#include "drum/engine/SampleCache.h"
#include "drum/engine/commands/GetRecordedEventsCommand.h"
#include "drum/engine/commands/SetChannelMIDINoteCommand.h"
#include "drum/engine/commands/SetTempoCommand.h"
#include "drum/engine/commands/StopAutoMapCommand.h"
#include "drum/state/DrumBounce.h"
#include "drum/state/DrumConstants.h"

#include <cmath>

namespace DSP::Drum
{
DrumState::DrumState(Drum* pDrum, PluginCore* pPlugin)
    : Object("DrumState")
    , m_pDrum(pDrum)
    , m_pPlugin(pPlugin)
    , m_pSong(new Song())
    , m_pUndoHistory(new UndoHistory(this))
    , m_pBounce(std::make_unique<DrumBounce>())
{
    if (m_pPlugin)
        m_DataFolder = {FolderPath(Util::GetUserAppSupportFolder().GetString() + "Tamboro/"), true};
    BuildPartPresetList();
    BuildSkinList();
    // One command collects the notes the engine records, for as long as the element lives.
    if (m_pDrum)
    {
        m_iSeenEngineSongPosition = int32_t(m_pDrum->GetSongPosition());
        GetRecordedEventsCommand* pCollect = new GetRecordedEventsCommand(m_pDrum);
        Object::Connect(pCollect, "2sigRecordedEvents(const vector<MIDI::MIDIMessage>&)", this,
                        "1slotProcessRecordedEvents(const vector<MIDI::MIDIMessage>&)");
        PostCommand(pCollect);
    }

    // Last: the start-up kit ("Kits/default.tamboro" of the data folder), the only kit
    // whose song mode is applied.
    LoadStartupKit();
}

DrumState::~DrumState() = default;

DrumState& DrumState::AttachTo(Drum& drum, PluginCore* pPlugin)
{
    auto pState = std::make_unique<DrumState>(&drum, pPlugin);
    DrumState& state = *pState;
    drum.AdoptDrumState(std::move(pState));
    return state;
}

// ---- Slots

void DrumState::slotClearedSamples(const vector<DSP::Drum::Sample*>& pClearedSamples)
{
    for (Sample* pSample : pClearedSamples)
        slotClearedSample(pSample);
}

void DrumState::slotClearedSample(DSP::Drum::Sample* pSample)
{
    GetSampleCache().ReleaseSample(pSample);
}

void DrumState::slotShuttleStateChanged()
{
    sigShuttleStateChanged();
}

void DrumState::slotProcessRecordedEvents(const vector<MIDI::MIDIMessage>& vEvents)
{
    for (const MIDI::MIDIMessage& message : vEvents)
        RecordNoteOn(message);
}

// ---- The engine

void DrumState::PostCommand(DSP::ElementCommand* pCommand)
{
    if (!pCommand)
        return;
    if (!m_pDrum)
    {
        delete pCommand;
        return;
    }
    m_pDrum->PostCommand(pCommand);
}

int32_t DrumState::GetShuttleState() const
{
    return m_pDrum ? m_pDrum->GetShuttleState() : 0;
}

bool DrumState::IsRequestWaiting() const
{
    return m_pDrum && int32_t(m_uRequestsPosted - m_pDrum->GetRequestsServed()) > 0;
}

checked_uint DrumState::GetPendingPattern() const
{
    if (!m_pDrum)
        return checked_uint();
    const Drum::PendingPattern pending = m_pDrum->GetPendingPattern();
    return checked_uint(pending.uPattern, pending.bPending);
}

void DrumState::PollEngine()
{
    if (!m_pDrum)
        return;

    // The engine's pattern and tempo are taken over only once every pattern and tempo the
    // drum state asked for has arrived, and the pattern only when none waits for the end of
    // the bar: until then the mirror holds the newer choice.
    const bool bRequestWaiting = IsRequestWaiting();
    const int32_t iPattern = int32_t(m_pDrum->GetCurrentPattern());
    if (!bRequestWaiting && !m_pDrum->GetPendingPattern().bPending && iPattern != m_iCurrentPattern)
    {
        m_iCurrentPattern = iPattern;
        sigCurrentPatternChanged();
    }

    // The song position only when the engine changed it since the last poll, and only once it
    // has served every position asked for: until then its position may be an older request's.
    const int32_t iSongPosition = int32_t(m_pDrum->GetSongPosition());
    if (!bRequestWaiting && iSongPosition != m_iSeenEngineSongPosition)
    {
        m_iSeenEngineSongPosition = iSongPosition;
        if (iSongPosition != m_pSong->GetPosition())
        {
            m_pSong->SetPosition(iSongPosition);
            sigUIUpdateSongProperties();
        }
    }

    if (m_bSlaveToHost && !bRequestWaiting)
    {
        // Compared as the mirror would store it, so that a host tempo beyond the range does
        // not post the same limited tempo again on every tick. A tempo that is not a
        // number is never taken.
        const double dTempo = double(float(m_pDrum->GetTempo()));
        if (!std::isnan(dTempo) && TempoRange.Clamp(dTempo) != m_dTempo)
            SetTempo(dTempo, TempoSource::Host, Dirtying::Leave);
    }

    if (m_pDrum->IsAutoMapLearned())
    {
        // The learned note: in the mirror and the engine, without telling the channel's view.
        SetChannelMIDINote(ChannelID(m_pDrum->GetAutoMapChannel()), m_pDrum->GetLearnedEvent().uData1, false);
        sigDoneAutoMapping();
        PostCommand(new StopAutoMapCommand(m_pDrum));
    }
}

// ---- Notifications

void DrumState::ChangeCursor(DrumCursor cursor)
{
    sigUIChangeCursor(cursor);
}

void DrumState::ShowAboutBox()
{
    sigShowAboutBox();
}
} // namespace DSP::Drum
