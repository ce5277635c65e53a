#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Sets the engine song's position as it is (the poster keeps it within the song); a request
// the engine counts as served.
class SetSongPositionCommand : public DrumCommand
{
public:
    SetSongPositionCommand(Drum* pDrum, uint32_t uPosition) : DrumCommand(pDrum), m_uPosition(uPosition) {}

    bool Execute() override
    {
        m_pDrum->SetSongPosition(m_uPosition);
        m_pDrum->CountServedRequest();
        return false;
    }

    uint32_t GetPosition() const { return m_uPosition; }

private:
    const uint32_t m_uPosition;
};
} // namespace DSP::Drum
