#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>
#include <memory>

namespace DSP::Drum
{
// Writes a step word into the pattern the command names, at the step named by the word's low
// byte (a pattern above 99 or a step above 63: ignored). Not into the pattern the engine plays
// when the command arrives: an undo after a pattern switch, or a song that moved on between
// the click and the command, would otherwise change a pattern the document did not touch. The
// step field travels for the poster's records; the word's own index decides.
class SetStepCommand : public DrumCommand
{
public:
    SetStepCommand(Drum* pDrum, uint32_t uChannel, uint32_t uPattern, uint32_t uStep, uint32_t uWord)
        : DrumCommand(pDrum)
        , m_uChannel(uChannel)
        , m_uPattern(uPattern)
        , m_uStep(uStep)
        , m_uWord(uWord)
        , m_pNewSteps(pDrum != nullptr ? pDrum->StepsForCommand(uChannel) : nullptr)
    {
    }

    bool Execute() override
    {
        m_pDrum->GiveSteps(m_uChannel, m_pNewSteps);
        m_pDrum->SetStep(m_uChannel, m_uPattern, m_uWord);
        return false;
    }

    uint32_t GetChannel() const { return m_uChannel; }
    uint32_t GetPattern() const { return m_uPattern; }
    uint32_t GetStep() const { return m_uStep; }
    uint32_t GetWord() const { return m_uWord; }

private:
    const uint32_t m_uChannel;
    const uint32_t m_uPattern;
    const uint32_t m_uStep;
    const uint32_t m_uWord;
    // The engine channel's own steps when it had none as the command was made; what the
    // engine does not take is freed with the command, on the user-interface thread.
    std::unique_ptr<EngineChannel::Steps> m_pNewSteps;
};
} // namespace DSP::Drum
