/*
 * Swaps all step words of one channel's pattern, forwards on Redo and back on Undo. Both call
 * Apply, which updates the mirror, posts a command with the same words and then signals the UI.
 */
#include "drum/state/SetPartEdit.h"

#include "drum/engine/commands/SetPartCommand.h"
#include "drum/state/DrumState.h"

namespace DSP::Drum
{
SetPartEdit::SetPartEdit(DrumState* pState, const String& strText, bool bGroupStart, ChannelID idChannel,
                         uint32_t uPattern, const std::vector<uint32_t>& oldWords,
                         const std::vector<uint32_t>& newWords)
    : DrumEdit(pState, strText, bGroupStart)
    , m_ChannelID(idChannel)
    , m_uPattern(uPattern)
    , m_OldWords(oldWords)
    , m_NewWords(newWords)
{
}

void SetPartEdit::Redo()
{
    Apply(m_NewWords);
}

void SetPartEdit::Undo()
{
    Apply(m_OldWords);
}

void SetPartEdit::Apply(const std::vector<uint32_t>& words)
{
    ChannelState* pChannel = m_pState->FindChannel(m_ChannelID);
    // The size test keeps each part at kSteps words, which SetStepEdit relies on when it checks a
    // step against kSteps alone.
    if (!pChannel || m_uPattern >= ChannelState::kPatterns || words.size() != ChannelState::kSteps)
        return;
    pChannel->m_Parts[m_uPattern] = words;
    m_pState->PostCommand(new SetPartCommand(m_pState->GetDrum(), m_ChannelID, m_uPattern, words));
    m_pState->sigUIUpdateChannel(m_ChannelID);
}
} // namespace DSP::Drum
