#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Sets one entry of the engine song: a pattern or -1 (continue); an index of 1000 or more is
// ignored.
class SetSongEntryCommand : public DrumCommand
{
public:
    SetSongEntryCommand(Drum* pDrum, uint32_t uIndex, int32_t iPattern)
        : DrumCommand(pDrum)
        , m_uIndex(uIndex)
        , m_iPattern(iPattern)
    {
    }

    bool Execute() override
    {
        m_pDrum->SetSongEntry(m_uIndex, m_iPattern);
        return false;
    }

    uint32_t GetIndex() const { return m_uIndex; }
    int32_t GetPattern() const { return m_iPattern; }

private:
    const uint32_t m_uIndex;
    const int32_t m_iPattern;
};
} // namespace DSP::Drum
