#pragma once

#include <cstdint>

// Small signal utilities: smoothing coefficient, peak search, dot product, ring-index wrap,
// ramp and sine generators and the random step of the noise generator. Stateless; any
// thread may call them; none allocates.
namespace DSP
{
// Coefficient c of a one-pole smoother y += c*(x - y) with time constant fSeconds, updated
// fRate times a second; 1 (no smoothing) for a time constant of 0.
float OnePoleCoefficient(float fSeconds, float fRate);

// Index of the largest of pValues[nFirst ... nLast]; ties keep the earlier index and a NaN
// never wins. nFirst when the range holds a single value or is empty.
int32_t FindPeakIndex(const float* pValues, int32_t nFirst, int32_t nLast);

// Sum of the products, accumulated in single precision in index order.
float DotProduct(uint32_t n, const float* pA, const float* pB);

// n values from fStart to fEnd, both included.
void Ramp(uint32_t n, float* pOut, float fStart, float fEnd);

// n samples of a sine of the given amplitude starting at phase 0, nPeriod samples per cycle.
void Sine(uint32_t n, float* pOut, float fAmplitude, uint32_t nPeriod);

// nIndex folded into 0 ... nPeriod - 1 (negative indices count back from the end);
// 0 when the period is 0.
uint32_t WrapIndex(int32_t nIndex, uint32_t nPeriod);

// Advances the linear congruential state and returns the next value in 0 ... 32767.
int32_t NextRandom(int32_t& nState);
} // namespace DSP
