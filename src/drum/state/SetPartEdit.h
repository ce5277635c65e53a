/*
 * Declares an edit that holds a pattern's complete words before and after a change, so that either
 * state can be restored without the other.
 */
#pragma once

#include "drum/state/ChannelID.h"
#include "drum/state/DrumEdit.h"

#include <cstdint>
#include <vector>

namespace DSP::Drum
{
// The replacement of all 64 step words of one channel in one pattern.
class SetPartEdit : public DrumEdit
{
public:
    // The old words come before the new ones, the reverse of SetStepEdit; both have the same type,
    // so a swapped pair still compiles.
    SetPartEdit(DrumState* pState, const String& strText, bool bGroupStart, ChannelID idChannel, uint32_t uPattern,
                const std::vector<uint32_t>& oldWords, const std::vector<uint32_t>& newWords);

    void Redo() override;
    void Undo() override;

    ChannelID GetChannelID() const { return m_ChannelID; }
    uint32_t GetPattern() const { return m_uPattern; }
    const std::vector<uint32_t>& GetOldWords() const { return m_OldWords; }
    const std::vector<uint32_t>& GetNewWords() const { return m_NewWords; }

private:
    void Apply(const std::vector<uint32_t>& words);

    ChannelID m_ChannelID;
    uint32_t m_uPattern;
    std::vector<uint32_t> m_OldWords;
    std::vector<uint32_t> m_NewWords;
};
} // namespace DSP::Drum
