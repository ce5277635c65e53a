#pragma once

#include <cstdint>
#include <vector>

namespace KvResampler
{
// One call's dot products: output j of channel c is the dot product of the uTaps taps of
// row pPhase[j] of pTable with ppHistory[c] from frame pRead[j].
struct DotProductJob
{
    const double* const* ppHistory;
    uint32_t uChannels;
    const double* pTable;
    uint32_t uTaps;
    const uint32_t* pRead;
    const uint32_t* pPhase;
    uint32_t uOutputs;
    double* const* ppOut;
};

using DotProductsFunction = void (*)(const DotProductJob& job);

// Consecutive outputs in groups of kGroupLanes, one output per vector lane. With every phase
// stored, the outputs take the phases in a fixed cycle, so the read positions of a group's
// outputs lie at fixed offsets from the group's first one; the group's coefficients are
// stored transposed over the inputs the group reads (row n holds, for every lane, the tap
// that meets input n, or zero), and each output is a sum over the rows in order without a
// horizontal reduction. Row n goes to partial sum n mod kLaneSums; the partial sums add up
// as (s0 + s2) + (s1 + s3). Every lane computes the same scalar operations in the same
// order, whatever the vector width, so every instruction set gives the same bits.
constexpr uint32_t kGroupLanes = 8;
constexpr uint32_t kLaneSums = 4;

// One call's outputs by groups: uOutputs consecutive outputs, the first at cycle position
// uCycle (the table row of its phase) reading ppHistory[c] from frame uRead; the cycle has
// uCycleLength positions. Cycle position s belongs to group s / kGroupLanes, lane
// s % kGroupLanes; pLaneOffset[s] is its read offset from the group's first output,
// pGroupStart[g] the offset of group g's rows in pTable (kGroupLanes doubles per row),
// pGroupEnd[g] the cycle position after its last lane and pGroupSpan[g] the frames the
// read position moves over the whole group.
struct LaneJob
{
    const double* const* ppHistory;
    uint32_t uChannels;
    const double* pTable;
    const uint32_t* pGroupStart;
    const uint32_t* pGroupEnd;
    const uint32_t* pGroupSpan;
    const uint32_t* pLaneOffset;
    uint32_t uCycleLength;
    uint32_t uTaps;
    uint32_t uRead;
    uint32_t uCycle;
    uint32_t uOutputs;
    double* const* ppOut;
};

using LaneDotProductsFunction = void (*)(const LaneJob& job);

// The coefficients of a cycle of L outputs by groups, for LaneJob.
struct LaneTable
{
    // From L rows of T taps (row s for the cycle's s-th output) and pAdvance[s], the frames
    // the read position moves from output s to s + 1. Allocates.
    void Build(const double* pTable, uint32_t L, uint32_t T, const uint32_t* pAdvance);
    void Clear();
    bool IsEmpty() const { return pRows == nullptr; }
    // The job of uOutputs outputs from cycle position uCycle, the first reading from frame
    // uRead.
    LaneJob Job(const double* const* ppHistory, uint32_t uChannels, uint32_t uRead, uint32_t uCycle, uint32_t uOutputs,
                double* const* ppOut) const;
    // The frames the read position moves over nOutputs outputs from cycle position s.
    uint64_t Span(uint32_t s, uint64_t nOutputs) const;
    // The cycle position nOutputs after s.
    uint32_t CycleAfter(uint32_t s, uint64_t nOutputs) const { return uint32_t((s + nOutputs) % uCycleLength); }

    std::vector<double> rows; // from pRows: rows of kGroupLanes aligned to 64 bytes
    const double* pRows = nullptr;
    std::vector<uint32_t> groupStart;
    std::vector<uint32_t> groupEnd;
    std::vector<uint32_t> groupSpan;
    std::vector<uint32_t> laneOffset;
    std::vector<uint32_t> cycleStart; // by cycle position: the advances before it (L + 1)
    uint32_t uCycleLength = 0;
    uint32_t uTaps = 0;
};

// Two filters' spectra times one spectrum, n complex values (interleaved re, im):
// pEvenOut = pEven · pX and pOddOut = pOdd · pX, each product as (re·xr − im·xi,
// re·xi + im·xr). pOddOut may be pX; no other buffers overlap.
using SpectrumProductsFunction = void (*)(uint32_t n, const double* pEven, const double* pOdd, const double* pX,
                                          double* pEvenOut, double* pOddOut);

// The kernels for the baseline instruction set, AVX2 and AVX-512 (null where not built), and
// the fastest one this processor runs; all give the same results.
DotProductsFunction DotProductsPlain();
DotProductsFunction DotProductsAvx2();
DotProductsFunction DotProductsAvx512();
DotProductsFunction DotProductsBest();
LaneDotProductsFunction LaneDotProductsPlain();
LaneDotProductsFunction LaneDotProductsAvx2();
LaneDotProductsFunction LaneDotProductsAvx512();
LaneDotProductsFunction LaneDotProductsBest();
SpectrumProductsFunction SpectrumProductsPlain();
SpectrumProductsFunction SpectrumProductsAvx2();
SpectrumProductsFunction SpectrumProductsAvx512();
SpectrumProductsFunction SpectrumProductsBest();
} // namespace KvResampler
