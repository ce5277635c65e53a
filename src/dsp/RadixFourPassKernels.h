#pragma once

// The passes of RadixFourFFT as plain loops. This header is compiled twice, into
// RadixFourPassesPlain.cpp for the baseline instruction set and into RadixFourPassesAvx2.cpp
// for processors with AVX2, so that the compiler vectorises the same loops for both; the
// definitions live in an unnamed namespace to keep the two copies apart. Include it nowhere
// else.

#include <cstddef>
#include <cstdint>

namespace IPP
{
namespace
{
// One radix-2 pass: x holds 2r-point rows for L/2 columns, y gets r-point rows for L columns.
// y[j r + k] = x[2 j r + k] + w^j x[2 j r + r + k], y[(j + L/2) r + k] = the difference.
template <typename T>
void Radix2Pass(uint32_t n, uint32_t uSpan, const T* __restrict xr, const T* __restrict xi,
                T* __restrict yr, T* __restrict yi, const T* __restrict wr, const T* __restrict wi)
{
    const size_t uHalf = uSpan / 2;
    const size_t r = n / uSpan;
    const size_t uOutStep = static_cast<size_t>(n) / 2;
    for (size_t j = 0; j < uHalf; ++j) {
        const T cr = wr[j], ci = wi[j];
        const T* ar = xr + 2 * j * r;
        const T* ai = xi + 2 * j * r;
        T* outR = yr + j * r;
        T* outI = yi + j * r;
        for (size_t k = 0; k < r; ++k) {
            const T br = ar[r + k] * cr - ai[r + k] * ci;
            const T bi = ar[r + k] * ci + ai[r + k] * cr;
            outR[k] = ar[k] + br;
            outI[k] = ai[k] + bi;
            outR[uOutStep + k] = ar[k] - br;
            outI[uOutStep + k] = ai[k] - bi;
        }
    }
}

// The radix-4 butterfly of four twiddled inputs a, b, c, d into the four output quarters.
// Each output quarter comes as its own pointer so that the compiler knows the stores apart.
#define TAMBORO_RADIX4_BUTTERFLY(i)                                              \
    {                                                                            \
        const T t0r = ar + cr, t0i = ai + ci;                                    \
        const T t1r = ar - cr, t1i = ai - ci;                                    \
        const T t2r = br + dr, t2i = bi + di;                                    \
        const T t3r = br - dr, t3i = bi - di;                                    \
        y0r[i] = t0r + t2r;                                                      \
        y0i[i] = t0i + t2i;                                                      \
        y2r[i] = t0r - t2r;                                                      \
        y2i[i] = t0i - t2i;                                                      \
        y1r[i] = t1r + t3i;                                                      \
        y1i[i] = t1i - t3r;                                                      \
        y3r[i] = t1r - t3i;                                                      \
        y3i[i] = t1i + t3r;                                                      \
    }

// One row of r >= 4 points of a radix-4 pass: the four input rows x0 .. x3 of one column,
// with the column's twiddles w1 = c1, w2 = c2, w3 = c3 constant along the row.
template <typename T>
void Radix4Row(size_t r, const T* __restrict x0r, const T* __restrict x0i, const T* __restrict x1r,
               const T* __restrict x1i, const T* __restrict x2r, const T* __restrict x2i,
               const T* __restrict x3r, const T* __restrict x3i, T* __restrict y0r, T* __restrict y0i,
               T* __restrict y1r, T* __restrict y1i, T* __restrict y2r, T* __restrict y2i,
               T* __restrict y3r, T* __restrict y3i, const T* __restrict pTwiddles)
{
    const T c1r = pTwiddles[0], c1i = pTwiddles[1], c2r = pTwiddles[2], c2i = pTwiddles[3];
    const T c3r = pTwiddles[4], c3i = pTwiddles[5];
    for (size_t k = 0; k < r; ++k) {
        const T ar = x0r[k], ai = x0i[k];
        const T br = x1r[k] * c1r - x1i[k] * c1i, bi = x1r[k] * c1i + x1i[k] * c1r;
        const T cr = x2r[k] * c2r - x2i[k] * c2i, ci = x2r[k] * c2i + x2i[k] * c2r;
        const T dr = x3r[k] * c3r - x3i[k] * c3i, di = x3r[k] * c3i + x3i[k] * c3r;
        TAMBORO_RADIX4_BUTTERFLY(k)
    }
}

// One radix-4 pass with rows of r >= 4 points: the inner loop runs along the rows.
template <typename T>
void Radix4PassRows(uint32_t n, uint32_t uSpan, const T* xr, const T* xi, T* yr, T* yi, const T* tw)
{
    const size_t uQuarter = uSpan / 4;
    const size_t r = n / uSpan;
    const size_t q = static_cast<size_t>(n) / 4;
    for (size_t j = 0; j < uQuarter; ++j) {
        const T w[6] = {tw[j], tw[uQuarter + j], tw[2 * uQuarter + j], tw[3 * uQuarter + j],
                        tw[4 * uQuarter + j], tw[5 * uQuarter + j]};
        const T* inR = xr + 4 * j * r;
        const T* inI = xi + 4 * j * r;
        T* outR = yr + j * r;
        T* outI = yi + j * r;
        Radix4Row(r, inR, inI, inR + r, inI + r, inR + 2 * r, inI + 2 * r, inR + 3 * r, inI + 3 * r,
                  outR, outI, outR + q, outI + q, outR + 2 * q, outI + 2 * q, outR + 3 * q, outI + 3 * q, w);
    }
}

template <typename T>
void Radix4Columns(size_t q, const T* __restrict xr, const T* __restrict xi, T* __restrict y0r,
                   T* __restrict y0i, T* __restrict y1r, T* __restrict y1i, T* __restrict y2r,
                   T* __restrict y2i, T* __restrict y3r, T* __restrict y3i, const T* __restrict w1r,
                   const T* __restrict w1i, const T* __restrict w2r, const T* __restrict w2i,
                   const T* __restrict w3r, const T* __restrict w3i)
{
    for (size_t j = 0; j < q; ++j) {
        const T ar = xr[4 * j], ai = xi[4 * j];
        const T pr = xr[4 * j + 1], pi = xi[4 * j + 1];
        const T br = pr * w1r[j] - pi * w1i[j], bi = pr * w1i[j] + pi * w1r[j];
        const T sr = xr[4 * j + 2], si = xi[4 * j + 2];
        const T cr = sr * w2r[j] - si * w2i[j], ci = sr * w2i[j] + si * w2r[j];
        const T ur = xr[4 * j + 3], ui = xi[4 * j + 3];
        const T dr = ur * w3r[j] - ui * w3i[j], di = ur * w3i[j] + ui * w3r[j];
        TAMBORO_RADIX4_BUTTERFLY(j)
    }
}

// The last radix-4 pass (rows of one point): the inner loop runs across the columns, reading
// groups of four and writing four contiguous quarters.
template <typename T>
void Radix4PassLast(uint32_t n, const T* xr, const T* xi, T* yr, T* yi, const T* tw)
{
    const size_t q = n / 4;
    Radix4Columns(q, xr, xi, yr, yi, yr + q, yi + q, yr + 2 * q, yi + 2 * q, yr + 3 * q, yi + 3 * q,
                  tw, tw + q, tw + 2 * q, tw + 3 * q, tw + 4 * q, tw + 5 * q);
}

#undef TAMBORO_RADIX4_BUTTERFLY
} // namespace
} // namespace IPP
