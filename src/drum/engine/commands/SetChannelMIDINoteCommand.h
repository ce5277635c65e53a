#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Sets the MIDI note of a channel (its low byte is stored); an index of 128 or more is
// ignored.
class SetChannelMIDINoteCommand : public DrumCommand
{
public:
    SetChannelMIDINoteCommand(Drum* pDrum, uint32_t uChannel, uint32_t uNote)
        : DrumCommand(pDrum)
        , m_uChannel(uChannel)
        , m_uNote(uNote)
    {
    }

    bool Execute() override
    {
        m_pDrum->SetChannelNote(m_uChannel, static_cast<uint8_t>(m_uNote));
        return false;
    }

    uint32_t GetChannel() const { return m_uChannel; }
    uint32_t GetNote() const { return m_uNote; }

private:
    const uint32_t m_uChannel;
    const uint32_t m_uNote;
};
} // namespace DSP::Drum
