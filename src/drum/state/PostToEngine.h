#pragma once

#include "drum/engine/Drum.h"
#include "dsp/element/ElementCommand.h"

namespace DSP::Drum
{
// Hands a command to the drum element (which then owns it); without an element the
// command is dropped. UI thread.
inline void PostToEngine(Drum* pDrum, ElementCommand* pCommand)
{
    if (pDrum)
        pDrum->PostCommand(pCommand);
    else
        delete pCommand;
}
} // namespace DSP::Drum
