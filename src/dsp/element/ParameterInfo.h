#pragma once

#include <cstdint>

namespace DSP
{
// The description of one parameter, the same for every kind.
struct ParameterInfo
{
    enum Kind : int32_t
    {
        Float = 0,
        Bool = 1,
        Uint = 2,
        Undeclared = 3, // an entry that was never declared
    };

    enum Storage : int32_t
    {
        InState = 0,       // kept in the instance state chunk
        InPreferences = 1, // kept in the preferences instead
        // any other value: kept nowhere
    };

    int32_t iKind = Undeclared;
    int32_t iStorage = InState;
    float fMin = 1.0f;
    float fMax = 0.0f;
    // Taken as it is for a float parameter, as true from 0.5 on for a bool parameter and
    // rounded to the nearest integer (negative values to 0) for a uint parameter.
    float fDefault = 0.0f;
};
} // namespace DSP
