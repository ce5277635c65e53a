#pragma once

#include "dsp/element/ParameterInfo.h"

#include <cstdint>

namespace DSP
{
// One parameter of an element of class T, with values of type V (float, bool or uint32_t):
// the processing-side value is a member of the element (pValue), the user-interface side
// keeps its own copy (uiValue).
template <typename T, typename V>
struct ParameterEntry
{
    // Called on the element with the parameter's index and the new value.
    using Method = void (T::*)(uint32_t, V);

    ParameterInfo info;
    V* pValue = nullptr;
    V uiValue = V(0);
    // Stores a processing-side set instead of the plain write through pValue.
    Method setter = nullptr;
    // After a processing-side change, where the processing-side set runs.
    Method onProcessingChange = nullptr;
    // After a user-interface change, on the user-interface thread; the entry then posts no
    // command: the callback brings the change to the processing side itself.
    Method onUIChange = nullptr;
    V rangeMin = V(1);
    V rangeMax = V(0);
    // Every value set is first brought into [rangeMin, rangeMax].
    bool bClamp = false;
    // User-interface changes posted and not yet applied on the processing side. Changed
    // atomically (Atomic::Increment, Atomic::Decrement), read with Atomic::Load.
    int32_t iPending = 0;
};
} // namespace DSP
