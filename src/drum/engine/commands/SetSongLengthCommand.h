#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Sets the engine song's length (at most 1000; a position not below it returns to 0).
class SetSongLengthCommand : public DrumCommand
{
public:
    SetSongLengthCommand(Drum* pDrum, uint32_t uLength) : DrumCommand(pDrum), m_uLength(uLength) {}

    bool Execute() override
    {
        m_pDrum->SetSongLength(m_uLength);
        return false;
    }

    uint32_t GetLength() const { return m_uLength; }

private:
    const uint32_t m_uLength;
};
} // namespace DSP::Drum
