/*
 * Edits the step words that each channel holds per pattern and keeps the engine's copy equal to
 * them. Single steps, recorded notes and ClearPart go through DoEdit as edit objects carrying the
 * old and the new words. Clearing a whole pattern, pasting and loading part files write the words
 * directly, then send each changed part with PostPart and signal the editor. Copied patterns and
 * parts travel over the clipboard as bare step words, so pasted bytes are checked in full before a
 * channel is touched.
 */
#include "drum/state/DrumState.h"

#include "UI/Native/Clipboard.h"
#include "Util/ByteStream.h"
#include "Util/File.h"
#include "drum/engine/ClockMaps.h"
#include "drum/engine/StepWord.h"
#include "drum/engine/commands/SetPartCommand.h"
#include "drum/state/DocumentFiles.h"
#include "drum/state/SetPartEdit.h"
#include "drum/state/SetStepEdit.h"

#include <algorithm>
#include <cstdlib>

namespace DSP::Drum
{
namespace
{
constexpr uint32_t kSteps = ChannelState::kSteps;
// A step word is 32 bits, so each step takes four bytes on the clipboard and in a part's data.
constexpr uint32_t kPartBytes = kSteps * 4;
constexpr uint32_t kMaxClipboardBytes = 10000;

// Reads the step words of pasted bytes (native order, as CopyPattern and CopyPart write
// them); false when one of them is no step word (the bytes come from any program).
bool ReadPastedWords(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& words)
{
    Util::ByteStream stream(bytes);
    // Both callers have already checked that the size is a whole number of parts, so the division
    // drops no bytes. On a false return the words are only partly filled and must not be used.
    words.resize(bytes.size() / 4);
    for (uint32_t& uWord : words)
    {
        stream >> uWord;
        if (!ChannelState::IsStepWord(uWord))
            return false;
    }
    return true;
}

String PartFileExtension()
{
    return ".cpart";
}

// The name with the extension appended unless it already ends with it in that letter case.
String WithExtension(const String& strName, const String& strExtension)
{
    // For example "Fill" becomes "Fill.cpart", "Fill.cpart" stays, and "Fill.CPART" becomes
    // "Fill.CPART.cpart".
    return strName.EndsWith(strExtension, true) ? strName : strName + strExtension;
}
} // namespace

// Sends one whole part to the engine. Code that writes m_Parts without DoEdit must call this
// afterwards, or the engine goes on playing the old words.
void DrumState::PostPart(const ChannelState& channel, uint32_t uPattern)
{
    PostCommand(new SetPartCommand(m_pDrum, channel.m_ID, uPattern, channel.m_Parts[uPattern]));
}

void DrumState::SetStepActive(ChannelID idChannel, uint32_t uStep, bool bActive)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel || uStep >= kSteps)
        return;
    SetDirty(true);
    const uint32_t uPattern = static_cast<uint32_t>(m_iCurrentPattern);
    const uint32_t uOld = pChannel->m_Parts[uPattern][uStep];
    // The new word is derived from the old one, unlike in SetStepInPattern, which makes a fresh
    // word from the step and the velocity.
    const uint32_t uNew = StepWord::WithOn(uOld, bActive);
    const String strText = String("Set Step Active::Channel=%1,Pattern=%1,Active=%1")
                               .Arg(idChannel)
                               .Arg(uPattern)
                               .Arg(bActive ? '1' : '0');
    DoEdit(SharedPtr<DrumEdit>(new SetStepEdit(this, strText, true, idChannel, uPattern, uStep, uNew, uOld)));
}

