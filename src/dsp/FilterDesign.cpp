/*
 * Converts between magnitude and phase responses and FIR taps, and draws gain curves from a list
 * of sections. The functions share no state: DesignFIRFromMagnitude and AnalyzeSpectrum each build
 * a transform in an inner scope and release it before working on the result. BuildSectionResponse
 * needs no transform; its N/2 + 1 linear gains have the layout DesignFIRFromMagnitude reads as
 * magnitudes.
 */
#include "dsp/FilterDesign.h"

#include "dsp/FFT.h"
#include "dsp/Math.h"
#include "dsp/Vec.h"
#include "dsp/Window.h"

#include <cmath>
#include <vector>

namespace DSP
{
namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// log2 of a power of two, found by doubling.
int32_t OrderOf(int32_t n)
{
    int32_t iOrder = 0;
    // The 64-bit shift cannot overflow for an n above 2^30. Other sizes round up (1000 gives 10),
    // so n must be a power of two: the callers size their buffers by n, not by 2^order.
    while ((int64_t(1) << iOrder) < n)
        ++iOrder;
    return iOrder;
}

// A real float FFT state for one call.
class ScopedRealFFT
{
public:
    explicit ScopedRealFFT(int32_t n) { IPP::FFTInitAllocFloat(&m_pState, OrderOf(n)); }
    ~ScopedRealFFT() { IPP::FFTFreeFloat(m_pState); }
    ScopedRealFFT(const ScopedRealFFT&) = delete;
    ScopedRealFFT& operator=(const ScopedRealFFT&) = delete;
    IPP::FFTState_Float* Get() const { return m_pState; }

private:
    IPP::FFTState_Float* m_pState = nullptr;
};

bool PositiveFinite(float x)
{
    return Math::IsFinite(x) && x > 0.0f;
}
} // namespace

void DesignFIRFromMagnitude(const float* pMagnitudes, int32_t nFFTSize, float fBeta, float* pOut, const float* pPhases,
                            int32_t nLength)
{
    const int32_t n = nFFTSize;
    const int32_t h = n / 2;
    // Interleaved (re, im) pairs for bins 0 to h: N = 8 gives 10 floats. The zero fill supplies
    // the imaginary parts when there are no phases.
    std::vector<float> spectrum(size_t(n) + 2, 0.0f);
    for (int32_t k = 0; k <= h; ++k)
    {
        const double dMagnitude = pMagnitudes[k];
        if (pPhases != nullptr)
        {
            spectrum[2 * k] = float(dMagnitude * std::cos(double(pPhases[k])));
            spectrum[2 * k + 1] = float(dMagnitude * std::sin(double(pPhases[k])));
        }
        else
        {
            spectrum[2 * k] = pMagnitudes[k];
        }
    }
    std::vector<float> r(size_t(n), 0.0f);
    {
        ScopedRealFFT fft(n);
        IPP::FFTInverseFloat(spectrum.data(), r.data(), fft.Get());
    }

    // For N = 8, r[5..7] go to taps 0 to 2, r[0] to tap 3 and r[1..3] to taps 4 to 6.
    if (nLength <= 0)
    {
        // Negative times first, time 0 at h - 1; r[h] (time +-N/2) has no place.
        Vec::CopyFloat(uint32_t(h - 1), r.data() + h + 1, pOut);
        pOut[h - 1] = r[0];
        Vec::CopyFloat(uint32_t(h - 1), r.data() + 1, pOut + h);
        pOut[n - 1] = 0.0f;
        // Only N - 1 taps are windowed: an odd count has its middle on tap h - 1, where time 0
        // lies.
        KaiserWindowFloat(pOut, n - 1, fBeta, kWindowUnscaled);
        return;
    }

    // Time t = i - q at index i; the circular response holds the times -N/2 ... N/2 - 1.
    const int32_t q = nLength / 2;
    for (int32_t i = 0; i < nLength; ++i)
    {
        const int32_t t = i - q;
        // Negative times sit at the end of r. With N = 8 and 16 taps, q is 8 and only taps 4 to 11
        // are filled from r.
        pOut[i] = (t >= -h && t < h) ? r[size_t(t < 0 ? t + n : t)] : 0.0f;
    }
    KaiserWindowFloat(pOut, nLength, fBeta, kWindowUnscaled);
}

void AnalyzeSpectrum(const float* pSignal, int32_t nSignal, int32_t nFFTSize, float* pMagnitudes, float* pPhases,
                     bool bUnwrap)
{
    const int32_t n = nFFTSize;
    std::vector<float> work(size_t(n), 0.0f);
    std::vector<float> spectrum(size_t(n) + 2, 0.0f);
    const int32_t nCopied = nSignal < n ? nSignal : n;
    if (nCopied > 0)
        Vec::CopyFloat(uint32_t(nCopied), pSignal, work.data());
    {
        ScopedRealFFT fft(n);
        IPP::FFTForwardFloat(work.data(), spectrum.data(), fft.Get());
    }

    const int32_t nBins = n / 2 + 1;
    if (pMagnitudes != nullptr)
        Vec::MagnitudeFloat(uint32_t(nBins), spectrum.data(), pMagnitudes);
    if (pPhases == nullptr)
        return;
    for (int32_t k = 0; k < nBins; ++k)
        pPhases[k] = float(Math::ATan2(spectrum[2 * k + 1], spectrum[2 * k]));
    if (!bUnwrap)
        return;
    for (int32_t k = 1; k < nBins; ++k)
    {
        // p is already unwrapped, so turns carry on to later bins. For p = 3.0 and x = -3.0, 6.0 /
        // 2pi + 0.5 truncates to 1 turn and x becomes 3.283.
        const double p = pPhases[k - 1];
        const double x = pPhases[k];
        if (x > p + kPi)
            pPhases[k] = float(x - kTwoPi * std::trunc((x - p) / kTwoPi + 0.5));
        else if (x < p - kPi)
            pPhases[k] = float(x + kTwoPi * std::trunc((p - x) / kTwoPi + 0.5));
    }
}

