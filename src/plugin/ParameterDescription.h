#pragma once

#include <cstddef>
#include <cstdint>

// One parameter as operation 8 describes it to the host, 4388 bytes.
struct ParameterDescription
{
    char szReserved[256]; // only its first byte is written (0)
    char szName[1024];
    char szUnit[1024];       // float parameters only
    char szValueTexts[2048]; // uint parameters only: the value texts joined by tabs
    uint32_t uKind;          // 0 float, 1 bool, 2 uint
    uint32_t uFlag;
    uint32_t uFlagAgain;
    uint32_t uZero;
    float fMin;
    float fMax;
    float fDefault;
    uint32_t uSecondFlag; // float parameters only
    uint32_t uConstant;   // always 25
};

static_assert(sizeof(ParameterDescription) == 4388);
static_assert(offsetof(ParameterDescription, szName) == 256 && offsetof(ParameterDescription, szUnit) == 1280 &&
              offsetof(ParameterDescription, szValueTexts) == 2304 && offsetof(ParameterDescription, uKind) == 4352 &&
              offsetof(ParameterDescription, uFlag) == 4356 && offsetof(ParameterDescription, uFlagAgain) == 4360 &&
              offsetof(ParameterDescription, uZero) == 4364 && offsetof(ParameterDescription, fMin) == 4368 &&
              offsetof(ParameterDescription, fMax) == 4372 && offsetof(ParameterDescription, fDefault) == 4376 &&
              offsetof(ParameterDescription, uSecondFlag) == 4380 && offsetof(ParameterDescription, uConstant) == 4384);
