/*
 * Computes window shapes and the Bessel function I0 that the Kaiser kinds need. The functions in
 * the Window namespace multiply each value by a factor found from its index alone. KaiserWindow
 * and PowerHannWindow also add up the window as they go and rescale in a second pass with
 * NormalisationScale. That sum is taken over the window factors, not the caller's data, so the
 * scale does not depend on the signal. KaiserBesselDerivedWindowFloat first uses its output array
 * as scratch space for running sums. No state is kept between calls.
 */
#include "dsp/Window.h"

#include <cmath>

namespace DSP
{
namespace
{
// Single-precision 2*pi and 4*pi: the steps of the cosine windows are formed in float.
constexpr float kTwoPiF = 6.2831855f;
constexpr float kFourPiF = 12.566371f;

float CosF(float fAngle)
{
    return static_cast<float>(std::cos(static_cast<double>(fAngle)));
}

// A single-point window is 1: leaving the value as it is avoids the 0/0 of the step.
bool TrivialLength(uint32_t n)
{
    // Zero counts as trivial too, because an unsigned n - 1 would wrap to 4294967295.
    return n < 2;
}

// Scale of the normalisation shared by the Kaiser and power-Hann windows.
double NormalisationScale(double dSum, int32_t n, int32_t nMode)
{
    // dSum must hold squares for unit power and plain values otherwise. A mean square of 0.25
    // gives 1 / 0.5 = 2, while a plain mean of 0.25 gives 4.
    const double dMean = dSum / n;
    return nMode == kWindowUnitPower ? 1.0 / std::sqrt(dMean) : 1.0 / dMean;
}

// The triangle rising from 0 to 1 and back; its step is formed in float for both types.
template <typename T>
void Bartlett(uint32_t n, T* pValues)
{
    if (TrivialLength(n))
        return;
    const uint32_t m = n - 1;
    const T s = 2.0f / static_cast<float>(m);
    for (uint32_t i = 0; i < n; ++i)
    {
        // For n = 5, s is 0.5 and the factors are 0, 0.5, 1, then 2 - 1.5 = 0.5 and 2 - 2 = 0. For
        // n = 4 no sample falls on the peak: 0, 2/3, 2/3, 0.
        const T rise = static_cast<T>(i) * s;
        pValues[i] *= i <= m / 2 ? rise : T(2) - rise;
    }
}

// Evaluates I0 for one half only and applies each factor at both ends. dBeta is the I0 argument at
// the centre for any length, whereas KaiserFloat and KaiserDouble multiply their beta by the
// half-length.
template <typename T>
void KaiserWindow(T* pValues, int32_t n, double dBeta, int32_t nMode)
{
    if (n <= 0)
        return;
    const double r = 1.0 / BesselI0(dBeta);
    const double dHalf = (n - 1) * 0.5;
    double dSum = 0.0;
    // Rounded up to include the middle of an odd length: n = 5 gives 3, n = 4 gives 2. The
    // addition is done in 64 bits because n + 1 would overflow at the largest int32.
    const int32_t nFirstHalf = static_cast<int32_t>((static_cast<int64_t>(n) + 1) / 2);
    for (int32_t i = 0; i < nFirstHalf; ++i)
    {
        // g runs from -1 at the first sample towards 0 at the centre. A single sample has dHalf =
        // 0, so it is placed at the centre instead of dividing 0 by 0.
        const double g = n == 1 ? 0.0 : (i - dHalf) / dHalf;
        const T w = static_cast<T>(r * BesselI0(dBeta * std::sqrt(1.0 - g * g)));
        // The sum uses the factor after rounding to T, so the scale matches the window actually
        // applied.
        const double dW = w;
        pValues[i] *= w;
        dSum += nMode == kWindowUnitPower ? dW * dW : dW;
        // The middle sample of an odd length is its own mirror image and must not be multiplied or
        // summed twice.
        if (i < n / 2)
        {
            pValues[n - 1 - i] *= w;
            dSum += nMode == kWindowUnitPower ? dW * dW : dW;
        }
    }
    if (nMode == kWindowUnscaled)
        return;
    const T scale = static_cast<T>(NormalisationScale(dSum, n, nMode));
    for (int32_t i = 0; i < n; ++i)
        pValues[i] *= scale;
}
} // namespace

namespace Window
{
void BartlettFloat(uint32_t n, float* pValues)
{
    Bartlett(n, pValues);
}

void BartlettDouble(uint32_t n, double* pValues)
{
    Bartlett(n, pValues);
}

void HannFloat(uint32_t n, float* pValues)
{
    if (TrivialLength(n))
        return;
    // For n = 5 the step is a quarter turn, giving the factors 0, 0.5, 1, 0.5, 0 up to rounding.
    const float d = kTwoPiF / static_cast<float>(n - 1);
    for (uint32_t i = 0; i < n; ++i)
        pValues[i] *= 0.5f - 0.5f * CosF(d * static_cast<float>(i));
}

void HannDouble(uint32_t n, double* pValues)
{
    if (TrivialLength(n))
        return;
    const double d = kTwoPiF / static_cast<float>(n - 1);
    for (uint32_t i = 0; i < n; ++i)
        pValues[i] *= 0.5 - 0.5 * std::cos(d * static_cast<double>(i));
}

void HammingFloat(uint32_t n, float* pValues)
{
    if (TrivialLength(n))
        return;
    // B is one float step below 0.46 so that A + B is exactly 1.
    const float fA = 0.54f;
    const float fB = 0.45999998f;
    const float d = kTwoPiF / static_cast<float>(n - 1);
    for (uint32_t i = 0; i < n; ++i)
        pValues[i] *= fA - fB * CosF(d * static_cast<float>(i));
}

void HammingDouble(uint32_t n, double* pValues)
{
    if (TrivialLength(n))
        return;
    // The two constants add up to 1 within double rounding, so the peak is 1 and the end samples
    // are about 0.08.
    const double dA = 0.5399999991059303;
    const double dB = 0.46000000089406967;
    const double d = kTwoPiF / static_cast<float>(n - 1);
    for (uint32_t i = 0; i < n; ++i)
        pValues[i] *= dA - dB * std::cos(d * static_cast<double>(i));
}

void BlackmanFloat(uint32_t n, float* pValues, float fA)
{
    if (TrivialLength(n))
        return;
    const float d = kTwoPiF / static_cast<float>(n - 1);
    const float e = kFourPiF / static_cast<float>(n - 1);
    // Whatever fA is, the ends come to -0.5 + (a + 1)/2 - a/2 = 0 and the centre to 0.5 + (a +
    // 1)/2 - a/2 = 1. With a = -0.16 the middle term is 0.42 and the half is -0.08.
    const float fMid = (fA + 1.0f) / 2.0f;
    const float fHalfA = fA / 2.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const float fi = static_cast<float>(i);
        pValues[i] *= -0.5f * CosF(d * fi) + fMid - fHalfA * CosF(e * fi);
    }
}

void BlackmanDouble(uint32_t n, double* pValues, float fA)
{
    if (TrivialLength(n))
        return;
    const double d = kTwoPiF / static_cast<float>(n - 1);
    const double e = kFourPiF / static_cast<float>(n - 1);
    const double a = fA;
    const double dMid = (a + 1.0) / 2.0;
    const double dHalfA = a / 2.0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const double di = static_cast<double>(i);
        pValues[i] *= -0.5 * std::cos(d * di) + dMid - dHalfA * std::cos(e * di);
    }
}

