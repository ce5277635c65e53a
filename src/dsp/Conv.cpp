/*
 * Filters each channel chunk by chunk in the frequency domain. SetFilter picks the transform size
 * and stores the filter's spectrum; Process puts new input behind the kept samples, multiplies the
 * spectra and takes the end of the inverse transform. Each channel's history carries the input
 * from one chunk, and one call, to the next.
 */
#include "dsp/Conv.h"

#include "dsp/Vec.h"

#include <algorithm>

namespace DSP
{
Conv<double>::~Conv() = default;

void Conv<double>::SetChannels(uint32_t nChannels)
{
    m_nChannels = nChannels;
    m_histories.resize(nChannels);
    for (std::vector<double>& history : m_histories)
        history.assign(m_nFFTSize, 0.0);
}

void Conv<double>::SetFilter(const double* pFilter, uint32_t n)
{
    if (pFilter == nullptr || n == 0)
        return;
    m_filter.assign(pFilter, pFilter + n);
    // At least 2n - 1 points leave B >= n: with n = 5 the minimum is 9, so N = 16 and B = 12.
    const uint32_t nMinimum = 2 * n - 1;
    uint32_t N = 8;
    while (N < nMinimum)
        N *= 2;
    m_nFFTSize = N;
    m_nBlockSize = N - n + 1;
    for (std::vector<double>& history : m_histories)
        history.assign(N, 0.0);

    m_pFFT = std::make_unique<FFTImpl<double>>(N);
    m_time.assign(N, 0.0);
    std::copy(m_filter.begin(), m_filter.end(), m_time.begin());
    // N real samples give N / 2 + 1 complex bins, stored as N + 2 doubles.
    m_filterSpectrum.assign(N + 2, 0.0);
    IPP::FFTForwardDouble(m_time.data(), m_filterSpectrum.data(), m_pFFT->m_pState);
    m_workSpectrum.assign(N + 2, 0.0);
}

void Conv<double>::Process(const double* const* ppIn, uint32_t nCount, double* const* ppOut)
{
    if (m_pFFT == nullptr)
    {
        for (uint32_t c = 0; c < m_nChannels; ++c)
            Vec::ZeroDouble(nCount, ppOut[c]);
        return;
    }
    const uint32_t N = m_nFFTSize;
    const uint32_t B = m_nBlockSize;
    const uint32_t nKept = static_cast<uint32_t>(m_filter.size()) - 1;
    for (uint32_t c = 0; c < m_nChannels; ++c)
    {
        double* pHistory = m_histories[c].data();
        for (uint32_t b = 0; b < nCount; b += B)
        {
            const uint32_t m = std::min(B, nCount - b);
            Vec::CopyDouble(m, ppIn[c] + b, pHistory + nKept);
            // The first m outputs do not depend on later inputs, so a short chunk padded with
            // zeros can be delivered at once.
            Vec::ZeroDouble(B - m, pHistory + nKept + m);

            IPP::FFTForwardDouble(pHistory, m_workSpectrum.data(), m_pFFT->m_pState);
            Vec::ComplexMultiplyDouble(N / 2 + 1, m_filterSpectrum.data(), m_workSpectrum.data());
            IPP::FFTInverseDouble(m_workSpectrum.data(), m_time.data(), m_pFFT->m_pState);

            // Only the last B samples of the circular convolution are free of wrap-around.
            Vec::CopyDouble(m, m_time.data() + (N - B), ppOut[c] + b);
            // Shifting by m, not B, leaves the last nKept real inputs in front even after a short
            // chunk. The ranges overlap when m < nKept, hence a move.
            Vec::MoveDouble(nKept, pHistory + m, pHistory);
        }
    }
}
} // namespace DSP
