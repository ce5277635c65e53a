#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace DSP::Drum
{
// Replaces a channel's patterns: list j overwrites pattern j word by word (at most 100
// patterns of 64 words); patterns beyond the list keep their words, as for kit data of old
// versions. An index of 128 or more changes nothing.
class SetStepsCommand : public DrumCommand
{
public:
    using PatternList = std::vector<std::vector<uint32_t>>;

    SetStepsCommand(Drum* pDrum, uint32_t uChannel, PatternList patterns)
        : DrumCommand(pDrum)
        , m_uChannel(uChannel)
        , m_Patterns(std::move(patterns))
        , m_pNewSteps(pDrum != nullptr ? pDrum->StepsForCommand(uChannel) : nullptr)
    {
    }

    bool Execute() override
    {
        m_pDrum->GiveSteps(m_uChannel, m_pNewSteps);
        m_pDrum->SetChannelSteps(m_uChannel, m_Patterns);
        return false;
    }

    uint32_t GetChannel() const { return m_uChannel; }
    const PatternList& GetPatterns() const { return m_Patterns; }

private:
    const uint32_t m_uChannel;
    const PatternList m_Patterns;
    // The engine channel's own steps when it had none as the command was made; what the
    // engine does not take is freed with the command, on the user-interface thread.
    std::unique_ptr<EngineChannel::Steps> m_pNewSteps;
};
} // namespace DSP::Drum