void DrumState::SetStepInPattern(ChannelID idChannel, uint32_t uPattern, uint32_t uStep, uint8_t uVelocity)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    SetDirty(true);
    if (uStep >= kSteps || uPattern >= pChannel->m_Parts.size())
        return;
    const uint32_t uOld = pChannel->m_Parts[uPattern][uStep];
    // Velocity 0 makes a step that is off; any other value makes one that is on.
    const uint32_t uNew = StepWord::Make(uStep, uVelocity, uVelocity != 0);
    const String strText = String("Set Step::Channel=%1,Pattern=%1,Step=%1").Arg(idChannel).Arg(uPattern).Arg(uStep);
    DoEdit(SharedPtr<DrumEdit>(new SetStepEdit(this, strText, true, idChannel, uPattern, uStep, uNew, uOld)));
}

void DrumState::SetStep(ChannelID idChannel, uint32_t uStep, uint8_t uVelocity)
{
    SetStepInPattern(idChannel, static_cast<uint32_t>(m_iCurrentPattern), uStep, uVelocity);
}

// Writes a played note into the nearest step of each channel that listens to its note number. The
// pattern is the current one, or in song mode the one the song has at the note's bar.
void DrumState::RecordNoteOn(const MIDI::MIDIMessage& note)
{
    // The mask drops the MIDI channel, so notes from every MIDI channel are taken. A note-on with
    // velocity 0 means note-off in MIDI and records nothing.
    if ((note.uStatus & 0xF0) != MIDI::kNoteOn || note.uData2 == 0)
        return;

    uint32_t uPattern = static_cast<uint32_t>(m_iCurrentPattern);
    uint32_t uTick = note.uTime % ClockMaps::kTicksPerBar;
    if (m_bSongMode)
    {
        const uint32_t uLength = m_pSong->GetLength();
        // An empty song has no bar to record into, and its length would be a zero divisor below.
        if (uLength == 0)
            return;
        // A note beyond one pass through the song belongs to the bar it falls in on the
        // song's next passes.
        const uint32_t uBar = (note.uTime / ClockMaps::kTicksPerBar) % uLength;
        // In a song of four bars, a note in bar 5 counted from 0 lands in bar 5 % 4 = 1 and goes
        // into the pattern entered there.
        uPattern = static_cast<uint32_t>(m_pSong->GetPatternAt(static_cast<int32_t>(uBar)));
    }

    // The clamp keeps the lookup within the maps 0 to 26, since SetSwing stores its value as
    // given.
    const ClockMaps::Map& map = ClockMaps::Get(static_cast<uint32_t>(std::clamp(m_iSwing, 0, 26)));
    uint32_t uBestDistance = ClockMaps::kTicksPerBar;
    uint32_t uBestStep = 0;
    for (uint32_t i = 0; i < kSteps; ++i)
    {
        // The smaller tick is taken from the larger, as an unsigned difference the other way round
        // would wrap to a huge distance.
        const uint32_t uDistance = map[i] > uTick ? map[i] - uTick : uTick - map[i];
        // Only a strictly smaller distance replaces the best, so the lower step wins a tie. With
        // steps at ticks 0 and 24, a note at 12 stays on step 0 and one at 13 goes to step 1.
        if (uDistance < uBestDistance)
        {
            uBestDistance = uDistance;
            uBestStep = i;
        }
    }

    // Copied first: an edit's signal may reach a receiver that changes the list.
    const ChannelList::Channels channels = m_Channels.GetAll();
    for (const SharedPtr<ChannelState>& pChannel : channels)
    {
        // Several channels may share a note number; each of them gets the step.
        if (pChannel->m_iMIDINote == note.uData1)
            SetStepInPattern(pChannel->m_ID, uPattern, uBestStep, note.uData2);
    }
}

void DrumState::ClearPart(ChannelID idChannel)
{
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return;
    SetDirty(true);
    const uint32_t uPattern = static_cast<uint32_t>(m_iCurrentPattern);
    // Taken as a copy, not a reference, so that the edit holds the words from before the change.
    const std::vector<uint32_t> oldWords = pChannel->m_Parts[uPattern];
    std::vector<uint32_t> newWords(kSteps);
    // The cleared word depends on the step's index, so a part cannot be cleared by filling it with
    // one value.
    for (uint32_t i = 0; i < kSteps; ++i)
        newWords[i] = ChannelState::ClearedStepWord(i);
    DoEdit(SharedPtr<DrumEdit>(new SetPartEdit(this, "Clear Part", true, idChannel, uPattern, oldWords, newWords)));
}