void KaiserFloat(uint32_t n, float* pValues, float fBeta)
{
    if (n == 0)
        return;
    // n = 0 has to be gone by now, since n - 1 is unsigned. For n = 1, h is 0 and the factor
    // becomes I0(0) / I0(0) = 1.
    const float h = static_cast<float>(n - 1) * 0.5f;
    const float fReciprocal = static_cast<float>(1.0 / BesselI0(static_cast<double>(fBeta * h)));
    for (uint32_t i = 0; i < n; ++i)
    {
        const float fOffset = static_cast<float>(i) - h;
        // The root of this is h at the centre and 0 at the ends, so the factor falls from 1 to 1 /
        // I0(beta * h). For n = 5, h is 2 and the roots are 0, sqrt(3), 2, sqrt(3), 0.
        const float fArg = h * h - fOffset * fOffset;
        const float fRoot = static_cast<float>(std::sqrt(static_cast<double>(fArg)));
        const double dI0 = BesselI0(static_cast<double>(fBeta * fRoot));
        pValues[i] = static_cast<float>(dI0 * fReciprocal * pValues[i]);
    }
}

void KaiserDouble(uint32_t n, double* pValues, float fBeta)
{
    if (n == 0)
        return;
    const double h = static_cast<float>(n - 1) * 0.5f;
    const double dBeta = fBeta;
    const double dReciprocal = 1.0 / BesselI0(dBeta * h);
    for (uint32_t i = 0; i < n; ++i)
    {
        const double dOffset = static_cast<double>(i) - h;
        const double dRoot = std::sqrt(h * h - dOffset * dOffset);
        pValues[i] *= BesselI0(dBeta * dRoot) * dReciprocal;
    }
}
} // namespace Window

void KaiserWindowFloat(float* pValues, int32_t n, double dBeta, int32_t nMode)
{
    KaiserWindow<float>(pValues, n, dBeta, nMode);
}

void KaiserWindowDouble(double* pValues, int32_t n, double dBeta, int32_t nMode)
{
    KaiserWindow<double>(pValues, n, dBeta, nMode);
}

