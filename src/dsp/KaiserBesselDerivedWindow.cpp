/*
 * Builds a symmetric window from square roots of running kernel sums, using the first half of pOut
 * to hold the partial sums.
 */
#include "dsp/KaiserBesselDerivedWindow.h"

#include "dsp/Window.h"

#include <cmath>

namespace DSP
{
void KaiserBesselDerivedWindow(double* pOut, int32_t nLength, double dAlpha)
{
    if (nLength <= 0)
        return;
    const int32_t q = nLength / 2;
    const double dPiAlpha = 3.141592653589793 * dAlpha;
    // The Kaiser window of q + 1 points with parameter pi * alpha.
    const auto kernel = [&](int32_t j) {
        const double dRatio = 4.0 * j / nLength - 1.0;
        return BesselI0Rational(dPiAlpha * std::sqrt(1.0 - dRatio * dRatio));
    };
    double dRunning = 0.0;
    for (int32_t j = 0; j < q; ++j)
    {
        dRunning += kernel(j);
        pOut[j] = dRunning;
    }
    // For even lengths the kernel is symmetric, so the sums up to j and up to q - 1 - j add up to
    // this total.
    const double dTotal = dRunning + kernel(q);
    for (int32_t j = 0; j < q; ++j)
    {
        const double w = std::sqrt(pOut[j] / dTotal);
        pOut[j] = w;
        pOut[nLength - 1 - j] = w;
    }
    if (nLength % 2 != 0)
        pOut[q] = 1.0;
}
} // namespace DSP