// Clears the current pattern in all channels. It bypasses DoEdit, so no edit object keeps the old
// words.
void DrumState::ClearPattern()
{
    SetDirty(true);
    const uint32_t uPattern = static_cast<uint32_t>(m_iCurrentPattern);
    // The loop sends signals, so it runs over a copy of the list, as in RecordNoteOn; the shared
    // pointers also keep the channels alive meanwhile.
    const ChannelList::Channels channels = m_Channels.GetAll();
    for (const SharedPtr<ChannelState>& pChannel : channels)
    {
        std::vector<uint32_t>& part = pChannel->m_Parts[uPattern];
        for (uint32_t i = 0; i < kSteps; ++i)
            part[i] = ChannelState::ClearedStepWord(i);
        PostPart(*pChannel, uPattern);
        sigUIUpdateChannel(pChannel->m_ID);
    }
}

// Writes the current pattern's parts one after another in list order. No channel ID goes with
// them, so PastePattern can match them by position only.
void DrumState::CopyPattern()
{
    const uint32_t uFlavour = UI::Native::RegisterClipboardFormat("Pattern", kPatternClipboardFlavour);
    Util::ByteStream stream(m_Channels.GetCount() * kPartBytes);
    const uint32_t uPattern = static_cast<uint32_t>(m_iCurrentPattern);
    for (const SharedPtr<ChannelState>& pChannel : m_Channels)
    {
        for (uint32_t uWord : pChannel->m_Parts[uPattern])
            stream << uWord;
    }
    UI::Native::ClipboardData item{uFlavour, stream.GetData()};
    UI::Native::SetClipboard(item, String());
}

void DrumState::PastePattern()
{
    std::vector<uint8_t> bytes;
    UI::Native::GetClipboardData(kPatternClipboardFlavour, bytes, kMaxClipboardBytes);
    std::vector<uint32_t> words;
    if (bytes.size() % kPartBytes != 0 || !ReadPastedWords(bytes, words))
        return;
    const uint32_t uPattern = static_cast<uint32_t>(m_iCurrentPattern);
    const size_t uRecords = bytes.size() / kPartBytes;
    // Stops at the shorter of the two: three copied parts pasted into eight channels change the
    // first three and leave five alone, and surplus parts are ignored.
    for (size_t k = 0; k < uRecords && k < m_Channels.GetCount(); ++k)
    {
        ChannelState& channel = *m_Channels.GetAt(k);
        // Part k starts at word k * kSteps, so the third part, k = 2, begins after two whole
        // parts.
        std::copy_n(words.begin() + static_cast<std::ptrdiff_t>(k * kSteps), kSteps, channel.m_Parts[uPattern].begin());
        PostPart(channel, uPattern);
    }
    sigUIUpdateAllChannels();
    SetDirty(true);
}

void DrumState::CopyPart()
{
    const uint32_t uFlavour = UI::Native::RegisterClipboardFormat("Pattern", kPartClipboardFlavour);
    ChannelState* pChannel = GetSelectedChannel();
    if (!pChannel)
        return;
    Util::ByteStream stream(kPartBytes);
    for (uint32_t uWord : pChannel->m_Parts[static_cast<uint32_t>(m_iCurrentPattern)])
        stream << uWord;
    UI::Native::ClipboardData item{uFlavour, stream.GetData()};
    UI::Native::SetClipboard(item, String());
}

