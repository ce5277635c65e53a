// A piece's mixing into one destination with eight-float registers: half the loads and
// additions of the four-float form for the same frame-by-frame sums.
#include "drum/engine/ControllerMix.h"

#include "drum/engine/EngineChannel.h"

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC target("avx")
#pragma GCC diagnostic ignored "-Wpsabi"
#include "drum/engine/Float8.h"

#include <cstring>

namespace DSP::Drum
{
namespace
{
inline Float8 LoadFloat8(const float* p)
{
    Float8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace

bool MixPieceAvx(float* pDestination, const float* pInitial, const float* const* ppSources, uint32_t uSources)
{
    static const bool bAvx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    if (!bAvx)
        return false;
    constexpr uint32_t kBlocks = EngineChannel::kMaxFrames / 8;
    Float8 sum[kBlocks];
    for (uint32_t b = 0; b < kBlocks; ++b)
        sum[b] = LoadFloat8(pInitial + 8 * b);
    for (uint32_t i = 0; i < uSources; ++i)
    {
        const float* pSource = ppSources[i];
        for (uint32_t b = 0; b < kBlocks; ++b)
            sum[b] += LoadFloat8(pSource + 8 * b);
    }
    for (uint32_t b = 0; b < kBlocks; ++b)
        std::memcpy(pDestination + 8 * b, &sum[b], sizeof sum[b]);
    return true;
}
} // namespace DSP::Drum
#else
namespace DSP::Drum
{
bool MixPieceAvx(float*, const float*, const float* const*, uint32_t)
{
    return false;
}
} // namespace DSP::Drum
#endif
