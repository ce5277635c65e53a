#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Plays the preview channel at velocity 100; mute, solo and choke groups do not apply.
class BangPreviewChannelCommand : public DrumCommand
{
public:
    explicit BangPreviewChannelCommand(Drum* pDrum) : DrumCommand(pDrum) {}

    bool Execute() override
    {
        m_pDrum->PreviewSample();
        return false;
    }
};
} // namespace DSP::Drum
