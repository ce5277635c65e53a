/*
 * Turns the current pattern, or the whole song bar by bar, into a two-track MIDI file and writes
 * it to a given path, a path asked from the user or the drag folder. AppendPatternNoteEvents
 * collects the notes of one bar on a running tick, which EncodePatternMIDI carries from bar to bar
 * before it sorts the events and encodes them behind a track with the tempo.
 * ExportPatternMIDIForDrag prepares its folder and then goes through ExportPatternMIDI like any
 * other export.
 */
#include "drum/state/DrumState.h"

#include "Util/ByteStream.h"
#include "Util/PrivateFolder.h"
#include "drum/state/DocumentFiles.h"
#include "drum/state/ErrorDetail.h"
#include "drum/engine/ClockMaps.h"
#include "drum/engine/StepWord.h"
#include "drum/midi/Encode/Encoder.h"

#include <algorithm>
#include <cmath>

namespace DSP::Drum
{
namespace
{
constexpr uint16_t kTicksPerQuarter = 480;

// A data byte of a MIDI message holds 7 bits.
uint8_t DataByte(int64_t iValue)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(iValue, 0, 127));
}

// Microseconds per quarter note at the tempo, truncated; limited to 32 bits.
uint32_t TempoMicroseconds(double dTempo)
{
    // A tempo of 120 gives 1 / (120 / 60000000) = 500000. A tempo of 0 gives infinity, which the
    // upper limit below catches before the cast.
    const double dValue = 1.0 / (dTempo / 60000000.0);
    // Written as a negated comparison so that a value that is not a number is caught along with
    // zero and negative ones; casting it would be undefined.
    if (!(dValue > 0.0))
        return 0;
    if (dValue >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(dValue);
}
} // namespace

void DrumState::AppendPatternNoteEvents(vector<MIDI::MIDIMessage>& events, uint32_t uPattern, uint64_t& uTick) const
{
    const ClockMaps::Map& map = ClockMaps::Get(static_cast<uint32_t>(std::clamp(m_iSwing, 0, 26)));
    for (uint32_t s = 0; s < ClockMaps::kSteps; ++s)
    {
        // A step lasts until the next step's tick in the clock map, and the last one until the end
        // of the bar. Swing thus shifts both the starts and the lengths, while the lengths still
        // add up to the bar when the map starts at 0.
        const uint32_t uNext = s + 1 < ClockMaps::kSteps ? map[s + 1] : ClockMaps::kTicksPerBar;
        const uint32_t uLength = uNext - map[s];
        for (const SharedPtr<ChannelState>& pChannel : m_Channels)
        {
            // A negative pattern number arrives here as a huge unsigned one and is skipped as
            // well. The tick still advances below, so a bar without notes keeps its length in the
            // song.
            if (uPattern >= pChannel->m_Parts.size())
                continue;
            const uint32_t uWord = pChannel->m_Parts[uPattern][s];
            if (!StepWord::IsOn(uWord))
                continue;
            const uint8_t uNote = DataByte(pChannel->m_iMIDINote);
            const uint8_t uVelocity = DataByte(StepWord::Velocity(uWord));
            events.push_back({static_cast<uint32_t>(uTick), 0, MIDI::kNoteOn, uNote, uVelocity});
            // A note on with velocity 0 is MIDI's other form of a note off; the sort in
            // EncodePatternMIDI relies on that 0 to recognise the ends.
            events.push_back({static_cast<uint32_t>(uTick + uLength), 0, MIDI::kNoteOn, uNote, 0});
        }
        // Advanced only after the last channel, so that the notes of one step share the same start
        // tick.
        uTick += uLength;
    }
}

std::vector<uint8_t> DrumState::EncodePatternMIDI(bool bSong) const
{
    Util::ByteStream bytes;
    MIDI::Encode::Encoder encoder(bytes, kTicksPerQuarter);
    encoder.StartTrack();
    encoder.WriteTrackName("meta track");
    encoder.WriteTempo(TempoMicroseconds(m_dTempo));
    encoder.EndTrack();

    encoder.StartTrack();
    vector<MIDI::MIDIMessage> events;
    uint64_t uTick = 0;
    if (bSong)
    {
        for (uint32_t uBar = 0; uBar < m_pSong->GetLength(); ++uBar)
            AppendPatternNoteEvents(events, static_cast<uint32_t>(m_pSong->GetPatternAt(int32_t(uBar))), uTick);
    }
    else
    {
        AppendPatternNoteEvents(events, static_cast<uint32_t>(m_iCurrentPattern), uTick);
    }
    // Ends of notes (velocity 0) before the notes that start on the same tick.
    std::stable_sort(events.begin(), events.end(), [](const MIDI::MIDIMessage& a, const MIDI::MIDIMessage& b) {
        // Were an end to follow a start of the same note on the same tick, it would cut off the
        // new note. Starts on one tick go by rising velocity, and equal ones keep the order of the
        // channels.
        return a.uTime != b.uTime ? a.uTime < b.uTime : a.uData2 < b.uData2;
    });
    for (const MIDI::MIDIMessage& event : events)
        encoder.WriteEvent(event.uTime, static_cast<uint8_t>(event.uStatus | event.uChannel), event.uData1,
                           event.uData2);
    encoder.EndTrack();
    encoder.Finish();
    return bytes.GetData();
}

bool DrumState::ExportPatternMIDI(FlaggedValue<FilePath>& path, bool bSong, Util::LinkAtTarget eLink)
{
    if (!path.bSet)
    {
        const String strDefault = GetProposedFileName(bSong) + ".mid";
        path.bSet = true;
        path.value = FilePath();
        sigBrowseFile(path.value, false, "LastMidiFolder", "MIDI files (*.mid)", "*.mid;", ".mid\n.midi",
                      Translate("Save MIDI"), strDefault);
        // No file chosen is not a failure: nothing is written and no error is reported.
        if (path.value.IsEmpty())
            return true;
    }

    const std::vector<uint8_t> bytes = EncodePatternMIDI(bSong);
    const int iErrno = DocumentFiles::WriteFile(path.value, bytes.data(), uint32_t(bytes.size()), eLink);
    if (iErrno != 0)
    {
        ReportError(kErrorExportMIDI, ErrorDetail{path.value.GetString(), DescribeSaveFailure(iErrno)}.Join());
        return false;
    }
    return true;
}

bool DrumState::ExportPatternMIDIForDrag()
{
    // The file is there for the drop target to read, under a name it shows and others can
    // guess: only in a folder no other user can plant a link in, and never written through a
    // link there.
    FlaggedValue<FilePath> path{GetMIDIDragPath(), true};
    String strWhy;
    if (!Util::MakePrivateFolder(path.value.GetFolder(), strWhy))
    {
        ReportError(kErrorExportMIDI, ErrorDetail{path.value.GetString(), String("its folder ") + strWhy}.Join());
        return false;
    }
    // The path is already set, so no file dialog opens during a drag.
    return ExportPatternMIDI(path, m_bSongMode, Util::LinkAtTarget::Replace);
}
} // namespace DSP::Drum
