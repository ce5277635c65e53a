#pragma once

#include "dsp/RadixFourFFT.h"

#include <cstdint>
#include <vector>

namespace IPP
{
// Real FFT of a power-of-two size n >= 2 through the complex RadixFourFFT of n/2 points:
// the even samples become real parts and the odd ones imaginary parts, and a split step
// separates the two spectra (the inverse runs the same steps backwards). Spectra use the
// n + 2 layout of dsp/FFT.h; the inverse scales by 1/n and ignores the imaginary parts of
// bins 0 and n/2.
//
// Init allocates; the transforms allocate nothing and write the object's work arrays, so one
// object serves one thread at a time. Source and destination are distinct arrays.
template <typename T>
class FastRealFFT
{
public:
    void Init(uint32_t n);
    uint32_t Size() const { return m_uSize; }

    void Forward(const T* pSrc, T* pDst);
    void Inverse(const T* pSrc, T* pDst);

private:
    uint32_t m_uSize = 0;
    RadixFourPasses<T> m_kernels{};
    RadixFourFFT<T> m_half;
    std::vector<T> m_twiddleRe; // e^(-2 pi i k / n), k < n/2
    std::vector<T> m_twiddleIm;
    std::vector<T> m_inRe, m_inIm, m_outRe, m_outIm;
};

extern template class FastRealFFT<float>;
extern template class FastRealFFT<double>;
} // namespace IPP
