#pragma once

#include "dsp/element/ElementCommand.h"

namespace DSP::Drum
{
class Drum;

// The base of the drum element's commands: an element command aimed at one drum element
// (not owned). A command is made with new on the user-interface thread with every value
// it carries, posted with the element's PostCommand, and never touched by the poster
// again. Its Execute runs on the processing side (or on the user-interface thread under
// the host's processing lock while the host is not processing) and neither allocates,
// frees nor locks: everything it needs travels in the command.
class DrumCommand : public ElementCommand
{
public:
    explicit DrumCommand(Drum* pDrum) : m_pDrum(pDrum) {}

    Drum* GetDrum() const { return m_pDrum; }

protected:
    Drum* const m_pDrum;
};
} // namespace DSP::Drum
