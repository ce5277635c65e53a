#include "dsp/RadixFourFFT.h"

#include "dsp/Math.h"

#include <cstring>

namespace IPP
{
namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;

// One radix-2 pass: x holds 2r-point rows for L/2 columns, y gets r-point rows for L columns.
// y[j r + k] = x[2 j r + k] + w^j x[2 j r + r + k], y[(j + L/2) r + k] = the difference.
template <typename T>
void Radix2Pass(uint32_t n, uint32_t uSpan, const T* __restrict xr, const T* __restrict xi,
                T* __restrict yr, T* __restrict yi, const T* __restrict wr, const T* __restrict wi)
{
    const uint32_t uHalf = uSpan / 2;
    const uint32_t r = n / uSpan;
    const size_t uOutStep = static_cast<size_t>(n) / 2;
    for (uint32_t j = 0; j < uHalf; ++j) {
        const T cr = wr[j], ci = wi[j];
        const T* ar = xr + 2 * static_cast<size_t>(j) * r;
        const T* ai = xi + 2 * static_cast<size_t>(j) * r;
        T* outR = yr + static_cast<size_t>(j) * r;
        T* outI = yi + static_cast<size_t>(j) * r;
        for (uint32_t k = 0; k < r; ++k) {
            const T br = ar[r + k] * cr - ai[r + k] * ci;
            const T bi = ar[r + k] * ci + ai[r + k] * cr;
            outR[k] = ar[k] + br;
            outI[k] = ai[k] + bi;
            outR[uOutStep + k] = ar[k] - br;
            outI[uOutStep + k] = ai[k] - bi;
        }
    }
}

// The radix-4 butterfly of four twiddled inputs, written to y[0], y[q], y[2q], y[3q].
#define TAMBORO_RADIX4_BUTTERFLY(yr, yi, o, q)                                   \
    {                                                                            \
        const T t0r = ar + cr, t0i = ai + ci;                                    \
        const T t1r = ar - cr, t1i = ai - ci;                                    \
        const T t2r = br + dr, t2i = bi + di;                                    \
        const T t3r = br - dr, t3i = bi - di;                                    \
        yr[(o)] = t0r + t2r;                                                     \
        yi[(o)] = t0i + t2i;                                                     \
        yr[(o) + 2 * (q)] = t0r - t2r;                                           \
        yi[(o) + 2 * (q)] = t0i - t2i;                                           \
        yr[(o) + (q)] = t1r + t3i;                                               \
        yi[(o) + (q)] = t1i - t3r;                                               \
        yr[(o) + 3 * (q)] = t1r - t3i;                                           \
        yi[(o) + 3 * (q)] = t1i + t3r;                                           \
    }

// One radix-4 pass with rows of r >= 4 points: the inner loop runs along the rows, with the
// column's twiddles constant.
template <typename T>
void Radix4PassRows(uint32_t n, uint32_t uSpan, const T* __restrict xr, const T* __restrict xi,
                    T* __restrict yr, T* __restrict yi, const T* __restrict tw)
{
    const uint32_t uQuarter = uSpan / 4;
    const uint32_t r = n / uSpan;
    const size_t q = static_cast<size_t>(n) / 4;
    const T* w1r = tw;
    const T* w1i = tw + uQuarter;
    const T* w2r = tw + 2 * uQuarter;
    const T* w2i = tw + 3 * uQuarter;
    const T* w3r = tw + 4 * uQuarter;
    const T* w3i = tw + 5 * uQuarter;
    for (uint32_t j = 0; j < uQuarter; ++j) {
        const T c1r = w1r[j], c1i = w1i[j], c2r = w2r[j], c2i = w2i[j], c3r = w3r[j], c3i = w3i[j];
        const size_t in = 4 * static_cast<size_t>(j) * r;
        const T* x0r = xr + in;
        const T* x0i = xi + in;
        const size_t out = static_cast<size_t>(j) * r;
        T* outR = yr + out;
        T* outI = yi + out;
        for (uint32_t k = 0; k < r; ++k) {
            const T ar = x0r[k], ai = x0i[k];
            const T pr = x0r[r + k], pi = x0i[r + k];
            const T br = pr * c1r - pi * c1i, bi = pr * c1i + pi * c1r;
            const T sr = x0r[2 * r + k], si = x0i[2 * r + k];
            const T cr = sr * c2r - si * c2i, ci = sr * c2i + si * c2r;
            const T ur = x0r[3 * r + k], ui = x0i[3 * r + k];
            const T dr = ur * c3r - ui * c3i, di = ur * c3i + ui * c3r;
            TAMBORO_RADIX4_BUTTERFLY(outR, outI, k, q)
        }
    }
}

// The last radix-4 pass (rows of one point): the inner loop runs across the columns, reading
// groups of four and writing four contiguous quarters.
template <typename T>
void Radix4PassLast(uint32_t n, const T* __restrict xr, const T* __restrict xi, T* __restrict yr,
                    T* __restrict yi, const T* __restrict tw)
{
    const uint32_t q = n / 4;
    const T* w1r = tw;
    const T* w1i = tw + q;
    const T* w2r = tw + 2 * q;
    const T* w2i = tw + 3 * q;
    const T* w3r = tw + 4 * q;
    const T* w3i = tw + 5 * q;
    for (uint32_t j = 0; j < q; ++j) {
        const T ar = xr[4 * j], ai = xi[4 * j];
        const T pr = xr[4 * j + 1], pi = xi[4 * j + 1];
        const T br = pr * w1r[j] - pi * w1i[j], bi = pr * w1i[j] + pi * w1r[j];
        const T sr = xr[4 * j + 2], si = xi[4 * j + 2];
        const T cr = sr * w2r[j] - si * w2i[j], ci = sr * w2i[j] + si * w2r[j];
        const T ur = xr[4 * j + 3], ui = xi[4 * j + 3];
        const T dr = ur * w3r[j] - ui * w3i[j], di = ur * w3i[j] + ui * w3r[j];
        TAMBORO_RADIX4_BUTTERFLY(yr, yi, j, q)
    }
}

#undef TAMBORO_RADIX4_BUTTERFLY
} // namespace

