// The channel chain for eight lanes at once on processors with AVX: each eight-float
// register holds group 0's four lanes in its low half and group 1's in its high half, and
// every shuffle stays within the halves, so each lane computes exactly what the four-lane
// chain computes (no fused multiply-add, the same order).
#include "drum/engine/ChannelChainLanes.h"

#include <algorithm>

#include "Util/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC target("avx")
// Eight-float vectors stay inside this file's unnamed namespace: that their calling
// convention differs without AVX does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"
#include "drum/engine/Float8.h"

namespace DSP::Drum
{
namespace
{
// TransposeFloat4 in both halves at once.
inline void TransposeHalves(Float8& a, Float8& b, Float8& c, Float8& d)
{
    const Float8 ab0 = __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 ab1 = __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15);
    const Float8 cd0 = __builtin_shufflevector(c, d, 0, 8, 1, 9, 4, 12, 5, 13);
    const Float8 cd1 = __builtin_shufflevector(c, d, 2, 10, 3, 11, 6, 14, 7, 15);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 8, 9, 4, 5, 12, 13);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 10, 11, 6, 7, 14, 15);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 8, 9, 4, 5, 12, 13);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 10, 11, 6, 7, 14, 15);
}

inline Float8 FlushTiny(Float8 v)
{
    const Float8 fLimit = {1e-10f, 1e-10f, 1e-10f, 1e-10f, 1e-10f, 1e-10f, 1e-10f, 1e-10f};
    const Float8 zero = {};
    return (v > -fLimit && v < fLimit) ? zero : v;
}

// Lane i's four frames from block b of side s (guard added), group 0 low, group 1 high.
inline Float8 LoadRow(const ChainLane* pLanes, uint32_t i, uint32_t s, uint32_t b)
{
    const ChainLane& low = pLanes[i];
    const ChainLane& high = pLanes[4 + i];
    return Join(LoadFloat4(low.pBuffers[s] + 4 * b) + LoadFloat4(low.pGuard[s] + 4 * b),
                LoadFloat4(high.pBuffers[s] + 4 * b) + LoadFloat4(high.pGuard[s] + 4 * b));
}

template <uint32_t Sides>
void ProcessLanes(const ChainLane* pLanes, const Float4 (*pCoefficients)[4], Float4 (*pHistory)[2][3], uint32_t uFrames)
{
    Float8 signal[Sides][EngineChannel::kMaxFrames];
    const uint32_t uBlocks = (uFrames + 3) / 4;
    for (uint32_t s = 0; s < Sides; ++s)
    {
        for (uint32_t b = 0; b < uBlocks; ++b)
        {
            Float8 v0 = LoadRow(pLanes, 0, s, b), v1 = LoadRow(pLanes, 1, s, b);
            Float8 v2 = LoadRow(pLanes, 2, s, b), v3 = LoadRow(pLanes, 3, s, b);
            TransposeHalves(v0, v1, v2, v3);
            signal[s][4 * b] = v0;
            signal[s][4 * b + 1] = v1;
            signal[s][4 * b + 2] = v2;
            signal[s][4 * b + 3] = v3;
        }
    }

    const Float8 hg = Join(pCoefficients[0][0], pCoefficients[1][0]);
    const Float8 hc = Join(pCoefficients[0][1], pCoefficients[1][1]);
    const Float8 lg = Join(pCoefficients[0][2], pCoefficients[1][2]);
    const Float8 lc = Join(pCoefficients[0][3], pCoefficients[1][3]);
    Float8 x1[Sides], hp1[Sides], lp1[Sides];
    for (uint32_t s = 0; s < Sides; ++s)
    {
        x1[s] = Join(pHistory[0][s][0], pHistory[1][s][0]);
        hp1[s] = Join(pHistory[0][s][1], pHistory[1][s][1]);
        lp1[s] = Join(pHistory[0][s][2], pHistory[1][s][2]);
    }
    for (uint32_t k = 0; k < uFrames; ++k)
    {
        for (uint32_t s = 0; s < Sides; ++s)
        {
            const Float8 x = signal[s][k];
            const Float8 hp = hg * (x - x1[s]) + hc * hp1[s];
            const Float8 lp = lg * (hp + hp1[s]) + lc * lp1[s];
            signal[s][k] = lp;
            x1[s] = x;
            hp1[s] = hp;
            lp1[s] = lp;
        }
    }
    for (uint32_t s = 0; s < Sides; ++s)
    {
        const Float8 state[3] = {FlushTiny(x1[s]), FlushTiny(hp1[s]), FlushTiny(lp1[s])};
        for (uint32_t h = 0; h < 3; ++h)
        {
            pHistory[0][s][h] = Low(state[h]);
            pHistory[1][s][h] = High(state[h]);
        }
    }

    for (uint32_t b = 0; b < uBlocks; ++b)
    {
        for (uint32_t s = 0; s < Sides; ++s)
        {
            Float8 v[4] = {signal[s][4 * b], signal[s][4 * b + 1], signal[s][4 * b + 2], signal[s][4 * b + 3]};
            TransposeHalves(v[0], v[1], v[2], v[3]);
            for (uint32_t i = 0; i < 4; ++i)
            {
                EmitLane(pLanes[i], s, 4 * b, Low(v[i]));
                EmitLane(pLanes[4 + i], s, 4 * b, High(v[i]));
            }
        }
    }
}
} // namespace

bool ProcessEightLanesAvx(uint32_t uSides, const ChainLane* pLanes, const Float4 (*pCoefficients)[4],
                          Float4 (*pHistory)[2][3], uint32_t uFrames)
{
    if (!Util::HasAvx())
        return false;
    if (uSides > 1)
        ProcessLanes<2>(pLanes, pCoefficients, pHistory, uFrames);
    else
        ProcessLanes<1>(pLanes, pCoefficients, pHistory, uFrames);
    return true;
}
} // namespace DSP::Drum
#else
namespace DSP::Drum
{
bool ProcessEightLanesAvx(uint32_t, const ChainLane*, const Float4 (*)[4], Float4 (*)[2][3], uint32_t)
{
    return false;
}
} // namespace DSP::Drum
#endif
