#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Ends Auto-Map: armed, learned, channel and assignment all cleared.
class StopAutoMapCommand : public DrumCommand
{
public:
    explicit StopAutoMapCommand(Drum* pDrum) : DrumCommand(pDrum) {}

    bool Execute() override
    {
        m_pDrum->StopAutoMap();
        return false;
    }
};
} // namespace DSP::Drum
