#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>
#include <optional>

namespace DSP::Drum
{
// Sets any of a channel's mute, pan, volume and solo (in that order); a value left empty
// stays as it is. Pan is kept within -1 to 1 and volume within 0 to 1. Only a solo value
// re-evaluates which channels a solo silences. An index of 128 or more changes nothing.
class SetChannelParametersCommand : public DrumCommand
{
public:
    SetChannelParametersCommand(Drum* pDrum, uint32_t uChannel, std::optional<bool> mute, std::optional<bool> solo,
                                std::optional<float> pan, std::optional<float> volume)
        : DrumCommand(pDrum)
        , m_uChannel(uChannel)
        , m_Mute(mute)
        , m_Solo(solo)
        , m_Pan(pan)
        , m_Volume(volume)
    {
    }

    bool Execute() override
    {
        m_pDrum->SetChannelMixer(m_uChannel, m_Mute, m_Solo, m_Pan, m_Volume);
        return false;
    }

    uint32_t GetChannel() const { return m_uChannel; }
    std::optional<bool> GetMute() const { return m_Mute; }
    std::optional<bool> GetSolo() const { return m_Solo; }
    std::optional<float> GetPan() const { return m_Pan; }
    std::optional<float> GetVolume() const { return m_Volume; }

private:
    const uint32_t m_uChannel;
    const std::optional<bool> m_Mute;
    const std::optional<bool> m_Solo;
    const std::optional<float> m_Pan;
    const std::optional<float> m_Volume;
};
} // namespace DSP::Drum
