/*
 * Builds an element whose zero counts leave every parameter kind without entries.
 */
#include "dsp/element/Global.h"

namespace DSP
{
Global::Global(ElementHost* pHost, float fSampleRate, uint32_t uChannelConfig)
    : ElementDispatcher<Global>(pHost, "Global", fSampleRate, uChannelConfig)
{
    SetParameterCounts(this, 0, 0, 0);
}
} // namespace DSP
