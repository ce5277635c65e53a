// A piece's mixing into one destination with eight-float registers: half the loads and
// additions of the four-float form for the same frame-by-frame sums. The library's headers
// come before the target switch, so that none of their inline code is compiled for AVX.
#include <cstdint>
#include <cstring>

#include "Util/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#pragma GCC target("avx")
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "drum/engine/ControllerMix.h"

#if defined(__x86_64__) || defined(__i386__)
#include "drum/engine/Float8.h"

namespace DSP::Drum
{
bool MixPieceAvx(float* pDestination, const float* pInitial, const float* const* ppSources, uint32_t uSources)
{
    if (!Util::HasAvx())
        return false;
    MixPiece<Float8>(pDestination, pInitial, ppSources, uSources);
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