template <typename T>
void RadixFourFFT<T>::Init(uint32_t n)
{
    m_uSize = n;
    m_passes.clear();
    m_twiddles.clear();
    uint32_t uLog2 = 0;
    while ((uint64_t(1) << uLog2) < n)
        ++uLog2;

    uint32_t uSpan = 1;
    if (uLog2 % 2 == 1) {
        uSpan = 2;
        m_passes.push_back({2, uSpan, m_twiddles.size()});
        m_twiddles.push_back(T(1)); // w^0 re
        m_twiddles.push_back(T(0)); // w^0 im
    }
    while (uSpan < n) {
        uSpan *= 4;
        const uint32_t uQuarter = uSpan / 4;
        const size_t uOffset = m_twiddles.size();
        m_passes.push_back({4, uSpan, uOffset});
        m_twiddles.resize(uOffset + 6 * static_cast<size_t>(uQuarter));
        T* tw = m_twiddles.data() + uOffset;
        for (uint32_t j = 0; j < uQuarter; ++j) {
            for (uint32_t p = 1; p <= 3; ++p) {
                const double angle = kTwoPi * static_cast<double>(p * j) / static_cast<double>(uSpan);
                tw[(2 * (p - 1)) * uQuarter + j] = static_cast<T>(DSP::Math::Cos(angle));
                tw[(2 * (p - 1) + 1) * uQuarter + j] = static_cast<T>(-DSP::Math::Sin(angle));
            }
        }
    }
    m_scratchRe.assign(n, T(0));
    m_scratchIm.assign(n, T(0));
}

template <typename T>
void RadixFourFFT<T>::Forward(const T* pInRe, const T* pInIm, T* pOutRe, T* pOutIm)
{
    const uint32_t n = m_uSize;
    const size_t uPasses = m_passes.size();
    if (uPasses == 0) {
        if (n == 1) {
            pOutRe[0] = pInRe[0];
            pOutIm[0] = pInIm[0];
        }
        return;
    }

    // Passes alternate between the scratch pair and the output so that the last one lands
    // in the output.
    const T* srcR = pInRe;
    const T* srcI = pInIm;
    for (size_t p = 0; p < uPasses; ++p) {
        const bool bToOutput = (uPasses - 1 - p) % 2 == 0;
        T* dstR = bToOutput ? pOutRe : m_scratchRe.data();
        T* dstI = bToOutput ? pOutIm : m_scratchIm.data();
        const Pass& pass = m_passes[p];
        const T* tw = m_twiddles.data() + pass.uTwiddles;
        if (pass.uRadix == 2)
            Radix2Pass(n, pass.uSpan, srcR, srcI, dstR, dstI, tw, tw + pass.uSpan / 2);
        else if (pass.uSpan == n)
            Radix4PassLast(n, srcR, srcI, dstR, dstI, tw);
        else
            Radix4PassRows(n, pass.uSpan, srcR, srcI, dstR, dstI, tw);
        srcR = dstR;
        srcI = dstI;
    }
}

template class RadixFourFFT<float>;
template class RadixFourFFT<double>;
} // namespace IPP
