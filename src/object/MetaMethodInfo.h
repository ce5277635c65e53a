#pragma once

#include <cstdint>

#include "object/MetaParam.h"

// The name and parameters of one signal or slot.
struct MetaMethodInfo
{
    const char* szName;       // the method name alone: "sigProxy"
    const MetaParam* pParams; // the first parameter; null when the method takes none
    uint32_t uCount;          // number of parameters
};
