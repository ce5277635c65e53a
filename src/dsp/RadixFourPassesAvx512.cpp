// The passes for processors with AVX-512, for double only (float keeps the AVX2 set: the
// compiler's sixteen-lane loops measured slower). The passes are written with intrinsics,
// eight lanes per vector. Where a pass's rows are shorter than a vector (the passes of span
// n/4 and n, with rows of 4 points and of 1) the compiler's loops stay short or scalar; these
// kernels take two columns of the n/4 pass, or eight of the last pass, per vector and
// transpose them in registers. Every lane does the operations of the plain loops in their
// order (no fused multiply-add), so the results are the same bits. The plain loops of
// RadixFourPassKernels.h serve the sizes the kernels here do not take.
#include "dsp/RadixFourPasses.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#if defined(__clang__) // clang takes the target as an attribute of every function here
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC target("avx512f")
// The intrinsics start some results from an undefined register, which GCC takes for an
// uninitialised value once they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "dsp/RadixFourPassKernels.h"

namespace IPP
{
namespace
{
using V = __m512d;
constexpr size_t kLanes = 8;

// Eight complex values.
struct CV
{
    V r, i;
};

inline V Add(V a, V b)
{
    return _mm512_add_pd(a, b);
}
inline V Sub(V a, V b)
{
    return _mm512_sub_pd(a, b);
}
inline V Mul(V a, V b)
{
    return _mm512_mul_pd(a, b);
}

// x w, as the plain loops compute it: (xr wr - xi wi, xr wi + xi wr).
inline CV Twiddle(CV x, V wr, V wi)
{
    return {Sub(Mul(x.r, wr), Mul(x.i, wi)), Add(Mul(x.r, wi), Mul(x.i, wr))};
}

// The radix-4 butterfly of RadixFourPassKernels.h in place: x[m] becomes output m.
inline void Butterfly(CV x[4])
{
    const CV t0 = {Add(x[0].r, x[2].r), Add(x[0].i, x[2].i)};
    const CV t1 = {Sub(x[0].r, x[2].r), Sub(x[0].i, x[2].i)};
    const CV t2 = {Add(x[1].r, x[3].r), Add(x[1].i, x[3].i)};
    const CV t3 = {Sub(x[1].r, x[3].r), Sub(x[1].i, x[3].i)};
    x[0] = {Add(t0.r, t2.r), Add(t0.i, t2.i)};
    x[2] = {Sub(t0.r, t2.r), Sub(t0.i, t2.i)};
    x[1] = {Add(t1.r, t3.i), Sub(t1.i, t3.r)};
    x[3] = {Sub(t1.r, t3.i), Add(t1.i, t3.r)};
}

// Eight complex values from element k on, in a layout (see RadixFourLayout).
template <int Layout>
inline CV Load(const double* pa, const double* pb, size_t k)
{
    if constexpr (Layout == kRadixFourSplit)
        return {_mm512_loadu_pd(pa + k), _mm512_loadu_pd(pb + k)};
    else
    {
        const V lo = _mm512_loadu_pd(pa + 2 * k), hi = _mm512_loadu_pd(pa + 2 * k + 8);
        const V even = _mm512_permutex2var_pd(lo, _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0), hi);
        const V odd = _mm512_permutex2var_pd(lo, _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1), hi);
        if constexpr (Layout == kRadixFourInterleaved)
            return {even, odd};
        else
            return {odd, even};
    }
}

template <int Layout>
inline void Store(double* pa, double* pb, size_t k, CV x)
{
    if constexpr (Layout == kRadixFourSplit)
    {
        _mm512_storeu_pd(pa + k, x.r);
        _mm512_storeu_pd(pb + k, x.i);
    }
    else
    {
        const V first = Layout == kRadixFourInterleaved ? x.r : x.i;
        const V second = Layout == kRadixFourInterleaved ? x.i : x.r;
        _mm512_storeu_pd(pa + 2 * k, _mm512_permutex2var_pd(first, _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), second));
        _mm512_storeu_pd(pa + 2 * k + 8,
                         _mm512_permutex2var_pd(first, _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4), second));
    }
}

