#pragma once

#include <cstdint>

namespace DSP
{
// Replaces the n doubles at pFilter by the minimum-phase filter with the same magnitude
// response (up to the truncation to n samples), by the real cepstrum over an FFT of at least
// nMinimumFFTSize (a power of two) and 2n points. Allocates; never on the audio thread.
void MakeMinimumPhase(double* pFilter, int32_t n, int32_t nMinimumFFTSize);
} // namespace DSP
