#pragma once

#include "dsp/FFTImpl.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP
{
template <typename T>
class Conv;

// Fast convolution (overlap-save) of every channel of a planar double signal with one FIR
// filter, with no latency: output t is sum over k of h[k] * x[t - k], the input before the
// first sample after a reset being silence. Each chunk of up to B = N - n + 1 new samples
// costs one forward and one inverse real FFT of size N = max(8, next power of two >= 2n).
//
// Usable after SetChannels and SetFilter (either order); both clear the channel histories.
// Process allocates nothing. One owner, one thread.
template <>
class Conv<double>
{
public:
    Conv() = default;
    virtual ~Conv();
    Conv(const Conv&) = delete;
    Conv& operator=(const Conv&) = delete;

    // Sets the channel count and clears every history (the convolver's reset).
    void SetChannels(uint32_t nChannels);
    // Copies the n filter taps and prepares the transform for them; clears the histories.
    // An empty filter (n = 0 or null) is ignored.
    void SetFilter(const double* pFilter, uint32_t n);
    // Filters nCount samples of every channel from ppIn[c] into ppOut[c]; in and out may be
    // the same arrays. Before any filter is set the output is silence.
    void Process(const double* const* ppIn, uint32_t nCount, double* const* ppOut);

    uint32_t GetFFTSize() const { return m_nFFTSize; }
    uint32_t GetBlockSize() const { return m_nBlockSize; }

private:
    uint32_t m_nChannels = 0;
    uint32_t m_nFFTSize = 0;
    uint32_t m_nBlockSize = 0;
    std::vector<double> m_filter;
    std::vector<double> m_filterSpectrum;
    std::vector<double> m_time;
    std::vector<double> m_workSpectrum;
    std::vector<std::vector<double>> m_histories; // last n - 1 inputs, then room for a block
    std::unique_ptr<FFTImpl<double>> m_pFFT;
};
} // namespace DSP
