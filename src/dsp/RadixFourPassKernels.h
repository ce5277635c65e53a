#pragma once

// The passes of RadixFourFFT and the steps of FastRealFFT as plain loops. This header is compiled twice, into
// RadixFourPassesPlain.cpp for the baseline instruction set and into RadixFourPassesAvx2.cpp
// for processors with AVX2, so that the compiler vectorises the same loops for both; the
// definitions live in an unnamed namespace to keep the two copies apart. Include it nowhere
// else.
//
// The data between passes is split (separate real and imaginary arrays). Every output
// quarter and input row comes as its own restrict pointer so that the compiler can tell
// loads and stores apart and vectorise along the rows. The first pass may read, and the last
// pass write, interleaved (re, im) pairs, swapped or not (see RadixFourLayout).

#include "dsp/RadixFourPasses.h"

#include <cstddef>
#include <cstdint>

namespace IPP
{
namespace
{
// Element k of a complex array in the given layout: split arrays (pr, pi), or pairs at pr.
// (No restrict here: once inlined, the callers' restrict pointers tell the accesses apart.)
template <typename T, int Layout>
inline T LoadRe(const T* pr, [[maybe_unused]] const T* pi, size_t k)
{
    if constexpr (Layout == kRadixFourSplit)
        return pr[k];
    else if constexpr (Layout == kRadixFourInterleaved)
        return pr[2 * k];
    else
        return pr[2 * k + 1];
}

template <typename T, int Layout>
inline T LoadIm(const T* pr, [[maybe_unused]] const T* pi, size_t k)
{
    if constexpr (Layout == kRadixFourSplit)
        return pi[k];
    else if constexpr (Layout == kRadixFourInterleaved)
        return pr[2 * k + 1];
    else
        return pr[2 * k];
}

template <typename T, int Layout>
inline void Store(T* pr, [[maybe_unused]] T* pi, size_t k, T re, T im)
{
    if constexpr (Layout == kRadixFourSplit)
    {
        pr[k] = re;
        pi[k] = im;
    }
    else if constexpr (Layout == kRadixFourInterleaved)
    {
        pr[2 * k] = re;
        pr[2 * k + 1] = im;
    }
    else
    {
        pr[2 * k] = im;
        pr[2 * k + 1] = re;
    }
}

// Offset of element k in a layout, in elements of T.
template <int Layout>
inline size_t At(size_t k)
{
    return Layout == kRadixFourSplit ? k : 2 * k;
}

// ---- First pass, radix 2 (L = 2, no twiddles): y[k] = x[k] + x[k + n/2], y[k + n/2] = the
// difference, k < n/2.
template <typename T, int In>
void Radix2FirstRow(size_t h, const T* __restrict x0r, const T* __restrict x0i, const T* __restrict x1r,
                    const T* __restrict x1i, T* __restrict y0r, T* __restrict y0i, T* __restrict y1r, T* __restrict y1i)
{
    for (size_t k = 0; k < h; ++k)
    {
        const T ar = LoadRe<T, In>(x0r, x0i, k), ai = LoadIm<T, In>(x0r, x0i, k);
        const T br = LoadRe<T, In>(x1r, x1i, k), bi = LoadIm<T, In>(x1r, x1i, k);
        y0r[k] = ar + br;
        y0i[k] = ai + bi;
        y1r[k] = ar - br;
        y1i[k] = ai - bi;
    }
}

template <typename T, int In>
void Radix2First(uint32_t n, const T* xr, const T* xi, T* yr, T* yi)
{
    const size_t h = n / 2;
    const size_t o = At<In>(h);
    const T* bi = In == kRadixFourSplit ? xi : xr;
    Radix2FirstRow<T, In>(h, xr, bi, xr + o, bi + o, yr, yi, yr + h, yi + h);
}

// The radix-4 butterfly of a, b, c, d (already twiddled): y0 = a + b + c + d,
// y1 = (a - c) - i (b - d), y2 = (a + c) - (b + d), y3 = (a - c) + i (b - d).
#define TAMBORO_RADIX4_BUTTERFLY                                                                                       \
    const T t0r = ar + cr, t0i = ai + ci;                                                                              \
    const T t1r = ar - cr, t1i = ai - ci;                                                                              \
    const T t2r = br + dr, t2i = bi + di;                                                                              \
    const T t3r = br - dr, t3i = bi - di;                                                                              \
    const T u0r = t0r + t2r, u0i = t0i + t2i;                                                                          \
    const T u2r = t0r - t2r, u2i = t0i - t2i;                                                                          \
    const T u1r = t1r + t3i, u1i = t1i - t3r;                                                                          \
    const T u3r = t1r - t3i, u3i = t1i + t3r;

// ---- First pass, radix 4 (L = 4, no twiddles), rows of n/4.
template <typename T, int In>
void Radix4FirstRow(size_t r, const T* __restrict x0r, const T* __restrict x0i, const T* __restrict x1r,
                    const T* __restrict x1i, const T* __restrict x2r, const T* __restrict x2i, const T* __restrict x3r,
                    const T* __restrict x3i, T* __restrict y0r, T* __restrict y0i, T* __restrict y1r, T* __restrict y1i,
                    T* __restrict y2r, T* __restrict y2i, T* __restrict y3r, T* __restrict y3i)
{
    for (size_t k = 0; k < r; ++k)
    {
        const T ar = LoadRe<T, In>(x0r, x0i, k), ai = LoadIm<T, In>(x0r, x0i, k);
        const T br = LoadRe<T, In>(x1r, x1i, k), bi = LoadIm<T, In>(x1r, x1i, k);
        const T cr = LoadRe<T, In>(x2r, x2i, k), ci = LoadIm<T, In>(x2r, x2i, k);
        const T dr = LoadRe<T, In>(x3r, x3i, k), di = LoadIm<T, In>(x3r, x3i, k);
        TAMBORO_RADIX4_BUTTERFLY
        y0r[k] = u0r;
        y0i[k] = u0i;
        y1r[k] = u1r;
        y1i[k] = u1i;
        y2r[k] = u2r;
        y2i[k] = u2i;
        y3r[k] = u3r;
        y3i[k] = u3i;
    }
}

template <typename T, int In>
void Radix4First(uint32_t n, const T* xr, const T* xi, T* yr, T* yi)
{
    const size_t r = n / 4;
    const size_t o = At<In>(r);
    const T* bi = In == kRadixFourSplit ? xi : xr;
    Radix4FirstRow<T, In>(r, xr, bi, xr + o, bi + o, xr + 2 * o, bi + 2 * o, xr + 3 * o, bi + 3 * o, yr, yi, yr + r,
                          yi + r, yr + 2 * r, yi + 2 * r, yr + 3 * r, yi + 3 * r);
}

// ---- Middle passes, radix 4, rows of r = n/L >= 4: the inner loop runs along a row with the
// column's twiddles w1 = c1, w2 = c2, w3 = c3 constant.
template <typename T>
void Radix4Row(size_t r, const T* __restrict x0r, const T* __restrict x0i, const T* __restrict x1r,
               const T* __restrict x1i, const T* __restrict x2r, const T* __restrict x2i, const T* __restrict x3r,
               const T* __restrict x3i, T* __restrict y0r, T* __restrict y0i, T* __restrict y1r, T* __restrict y1i,
               T* __restrict y2r, T* __restrict y2i, T* __restrict y3r, T* __restrict y3i,
               const T* __restrict pTwiddles)
{
    const T c1r = pTwiddles[0], c1i = pTwiddles[1], c2r = pTwiddles[2], c2i = pTwiddles[3];
    const T c3r = pTwiddles[4], c3i = pTwiddles[5];
    for (size_t k = 0; k < r; ++k)
    {
        const T ar = x0r[k], ai = x0i[k];
        const T br = x1r[k] * c1r - x1i[k] * c1i, bi = x1r[k] * c1i + x1i[k] * c1r;
        const T cr = x2r[k] * c2r - x2i[k] * c2i, ci = x2r[k] * c2i + x2i[k] * c2r;
        const T dr = x3r[k] * c3r - x3i[k] * c3i, di = x3r[k] * c3i + x3i[k] * c3r;
        TAMBORO_RADIX4_BUTTERFLY
        y0r[k] = u0r;
        y0i[k] = u0i;
        y1r[k] = u1r;
        y1i[k] = u1i;
        y2r[k] = u2r;
        y2i[k] = u2i;
        y3r[k] = u3r;
        y3i[k] = u3i;
    }
}

// Twiddle table of a pass of span L: six arrays of L/4 (w1 re, w1 im, w2 re, w2 im, w3 re,
// w3 im).
template <typename T>
void Radix4Rows(uint32_t n, uint32_t uSpan, const T* xr, const T* xi, T* yr, T* yi, const T* tw)
{
    const size_t uQuarter = uSpan / 4;
    const size_t r = n / uSpan;
    const size_t q = static_cast<size_t>(n) / 4;
    for (size_t j = 0; j < uQuarter; ++j)
    {
        const T w[6] = {tw[j],
                        tw[uQuarter + j],
                        tw[2 * uQuarter + j],
                        tw[3 * uQuarter + j],
                        tw[4 * uQuarter + j],
                        tw[5 * uQuarter + j]};
        const T* inR = xr + 4 * j * r;
        const T* inI = xi + 4 * j * r;
        T* outR = yr + j * r;
        T* outI = yi + j * r;
        Radix4Row(r, inR, inI, inR + r, inI + r, inR + 2 * r, inI + 2 * r, inR + 3 * r, inI + 3 * r, outR, outI,
                  outR + q, outI + q, outR + 2 * q, outI + 2 * q, outR + 3 * q, outI + 3 * q, w);
    }
}

// ---- Last pass, radix 4 (L = n, rows of one point): the inner loop runs across the columns,
// reading groups of four and writing four quarters, each value multiplied by fScale when
// Scaled.
template <typename T, int Out, bool Scaled>
void Radix4LastColumns(size_t q, const T* __restrict xr, const T* __restrict xi, T* __restrict y0r,
                       [[maybe_unused]] T* __restrict y0i, T* __restrict y1r, T* __restrict y1i, T* __restrict y2r,
                       T* __restrict y2i, T* __restrict y3r, T* __restrict y3i, const T* __restrict w1r,
                       const T* __restrict w1i, const T* __restrict w2r, const T* __restrict w2i,
                       const T* __restrict w3r, const T* __restrict w3i, T fScale)
{
    for (size_t j = 0; j < q; ++j)
    {
        const T ar = xr[4 * j], ai = xi[4 * j];
        const T pr = xr[4 * j + 1], pi = xi[4 * j + 1];
        const T br = pr * w1r[j] - pi * w1i[j], bi = pr * w1i[j] + pi * w1r[j];
        const T sr = xr[4 * j + 2], si = xi[4 * j + 2];
        const T cr = sr * w2r[j] - si * w2i[j], ci = sr * w2i[j] + si * w2r[j];
        const T ur = xr[4 * j + 3], ui = xi[4 * j + 3];
        const T dr = ur * w3r[j] - ui * w3i[j], di = ur * w3i[j] + ui * w3r[j];
        TAMBORO_RADIX4_BUTTERFLY
        if constexpr (Scaled)
        {
            Store<T, Out>(y0r, y0i, j, u0r * fScale, u0i * fScale);
            Store<T, Out>(y1r, y1i, j, u1r * fScale, u1i * fScale);
            Store<T, Out>(y2r, y2i, j, u2r * fScale, u2i * fScale);
            Store<T, Out>(y3r, y3i, j, u3r * fScale, u3i * fScale);
        }
        else
        {
            Store<T, Out>(y0r, y0i, j, u0r, u0i);
            Store<T, Out>(y1r, y1i, j, u1r, u1i);
            Store<T, Out>(y2r, y2i, j, u2r, u2i);
            Store<T, Out>(y3r, y3i, j, u3r, u3i);
        }
    }
}

template <typename T, int Out, bool Scaled>
void Radix4Last(uint32_t n, const T* xr, const T* xi, T* yr, T* yi, const T* tw, T fScale)
{
    const size_t q = n / 4;
    const size_t o = At<Out>(q);
    T* bi = Out == kRadixFourSplit ? yi : yr;
    Radix4LastColumns<T, Out, Scaled>(q, xr, xi, yr, bi, yr + o, bi + o, yr + 2 * o, bi + 2 * o, yr + 3 * o, bi + 3 * o,
                                      tw, tw + q, tw + 2 * q, tw + 3 * q, tw + 4 * q, tw + 5 * q, fScale);
}

#undef TAMBORO_RADIX4_BUTTERFLY

// ---- The real FFT's steps around its half-size complex transform (FastRealFFT).

// X[k] = E - i W^k O for k = 1 .. m - 1, with E = (Z[k] + conj Z[m-k]) / 2 and
// O = (Z[k] - conj Z[m-k]) / 2, written as (re, im) pairs.
template <typename T>
void SplitSpectra(size_t m, const T* __restrict fr, const T* __restrict fi, const T* __restrict wr,
                  const T* __restrict wi, T* __restrict pDst)
{
    const T half = T(0.5);
    for (size_t k = 1; k < m; ++k)
    {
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
    for (size_t k = 0; k < m; ++k)
    {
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
    for (size_t k = 1; k < m; ++k)
    {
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
template <typename T>
RadixFourPasses<T> MakePasses()
{
    RadixFourPasses<T> passes{};
    passes.pRadix2First[kRadixFourSplit] = &Radix2First<T, kRadixFourSplit>;
    passes.pRadix2First[kRadixFourInterleaved] = &Radix2First<T, kRadixFourInterleaved>;
    passes.pRadix2First[kRadixFourInterleavedSwapped] = &Radix2First<T, kRadixFourInterleavedSwapped>;
    passes.pRadix4First[kRadixFourSplit] = &Radix4First<T, kRadixFourSplit>;
    passes.pRadix4First[kRadixFourInterleaved] = &Radix4First<T, kRadixFourInterleaved>;
    passes.pRadix4First[kRadixFourInterleavedSwapped] = &Radix4First<T, kRadixFourInterleavedSwapped>;
    passes.pRadix4Rows = &Radix4Rows<T>;
    passes.pRadix4Last[kRadixFourSplit][0] = &Radix4Last<T, kRadixFourSplit, false>;
    passes.pRadix4Last[kRadixFourSplit][1] = &Radix4Last<T, kRadixFourSplit, true>;
    passes.pRadix4Last[kRadixFourInterleaved][0] = &Radix4Last<T, kRadixFourInterleaved, false>;
    passes.pRadix4Last[kRadixFourInterleaved][1] = &Radix4Last<T, kRadixFourInterleaved, true>;
    passes.pRadix4Last[kRadixFourInterleavedSwapped][0] = &Radix4Last<T, kRadixFourInterleavedSwapped, false>;
    passes.pRadix4Last[kRadixFourInterleavedSwapped][1] = &Radix4Last<T, kRadixFourInterleavedSwapped, true>;
    passes.pRealSplit = &SplitSpectra<T>;
    passes.pRealJoin = &JoinSpectra<T>;
    passes.pDeinterleave = &Deinterleave<T>;
    return passes;
}
} // namespace
} // namespace IPP