// ---- First passes (no twiddles), eight points of each part per step.
template <int In>
void First2(uint32_t n, const double* xr, const double* xi, double* yr, double* yi)
{
    const size_t h = n / 2;
    if (h % kLanes != 0)
    {
        Radix2First<double, In>(n, xr, xi, yr, yi);
        return;
    }
    const double* bi = In == kRadixFourSplit ? xi : xr;
    for (size_t k = 0; k < h; k += kLanes)
    {
        const CV a = Load<In>(xr, bi, k);
        const CV b = Load<In>(xr, bi, k + h);
        Store<kRadixFourSplit>(yr, yi, k, {Add(a.r, b.r), Add(a.i, b.i)});
        Store<kRadixFourSplit>(yr + h, yi + h, k, {Sub(a.r, b.r), Sub(a.i, b.i)});
    }
}

template <int In>
void First4(uint32_t n, const double* xr, const double* xi, double* yr, double* yi)
{
    const size_t r = n / 4;
    if (r % kLanes != 0)
    {
        Radix4First<double, In>(n, xr, xi, yr, yi);
        return;
    }
    const double* bi = In == kRadixFourSplit ? xi : xr;
    for (size_t k = 0; k < r; k += kLanes)
    {
        CV x[4];
        for (size_t m = 0; m < 4; ++m)
            x[m] = Load<In>(xr, bi, k + m * r);
        Butterfly(x);
        for (size_t m = 0; m < 4; ++m)
            Store<kRadixFourSplit>(yr, yi, k + m * r, x[m]);
    }
}

// The four rows of columns j and j + 1 of a pass with rows of 4 points (32 values from p on,
// column by column): row m of both columns in one vector, column j in the low half.
inline void PairRows(const double* p, V rows[4])
{
    const V a = _mm512_loadu_pd(p), b = _mm512_loadu_pd(p + 8);
    const V c = _mm512_loadu_pd(p + 16), d = _mm512_loadu_pd(p + 24);
    rows[0] = _mm512_shuffle_f64x2(a, c, 0x44);
    rows[1] = _mm512_shuffle_f64x2(a, c, 0xEE);
    rows[2] = _mm512_shuffle_f64x2(b, d, 0x44);
    rows[3] = _mm512_shuffle_f64x2(b, d, 0xEE);
}

// The same for eight columns of one point per row (the last pass), given as the four
// vectors of their 32 values: value 4 j + m goes to lane j of rows[m].
inline void ColumnRows(V a, V b, V c, V d, V rows[4])
{
    const __m512i rows01 = _mm512_set_epi64(13, 9, 5, 1, 12, 8, 4, 0);
    const __m512i rows23 = _mm512_set_epi64(15, 11, 7, 3, 14, 10, 6, 2);
    // Rows 0 and 1 of columns 0 .. 3 (then of 4 .. 7), and the same for rows 2 and 3.
    const V lo01 = _mm512_permutex2var_pd(a, rows01, b), hi01 = _mm512_permutex2var_pd(c, rows01, d);
    const V lo23 = _mm512_permutex2var_pd(a, rows23, b), hi23 = _mm512_permutex2var_pd(c, rows23, d);
    rows[0] = _mm512_shuffle_f64x2(lo01, hi01, 0x44);
    rows[1] = _mm512_shuffle_f64x2(lo01, hi01, 0xEE);
    rows[2] = _mm512_shuffle_f64x2(lo23, hi23, 0x44);
    rows[3] = _mm512_shuffle_f64x2(lo23, hi23, 0xEE);
}

inline void ColumnRows(const double* p, V rows[4])
{
    ColumnRows(_mm512_loadu_pd(p), _mm512_loadu_pd(p + 8), _mm512_loadu_pd(p + 16), _mm512_loadu_pd(p + 24), rows);
}

