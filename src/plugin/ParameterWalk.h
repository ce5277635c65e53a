#pragma once

#include "dsp/element/Element.h"
#include "dsp/element/ParameterInfo.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

// The typed parameters of an element in the order in which the host's flat list and the
// instance state hold them: its floats, then its bools, then its uints.
namespace ParameterWalk
{
// Calls visit(kind, index) for every parameter of the element, kind a
// DSP::ParameterInfo::Kind (Float, Bool or Uint). A visitor that returns bool ends the walk
// at its first false, and the walk returns false; otherwise it returns true.
template <typename Visit>
bool ForEach(DSP::Element& element, Visit&& visit)
{
    for (int32_t iKind : {DSP::ParameterInfo::Float, DSP::ParameterInfo::Bool, DSP::ParameterInfo::Uint})
    {
        const uint32_t uCount = iKind == DSP::ParameterInfo::Float  ? element.GetFloatCount()
                                : iKind == DSP::ParameterInfo::Bool ? element.GetBoolCount()
                                                                    : element.GetUintCount();
        for (uint32_t i = 0; i < uCount; ++i)
        {
            if constexpr (std::is_same_v<std::invoke_result_t<Visit&, int32_t, uint32_t>, bool>)
            {
                if (!visit(iKind, i))
                    return false;
            }
            else
                visit(iKind, i);
        }
    }
    return true;
}

// The description of parameter uIndex of the kind.
inline DSP::ParameterInfo InfoOf(DSP::Element& element, int32_t iKind, uint32_t uIndex)
{
    return iKind == DSP::ParameterInfo::Float  ? element.GetFloatInfo(uIndex)
           : iKind == DSP::ParameterInfo::Bool ? element.GetBoolInfo(uIndex)
                                               : element.GetUintInfo(uIndex);
}

// A float as a uint parameter's value: rounded half away from zero; below 0 gives 0, from
// 2^32 on 4294967295, NaN 0.
inline uint32_t UintOf(float fValue)
{
    if (!(fValue > 0.0f))
        return 0;
    const double dRounded = std::round(static_cast<double>(fValue));
    return dRounded >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(dRounded);
}

// The bytes that a parameter of the kind takes in the instance state.
constexpr uint32_t StateBytesOf(int32_t iKind)
{
    return iKind == DSP::ParameterInfo::Bool ? 1 : 4;
}
} // namespace ParameterWalk
