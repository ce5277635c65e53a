#include "dsp/GenericFFT.h"

#include "dsp/Math.h"
#include <cstring>

#include <utility>

namespace IPP
{
namespace
{
// Walks i = 0 .. n - 2 with a bit-reversed counter r and stores max(i, r).
void FillSwapTable(int32_t* pTable, uint32_t n)
{
    uint32_t r = 0;
    for (uint32_t i = 0; i + 1 < n; ++i)
    {
        pTable[i] = static_cast<int32_t>(i > r ? i : r);
        // Step the reversed counter: set the highest clear bit (from n/2 down), clearing the
        // set bits above it.
        uint32_t bit = n >> 1;
        while (bit != 0 && (r & bit) != 0)
        {
            r &= ~bit;
            bit >>= 1;
        }
        r |= bit;
    }
}

// Twiddles e^(-i theta m) for m = first .. first + count - 1, each from its own sine and
// cosine in double: a rotation recurrence would drift by about one rounding per step, which
// costs a double-precision transform of 2^16 points two decimal digits.
template <typename T>
void FillTwiddles(std::vector<T>& twiddles, uint32_t uFirst, uint32_t uCount, double theta)
{
    twiddles.assign(2 * static_cast<size_t>(uCount), T(0));
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const double angle = theta * static_cast<double>(uFirst + i);
        twiddles[2 * i] = static_cast<T>(DSP::Math::Cos(angle));
        twiddles[2 * i + 1] = static_cast<T>(-DSP::Math::Sin(angle));
    }
}

constexpr double kTwoPi = 6.283185307179586476925286766559;
} // namespace

void FFTMakeSwapTable(int32_t* pTable, uint32_t n)
{
    if (n > 1)
        FillSwapTable(pTable, n);
}

template <typename T>
void GenericFFT<T>::Init(bool& bOk, int iMode, uint32_t n)
{
    m_uSize = n;
    m_uLog2 = 0;
    if (n >= 2)
    {
        m_uLog2 = 1;
        while ((uint64_t(1) << m_uLog2) < n)
            ++m_uLog2;
    }

    if (iMode == kComplex)
    {
        if (n < 2)
        {
            bOk = false;
            return;
        }
        m_swapTable.resize(n - 1);
        FillSwapTable(m_swapTable.data(), n);
        const uint32_t uFull = uint32_t(1) << m_uLog2;
        FillTwiddles(m_twiddles, 0, uFull / 2, kTwoPi / uFull);
        m_staging.resize(2 * static_cast<size_t>(n));
        bOk = true;
        return;
    }

    if (n < 2)
    {
        bOk = true;
        return;
    }
    m_pHalf = std::make_unique<GenericFFT<T>>();
    bool bHalfOk = false;
    m_pHalf->Init(bHalfOk, kComplex, n / 2);
    if (!bHalfOk)
    {
        // Size 2: the real transforms are written out and need no tables.
        m_pHalf.reset();
        bOk = false;
        return;
    }
    FillTwiddles(m_twiddles, 1, n / 2 - 1, kTwoPi / n);
    m_work.resize(2 * static_cast<size_t>(n) + 2);
    m_spectrum.resize(2 * static_cast<size_t>(n) + 2);
    bOk = true;
}

template <typename T>
void GenericFFT<T>::Forward(T* x)
{
    const uint32_t n = m_uSize;
    if (n < 2)
        return;

    for (uint32_t i = 0; i + 1 < n; ++i)
    {
        const uint32_t j = static_cast<uint32_t>(m_swapTable[i]);
        if (j != i)
        {
            std::swap(x[2 * i], x[2 * j]);
            std::swap(x[2 * i + 1], x[2 * j + 1]);
        }
    }

    // Span 2: no twiddles.
    for (uint32_t g = 0; g < n; g += 2)
    {
        T* a = x + 2 * g;
        const T ar = a[0], ai = a[1], br = a[2], bi = a[3];
        a[0] = ar + br;
        a[1] = ai + bi;
        a[2] = ar - br;
        a[3] = ai - bi;
    }

    // Span 4: the only twiddle besides 1 is -i.
    if (m_uLog2 > 1)
    {
        for (uint32_t g = 0; g < n; g += 4)
        {
            T* a = x + 2 * g;
            const T x0r = a[0], x0i = a[1], x1r = a[2], x1i = a[3];
            const T x2r = a[4], x2i = a[5], x3r = a[6], x3i = a[7];
            a[0] = x0r + x2r;
            a[1] = x0i + x2i;
            a[4] = x0r - x2r;
            a[5] = x0i - x2i;
            // x1 - i x3 and x1 + i x3
            a[2] = x1r + x3i;
            a[3] = x1i - x3r;
            a[6] = x1r - x3i;
            a[7] = x1i + x3r;
        }
    }

    for (uint32_t j = 3; j <= m_uLog2; ++j)
    {
        const uint32_t s = uint32_t(1) << j;
        const uint32_t h = s / 2;
        const uint32_t uStep = uint32_t(1) << (m_uLog2 - j);
        for (uint32_t k = 0; k < h; ++k)
        {
            const T wr = m_twiddles[2 * static_cast<size_t>(k * uStep)];
            const T wi = m_twiddles[2 * static_cast<size_t>(k * uStep) + 1];
            for (uint32_t g = k; g < n; g += s)
            {
                T* a = x + 2 * static_cast<size_t>(g);
                T* b = x + 2 * static_cast<size_t>(g + h);
                const T tr = b[0] * wr - b[1] * wi;
                const T ti = b[0] * wi + b[1] * wr;
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] = a[0] + tr;
                a[1] = a[1] + ti;
            }
        }
    }
}