void DrumState::PastePart()
{
    ChannelState* pChannel = GetSelectedChannel();
    if (!pChannel)
        return;
    std::vector<uint8_t> bytes;
    UI::Native::GetClipboardData(kPartClipboardFlavour, bytes, kMaxClipboardBytes);
    std::vector<uint32_t> words;
    // Exactly one part is accepted, so the copy below fills the channel's part without running
    // past it.
    if (bytes.size() != kPartBytes || !ReadPastedWords(bytes, words))
        return;
    const uint32_t uPattern = static_cast<uint32_t>(m_iCurrentPattern);
    std::copy(words.begin(), words.end(), pChannel->m_Parts[uPattern].begin());
    PostPart(*pChannel, uPattern);
    sigUIUpdateChannel(pChannel->m_ID);
    SetDirty(true);
}

// Returns false only for a failure: a cancelled dialog counts as success, while a channel that
// does not exist or a failed write does not.
bool DrumState::SavePartPreset(ChannelID idChannel)
{
    // The dialog opens in the presets folder, so that what is saved there is offered.
    MakePartPresetsFolder();
    FilePath chosen;
    sigBrowseFile(chosen, false, "LastPartFolder", "Tamboro Part (*.cpart)", "*.cpart;", PartFileExtension(),
                  Translate("Save Part"), String());
    if (chosen.IsEmpty())
        return true;
    // Looked up after the dialog, so that no channel pointer is held while it is open.
    ChannelState* pChannel = FindChannel(idChannel);
    if (!pChannel)
        return false;
    const FilePath file(WithExtension(chosen.GetString(), PartFileExtension()));
    if (!DocumentFiles::WritePartFile(file, pChannel->m_Parts[static_cast<uint32_t>(m_iCurrentPattern)].data()))
        return false;
    // Rebuilt so that a preset just saved into the folder shows up in the list.
    BuildPartPresetList();
    return true;
}

void DrumState::LoadPartPreset(ChannelID idChannel, uint32_t uIndex)
{
    if (uIndex >= m_PartPresets.size() || !HasChannel(idChannel))
        return;
    // A file shorter than a part, an empty one too, is not a part: the user hears so.
    std::vector<uint8_t> bytes;
    // The read comes first and the part is applied only if it succeeded; either failure ends in
    // the same error.
    if (!DocumentFiles::ReadPartFile(m_PartPresets[uIndex].path, bytes) ||
        !ApplyPartData(idChannel, static_cast<uint32_t>(bytes.size()), bytes.data()))
        sigError(kErrorLoadPart);
}

void DrumState::LoadPartFromFile(ChannelID idChannel)
{
    MakePartPresetsFolder();
    FilePath chosen;
    sigBrowseFile(chosen, true, "LastPartFolder", "Tamboro Part (*.cpart)", "*.cpart;", PartFileExtension(),
                  Translate("Load Part"), String());
    // The channel is checked after the dialog, as it may have gone while the dialog was open.
    if (chosen.IsEmpty() || !HasChannel(idChannel))
        return;
    std::vector<uint8_t> bytes;
    if (DocumentFiles::ReadPartFile(chosen, bytes) && !bytes.empty())
        ApplyPartData(idChannel, static_cast<uint32_t>(bytes.size()), bytes.data());
}

// Puts a part into the channel's current pattern, in the document and in the engine. Returns
// false, with nothing changed, for an unknown channel, null data or too few bytes.
bool DrumState::ApplyPartData(ChannelID idChannel, uint32_t uLength, const uint8_t* pData)
{
    ChannelState* pChannel = FindChannel(idChannel);
    // A short file changes nothing, so the mirror and the engine keep the same part.
    if (!pChannel || uLength < kPartBytes || !pData)
        return false;
    const uint32_t uPattern = static_cast<uint32_t>(m_iCurrentPattern);
    // Only the first kPartBytes bytes are taken; a longer file is accepted and its remainder
    // ignored.
    DocumentFiles::ReadPartData(std::vector<uint8_t>(pData, pData + kPartBytes), pChannel->m_Parts[uPattern].data());
    PostPart(*pChannel, uPattern);
    sigUIUpdateChannel(idChannel);
    SetDirty(true);
    return true;
}
} // namespace DSP::Drum
