#include "dsp/FastRealFFT.h"

#include "dsp/Math.h"

namespace IPP
{
namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;

// The loops live in functions of their own so that the restrict qualifiers reach the
// compiler's alias analysis and the loops vectorise.

// X[k] = E - i W^k O for k = 1 .. m - 1, with E = (Z[k] + conj Z[m-k]) / 2 and
// O = (Z[k] - conj Z[m-k]) / 2, written as (re, im) pairs.
template <typename T>
void SplitSpectra(size_t m, const T* __restrict fr, const T* __restrict fi, const T* __restrict wr,
                  const T* __restrict wi, T* __restrict pDst)
{
    const T half = T(0.5);
    for (size_t k = 1; k < m; ++k) {
        const T ar = fr[k], ai = fi[k];
        const T br = fr[m - k], bi = -fi[m - k];
        const T er = half * (ar + br), ei = half * (ai + bi);
        const T orr = half * (ar - br), oi = half * (ai - bi);
        const T pr = wr[k] * orr - wi[k] * oi;
        const T pi = wr[k] * oi + wi[k] * orr;
        pDst[2 * k] = er + pi;
        pDst[2 * k + 1] = ei - pr;
    }
}

template <typename T>
void Deinterleave(size_t m, const T* __restrict pSrc, T* __restrict pRe, T* __restrict pIm)
{
    for (size_t k = 0; k < m; ++k) {
        pRe[k] = pSrc[2 * k];
        pIm[k] = pSrc[2 * k + 1];
    }
}

// Z[k] = (X[k] + conj X[m-k]) + i conj(W^k) (X[k] - conj X[m-k]) for k = 1 .. m - 1: twice
// the spectrum of the even samples plus i times that of the odd ones.
template <typename T>
void JoinSpectra(size_t m, const T* __restrict xr, const T* __restrict xi, const T* __restrict wr,
                 const T* __restrict wi, T* __restrict zr, T* __restrict zi)
{
    for (size_t k = 1; k < m; ++k) {
        const T ar = xr[k], ai = xi[k];
        const T br = xr[m - k], bi = -xi[m - k];
        const T sr = ar + br, si = ai + bi;
        const T dr = ar - br, di = ai - bi;
        const T qr = wr[k] * dr + wi[k] * di;
        const T qi = wr[k] * di - wi[k] * dr;
        zr[k] = sr - qi;
        zi[k] = si + qr;
    }
}
} // namespace

template <typename T>
void FastRealFFT<T>::Init(uint32_t n)
{
    m_uSize = n;
    const uint32_t m = n / 2;
    m_half.Init(m);
    m_twiddleRe.resize(m);
    m_twiddleIm.resize(m);
    for (uint32_t k = 0; k < m; ++k) {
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
    SplitSpectra(m, fr, fi, m_twiddleRe.data(), m_twiddleIm.data(), pDst);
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
    Deinterleave(m, pSrc, m_outRe.data(), m_outIm.data());
    JoinSpectra(m, m_outRe.data(), m_outIm.data(), m_twiddleRe.data(), m_twiddleIm.data(), zr, zi);
    zr[0] = pSrc[0] + pSrc[n];
    zi[0] = pSrc[0] - pSrc[n];
    // The inverse complex transform is the forward with real and imaginary parts swapped;
    // its output lands interleaved (even samples, odd samples) and scaled by 1/n.
    m_half.Transform(zi, zr, kRadixFourSplit, pDst, nullptr, kRadixFourInterleavedSwapped,
                     T(1) / static_cast<T>(n));
}

template class FastRealFFT<float>;
template class FastRealFFT<double>;
} // namespace IPP
