#pragma once

#include <cstdint>

namespace DSP::Drum
{
// destination[k] = initial[k] + sources[0][k], then + sources[1][k], … over a whole piece of
// 32 frames in eight-float registers, on processors with AVX: the same additions per frame
// in the same order as the four-float form. False (nothing written) without AVX.
bool MixPieceAvx(float* pDestination, const float* pInitial, const float* const* ppSources, uint32_t uSources);
} // namespace DSP::Drum