void BuildSectionResponse(const ResponseSection* pSections, int32_t nSections, float* pOut, int32_t nFFTSize,
                          float fSampleRate)
{
    const int32_t nBins = nFFTSize / 2 + 1;
    const float fBinWidth = fSampleRate / float(nFFTSize);
    Vec::ZeroFloat(uint32_t(nBins), pOut);

    // The log-frequency of every bin; bin 0 sits far below any section.
    std::vector<float> x(static_cast<size_t>(nBins));
    x[0] = -10.0f;
    for (int32_t k = 1; k < nBins; ++k)
        x[k] = float(Math::Log(float(k) * fSampleRate / float(nFFTSize)));

    // At v = 1 the knee gives 6 / (2 - sqrt 2) * (cos(pi/4) - 1) = -3 dB, the value the tail
    // starts from.
    const float fSqrt2 = float(std::sqrt(2.0));
    const float fSlopeKnee = 6.0f / (2.0f - fSqrt2);
    const float fSlopeTail = 6.0f / ((2.0f - fSqrt2) * fSqrt2);

    for (int32_t s = 0; s < nSections; ++s)
    {
        const ResponseSection& section = pSections[s];
        if (!PositiveFinite(section.fFrequency) || !PositiveFinite(section.fWidth))
            continue;
        const float f = section.fFrequency;
        const float w = section.fWidth;
        const float fLogF = float(Math::Log(f));
        const float fDelta = float(1.0 / (double(w) * std::sqrt(double(w))));
        float c = 0.0f, d = 0.0f;
        switch (section.nKind)
        {
        case ResponseSection::kBell:
        {
            float fLow = float(Math::Exp(fLogF - 1.0f / w));
            float fHigh = float(Math::Exp(fLogF + 1.0f / w));
            if (20.0f * fBinWidth > fHigh - fLow)
            {
                // Narrower than 20 bins: widened to a fixed bin span around the centre.
                const float fRatio = (10.0f * fBinWidth) / f + 1.0f;
                // The upper edge lands 10 bins above f and the lower one at the same log distance
                // below, which keeps the peak at f.
                fLow = f / fRatio;
                fHigh = f * fRatio;
                if (fLow < 0.0f)
                {
                    fHigh += 1.0f - fLow;
                    fLow = 1.0f;
                }
                if (fHigh > fSampleRate * 0.5f)
                {
                    // The band slides down by the overshoot, keeping its width in Hz but moving
                    // its peak below f.
                    fLow -= fHigh - fSampleRate * 0.5f;
                    fHigh = fSampleRate * 0.5f;
                }
            }
            c = float(Math::Log(fLow));
            d = float(Math::Log(fHigh));
            break;
        }
        case ResponseSection::kLowPassSlope:
            c = fLogF - fDelta;
            d = fLogF;
            break;
        case ResponseSection::kHighPassSlope:
            c = fLogF + fDelta;
            d = fLogF;
            break;
        case ResponseSection::kLowShelf:
            c = fLogF - fDelta;
            d = fLogF + fDelta;
            break;
        case ResponseSection::kHighShelf:
            c = fLogF + fDelta;
            d = fLogF - fDelta;
            break;
        default:
            // Leaves this section, not just the switch, so the default case below meets shelves
            // only.
            continue;
        }

        // Negative for high-pass slopes and high shelves, where c > d: v then grows towards low
        // frequencies and both directions share one formula.
        const float fSpan = d - c;
        for (int32_t k = 0; k < nBins; ++k)
        {
            const float v = (x[k] - c) / fSpan;
            switch (section.nKind)
            {
            case ResponseSection::kBell:
                // Without the range test the cosine would repeat along the axis; v = 0.5 gives the
                // full gain.
                if (x[k] > c && x[k] < d)
                    pOut[k] += 0.5f * section.fGain * float(1.0 - std::cos(kTwoPi * double(v)));
                break;
            case ResponseSection::kLowPassSlope:
            case ResponseSection::kHighPassSlope:
                if (v > 0.0f && v < 1.0f)
                    pOut[k] += fSlopeKnee * float(std::cos(double(v) * kPi / 4.0) - 1.0);
                else if (v >= 1.0f)
                    pOut[k] += -fSlopeTail * (v - 1.0f) - 3.0f;
                break;
            default: // shelves
                // Full gain before c, half at the section frequency (v = 0.5), nothing from d on.
                if (v < 0.0f)
                    pOut[k] += section.fGain;
                else if (v < 1.0f)
                    pOut[k] += 0.5f * section.fGain * float(std::cos(kPi * double(v)) + 1.0);
                break;
            }
        }
    }

    // Sections were summed in dB, so their gains multiply; an untouched bin becomes 1.
    for (int32_t k = 0; k < nBins; ++k)
        pOut[k] = Math::DbToGain(pOut[k]);
}
} // namespace DSP
