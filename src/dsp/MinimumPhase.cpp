/*
 * Keeps the magnitude spectrum of the filter while the logarithm of that magnitude goes through
 * the cepstrum to yield a phase, then recombines the two and transforms back.
 */
#include "dsp/MinimumPhase.h"

#include "dsp/FFT.h"
#include "dsp/Math.h"
#include "dsp/Vec.h"

#include <cstddef>
#include <vector>

namespace DSP
{
void MakeMinimumPhase(double* pFilter, int32_t n, int32_t nMinimumFFTSize)
{
    if (n <= 0)
        return;
    // Doubles until 2n points fit, then finds the order whose power of two covers K: n = 100 with
    // a minimum of 64 goes 64, 128, 256 and gives order 8.
    int64_t K = nMinimumFFTSize < 2 ? 2 : nMinimumFFTSize;
    while (K < 2 * int64_t(n))
        K *= 2;
    int32_t iOrder = 0;
    while ((int64_t(1) << iOrder) < K)
        ++iOrder;
    K = int64_t(1) << iOrder;
    const size_t k = size_t(K);

    IPP::FFTState_Complex_Double_Split* pState = nullptr;
    IPP::FFTInitAllocSplitDouble(&pState, iOrder);
    std::vector<double> xr(k, 0.0), xi(k, 0.0), yr(k), yi(k), mag(k);

    Vec::CopyDouble(uint32_t(n), pFilter, xr.data());
    IPP::FFTForwardSplitDouble(xr.data(), xi.data(), yr.data(), yi.data(), pState);
    // The magnitude, floored at -400 dB so that its logarithm stays finite.
    Vec::MagnitudeDouble(uint32_t(k), yr.data(), yi.data(), mag.data());
    Vec::LowerLimitDouble(uint32_t(k), mag.data(), 1e-20);
    Vec::LogDouble(uint32_t(k), mag.data(), yr.data());
    // The log magnitude is a purely real spectrum, so the imaginary part left by the forward
    // transform has to go.
    Vec::ZeroDouble(uint32_t(k), yi.data());
    IPP::FFTInverseSplitDouble(yr.data(), yi.data(), xr.data(), xi.data(), pState);

    // The real cepstrum folded onto positive quefrencies: its transform's imaginary part is
    // the minimum phase.
    for (size_t i = k / 2; i < k; ++i)
        xr[i] = -xr[i];
    IPP::FFTForwardSplitDouble(xr.data(), xi.data(), yr.data(), yi.data(), pState);
    for (size_t i = 0; i < k; ++i)
    {
        // Points 0 and k/2 of the cepstrum have no mirror partner and reach only the real part,
        // which is not read here.
        const double dPhase = yi[i];
        yr[i] = mag[i] * Math::Cos(dPhase);
        yi[i] = mag[i] * Math::Sin(dPhase);
    }
    IPP::FFTInverseSplitDouble(yr.data(), yi.data(), xr.data(), xi.data(), pState);
    Vec::CopyDouble(uint32_t(n), xr.data(), pFilter);
    IPP::FFTFreeSplitDouble(pState);
}
} // namespace DSP