void PowerHannWindow(float* pOut, int32_t n, int32_t nMode, float fPower)
{
    if (n <= 0)
        return;
    double dSum = 0.0;
    for (int32_t i = 0; i < n; ++i)
    {
        const float fCentre = static_cast<float>(i) + 0.5f;
        // The angle is (2i + 1) * pi / n. For n = 4 that is 45, 135, 225 and 315 degrees, giving
        // about 0.146, 0.854, 0.854, 0.146 before the power is applied.
        const float fAngle = (fCentre + fCentre) * 3.1415927f / static_cast<float>(n);
        float w = (1.0f - CosF(fAngle)) * 0.5f;
        if (fPower != 1.0f)
            w = static_cast<float>(std::pow(static_cast<double>(w), static_cast<double>(fPower)));
        // Writing both ends from every index leaves each position with the value of the
        // upper index of its pair, so the result is exactly symmetric.
        pOut[i] = w;
        pOut[n - 1 - i] = w;
        // Each index adds its own w once, although it writes two positions.
        dSum += nMode == kWindowUnitPower ? static_cast<double>(w * w) : static_cast<double>(w);
    }
    if (nMode == kWindowUnscaled)
        return;
    const float fScale = static_cast<float>(NormalisationScale(dSum, n, nMode));
    for (int32_t i = 0; i < n; ++i)
        pOut[i] *= fScale;
}

void KaiserBesselDerivedWindowFloat(float* pOut, int32_t nLength, float fAlpha)
{
    if (nLength <= 0)
        return;
    const int32_t nHalf = nLength / 2;
    const double dPiAlpha = static_cast<double>(fAlpha) * 3.141592653589793;
    const auto kernel = [&](int32_t j) {
        // Starting with 4.0 keeps the division in floating point. The ratio runs from -1 at j = 0
        // to at most 1 at j = nHalf, so the root below never gets a negative argument.
        const double dRatio = 4.0 * j / nLength - 1.0;
        return BesselI0Rational(dPiAlpha * std::sqrt(1.0 - std::pow(dRatio, 2.0)));
    };

    // Running sums of the Kaiser kernel, then the square root of each over the total.
    double dRunning = 0.0;
    for (int32_t j = 0; j < nHalf; ++j)
    {
        dRunning += kernel(j);
        pOut[j] = static_cast<float>(dRunning);
    }
    // The total has one kernel value more than the last running sum. With fAlpha = 0 and length 4
    // each kernel value is 1: the sums are 1 and 2, the total 3, and the squared window values 1/3
    // and 2/3 add up to 1.
    const double dTotal = dRunning + kernel(nHalf);
    // The mirrored writes land at nHalf or above, so they never overwrite a running sum that is
    // still to be read.
    for (int32_t j = 0; j < nHalf; ++j)
    {
        const float w = static_cast<float>(std::sqrt(static_cast<double>(pOut[j]) / dTotal));
        pOut[j] = w;
        pOut[nLength - 1 - j] = w;
    }
    if (nLength % 2 != 0)
        pOut[nHalf] = 1.0f;
}

double BesselI0(double x)
{
    const double y = x / 2.0;
    double dTerm = 1.0;
    double dSum = 1.0;
    // dTerm is (x/2)^k / k!, built from the previous one so that no factorial is formed, and its
    // square is the series term. For x = 2 the sum goes 1, 2, 2.25, 2.2778 and on to about 2.2796.
    for (int k = 1; k <= 49; ++k)
    {
        dTerm = (y / k) * dTerm;
        const double dSquare = dTerm * dTerm;
        dSum += dSquare;
        // Terms grow while k is below x/2, but a growing term is too large a share of the sum to
        // end the loop early.
        if (dSum * 1e-10 - dSquare > 0.0)
            break;
    }
    return dSum;
}

double BesselI0Rational(double x)
{
    if (x == 0.0)
        return 1.0;
    const double z = x * x;
    static constexpr double kNumerator[] = {
        2.10580722890567e-23, 3.80715242345326e-20, 4.794402575483e-17,  4.35125971262668e-14, 3.0093112711296e-11,
        1.60224679395361e-8,  6.54858370096785e-6,  0.00202591084143397, 0.463076284721,       75.4337328948189,
        8307.92541809429,     571661.130563785,     21641557.2361227,    356644482.244025,     1440482982.27235,
    };
    // Horner's scheme in x squared, highest power first, so the order of the table matters and the
    // sign of x does not.
    double dNumerator = 0.0;
    for (double p : kNumerator)
        dNumerator = dNumerator * z + p;
    // The constant term is negative and equals the last numerator coefficient in size, so the
    // minus sign below makes the quotient approach 1 as x nears 0.
    const double dDenominator = z * (z * (z - 3076.46912682801) + 3476263.32405882) - 1440482982.27235;
    return -dNumerator / dDenominator;
}
} // namespace DSP
