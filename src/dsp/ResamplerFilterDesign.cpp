/*
 * Designs the converter's low-pass prototype in place: a Kaiser-windowed sinc, made minimum-phase
 * and reversed when the phase is below 1, then perhaps blended toward linear phase through an FFT.
 * Scaling comes last because the earlier steps change the coefficient sum. The blend also changes
 * the length, which GetBlendLength computes without running a design.
 */
#include "dsp/ResamplerFilterDesign.h"

#include "dsp/FFT.h"
#include "dsp/KaiserBesselDerivedWindow.h"
#include "dsp/Math.h"
#include "dsp/MinimumPhase.h"
#include "dsp/Window.h"

#include <algorithm>
#include <cmath>

namespace KvResampler
{
namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

bool IsBlend(float fPhase)
{
    return fPhase > 0.0f && fPhase < 1.0f; // false for NaN
}

// Blends the reversed minimum-phase filter toward linear phase below sqrt(phase) times the
// pass-band edge; the filter grows to GetBlendLength.
void BlendPhase(std::vector<double>& h, const ResamplerParams& params, float fDiv, uint32_t uMultiple)
{
    const uint32_t n = uint32_t(h.size());
    // At least fourfold zero padding keeps the phase steps between bins small enough to unwrap and
    // leaves room for the longer result; n = 100 gives K = 512.
    uint32_t K = 8;
    while (K < 4 * n)
        K *= 2;
    int32_t iOrder = 0;
    while ((1u << iOrder) < K)
        ++iOrder;

    std::vector<double> time(K, 0.0), spectrum(size_t(K) + 2);
    std::copy(h.begin(), h.end(), time.begin());
    IPP::FFTState_Double* pState = nullptr;
    IPP::FFTInitAllocDouble(&pState, iOrder);
    IPP::FFTForwardDouble(time.data(), spectrum.data(), pState);

    const uint32_t nBins = K / 2 + 1;
    std::vector<double> mag(nBins), ph(nBins);
    for (uint32_t k = 0; k < nBins; ++k)
    {
        const double re = spectrum[2 * k], im = spectrum[2 * k + 1];
        mag[k] = DSP::Math::Sqrt(re * re + im * im);
        ph[k] = DSP::Math::ATan2(im, re);
    }
    // Adds whole turns so that neighbouring bins differ by at most half a turn, since the straight
    // line below needs a continuous phase. A step from 3 to -3 becomes one from 3 to 3.283.
    for (uint32_t k = 1; k < nBins; ++k)
    {
        if (ph[k] > ph[k - 1] + kPi)
            ph[k] -= kTwoPi * std::trunc((ph[k] - ph[k - 1]) / kTwoPi + 0.5);
        else if (ph[k - 1] - kPi > ph[k])
            ph[k] += kTwoPi * std::trunc((ph[k - 1] - ph[k]) / kTwoPi + 0.5);
    }
    // Taking out the slope between the first two bins removes the delay at the lowest frequencies,
    // which moves the response to around time 0.
    const double dSlope = ph[1] - ph[0];
    for (uint32_t k = 0; k < nBins; ++k)
        ph[k] -= double(k) * dSlope;

    // Below bin m the phase becomes a straight line (a constant group delay). When m rounds
    // to 0 there is no such band and the minimum phase stays as it is.
    const float fEdge = float(K) * (float(std::sqrt(params.fPhase)) * 0.5f) / fDiv * params.fBandwidth + 0.5f;
    // With K = 512, phase 0.25, fDiv = 2 and bandwidth 0.9, fEdge is 58.1 and m is 58. The cap
    // keeps m within the last bin.
    const uint32_t m = std::min<uint32_t>(K / 2, fEdge > 0.0f ? uint32_t(fEdge) : 0u);
    if (m > 0)
    {
        // The line ends on the old phase at bin m, so the curve has no jump where the two parts
        // meet.
        const double dEnd = ph[m];
        for (uint32_t k = 0; k <= m; ++k)
            ph[k] = (double(k) / double(m)) * dEnd;
    }

    for (uint32_t k = 0; k < nBins; ++k)
    {
        spectrum[2 * k] = mag[k] * DSP::Math::Cos(ph[k]);
        spectrum[2 * k + 1] = mag[k] * DSP::Math::Sin(ph[k]);
    }
    // A constant factor from the inverse transform would not matter, as DesignFilter rescales the
    // result.
    IPP::FFTInverseDouble(spectrum.data(), time.data(), pState);
    IPP::FFTFreeDouble(pState);

    // The circular response around time 0, negative times first, under a KBD window.
    const uint32_t nNew = GetBlendLength(n, params, uMultiple);
    // For a new length of 288, h2 is 144: h starts with time[368] to time[511], and time[0] lands
    // at h[144]. The cap at K / 2 keeps the halves from sharing samples.
    const uint32_t h2 = std::min(nNew / 2, K / 2);
    std::vector<double> window(nNew);
    DSP::KaiserBesselDerivedWindow(window.data(), int32_t(nNew), 8.0);
    h.assign(nNew, 0.0);
    for (uint32_t i = 0; i < h2; ++i)
    {
        h[i] = time[K - h2 + i] * window[i];
        h[h2 + i] = time[i] * window[h2 + i];
    }
}
} // namespace

