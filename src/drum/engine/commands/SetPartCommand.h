#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/DrumLimits.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace DSP::Drum
{
// Replaces one pattern (0 to 99) of a channel with 64 step words. Nothing changes when the
// index is 128 or more, or when the list does not hold exactly 64 words.
class SetPartCommand : public DrumCommand
{
public:
    static constexpr uint32_t kSteps = Limits::kSteps;

    // Copies the 64 words at pSteps (none when null).
    SetPartCommand(Drum* pDrum, uint32_t uChannel, uint32_t uPattern, const uint32_t* pSteps)
        : DrumCommand(pDrum)
        , m_uChannel(uChannel)
        , m_uPattern(uPattern)
        , m_pNewSteps(pDrum != nullptr ? pDrum->StepsForCommand(uChannel) : nullptr)
    {
        if (pSteps != nullptr)
            m_Steps.assign(pSteps, pSteps + kSteps);
    }
    // Takes the words as given; a list of another length is carried but changes nothing.
    SetPartCommand(Drum* pDrum, uint32_t uChannel, uint32_t uPattern, std::vector<uint32_t> steps)
        : DrumCommand(pDrum)
        , m_uChannel(uChannel)
        , m_uPattern(uPattern)
        , m_Steps(std::move(steps))
        , m_pNewSteps(pDrum != nullptr ? pDrum->StepsForCommand(uChannel) : nullptr)
    {
    }

    bool Execute() override
    {
        m_pDrum->GiveSteps(m_uChannel, m_pNewSteps);
        m_pDrum->SetChannelPattern(m_uChannel, m_uPattern, m_Steps);
        return false;
    }

    uint32_t GetChannel() const { return m_uChannel; }
    uint32_t GetPattern() const { return m_uPattern; }
    const std::vector<uint32_t>& GetSteps() const { return m_Steps; }

private:
    const uint32_t m_uChannel;
    const uint32_t m_uPattern;
    std::vector<uint32_t> m_Steps;
    // The engine channel's own steps when it had none as the command was made; what the
    // engine does not take is freed with the command, on the user-interface thread.
    std::unique_ptr<EngineChannel::Steps> m_pNewSteps;
};
} // namespace DSP::Drum
