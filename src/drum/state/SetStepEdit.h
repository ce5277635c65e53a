/*
 * Declares an edit that keeps just the two values of a single step word and where it sits, so
 * undoing it leaves the other steps of the pattern alone.
 */
#pragma once

#include "drum/state/ChannelID.h"
#include "drum/state/DrumEdit.h"

#include <cstdint>

namespace DSP::Drum
{
// The change of one step word of one channel's part.
class SetStepEdit : public DrumEdit
{
public:
    // The new word comes before the old one, unlike in SetPartEdit, and four uint32_t arguments in
    // a row let a mix-up compile.
    SetStepEdit(DrumState* pState, const String& strText, bool bGroupStart, ChannelID idChannel, uint32_t uPattern,
                uint32_t uStep, uint32_t uNewWord, uint32_t uOldWord);

    void Redo() override;
    void Undo() override;

    ChannelID GetChannelID() const { return m_ChannelID; }
    uint32_t GetPattern() const { return m_uPattern; }
    uint32_t GetStep() const { return m_uStep; }
    uint32_t GetNewWord() const { return m_uNewWord; }
    uint32_t GetOldWord() const { return m_uOldWord; }

private:
    void Apply(uint32_t uWord);

    ChannelID m_ChannelID;
    uint32_t m_uPattern;
    uint32_t m_uStep;
    uint32_t m_uNewWord;
    uint32_t m_uOldWord;
};
} // namespace DSP::Drum
