/*
 * Turns successive hops of audio into a spectrogram whose energies are moved in time and
 * frequency. Init sizes the buffers and builds the windows; the two public Analyze calls pick
 * float or double buffers and hand them to one shared template. That template feeds the ring,
 * transforms the newest window twice, scatters the energies over nearby rows and copies out the
 * row that has just become final. Both precisions share the rows and the row index but have
 * separate input rings, so a stream needs to stay with one of them.
 */
#include "dsp/SpectralFrameState.h"

#include <algorithm>
#include <cmath>

namespace DSP
{
namespace
{
void Forward(const float* pSrc, float* pDst, IPP::FFTImpl<IPP::FFTState_Float, float>& fft)
{
    IPP::FFTForwardFloat(pSrc, pDst, fft.m_pState);
}

void Forward(const double* pSrc, double* pDst, IPP::FFTImpl<IPP::FFTState_Double, double>& fft)
{
    IPP::FFTForwardDouble(pSrc, pDst, fft.m_pState);
}

// Rounds to the nearest integer, ties to even (the current rounding mode).
inline int64_t RoundEven(float x)
{
    return int64_t(std::nearbyint(x));
}
} // namespace

void SpectralFrameState::SetGaussianWidth(float fWidth)
{
    m_fWidth = fWidth;
    if (m_uWindow != 0)
        MakeWindows();
}

void SpectralFrameState::MakeWindows()
{
    const uint32_t L = m_uWindow;
    m_window.assign(L, 0.0);
    m_timeWindow.assign(L, 0.0);
    // The Gaussian falls to 1/e of its peak this many samples from the centre, 163.84 for L = 1024
    // and the default factor 0.16.
    const float fWidth = float(L) * m_fWidth;
    const float fWidthSquared = fWidth * fWidth;
    double dSquares = 0.0;
    for (uint32_t j = 0; j < L; ++j)
    {
        const double x = double(j) + 0.5 - double(L) / 2.0;
        m_window[j] = std::exp(-x * x / double(fWidthSquared));
        dSquares += m_window[j] * m_window[j];
    }
    const double dScale = dSquares > 0.0 ? std::sqrt(double(L) / dSquares) : 1.0;
    for (double& w : m_window)
        w *= dScale;

    // Time spread from the second half, weighted by the window itself.
    const uint32_t h = L / 2;
    double dMoment = 0.0;
    double dWeight = 0.0;
    for (uint32_t i = 0; i < h; ++i)
    {
        const double t = double(i) + 0.5;
        dMoment += t * t * m_window[h + i];
        dWeight += m_window[h + i];
    }
    m_dSpread = dWeight > 0.0 ? std::sqrt(dMoment / dWeight) : 1.0;
    for (uint32_t j = 0; j < L; ++j)
    {
        // Dividing by the spread makes this window dimensionless: for L = 2 the window is 1, 1,
        // the spread 0.5 and this copy -1, 1.
        const float fOffset = float(j) - float(h) + 0.5f;
        m_timeWindow[j] = m_window[j] * double(fOffset) / m_dSpread;
    }
    m_windowFloat.assign(m_window.begin(), m_window.end());
    m_timeWindowFloat.assign(m_timeWindow.begin(), m_timeWindow.end());
}

void SpectralFrameState::Init(uint32_t uChannels, uint32_t uWindow, uint32_t uFFTSize, uint32_t uHop, uint32_t uReach)
{
    m_uChannels = uChannels;
    m_uWindow = uWindow;
    m_uFFTSize = uFFTSize;
    m_uHop = uHop;
    m_uReach = uReach;
    m_uBins = uFFTSize / 2 + 1;
    m_uRows = 2 * uReach + 1;
    MakeWindows();

    // Adding 0.5 before truncation keeps a logarithm that lands just under a whole number from
    // losing an order: 1024 gives 10.
    const auto iOrder = int32_t(std::log(float(uFFTSize)) / std::log(2.0f) + 0.5f);
    m_pFFTFloat = std::make_shared<IPP::FFTImpl<IPP::FFTState_Float, float>>(iOrder);
    m_pFFTDouble = std::make_shared<IPP::FFTImpl<IPP::FFTState_Double, double>>(iOrder);

    m_ringFloat.Allocate(int32_t(uChannels), 0, int32_t(4 * uWindow), 0, true);
    m_ringDouble.Allocate(int32_t(uChannels), 0, int32_t(4 * uWindow), 0, true);
    // Analyze overwrites just the first L entries, so the zeros behind them remain as padding up
    // to the FFT size.
    m_inputFloat.assign(uFFTSize, 0.0f);
    m_inputDouble.assign(uFFTSize, 0.0);
    m_spectrumFloat.assign(2 * size_t(m_uBins), 0.0f);
    m_timeSpectrumFloat.assign(2 * size_t(m_uBins), 0.0f);
    m_spectrumDouble.assign(2 * size_t(m_uBins), 0.0);
    m_timeSpectrumDouble.assign(2 * size_t(m_uBins), 0.0);
    m_rows.assign(uChannels, std::vector<float>(size_t(m_uRows) * m_uBins, 0.0f));
    m_uRow = 0;
}

void SpectralFrameState::AnalyzeDouble(const double* const* ppInput, float* const* ppOutput, uint32_t uInputOffset,
                                       uint32_t uOutputOffset)
{
    Analyze(ppInput, ppOutput, uInputOffset, uOutputOffset, m_ringDouble, m_window, m_timeWindow, m_inputDouble,
            m_spectrumDouble, m_timeSpectrumDouble, *m_pFFTDouble, 1e-6);
}

void SpectralFrameState::AnalyzeFloat(const float* const* ppInput, float* const* ppOutput, uint32_t uInputOffset,
                                      uint32_t uOutputOffset)
{
    Analyze(ppInput, ppOutput, uInputOffset, uOutputOffset, m_ringFloat, m_windowFloat, m_timeWindowFloat, m_inputFloat,
            m_spectrumFloat, m_timeSpectrumFloat, *m_pFFTFloat, 1e-12f);
}

template <typename T, typename FFT>
void SpectralFrameState::Analyze(const T* const* ppInput, float* const* ppOutput, uint32_t uInputOffset,
                                 uint32_t uOutputOffset, DataTailT<T>& ring, const std::vector<T>& window,
                                 const std::vector<T>& timeWindow, std::vector<T>& fftInput, std::vector<T>& spectrum,
                                 std::vector<T>& timeSpectrum, FFT& fft, T epsilon)
{
    if (m_uChannels == 0 || m_uWindow == 0)
    {
        if (m_uRows != 0)
            m_uRow = (m_uRow + 1) % m_uRows;
        return;
    }
    ring.Write(ppInput, int32_t(m_uHop), int32_t(uInputOffset));

    const uint32_t L = m_uWindow;
    const uint32_t B = m_uBins;
    const uint32_t R = m_uRows;
    const auto k = int64_t(m_uReach);
    const uint32_t uCapacity = uint32_t(ring.GetCapacity());
    const uint32_t uWrite = uint32_t(ring.GetWritePosition());
    // With capacity 4096 and L = 1024, a write position of 512 starts the frame at 3584, so it is
    // copied in two pieces of 512.
    const uint32_t uStart = uWrite >= L ? uWrite - L : uWrite + uCapacity - L;

    // The derivative of a Gaussian is the window times time, so the time-weighted transform also
    // yields the frequency shift; u converts that ratio to bins.
    const float u = float(double(m_uFFTSize) / (2.0 * M_PI * m_dSpread));
    const float fSpreadPerHop = float(m_dSpread / double(m_uHop));
    const float fInvSevenU = 1.0f / (7.0f * u);
    const float fHopPerHalf = float(m_uHop) / float(L / 2);
    const float fLastBin = float(B - 1);

    for (uint32_t c = 0; c < m_uChannels; ++c)
    {
        // The newest L samples, oldest first, go to the time-weighted spectrum's buffer
        // (N + 2 >= L values) until its own transform overwrites them.
        const T* pRing = ring.GetChannel(int32_t(c));
        T* pFrame = timeSpectrum.data();
        const uint32_t uFirst = std::min(L, uCapacity - uStart);
        std::copy(pRing + uStart, pRing + uStart + uFirst, pFrame);
        std::copy(pRing, pRing + (L - uFirst), pFrame + uFirst);
        for (uint32_t j = 0; j < L; ++j)
            fftInput[j] = pFrame[j] * window[j];
        Forward(fftInput.data(), spectrum.data(), fft);
        for (uint32_t j = 0; j < L; ++j)
            fftInput[j] = pFrame[j] * timeWindow[j];
        Forward(fftInput.data(), timeSpectrum.data(), fft);

        float* pRows = m_rows[c].data();
        float* pCurrent = pRows + size_t(m_uRow) * B;
        // Clears the farthest row this frame can reach before anything is added. It is the row
        // handed out by the previous call: with k = 3 and current row 0, row 3 is reused.
        std::fill_n(pRows + size_t((m_uRow + m_uReach) % R) * B, B, 0.0f);

        for (uint32_t b = 0; b < B; ++b)
        {
            const T re = spectrum[2 * b];
            const T im = spectrum[2 * b + 1];
            const T yr = timeSpectrum[2 * b];
            const T yi = timeSpectrum[2 * b + 1];
            float E = float(double(re) * double(re) + double(im) * double(im));
            if (!std::isfinite(E))
                continue; // a non-finite energy counts as none
            const float P = 1.0f / (E + 1e-15f);
            const float tau = float(re * yr + im * yi) * P;
            const float v = tau * fSpreadPerHop;
            float f = float(b) - u * float(yr * im - re * yi) * P;
            const float df = (f - float(b)) * fInvSevenU;
            const float dt = v * fHopPerHalf;
            // A shift of 7u bins or of half a window each counts as 1 here. The comparison below
            // is negated so that NaN also leaves the energy in place, and its limit on v keeps
            // both target rows within k of the current one.
            const float s = df * df * df * df + dt * dt * dt * dt;
            // Far away, not finite or beyond the reach of the rows: the energy stays.
            if (!(s <= 1.1f) || !(std::fabs(v) + 0.5f < float(k)) || !std::isfinite(f))
            {
                pCurrent[b] += E;
                continue;
            }
            // The moved share fades linearly: s = 1.05 moves half of E, and the rest is added back
            // to the bin at the end of the loop.
            const float a = s <= 1.0f ? E : E * (1.0f - (s - 1.0f) / 0.1f);
            // Places outside the spectrum are mirrored at its ends, so -0.3 becomes about 0.3; the
            // clamp catches larger overshoots.
            if (f <= 0.0f)
                f = float(epsilon) - f;
            else if (f > fLastBin)
                f = 2.0f * fLastBin - f;
            f = std::clamp(f, 0.0f, fLastBin);
            // Rounding f - 0.5 acts as a floor. A whole number may land one lower, as 3 gives 2,
            // but the weights then put everything on the upper neighbour.
            const int64_t b0 = std::clamp<int64_t>(RoundEven(f - 0.5f), 0, int64_t(B) - 1);
            const int64_t t0 = RoundEven(v - 0.5f);
            // The second remainder keeps the index non-negative: row 1 with t0 = -3 of 7 rows
            // gives 5.
            const uint32_t ra = uint32_t(((int64_t(m_uRow) + t0) % int64_t(R) + int64_t(R)) % int64_t(R));
            const uint32_t rb = (ra + 1) % R;
            const float fb = float(b0);
            const float ft = float(t0);
            float* pA = pRows + size_t(ra) * B;
            float* pB = pRows + size_t(rb) * B;
            // Bilinear split: f = 3.25 and v = 0.5 put 0.375 of a in bin 3 of both rows and 0.125
            // in bin 4 of both.
            pA[b0] += a * (fb + 1.0f - f) * (ft + 1.0f - v);
            pB[b0] += a * (fb + 1.0f - f) * (v - ft);
            if (uint64_t(b0) + 1 < B)
            {
                pA[b0 + 1] += a * (f - fb) * (ft + 1.0f - v);
                pB[b0 + 1] += a * (f - fb) * (v - ft);
            }
            pCurrent[b] += E - a;
        }
        // Copied after the scatter because this frame can still add to the row k back; the next
        // frame can no longer reach it.
        const uint32_t uOut = uint32_t((int64_t(m_uRow) - k % R + R) % R);
        std::copy_n(pRows + size_t(uOut) * B, B, ppOutput[c] + uOutputOffset);
    }
    m_uRow = (m_uRow + 1) % R;
}
} // namespace DSP