// The six twiddles (w1 re, w1 im, .. w3 im) of columns j and j + 1 of a table of uQuarter
// columns, each repeated over its half of the vector.
inline void PairTwiddles(const double* tw, size_t uQuarter, size_t j, V w[6])
{
    const __m512i pairIndex = _mm512_set_epi64(1, 1, 1, 1, 0, 0, 0, 0);
    for (size_t p = 0; p < 6; ++p)
        w[p] = _mm512_permutexvar_pd(pairIndex, _mm512_castpd128_pd512(_mm_loadu_pd(tw + p * uQuarter + j)));
}

// Columns j and j + 1 of the pass with rows of 4 points: the butterflies of their eight
// columns, x[m] holding output m of both (column j in the low half).
inline void PairButterflies(const double* xr, const double* xi, const double* tw, size_t uQuarter, size_t j, CV x[4])
{
    V re[4], im[4], w[6];
    PairRows(xr + 16 * j, re);
    PairRows(xi + 16 * j, im);
    PairTwiddles(tw, uQuarter, j, w);
    x[0] = {re[0], im[0]};
    for (size_t m = 1; m < 4; ++m)
        x[m] = Twiddle({re[m], im[m]}, w[2 * m - 2], w[2 * m - 1]);
    Butterfly(x);
}

// The last pass's butterflies of eight columns from j on, whose inputs are x, and their
// stores.
template <int Out, bool Scaled>
inline void LastButterflies(size_t q, size_t j, CV x[4], double* yr, double* yi, const double* tw, V scale)
{
    const size_t o = At<Out>(q);
    double* bi = Out == kRadixFourSplit ? yi : yr;
    for (size_t m = 1; m < 4; ++m)
        x[m] = Twiddle(x[m], _mm512_loadu_pd(tw + (2 * m - 2) * q + j), _mm512_loadu_pd(tw + (2 * m - 1) * q + j));
    Butterfly(x);
    for (size_t m = 0; m < 4; ++m)
    {
        if constexpr (Scaled)
            x[m] = {Mul(x[m].r, scale), Mul(x[m].i, scale)};
        Store<Out>(yr + m * o, bi + m * o, j, x[m]);
    }
}

// ---- The radix-2 first pass with the pass of span 8 (rows of e = n/8 points, two columns),
// eight points of each row per step: the first pass's eight inputs e apart make both
// columns' rows.
template <int In>
void First2And4(uint32_t n, const double* xr, const double* xi, double* yr, double* yi, const double* tw)
{
    const size_t e = n / 8;
    const size_t q = n / 4;
    const double* bi = In == kRadixFourSplit ? xi : xr;
    V w[2][6];
    for (size_t j = 0; j < 2; ++j)
        for (size_t p = 0; p < 6; ++p)
            w[j][p] = _mm512_set1_pd(tw[2 * p + j]);
    for (size_t k = 0; k < e; k += kLanes)
    {
        CV x[8];
        for (size_t s = 0; s < 8; ++s)
            x[s] = Load<In>(xr, bi, k + s * e);
        // Column 0 takes the sums, column 1 the differences.
        CV col[2][4];
        for (size_t m = 0; m < 4; ++m)
        {
            col[0][m] = {Add(x[m].r, x[m + 4].r), Add(x[m].i, x[m + 4].i)};
            col[1][m] = {Sub(x[m].r, x[m + 4].r), Sub(x[m].i, x[m + 4].i)};
        }
        for (size_t j = 0; j < 2; ++j)
        {
            for (size_t m = 1; m < 4; ++m)
                col[j][m] = Twiddle(col[j][m], w[j][2 * m - 2], w[j][2 * m - 1]);
            Butterfly(col[j]);
            for (size_t m = 0; m < 4; ++m)
                Store<kRadixFourSplit>(yr + m * q + j * e, yi + m * q + j * e, k, col[j][m]);
        }
    }
}

