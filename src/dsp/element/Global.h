#pragma once

#include "dsp/element/ElementDispatcher.h"

namespace DSP
{
// An element without parameters, state or audio processing of its own: a place in an
// element tree for what belongs to the whole instance rather than to one signal path. Its
// parameter and metadata tables are sized to nothing.
class Global : public ElementDispatcher<Global>
{
public:
    Global(ElementHost* pHost, float fSampleRate, uint32_t uChannelConfig);
};
} // namespace DSP
