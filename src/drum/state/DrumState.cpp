#include "drum/state/DrumState.h"

#include "Util/SpecialFolders.h"
#include "drum/state/SampleCache.h"

namespace DSP::Drum
{
DrumState::DrumState(Drum* pDrum, PluginCore* pPlugin)
    : Object("DrumState"),
      m_pDrum(pDrum),
      m_pPlugin(pPlugin),
      m_ChannelIDsInUse(kMaxChannels, false),
      m_pSong(new Song()),
      m_pUndoHistory(new UndoHistory(this))
{
    if (m_pPlugin)
        m_DataFolder = {FolderPath(Util::GetUserAppSupportFolder().GetString() + "Tamboro/"), true};
    BuildSkinList();
}

DrumState::~DrumState() = default;

// ---- Slots

void DrumState::slotClearedSamples(const vector<DSP::Drum::Sample*>& pClearedSamples)
{
    for (Sample* pSample : pClearedSamples)
        slotClearedSample(pSample);
}

void DrumState::slotClearedSample(DSP::Drum::Sample* /*pSample*/)
{
}

void DrumState::slotShuttleStateChanged()
{
    sigShuttleStateChanged();
}

void DrumState::slotProcessRecordedEvents(const vector<MIDI::MIDIMessage>& /*vEvents*/)
{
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
