/*
 * Writes one step word of a channel's pattern, the new one on Redo and the old one on Undo,
 * through a shared Apply that changes the mirror, then posts the engine command, then signals the
 * UI.
 */
#include "drum/state/SetStepEdit.h"

#include "drum/engine/commands/SetStepCommand.h"
#include "drum/state/DrumState.h"

namespace DSP::Drum
{
SetStepEdit::SetStepEdit(DrumState* pState, const String& strText, bool bGroupStart, ChannelID idChannel,
                         uint32_t uPattern, uint32_t uStep, uint32_t uNewWord, uint32_t uOldWord)
    : DrumEdit(pState, strText, bGroupStart)
    , m_ChannelID(idChannel)
    , m_uPattern(uPattern)
    , m_uStep(uStep)
    , m_uNewWord(uNewWord)
    , m_uOldWord(uOldWord)
{
}

void SetStepEdit::Redo()
{
    Apply(m_uNewWord);
}

void SetStepEdit::Undo()
{
    Apply(m_uOldWord);
}

void SetStepEdit::Apply(uint32_t uWord)
{
    ChannelState* pChannel = m_pState->FindChannel(m_ChannelID);
    // An index out of range drops the whole edit: no write, no command, no signal.
    if (!pChannel || m_uPattern >= ChannelState::kPatterns || m_uStep >= ChannelState::kSteps)
        return;
    pChannel->m_Parts[m_uPattern][m_uStep] = uWord;
    m_pState->PostCommand(new SetStepCommand(m_pState->GetDrum(), m_ChannelID, m_uPattern, m_uStep, uWord));
    m_pState->sigUIUpdateChannel(m_ChannelID);
}
} // namespace DSP::Drum
