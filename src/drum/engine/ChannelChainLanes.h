#pragma once

// The channel chain's lanes, shared by the chain for the baseline instruction set
// (EngineChannel.cpp), the eight-lane one for AVX (ChannelChainAvx.cpp) and the sixteen-lane
// one for AVX-512 (ChannelChainAvx512.cpp).

#include "drum/engine/EngineChannel.h"
#include "drum/engine/Float4.h"

#include <cstdint>

namespace DSP::Drum
{
// Per lane of a group: where the render buffers are, the guard offsets of this piece (and
// the guard's counter they start at), the settings, and where the contributions go (a
// scratch sink for a lane without a channel).
struct ChainLane
{
    const float* pBuffers[2];
    const float* pGuard[2];
    float* pContributions[2];
    Float4 volume;
    int32_t iBitDepth;
    uint32_t uCounter;
};

// Stores one lane's four frames as its contribution: bit depth, volume.
inline void EmitLane(const ChainLane& lane, uint32_t s, uint32_t uOffset, Float4 v)
{
    if (lane.iBitDepth != 0)
    {
        for (uint32_t j = 0; j < 4; ++j)
            v[j] = EngineChannel::QuantiseToBitDepth(v[j], lane.iBitDepth);
    }
    StoreFloat4(lane.pContributions[s] + uOffset, v * lane.volume);
}

// The chain of eight lanes (two groups of four) in eight-float registers, the same
// arithmetic lane by lane as the four-lane chain; false where the processor lacks AVX
// (nothing done). pCoefficients[g] and pHistory[g][s] as in the four-lane chain.
bool ProcessEightLanesAvx(uint32_t uSides, const ChainLane* pLanes, const Float4 (*pCoefficients)[4],
                          Float4 (*pHistory)[2][3], uint32_t uFrames);

// The chain of sixteen lanes (four groups of four) in sixteen-float registers, the same
// arithmetic lane by lane as the four-lane chain; false where the processor lacks AVX-512F
// (nothing done).
bool ProcessSixteenLanesAvx512(uint32_t uSides, const ChainLane* pLanes, const Float4 (*pCoefficients)[4],
                               Float4 (*pHistory)[2][3], uint32_t uFrames);

// The chain of 4 × uGroups lanes (uGroups 1 to 4) in the baseline instruction set.
void ProcessLanesPortable(uint32_t uSides, uint32_t uGroups, const ChainLane* pLanes, const Float4 (*pCoefficients)[4],
                          Float4 (*pHistory)[2][3], uint32_t uFrames);
} // namespace DSP::Drum
