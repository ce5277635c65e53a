#pragma once

#include <cstdint>

// Window functions and the modified Bessel function I0 they rest on.
//
// The count-first family (DSP::Window) multiplies an existing array in place by the
// symmetric window, so applied to an array of ones it produces the window. Each sample is
// computed on its own from its index. The step (2*pi / (n - 1) and the like) is formed in
// single precision in both forms; the Double forms widen it and work in double after that,
// so their end samples are within single-precision accuracy of the ideal values.
//
// None of these allocate; build windows when a processor is configured, not per block.
namespace DSP
{
namespace Window
{
void BartlettFloat(uint32_t n, float* pValues);
void BartlettDouble(uint32_t n, double* pValues);
void HannFloat(uint32_t n, float* pValues);
void HannDouble(uint32_t n, double* pValues);
void HammingFloat(uint32_t n, float* pValues);
void HammingDouble(uint32_t n, double* pValues);
// Generalised Blackman: -0.5*cos(x) + (a + 1)/2 - (a/2)*cos(2x); a = -0.16 is the classic form.
void BlackmanFloat(uint32_t n, float* pValues, float fA);
void BlackmanDouble(uint32_t n, double* pValues, float fA);
// Kaiser window whose beta counts per half-length, unnormalised.
void KaiserFloat(uint32_t n, float* pValues, float fBeta);
void KaiserDouble(uint32_t n, double* pValues, float fBeta);
} // namespace Window

// Normalisation of the windows below: 0 scales so that the mean square is 1, 2 leaves the
// window unscaled, any other value scales so that the mean is 1.
enum WindowNormalisation : int32_t
{
    kWindowUnitPower = 0,
    kWindowUnitMean = 1,
    kWindowUnscaled = 2,
};

// Symmetric Kaiser window (ends 1/I0(beta), middle of an odd length 1), multiplied into the
// values, then normalised.
void KaiserWindowFloat(float* pValues, int32_t n, double dBeta, int32_t nMode);
void KaiserWindowDouble(double* pValues, int32_t n, double dBeta, int32_t nMode);

// Hann window with a half-sample offset (no sample is 0), raised to fPower, then normalised.
// Writes the window to pOut instead of multiplying.
void PowerHannWindow(float* pOut, int32_t n, int32_t nMode, float fPower);

// Kaiser-Bessel-derived window of length nLength with parameter fAlpha; power
// complementary for even lengths (w[j]^2 + w[j + N/2]^2 = 1). Writes the window to pOut.
// An odd length gets 1 as its middle sample.
void KaiserBesselDerivedWindowFloat(float* pOut, int32_t nLength, float fAlpha);

// I0(x) by its power series (at most 49 terms, stopping below 1e-10 of the sum).
double BesselI0(double x);
// I0(x) by a rational approximation: about 14 digits for |x| <= 15, diverging beyond.
double BesselI0Rational(double x);
} // namespace DSP
