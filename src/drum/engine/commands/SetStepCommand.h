#pragma once

#include "drum/engine/Drum.h"
#include "drum/engine/commands/DrumCommand.h"

#include <cstdint>

namespace DSP::Drum
{
// Writes a step word into the pattern that the engine plays at that moment, at the step named
// by the word's low byte (above 63: ignored). The pattern and step travel with the command for
// its poster's records; the engine does not read them.
class SetStepCommand : public DrumCommand
{
public:
    SetStepCommand(Drum* pDrum, uint32_t uChannel, uint32_t uPattern, uint32_t uStep, uint32_t uWord)
        : DrumCommand(pDrum)
        , m_uChannel(uChannel)
        , m_uPattern(uPattern)
        , m_uStep(uStep)
        , m_uWord(uWord)
    {
    }

    bool Execute() override
    {
        m_pDrum->SetStep(m_uChannel, m_uWord);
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
};
} // namespace DSP::Drum