// ---- Middle passes. Rows of r >= 8 points run along the row, eight points per step, with
// the column's twiddles broadcast. Rows of 4 points take two columns per step: their rows
// are gathered from four loads per part, and their outputs lie next to each other.
void Rows(uint32_t n, uint32_t uSpan, const double* xr, const double* xi, double* yr, double* yi, const double* tw)
{
    const size_t uQuarter = uSpan / 4;
    const size_t r = n / uSpan;
    const size_t q = static_cast<size_t>(n) / 4;
    if (r % kLanes == 0)
    {
        for (size_t j = 0; j < uQuarter; ++j)
        {
            V w[6];
            for (size_t p = 0; p < 6; ++p)
                w[p] = _mm512_set1_pd(tw[p * uQuarter + j]);
            const double* inR = xr + 4 * j * r;
            const double* inI = xi + 4 * j * r;
            double* outR = yr + j * r;
            double* outI = yi + j * r;
            for (size_t k = 0; k < r; k += kLanes)
            {
                CV x[4];
                x[0] = Load<kRadixFourSplit>(inR, inI, k);
                for (size_t m = 1; m < 4; ++m)
                    x[m] = Twiddle(Load<kRadixFourSplit>(inR + m * r, inI + m * r, k), w[2 * m - 2], w[2 * m - 1]);
                Butterfly(x);
                for (size_t m = 0; m < 4; ++m)
                    Store<kRadixFourSplit>(outR + m * q, outI + m * q, k, x[m]);
            }
        }
        return;
    }
    if (r != 4 || uQuarter % 2 != 0)
    {
        Radix4Rows<double>(n, uSpan, xr, xi, yr, yi, tw);
        return;
    }
    for (size_t j = 0; j < uQuarter; j += 2)
    {
        CV x[4];
        PairButterflies(xr, xi, tw, uQuarter, j, x);
        for (size_t m = 0; m < 4; ++m)
            Store<kRadixFourSplit>(yr + m * q, yi + m * q, 4 * j, x[m]);
    }
}

// ---- Last pass (rows of one point): eight columns per step. Their 32 points per part are
// transposed in registers into the four inputs of each column.
template <int Out, bool Scaled>
void Last(uint32_t n, const double* xr, const double* xi, double* yr, double* yi, const double* tw, double fScale)
{
    const size_t q = n / 4;
    if (q % kLanes != 0)
    {
        Radix4Last<double, Out, Scaled>(n, xr, xi, yr, yi, tw, fScale);
        return;
    }
    const V scale = _mm512_set1_pd(fScale);
    for (size_t j = 0; j < q; j += kLanes)
    {
        V re[4], im[4];
        ColumnRows(xr + 4 * j, re);
        ColumnRows(xi + 4 * j, im);
        CV x[4] = {{re[0], im[0]}, {re[1], im[1]}, {re[2], im[2]}, {re[3], im[3]}};
        LastButterflies<Out, Scaled>(q, j, x, yr, yi, tw, scale);
    }
}

// ---- The pass of span n/4 (rows of 4 points, n/16 columns) with the last pass. Eight
// columns j of the first make, for each of their outputs m, the 32 inputs of the last
// pass's columns m n/16 + j, in the order the last pass reads them.
template <int Out, bool Scaled>
void LastPair(uint32_t n, const double* xr, const double* xi, double* yr, double* yi, const double* twQuarter,
              const double* tw, double fScale)
{
    const size_t q = n / 4;
    const size_t uColumns = n / 16;
    const V scale = _mm512_set1_pd(fScale);
    for (size_t j = 0; j < uColumns; j += kLanes)
    {
        CV u[4][4]; // [column pair][output]
        for (size_t p = 0; p < 4; ++p)
            PairButterflies(xr, xi, twQuarter, uColumns, j + 2 * p, u[p]);
        for (size_t m = 0; m < 4; ++m)
        {
            V re[4], im[4];
            ColumnRows(u[0][m].r, u[1][m].r, u[2][m].r, u[3][m].r, re);
            ColumnRows(u[0][m].i, u[1][m].i, u[2][m].i, u[3][m].i, im);
            CV x[4] = {{re[0], im[0]}, {re[1], im[1]}, {re[2], im[2]}, {re[3], im[3]}};
            LastButterflies<Out, Scaled>(q, m * uColumns + j, x, yr, yi, tw, scale);
        }
    }
}

