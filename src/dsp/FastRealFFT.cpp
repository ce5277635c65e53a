#include "dsp/FastRealFFT.h"

#include "dsp/Math.h"

namespace IPP
{
namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
} // namespace

template <typename T>
void FastRealFFT<T>::Init(uint32_t n)
{
    m_uSize = n;
    const uint32_t m = n / 2;
    m_kernels = RadixFourPassesBest<T>();
    m_half.Init(m, &m_kernels);
    m_twiddleRe.resize(m);
    m_twiddleIm.resize(m);
    for (uint32_t k = 0; k < m; ++k)
    {
        const double angle = kTwoPi * static_cast<double>(k) / static_cast<double>(n);
        m_twiddleRe[k] = static_cast<T>(DSP::Math::Cos(angle));
        m_twiddleIm[k] = static_cast<T>(-DSP::Math::Sin(angle));
    }
    m_inRe.assign(m, T(0));
    m_inIm.assign(m, T(0));
    m_outRe.assign(m, T(0));
    m_outIm.assign(m, T(0));
}

template <typename T>
void FastRealFFT<T>::Forward(const T* pSrc, T* pDst)
{
    const uint32_t n = m_uSize;
    const size_t m = n / 2;
    // The samples read as m complex values (even samples real, odd ones imaginary).
    T* fr = m_outRe.data();
    T* fi = m_outIm.data();
    m_half.Transform(pSrc, nullptr, kRadixFourInterleaved, fr, fi, kRadixFourSplit, T(1));
    m_kernels.pRealSplit(m, fr, fi, m_twiddleRe.data(), m_twiddleIm.data(), pDst);
    pDst[0] = fr[0] + fi[0];
    pDst[1] = T(0);
    pDst[n] = fr[0] - fi[0];
    pDst[n + 1] = T(0);
}

template <typename T>
void FastRealFFT<T>::Inverse(const T* pSrc, T* pDst)
{
    const uint32_t n = m_uSize;
    const size_t m = n / 2;
    T* zr = m_inRe.data();
    T* zi = m_inIm.data();
    // The bins go to split arrays first: the join reads them backwards too, which the
    // compiler vectorises on plain arrays only. The imaginary parts of bins 0 and m are not
    // read.
    m_kernels.pDeinterleave(m, pSrc, m_outRe.data(), m_outIm.data());
    m_kernels.pRealJoin(m, m_outRe.data(), m_outIm.data(), m_twiddleRe.data(), m_twiddleIm.data(), zr, zi);
    zr[0] = pSrc[0] + pSrc[n];
    zi[0] = pSrc[0] - pSrc[n];
    // The inverse complex transform is the forward with real and imaginary parts swapped;
    // its output lands interleaved (even samples, odd samples) and scaled by 1/n.
    m_half.Transform(zi, zr, kRadixFourSplit, pDst, nullptr, kRadixFourInterleavedSwapped, T(1) / static_cast<T>(n));
}

template class FastRealFFT<float>;
template class FastRealFFT<double>;
} // namespace IPP