// For n = 100, phase 0.25 and a multiple of 32, the length is 100 · 3 = 300, cut down to 288.
uint32_t GetBlendLength(uint32_t n, const ResamplerParams& params, uint32_t uMultiple)
{
    if (!IsBlend(params.fPhase))
        return n;
    const float fLength = float(n) * (float(std::sqrt(params.fPhase)) * 2.0f + 2.0f);
    const uint32_t uLength = uint32_t(std::nearbyint(fLength));
    // A multiple of 0 counts as 1, which avoids a division by zero.
    const uint32_t uStep = std::max<uint32_t>(uMultiple, 1);
    return uStep * (uLength / uStep);
}

void DesignFilter(std::vector<double>& filter, const ResamplerParams& params, uint32_t uPhases, float fDown,
                  uint32_t uMultiple)
{
    const size_t n = filter.size();
    if (n == 0)
        return;
    const double c = double(n - 1) * -0.5;
    const float fPhases = float(uPhases);
    // The larger factor sets the cutoff, so the filter fits the narrower of the input and output
    // bands.
    const float fDiv = fPhases > fDown ? fPhases : fDown;

    // Only the left half is computed and then mirrored. With an even n the positions are
    // half-integers (-1.5 and -0.5 for n = 4), so x does not reach 0 in the division.
    for (size_t i = 0; i < n / 2; ++i)
    {
        const double x = ((c + double(i)) * kPi / double(fDiv)) * double(params.fBandwidth);
        const double v = DSP::Math::Sin(x) / x;
        filter[i] = v;
        filter[n - 1 - i] = v;
    }
    // An attenuation of 100 gives a beta of about 9.89; values below 12.8 give 0, a rectangular
    // window.
    const float fBeta = std::max(0.0f, (params.fStopBandAttenuation - 12.8f) / 8.82f);
    DSP::KaiserWindowDouble(filter.data(), int32_t(n), fBeta, DSP::kWindowUnitMean);

    const bool bLinear = !(params.fPhase < 1.0f); // NaN counts as linear
    if (!bLinear)
    {
        DSP::MakeMinimumPhase(filter.data(), int32_t(n), 131072);
        std::reverse(filter.begin(), filter.end());
        if (params.fPhase > 0.0f)
            BlendPhase(filter, params, fDiv, uMultiple);
    }

    double dSum = 0.0;
    for (double v : filter)
        dSum += v;
    // A sum of P leaves each of the P phases with taps adding up to about 1, so the converter
    // keeps the signal's level.
    const double dScale = double(uPhases) / dSum;
    for (double& v : filter)
        v *= dScale;
}
} // namespace KvResampler
