#include "plugin/TransformBase.h"

#include "dsp/element/Element.h"
#include "plugin/PluginCoreDSPSet.h"

namespace DSP
{
void TransformBase::ResetElements()
{
    // The list is read again after every reset: a reset may change it.
    for (uint32_t i = 0; i < GetDSPSet()->GetElementCount(); ++i)
        GetDSPSet()->GetElement(i)->Reset();
}
} // namespace DSP
