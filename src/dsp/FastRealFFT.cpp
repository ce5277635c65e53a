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
    m_half.Init(m);
    m_twiddleRe.resize(m);
    m_twiddleIm.resize(m);
    for (size_t k = 0; k < m; ++k) {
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
void FastRealFFT<T>::Forward(const T* __restrict pSrc, T* __restrict pDst)
{
    const uint32_t n = m_uSize;
    const size_t m = n / 2;
    T* __restrict zr = m_inRe.data();
    T* __restrict zi = m_inIm.data();
    for (size_t k = 0; k < m; ++k) {
        zr[k] = pSrc[2 * k];
        zi[k] = pSrc[2 * k + 1];
    }
    m_half.Forward(zr, zi, m_outRe.data(), m_outIm.data());

    // X[k] = E - i W^k O, with E = (Z[k] + conj Z[m-k]) / 2 and O = (Z[k] - conj Z[m-k]) / 2.
    const T* __restrict fr = m_outRe.data();
    const T* __restrict fi = m_outIm.data();
    const T* __restrict wr = m_twiddleRe.data();
    const T* __restrict wi = m_twiddleIm.data();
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
    pDst[0] = fr[0] + fi[0];
    pDst[1] = T(0);
    pDst[n] = fr[0] - fi[0];
    pDst[n + 1] = T(0);
}

template <typename T>
void FastRealFFT<T>::Inverse(const T* __restrict pSrc, T* __restrict pDst)
{
    const uint32_t n = m_uSize;
    const uint32_t m = n / 2;
    // Z[k] = (X[k] + conj X[m-k]) + i conj(W^k) (X[k] - conj X[m-k]): twice the spectrum of
    // the even samples plus i times that of the odd ones.
    T* __restrict zr = m_inRe.data();
    T* __restrict zi = m_inIm.data();
    const T* __restrict wr = m_twiddleRe.data();
    const T* __restrict wi = m_twiddleIm.data();
    zr[0] = pSrc[0] + pSrc[n];
    zi[0] = pSrc[0] - pSrc[n];
    for (size_t k = 1; k < m; ++k) {
        const T ar = pSrc[2 * k], ai = pSrc[2 * k + 1];
        const T br = pSrc[2 * (m - k)], bi = -pSrc[2 * (m - k) + 1];
        const T sr = ar + br, si = ai + bi;
        const T dr = ar - br, di = ai - bi;
        // conj(W^k) * D
        const T qr = wr[k] * dr + wi[k] * di;
        const T qi = wr[k] * di - wi[k] * dr;
        zr[k] = sr - qi;
        zi[k] = si + qr;
    }
    // The inverse complex transform is the forward with real and imaginary parts swapped.
    m_half.Forward(zi, zr, m_outIm.data(), m_outRe.data());
    const T* __restrict fr = m_outRe.data();
    const T* __restrict fi = m_outIm.data();
    const T scale = T(1) / static_cast<T>(n);
    for (size_t t = 0; t < m; ++t) {
        pDst[2 * t] = fr[t] * scale;
        pDst[2 * t + 1] = fi[t] * scale;
    }
}

template class FastRealFFT<float>;
template class FastRealFFT<double>;
} // namespace IPP
