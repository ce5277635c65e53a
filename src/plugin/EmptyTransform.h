#pragma once

#include "plugin/PluginCoreDSPSet.h"
#include "plugin/TransformBase.h"

namespace DSP
{
// A transform without elements: the signal path of a product whose transform is not
// linked in. Audio passes through unchanged; there are no parameters and no state.
class EmptyTransform : public TransformBase
{
public:
    explicit EmptyTransform(Plugin* pPlugin);
    PluginCoreDSPSet* GetDSPSet() override { return &m_set; }
    bool IsElementActive(uint32_t, uint32_t) override { return true; }
    // There are no elements to make.
    void CreateElements(float, uint32_t) override {}

private:
    class EmptySet : public PluginCoreDSPSet
    {
    public:
        using PluginCoreDSPSet::PluginCoreDSPSet;
        // The set stays empty.
        void CreateElements(float, uint32_t) override {}
    };
    EmptySet m_set;
};
} // namespace DSP