template <typename T>
void GenericFFT<T>::ForwardReal(const T* pSrc, T* pDst)
{
    const uint32_t n = m_uSize;
    if (n == 1)
    {
        pDst[0] = pSrc[0];
        pDst[1] = T(0);
        return;
    }
    if (n == 2)
    {
        const T x0 = pSrc[0], x1 = pSrc[1];
        pDst[0] = x0 + x1;
        pDst[1] = T(0);
        pDst[2] = x0 - x1;
        pDst[3] = T(0);
        return;
    }

    // The even samples as real parts, the odd ones as imaginary parts.
    const uint32_t h = n / 2;
    T* z = m_work.data();
    std::memcpy(z, pSrc, static_cast<size_t>(n) * sizeof(T));
    m_pHalf->Forward(z);

    const T half = T(0.5);
    for (uint32_t k = 1; k < h; ++k)
    {
        const T zr = z[2 * k], zi = z[2 * k + 1];
        const T cr = z[2 * (h - k)], ci = -z[2 * (h - k) + 1]; // conj Z[h - k]
        const T er = half * (zr + cr), ei = half * (zi + ci);
        const T orr = half * (zr - cr), oi = half * (zi - ci);
        const T wr = m_twiddles[2 * (k - 1)], wi = m_twiddles[2 * (k - 1) + 1];
        // W O, then X = E - i W O
        const T pr = wr * orr - wi * oi;
        const T pi = wr * oi + wi * orr;
        pDst[2 * k] = er + pi;
        pDst[2 * k + 1] = ei - pr;
    }
    const T z0r = z[0], z0i = z[1];
    pDst[0] = z0r + z0i;
    pDst[1] = T(0);
    pDst[n] = z0r - z0i;
    pDst[n + 1] = T(0);
}

template <typename T>
void GenericFFT<T>::InverseReal(const T* pSrc, T* pDst)
{
    const uint32_t n = m_uSize;
    if (n == 1)
    {
        pDst[0] = pSrc[0];
        return;
    }
    if (n == 2)
    {
        const T x0 = pSrc[0], x1 = pSrc[2];
        pDst[0] = (x0 + x1) / T(2);
        pDst[1] = (x0 - x1) / T(2);
        return;
    }

    // c[k] = Re X[k] + Im X[k] over the whole conjugate-symmetric spectrum; the imaginary
    // parts given for bins 0 and n/2 are ignored.
    const uint32_t h = n / 2;
    pDst[0] = pSrc[0];
    for (uint32_t k = 1; k < h; ++k)
        pDst[k] = pSrc[2 * k] + pSrc[2 * k + 1];
    pDst[h] = pSrc[n];
    for (uint32_t k = h + 1; k < n; ++k)
        pDst[k] = pSrc[2 * (n - k)] - pSrc[2 * (n - k) + 1];

    T* p = m_spectrum.data();
    ForwardReal(pDst, p);

    const T r = T(1) / static_cast<T>(n);
    for (uint32_t t = 0; t <= h; ++t)
        pDst[t] = (p[2 * t] + p[2 * t + 1]) * r;
    for (uint32_t t = h + 1; t < n; ++t)
        pDst[t] = (p[2 * (n - t)] - p[2 * (n - t) + 1]) * r;
}

template <typename T>
void GenericFFT<T>::ForwardSplit(T* pRe, T* pIm)
{
    const uint32_t n = m_uSize;
    if (n < 2)
        return;
    T* s = m_staging.data();
    for (uint32_t i = 0; i < n; ++i)
    {
        s[2 * i] = pRe[i];
        s[2 * i + 1] = pIm[i];
    }
    Forward(s);
    for (uint32_t i = 0; i < n; ++i)
    {
        pRe[i] = s[2 * i];
        pIm[i] = s[2 * i + 1];
    }
}

template <typename T>
void GenericFFT<T>::InverseSplit(T* pRe, T* pIm)
{
    const uint32_t n = m_uSize;
    if (n < 2)
        return;
    // The inverse is the conjugate of the forward of the conjugate, scaled by 1/n.
    T* s = m_staging.data();
    for (uint32_t i = 0; i < n; ++i)
    {
        s[2 * i] = pRe[i];
        s[2 * i + 1] = -pIm[i];
    }
    Forward(s);
    const T r = T(1) / static_cast<T>(n);
    const T rNeg = -r;
    for (uint32_t i = 0; i < n; ++i)
    {
        pRe[i] = s[2 * i] * r;
        pIm[i] = s[2 * i + 1] * rNeg;
    }
}

template class GenericFFT<float>;
template class GenericFFT<double>;
} // namespace IPP
