#pragma once

#include <cstdint>
#include <cstring>

namespace DSP::Drum
{
namespace
{
// destination[k] = initial[k] + sources[0][k], then + sources[1][k], … over a whole piece of
// 32 frames in registers of the vector type Vector: each destination frame is written once
// and receives its sources in their order, and the additions of different frames run side
// by side. pInitial may be pDestination.
template <typename Vector>
inline void MixPiece(float* pDestination, const float* pInitial, const float* const* ppSources, uint32_t uSources)
{
    constexpr uint32_t kWidth = sizeof(Vector) / sizeof(float);
    constexpr uint32_t kBlocks = 32 / kWidth;
    Vector sum[kBlocks];
    for (uint32_t b = 0; b < kBlocks; ++b)
        std::memcpy(&sum[b], pInitial + kWidth * b, sizeof(Vector));
    for (uint32_t i = 0; i < uSources; ++i)
    {
        for (uint32_t b = 0; b < kBlocks; ++b)
        {
            Vector v;
            std::memcpy(&v, ppSources[i] + kWidth * b, sizeof v);
            sum[b] += v;
        }
    }
    for (uint32_t b = 0; b < kBlocks; ++b)
        std::memcpy(pDestination + kWidth * b, &sum[b], sizeof(Vector));
}
} // namespace

// MixPiece in eight-float registers, on processors with AVX: the same additions per frame in
// the same order as the four-float form. False (nothing written) without AVX.
bool MixPieceAvx(float* pDestination, const float* pInitial, const float* const* ppSources, uint32_t uSources);
} // namespace DSP::Drum
