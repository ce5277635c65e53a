#pragma once

#include "dsp/element/ElementDispatcher.h"

namespace TestSupport
{
// A parameterless element for the framework's tests; derived tests override its hooks.
class TestElement : public DSP::ElementDispatcher<TestElement>
{
public:
    TestElement(DSP::ElementHost* pHost, const char* szName = "Test", float fRate = 44100.0f, uint32_t uConfig = 1)
        : ElementDispatcher(pHost, szName, fRate, uConfig)
    {
        SetParameterCounts(this, 0, 0, 0);
    }
    using ElementImpl::m_children;
};
} // namespace TestSupport
