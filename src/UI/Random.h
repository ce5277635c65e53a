#pragma once

#include <cstdint>

#include "Util/checked_uint.h"

namespace UI
{
// A small linear congruential generator (15-bit results) for noise and temporary names.
// Not for anything that needs unpredictability. Each user owns its own; no lock.
class Random
{
public:
    // Starts at the seed, or at the current time in seconds when none is given.
    explicit Random(const checked_uint& uSeed = checked_uint());

    // state = ((state * 214013 + 2531011) >> 16) & 0x7FFF, wrapping; the new state is the result.
    int32_t Next() noexcept;

    // Next() scaled to 0.0 .. 1.0.
    float NextFloat() noexcept { return float(Next()) * m_fScale; }

    float GetScale() const noexcept { return m_fScale; }

private:
    int32_t m_iState;
    float m_fScale;
};
} // namespace UI
