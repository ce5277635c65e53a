/*
 * Changes playback, tempo, swing, pattern and song settings. Most setters store the value in the
 * document, post the matching command to the engine and signal the editor. The shuttle state is
 * the exception: it is read from the engine, and the editor hears of a change through the
 * command's own signal. Tempo, pattern and song position go through PostRequest, which counts them
 * so that StepPattern can tell whether the engine still has requests to serve.
 */
#include "drum/state/DrumState.h"

#include "drum/engine/Drum.h"
#include "drum/engine/commands/SetClockMapCommand.h"
#include "drum/engine/commands/SetPatternCommand.h"
#include "drum/engine/commands/SetRecordingCommand.h"
#include "drum/engine/commands/SetShuttleStateCommand.h"
#include "drum/engine/commands/SetSongCommand.h"
#include "drum/engine/commands/SetSongEntryCommand.h"
#include "drum/engine/commands/SetSongLengthCommand.h"
#include "drum/engine/commands/SetSongModeCommand.h"
#include "drum/engine/commands/SetSongPositionCommand.h"
#include "drum/engine/commands/SetSyncEnableCommand.h"
#include "drum/engine/commands/SetTempoCommand.h"

#include <algorithm>

#include <cmath>

#include "drum/state/DrumConstants.h"

namespace DSP::Drum
{
namespace
{
// Patterns are numbered from 0, so there are 100 of them.
constexpr uint32_t kLastPattern = 99;
constexpr int32_t kLastSwing = 26;
constexpr uint32_t kLastSongPosition = 999;
} // namespace

int32_t DrumState::GetEngineShuttleState() const
{
    return m_pDrum ? m_pDrum->GetShuttleState() : 0;
}

void DrumState::SetShuttleState(int32_t iState)
{
    // The engine test is needed as well, because without an engine the state reads as 0 and any
    // other iState would get past the comparison.
    if (iState == GetEngineShuttleState() || !m_pDrum)
        return;
    auto* pCommand = new SetShuttleStateCommand(m_pDrum, iState);
    Object::Connect(pCommand, "2sigShuttleStateChanged()", this, "1slotShuttleStateChanged()");
    PostCommand(pCommand);
}

void DrumState::SetRecording(bool bRecording)
{
    m_bRecording = bRecording;
    PostCommand(new SetRecordingCommand(m_pDrum, bRecording));
    sigRecordChanged();
}

void DrumState::SetTempo(double dTempo, TempoSource eSource, Dirtying eDirtying)
{
    if (eDirtying == Dirtying::Mark)
        SetDirty(true);
    // NaN compares false with every bound, so it is replaced before the tempo is stored or
    // clamped.
    if (std::isnan(dTempo))
        dTempo = TempoRange.fallback;
    // Kept apart from m_dTempo, so that a tempo from another source does not overwrite it and
    // SetSlaveToHost can return to it.
    if (eSource == TempoSource::User)
        m_dUserTempo = dTempo;
    m_dTempo = TempoRange.Clamp(dTempo);
    PostRequest(new SetTempoCommand(m_pDrum, m_dTempo));
    sigUIUpdateTempo();
}

void DrumState::SetSlaveToHost(bool bSlave)
{
    m_bSlaveToHost = bSlave;
    PostCommand(new SetSyncEnableCommand(m_pDrum, bSlave));
    // Leaving the host's tempo brings the user's last one back, without marking the document as
    // changed on that account.
    if (!bSlave)
        SetTempo(m_dUserTempo, TempoSource::User, Dirtying::Leave);
    sigUIUpdateSlaveToHost();
}

void DrumState::SetSongMode(bool bSongMode)
{
    m_bSongMode = bSongMode;
    PostCommand(new SetSongModeCommand(m_pDrum, bSongMode));
    sigUIUpdateSongMode();
}

void DrumState::PostRequest(DSP::ElementCommand* pCommand)
{
    // Counted only with an engine, since without one nothing would ever serve the request, and
    // before posting, so that the count is never behind the requests handed over.
    if (m_pDrum)
        ++m_uRequestsPosted;
    PostCommand(pCommand);
}

// Selects a pattern, with numbers above 99 taken as 99. In song mode bWriteSong also enters it in
// the song: at position 4 it goes into entry 4 when stopped and entry 5 while playing.
void DrumState::SetPattern(uint32_t uPattern, bool bWriteSong)
{
    uPattern = std::min(uPattern, kLastPattern);
    if (m_bSongMode && bWriteSong)
    {
        // The bar in which the pattern takes effect: the next one while playing.
        const uint32_t uIndex =
            static_cast<uint32_t>(m_pSong->GetPosition()) + (GetEngineShuttleState() == 1 ? 1u : 0u);
        m_pSong->SetEntry(uIndex, static_cast<int32_t>(uPattern));
        PostCommand(new SetSongEntryCommand(m_pDrum, uIndex, static_cast<int32_t>(uPattern)));
    }
    m_iCurrentPattern = static_cast<int32_t>(uPattern);
    PostRequest(new SetPatternCommand(m_pDrum, uPattern));
    sigUIUpdateAll();
}

uint32_t DrumState::StepPattern(int32_t iStep)
{
    // A step goes from the pattern the editor asked for last. The engine takes requests once a
    // block: until it has served them, its queued pattern is an older one, and notches that
    // come faster than blocks would step from it again. Once it has, its queued pattern is the
    // newest choice, also one made by the host or MIDI.
    int64_t iBase = m_iCurrentPattern;
    if (m_pDrum && !IsRequestWaiting())
    {
        const Drum::PendingPattern pending = m_pDrum->GetPendingPattern();
        if (pending.bPending)
            iBase = pending.uPattern;
    }
    // The sum is made in 64 bits, so a huge step cannot overflow before the clamp. From pattern 98
    // a step of 5 gives 103 and so 99; from 2 a step of -5 gives 0.
    const uint32_t uPattern = static_cast<uint32_t>(std::clamp<int64_t>(iBase + iStep, 0, kLastPattern));
    SetPattern(uPattern, true);
    return uPattern;
}

void DrumState::SetSwing(int32_t iSwing)
{
    SetDirty(true);
    m_iSwing = iSwing;
    PostCommand(new SetClockMapCommand(m_pDrum, static_cast<uint32_t>(iSwing)));
    sigUIUpdateSwing();
}

void DrumState::StepSwing(int32_t iStep)
{
    // Stops at the ends of the range: 25 stepped by 3 gives 26.
    SetSwing(std::clamp(m_iSwing + iStep, 0, kLastSwing));
}

void DrumState::SetSongPosition(float fPosition)
{
    const uint32_t uLength = m_pSong->GetLength();
    // Written as a negated comparison so that NaN is caught too and goes to the last bar. In a
    // song of 8 bars 9.5 becomes 7; in an empty song the result is -1, which ends as bar 0 below.
    if (!(fPosition < static_cast<float>(uLength)))
        fPosition = static_cast<float>(uLength) - 1.0f;
    SetDirty(true);
    // The range is settled before the cast, because converting a negative or too large float to
    // unsigned is undefined. A fraction is cut off, so 3.7 is bar 3.
    uint32_t uBar = 0;
    if (fPosition > static_cast<float>(kLastSongPosition))
        uBar = kLastSongPosition;
    else if (fPosition >= 0.0f)
        uBar = static_cast<uint32_t>(fPosition);
    m_pSong->SetPosition(static_cast<int32_t>(uBar));
    PostRequest(new SetSongPositionCommand(m_pDrum, uBar));
    // Passes false because the pattern has just been read from the song; writing it back could
    // change a neighbouring entry while playing.
    SetPattern(static_cast<uint32_t>(m_pSong->GetPatternAt(static_cast<int32_t>(uBar))), false);
    sigUIUpdateSongProperties();
}

void DrumState::SetSong(const Song& song)
{
    SetDirty(true);
    m_pSong->CopyFrom(song);
    PostCommand(new SetSongCommand(m_pDrum, *m_pSong));
    sigUIUpdateSongProperties();
}

void DrumState::SetSongLength(uint32_t uLength)
{
    SetDirty(true);
    // The limit for positions serves here as the limit for the length, so a length of 1200 becomes
    // 999 and its last bar is 998.
    uLength = std::min(uLength, kLastSongPosition);
    m_pSong->SetLength(uLength);
    PostCommand(new SetSongLengthCommand(m_pDrum, uLength));
    sigUIUpdateSongProperties();
}
} // namespace DSP::Drum