RadixFourPasses<double> MakeAvx512Passes()
{
    RadixFourPasses<double> passes = MakePasses<double>();
    passes.pRadix2First[kRadixFourSplit] = &First2<kRadixFourSplit>;
    passes.pRadix2First[kRadixFourInterleaved] = &First2<kRadixFourInterleaved>;
    passes.pRadix2First[kRadixFourInterleavedSwapped] = &First2<kRadixFourInterleavedSwapped>;
    passes.pRadix4First[kRadixFourSplit] = &First4<kRadixFourSplit>;
    passes.pRadix4First[kRadixFourInterleaved] = &First4<kRadixFourInterleaved>;
    passes.pRadix4First[kRadixFourInterleavedSwapped] = &First4<kRadixFourInterleavedSwapped>;
    passes.pRadix4Rows = &Rows;
    passes.pRadix4Last[kRadixFourSplit][0] = &Last<kRadixFourSplit, false>;
    passes.pRadix4Last[kRadixFourSplit][1] = &Last<kRadixFourSplit, true>;
    passes.pRadix4Last[kRadixFourInterleaved][0] = &Last<kRadixFourInterleaved, false>;
    passes.pRadix4Last[kRadixFourInterleaved][1] = &Last<kRadixFourInterleaved, true>;
    passes.pRadix4Last[kRadixFourInterleavedSwapped][0] = &Last<kRadixFourInterleavedSwapped, false>;
    passes.pRadix4Last[kRadixFourInterleavedSwapped][1] = &Last<kRadixFourInterleavedSwapped, true>;
    passes.pRadix2And4First[kRadixFourSplit] = &First2And4<kRadixFourSplit>;
    passes.pRadix2And4First[kRadixFourInterleaved] = &First2And4<kRadixFourInterleaved>;
    passes.pRadix2And4First[kRadixFourInterleavedSwapped] = &First2And4<kRadixFourInterleavedSwapped>;
    passes.pRadix4LastPair[kRadixFourSplit][0] = &LastPair<kRadixFourSplit, false>;
    passes.pRadix4LastPair[kRadixFourSplit][1] = &LastPair<kRadixFourSplit, true>;
    passes.pRadix4LastPair[kRadixFourInterleaved][0] = &LastPair<kRadixFourInterleaved, false>;
    passes.pRadix4LastPair[kRadixFourInterleaved][1] = &LastPair<kRadixFourInterleaved, true>;
    passes.pRadix4LastPair[kRadixFourInterleavedSwapped][0] = &LastPair<kRadixFourInterleavedSwapped, false>;
    passes.pRadix4LastPair[kRadixFourInterleavedSwapped][1] = &LastPair<kRadixFourInterleavedSwapped, true>;
    return passes;
}
} // namespace

template <>
RadixFourPasses<float> RadixFourPassesAvx512<float>()
{
    return {};
}

template <>
RadixFourPasses<double> RadixFourPassesAvx512<double>()
{
    return MakeAvx512Passes();
}
} // namespace IPP
#if defined(__clang__)
#pragma clang attribute pop
#endif
#else
namespace IPP
{
template <>
RadixFourPasses<float> RadixFourPassesAvx512<float>()
{
    return {};
}

template <>
RadixFourPasses<double> RadixFourPassesAvx512<double>()
{
    return {};
}
} // namespace IPP
#endif
