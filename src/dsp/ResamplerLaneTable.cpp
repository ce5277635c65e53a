/*
 * Rearranges a cycle of filter rows into groups of eight lanes, transposed so that a table row
 * holds the taps that meet one input frame. Build fills the tables; Job hands out pointers into
 * them, so a job must not outlive the next Build or Clear.
 */
#include "dsp/ResamplerKernelTable.h"

#include <algorithm>

namespace KvResampler
{
void LaneTable::Build(const double* pTable, uint32_t L, uint32_t T, const uint32_t* pAdvance)
{
    constexpr uint32_t W = kGroupLanes;
    const uint32_t nGroups = (L + W - 1) / W;
    laneOffset.resize(L);
    groupStart.resize(nGroups);
    groupEnd.resize(nGroups);
    groupSpan.resize(nGroups);
    size_t uSize = 0;
    for (uint32_t g = 0; g < nGroups; ++g)
    {
        const uint32_t s0 = g * W, s1 = std::min(L, s0 + W);
        // Offsets restart at 0 in each group: advances 0, 1, 0, 1 give offsets 0, 0, 1, 1 and a
        // span of 2.
        uint32_t d = 0;
        for (uint32_t s = s0; s < s1; ++s)
        {
            laneOffset[s] = d;
            d += pAdvance[s];
        }
        groupStart[g] = uint32_t(uSize);
        groupEnd[g] = s1;
        groupSpan[g] = d;
        // The last lane reads furthest, so its offset plus T is the group's row count.
        uSize += (size_t(laneOffset[s1 - 1]) + T) * W;
    }
    // Eight doubles of slack put the first row on a 64-byte boundary.
    constexpr size_t uAlign = 64 / sizeof(double);
    // The zeros stay wherever a lane has no tap for an input, and in the unused lanes of a last,
    // partial group.
    rows.assign(uSize + uAlign, 0.0);
    const size_t uMisalign = (reinterpret_cast<uintptr_t>(rows.data()) / sizeof(double)) % uAlign;
    // A misalignment of 3 doubles skips 5; the outer modulo turns a skip of 8 into 0.
    double* pFirst = rows.data() + (uAlign - uMisalign) % uAlign;
    for (uint32_t s = 0; s < L; ++s)
    {
        double* pGroup = pFirst + groupStart[s / W];
        for (uint32_t k = 0; k < T; ++k)
            pGroup[size_t(laneOffset[s] + k) * W + s % W] = pTable[size_t(s) * T + k];
    }
    pRows = pFirst;
    cycleStart.assign(size_t(L) + 1, 0);
    for (uint32_t s = 0; s < L; ++s)
        cycleStart[s + 1] = cycleStart[s] + pAdvance[s];
    uCycleLength = L;
    uTaps = T;
}

LaneJob LaneTable::Job(const double* const* ppHistory, uint32_t uChannels, uint32_t uRead, uint32_t uCycle,
                       uint32_t uOutputs, double* const* ppOut) const
{
    return LaneJob{ppHistory,
                   uChannels,
                   pRows,
                   groupStart.data(),
                   groupEnd.data(),
                   groupSpan.data(),
                   laneOffset.data(),
                   uCycleLength,
                   uTaps,
                   uRead,
                   uCycle,
                   uOutputs,
                   ppOut};
}

uint64_t LaneTable::Span(uint32_t s, uint64_t nOutputs) const
{
    // Whole cycles, then the advances from s to the end position.
    const uint64_t e = s + nOutputs;
    // With advances 1, 0, 1, cycleStart is 0, 1, 1, 2; two outputs from s = 2 end at e = 4 and
    // give 1 · 2 + 1 - 1 = 2 frames. The table must be built, as the cycle length is a divisor.
    return (e / uCycleLength) * cycleStart[uCycleLength] + cycleStart[e % uCycleLength] - cycleStart[s];
}

void LaneTable::Clear()
{
    rows.clear();
    // IsEmpty tests this pointer, which would otherwise still point into the cleared rows.
    pRows = nullptr;
    groupStart.clear();
    groupEnd.clear();
    groupSpan.clear();
    laneOffset.clear();
    cycleStart.clear();
    uCycleLength = 0;
    uTaps = 0;
}
} // namespace KvResampler
