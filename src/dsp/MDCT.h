#pragma once

#include <cstdint>

// The modified discrete cosine transform of length N (a power of two, at least 8), built on
// the complex float FFT of size N/4:
//   forward  Y[k] = (1/sqrt N) sum_{t<N} x[t] cos(2 pi/N (t + 1/2 + N/4)(k + 1/2)),  k < N/2
//   inverse  y[t] = (4/sqrt N) sum_{k<N/2} Y[k] cos(2 pi/N (t + 1/2 + N/4)(k + 1/2)), t < N
// inverse(forward(x)) is x plus its time-domain alias (x[t] - x[N/2 - 1 - t] in the first
// half, x[t] + x[3N/2 - 1 - t] in the second), so windowed overlap-add with a window where
// w[t]^2 + w[t + N/2]^2 = 1 reconstructs the signal.
//
// Creation allocates and builds every table; the transforms allocate nothing and evaluate no
// trigonometric function. A state serves one thread at a time.
namespace IPP
{
struct MDCTForwardState;
struct MDCTInverseState;

// Write a new state through ppState; a null ppState or a length that is not a power of two
// of at least 8 does nothing. The free functions accept null.
void MDCTInitAllocForward(MDCTForwardState** ppState, int32_t iLength);
void MDCTInitAllocInverse(MDCTInverseState** ppState, int32_t iLength);
void MDCTFreeForward(MDCTForwardState* pState);
void MDCTFreeInverse(MDCTInverseState* pState);
// Write 1.
void MDCTGetBufSizeForward(const MDCTForwardState* pState, int32_t* pSize);
void MDCTGetBufSizeInverse(const MDCTInverseState* pState, int32_t* pSize);

// In place: reads N samples, writes N/2 coefficients to pBuffer[0 .. N/2 - 1] and leaves the
// second half as it was.
void MDCTForward(float* pBuffer, MDCTForwardState* pState);
// In place: reads N/2 coefficients from pBuffer[0 .. N/2 - 1], writes N samples.
void MDCTInverse(float* pBuffer, MDCTInverseState* pState);
} // namespace IPP
