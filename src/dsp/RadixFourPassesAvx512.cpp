// The passes for processors with AVX-512, written with intrinsics: a vector holds L = 8
// doubles or 16 floats. Where a pass's rows are shorter than a vector (the passes of span
// n/4 and n, with rows of 4 points and of 1) the compiler's loops stay short or scalar; these
// kernels take L/4 columns of the n/4 pass, or L columns of the last pass, per vector and
// transpose them in registers. Two pairs of passes are fused, so that the data stays in
// registers between them: the first pass (radix 2 or 4) with the next pass, and the n/4
// pass with the last. Every lane does the operations of the plain loops in their order (no fused
// multiply-add), so the results are the same bits. The plain loops of RadixFourPassKernels.h
// serve the sizes the kernels here do not take.
#include "dsp/RadixFourPasses.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include "Util/Avx512Target.h"

#include "dsp/RadixFourPassKernels.h"

namespace IPP
{
namespace
{
// One precision's vector operations.
template <typename T>
struct Simd;

template <>
struct Simd<double>
{
    using V = __m512d;
    static constexpr size_t kLanes = 8;
    static V Load(const double* p) { return _mm512_loadu_pd(p); }
    static void Store(double* p, V x) { _mm512_storeu_pd(p, x); }
    static V Set1(double x) { return _mm512_set1_pd(x); }
    static V Add(V a, V b) { return _mm512_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
    static V Mul(V a, V b) { return _mm512_mul_pd(a, b); }
    // Lane i of the result is lane idx[i] of (a, b), counted on through b.
    static V Permute2(V a, __m512i idx, V b) { return _mm512_permutex2var_pd(a, idx, b); }
    // Lane i of the result is lane idx[i] of the first 16 bytes at p.
    static V Spread16Bytes(const double* p, __m512i idx)
    {
        return _mm512_permutexvar_pd(idx, _mm512_castpd128_pd512(_mm_loadu_pd(p)));
    }
    template <int Imm>
    static V Shuffle128(V a, V b)
    {
        return _mm512_shuffle_f64x2(a, b, Imm);
    }
};

template <>
struct Simd<float>
{
    using V = __m512;
    static constexpr size_t kLanes = 16;
    static V Load(const float* p) { return _mm512_loadu_ps(p); }
    static void Store(float* p, V x) { _mm512_storeu_ps(p, x); }
    static V Set1(float x) { return _mm512_set1_ps(x); }
    static V Add(V a, V b) { return _mm512_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm512_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm512_mul_ps(a, b); }
    static V Permute2(V a, __m512i idx, V b) { return _mm512_permutex2var_ps(a, idx, b); }
    static V Spread16Bytes(const float* p, __m512i idx)
    {
        return _mm512_permutexvar_ps(idx, _mm512_castps128_ps512(_mm_loadu_ps(p)));
    }
    template <int Imm>
    static V Shuffle128(V a, V b)
    {
        return _mm512_shuffle_f32x4(a, b, Imm);
    }
};

// A vector of lane indices, lane i holding f(i) (as 64- or 32-bit integers, by precision).
template <typename T, typename F>
__m512i Indices(F f)
{
    if constexpr (Simd<T>::kLanes == 8)
        return _mm512_set_epi64(f(7), f(6), f(5), f(4), f(3), f(2), f(1), f(0));
    else
        return _mm512_set_epi32(f(15), f(14), f(13), f(12), f(11), f(10), f(9), f(8), f(7), f(6), f(5), f(4), f(3),
                                f(2), f(1), f(0));
}

// L complex values.
template <typename T>
struct CV
{
    typename Simd<T>::V r, i;
};

// x w, as the plain loops compute it: (xr wr - xi wi, xr wi + xi wr).
template <typename T, typename V>
inline CV<T> Twiddle(CV<T> x, V wr, V wi)
{
    using S = Simd<T>;
    return {S::Sub(S::Mul(x.r, wr), S::Mul(x.i, wi)), S::Add(S::Mul(x.r, wi), S::Mul(x.i, wr))};
}

// The radix-4 butterfly of RadixFourPassKernels.h in place: x[m] becomes output m.
template <typename T>
inline void Butterfly(CV<T> x[4])
{
    using S = Simd<T>;
    const CV<T> t0 = {S::Add(x[0].r, x[2].r), S::Add(x[0].i, x[2].i)};
    const CV<T> t1 = {S::Sub(x[0].r, x[2].r), S::Sub(x[0].i, x[2].i)};
    const CV<T> t2 = {S::Add(x[1].r, x[3].r), S::Add(x[1].i, x[3].i)};
    const CV<T> t3 = {S::Sub(x[1].r, x[3].r), S::Sub(x[1].i, x[3].i)};
    x[0] = {S::Add(t0.r, t2.r), S::Add(t0.i, t2.i)};
    x[2] = {S::Sub(t0.r, t2.r), S::Sub(t0.i, t2.i)};
    x[1] = {S::Add(t1.r, t3.i), S::Sub(t1.i, t3.r)};
    x[3] = {S::Sub(t1.r, t3.i), S::Add(t1.i, t3.r)};
}

// L complex values from element k on, in a layout (see RadixFourLayout).
template <typename T, int Layout>
inline CV<T> Load(const T* pa, const T* pb, size_t k)
{
    using S = Simd<T>;
    if constexpr (Layout == kRadixFourSplit)
        return {S::Load(pa + k), S::Load(pb + k)};
    else
    {
        const auto lo = S::Load(pa + 2 * k), hi = S::Load(pa + 2 * k + S::kLanes);
        const auto even = S::Permute2(lo, Indices<T>([](int i) { return 2 * i; }), hi);
        const auto odd = S::Permute2(lo, Indices<T>([](int i) { return 2 * i + 1; }), hi);
        if constexpr (Layout == kRadixFourInterleaved)
            return {even, odd};
        else
            return {odd, even};
    }
}

template <typename T, int Layout>
inline void Store(T* pa, T* pb, size_t k, CV<T> x)
{
    using S = Simd<T>;
    if constexpr (Layout == kRadixFourSplit)
    {
        S::Store(pa + k, x.r);
        S::Store(pb + k, x.i);
    }
    else
    {
        constexpr int kL = static_cast<int>(S::kLanes);
        const auto first = Layout == kRadixFourInterleaved ? x.r : x.i;
        const auto second = Layout == kRadixFourInterleaved ? x.i : x.r;
        // Lane i takes value i/2 (+ L/2 for the upper vector) of the first or the second part.
        S::Store(pa + 2 * k, S::Permute2(first, Indices<T>([](int i) { return i / 2 + (i % 2) * kL; }), second));
        S::Store(pa + 2 * k + S::kLanes,
                 S::Permute2(first, Indices<T>([](int i) { return kL / 2 + i / 2 + (i % 2) * kL; }), second));
    }
}

// ---- Transposes in registers.

// The four rows of L/4 columns of the pass with rows of 4 points (4 L values from p on,
// column by column): row m of all of them in one vector, column by column, 4 points each.
template <typename T>
inline void GroupRows(const T* p, typename Simd<T>::V rows[4])
{
    using S = Simd<T>;
    const auto a = S::Load(p), b = S::Load(p + S::kLanes);
    const auto c = S::Load(p + 2 * S::kLanes), d = S::Load(p + 3 * S::kLanes);
    if constexpr (S::kLanes == 8)
    {
        // Two columns: a, b hold column 0 (rows 0 and 1, then 2 and 3), c, d column 1.
        rows[0] = S::template Shuffle128<0x44>(a, c);
        rows[1] = S::template Shuffle128<0xEE>(a, c);
        rows[2] = S::template Shuffle128<0x44>(b, d);
        rows[3] = S::template Shuffle128<0xEE>(b, d);
    }
    else
    {
        // Four columns, one per vector, row m in its 16-byte part m: a 4 x 4 transpose.
        const auto ab01 = S::template Shuffle128<0x44>(a, b), ab23 = S::template Shuffle128<0xEE>(a, b);
        const auto cd01 = S::template Shuffle128<0x44>(c, d), cd23 = S::template Shuffle128<0xEE>(c, d);
        rows[0] = S::template Shuffle128<0x88>(ab01, cd01);
        rows[1] = S::template Shuffle128<0xDD>(ab01, cd01);
        rows[2] = S::template Shuffle128<0x88>(ab23, cd23);
        rows[3] = S::template Shuffle128<0xDD>(ab23, cd23);
    }
}

// L columns of one point per row (the last pass), given as the four vectors of their 4 L
// values: value 4 j + m goes to lane j of rows[m].
template <typename T, typename V>
inline void ColumnRows(V a, V b, V c, V d, V rows[4])
{
    using S = Simd<T>;
    constexpr int kHalf = static_cast<int>(S::kLanes) / 2;
    // Rows 0 and 1 of the first L/2 columns (then of the others), and the same for 2 and 3.
    const __m512i rows01 = Indices<T>([](int i) { return i < kHalf ? 4 * i : 4 * (i - kHalf) + 1; });
    const __m512i rows23 = Indices<T>([](int i) { return i < kHalf ? 4 * i + 2 : 4 * (i - kHalf) + 3; });
    const V lo01 = S::Permute2(a, rows01, b), hi01 = S::Permute2(c, rows01, d);
    const V lo23 = S::Permute2(a, rows23, b), hi23 = S::Permute2(c, rows23, d);
    rows[0] = S::template Shuffle128<0x44>(lo01, hi01);
    rows[1] = S::template Shuffle128<0xEE>(lo01, hi01);
    rows[2] = S::template Shuffle128<0x44>(lo23, hi23);
    rows[3] = S::template Shuffle128<0xEE>(lo23, hi23);
}

template <typename T>
inline void ColumnRows(const T* p, typename Simd<T>::V rows[4])
{
    using S = Simd<T>;
    ColumnRows<T>(S::Load(p), S::Load(p + S::kLanes), S::Load(p + 2 * S::kLanes), S::Load(p + 3 * S::kLanes), rows);
}

template <typename T>
inline void Combine(const typename Simd<T>::V re[4], const typename Simd<T>::V im[4], CV<T> x[4])
{
    for (size_t m = 0; m < 4; ++m)
        x[m] = {re[m], im[m]};
}

// ---- Butterflies shared by the passes.

// L/4 columns from j on of the pass with rows of 4 points (uQuarter columns): x[m] holds
// output m of all of them, column by column.
template <typename T>
inline void GroupButterflies(const T* xr, const T* xi, const T* tw, size_t uQuarter, size_t j, CV<T> x[4])
{
    using S = Simd<T>;
    typename S::V re[4], im[4];
    GroupRows<T>(xr + 4 * 4 * j, re);
    GroupRows<T>(xi + 4 * 4 * j, im);
    Combine<T>(re, im, x);
    // Each column's twiddles repeated over its 4 lanes.
    const __m512i spread = Indices<T>([](int i) { return i / 4; });
    for (size_t m = 1; m < 4; ++m)
        x[m] = Twiddle<T>(x[m], S::Spread16Bytes(tw + (2 * m - 2) * uQuarter + j, spread),
                          S::Spread16Bytes(tw + (2 * m - 1) * uQuarter + j, spread));
    Butterfly<T>(x);
}

// The last pass's butterflies of L columns from j on, whose inputs are x, and their stores.
template <typename T, int Out, bool Scaled>
inline void LastButterflies(size_t q, size_t j, CV<T> x[4], T* yr, T* yi, const T* tw, typename Simd<T>::V scale)
{
    using S = Simd<T>;
    const size_t o = At<Out>(q);
    T* bi = Out == kRadixFourSplit ? yi : yr;
    for (size_t m = 1; m < 4; ++m)
        x[m] = Twiddle<T>(x[m], S::Load(tw + (2 * m - 2) * q + j), S::Load(tw + (2 * m - 1) * q + j));
    Butterfly<T>(x);
    for (size_t m = 0; m < 4; ++m)
    {
        if constexpr (Scaled)
            x[m] = {S::Mul(x[m].r, scale), S::Mul(x[m].i, scale)};
        Store<T, Out>(yr + m * o, bi + m * o, j, x[m]);
    }
}

// ---- First passes (no twiddles), L points of each part per step.
template <typename T, int In>
void First2(uint32_t n, const T* xr, const T* xi, T* yr, T* yi)
{
    using S = Simd<T>;
    const size_t h = n / 2;
    if (h % S::kLanes != 0)
    {
        Radix2First<T, In>(n, xr, xi, yr, yi);
        return;
    }
    const T* bi = In == kRadixFourSplit ? xi : xr;
    for (size_t k = 0; k < h; k += S::kLanes)
    {
        const CV<T> a = Load<T, In>(xr, bi, k);
        const CV<T> b = Load<T, In>(xr, bi, k + h);
        Store<T, kRadixFourSplit>(yr, yi, k, {S::Add(a.r, b.r), S::Add(a.i, b.i)});
        Store<T, kRadixFourSplit>(yr + h, yi + h, k, {S::Sub(a.r, b.r), S::Sub(a.i, b.i)});
    }
}

template <typename T, int In>
void First4(uint32_t n, const T* xr, const T* xi, T* yr, T* yi)
{
    using S = Simd<T>;
    const size_t r = n / 4;
    if (r % S::kLanes != 0)
    {
        Radix4First<T, In>(n, xr, xi, yr, yi);
        return;
    }
    const T* bi = In == kRadixFourSplit ? xi : xr;
    for (size_t k = 0; k < r; k += S::kLanes)
    {
        CV<T> x[4];
        for (size_t m = 0; m < 4; ++m)
            x[m] = Load<T, In>(xr, bi, k + m * r);
        Butterfly<T>(x);
        for (size_t m = 0; m < 4; ++m)
            Store<T, kRadixFourSplit>(yr, yi, k + m * r, x[m]);
    }
}

// ---- The radix-2 first pass with the pass of span 8 (rows of e = n/8 points, two columns),
// L points of each row per step: the first pass's eight inputs e apart make both columns'
// rows. Needs n >= 8 L.
template <typename T, int In>
void First2And4(uint32_t n, const T* xr, const T* xi, T* yr, T* yi, const T* tw)
{
    using S = Simd<T>;
    const size_t e = n / 8;
    const size_t q = n / 4;
    const T* bi = In == kRadixFourSplit ? xi : xr;
    typename S::V w[2][6];
    for (size_t j = 0; j < 2; ++j)
        for (size_t p = 0; p < 6; ++p)
            w[j][p] = S::Set1(tw[2 * p + j]);
    for (size_t k = 0; k < e; k += S::kLanes)
    {
        CV<T> x[8];
        for (size_t s = 0; s < 8; ++s)
            x[s] = Load<T, In>(xr, bi, k + s * e);
        // Column 0 takes the sums, column 1 the differences.
        CV<T> col[2][4];
        for (size_t m = 0; m < 4; ++m)
        {
            col[0][m] = {S::Add(x[m].r, x[m + 4].r), S::Add(x[m].i, x[m + 4].i)};
            col[1][m] = {S::Sub(x[m].r, x[m + 4].r), S::Sub(x[m].i, x[m + 4].i)};
        }
        for (size_t j = 0; j < 2; ++j)
        {
            for (size_t m = 1; m < 4; ++m)
                col[j][m] = Twiddle<T>(col[j][m], w[j][2 * m - 2], w[j][2 * m - 1]);
            Butterfly<T>(col[j]);
            for (size_t m = 0; m < 4; ++m)
                Store<T, kRadixFourSplit>(yr + m * q + j * e, yi + m * q + j * e, k, col[j][m]);
        }
    }
}

// ---- The radix-4 first pass with the pass of span 16 (rows of e = n/16 points, four
// columns), L points of each row per step: output j of the first pass's butterflies at
// k + m e (m = 0 .. 3) makes row m of column j. Needs n >= 16 L.
template <typename T, int In>
void First4And4(uint32_t n, const T* xr, const T* xi, T* yr, T* yi, const T* tw)
{
    using S = Simd<T>;
    const size_t e = n / 16;
    const size_t r = n / 4;
    const T* bi = In == kRadixFourSplit ? xi : xr;
    typename S::V w[4][6];
    for (size_t j = 0; j < 4; ++j)
        for (size_t p = 0; p < 6; ++p)
            w[j][p] = S::Set1(tw[4 * p + j]);
    for (size_t k = 0; k < e; k += S::kLanes)
    {
        CV<T> first[4][4]; // [row of the second pass][output of the first pass]
        for (size_t m = 0; m < 4; ++m)
        {
            for (size_t s = 0; s < 4; ++s)
                first[m][s] = Load<T, In>(xr, bi, k + m * e + s * r);
            Butterfly<T>(first[m]);
        }
        for (size_t j = 0; j < 4; ++j)
        {
            CV<T> x[4] = {first[0][j], first[1][j], first[2][j], first[3][j]};
            for (size_t m = 1; m < 4; ++m)
                x[m] = Twiddle<T>(x[m], w[j][2 * m - 2], w[j][2 * m - 1]);
            Butterfly<T>(x);
            for (size_t m = 0; m < 4; ++m)
                Store<T, kRadixFourSplit>(yr + m * r + j * e, yi + m * r + j * e, k, x[m]);
        }
    }
}

// ---- Middle passes. Rows of r >= L points run along the row, L points per step, with the
// column's twiddles broadcast. Rows of 4 points take L/4 columns per step: their rows are
// gathered from four loads per part, and their outputs lie next to each other.
template <typename T>
void Rows(uint32_t n, uint32_t uSpan, const T* xr, const T* xi, T* yr, T* yi, const T* tw)
{
    using S = Simd<T>;
    const size_t uQuarter = uSpan / 4;
    const size_t r = n / uSpan;
    const size_t q = static_cast<size_t>(n) / 4;
    if (r % S::kLanes == 0)
    {
        for (size_t j = 0; j < uQuarter; ++j)
        {
            typename S::V w[6];
            for (size_t p = 0; p < 6; ++p)
                w[p] = S::Set1(tw[p * uQuarter + j]);
            const T* inR = xr + 4 * j * r;
            const T* inI = xi + 4 * j * r;
            T* outR = yr + j * r;
            T* outI = yi + j * r;
            for (size_t k = 0; k < r; k += S::kLanes)
            {
                CV<T> x[4];
                x[0] = Load<T, kRadixFourSplit>(inR, inI, k);
                for (size_t m = 1; m < 4; ++m)
                    x[m] =
                        Twiddle<T>(Load<T, kRadixFourSplit>(inR + m * r, inI + m * r, k), w[2 * m - 2], w[2 * m - 1]);
                Butterfly<T>(x);
                for (size_t m = 0; m < 4; ++m)
                    Store<T, kRadixFourSplit>(outR + m * q, outI + m * q, k, x[m]);
            }
        }
        return;
    }
    const size_t uGroup = S::kLanes / 4;
    if (r != 4 || uQuarter % uGroup != 0)
    {
        Radix4Rows<T>(n, uSpan, xr, xi, yr, yi, tw);
        return;
    }
    for (size_t j = 0; j < uQuarter; j += uGroup)
    {
        CV<T> x[4];
        GroupButterflies<T>(xr, xi, tw, uQuarter, j, x);
        for (size_t m = 0; m < 4; ++m)
            Store<T, kRadixFourSplit>(yr + m * q, yi + m * q, 4 * j, x[m]);
    }
}

// ---- Last pass (rows of one point): L columns per step. Their 4 L points per part are
// transposed in registers into the four inputs of each column.
template <typename T, int Out, bool Scaled>
void Last(uint32_t n, const T* xr, const T* xi, T* yr, T* yi, const T* tw, T fScale)
{
    using S = Simd<T>;
    const size_t q = n / 4;
    if (q % S::kLanes != 0)
    {
        Radix4Last<T, Out, Scaled>(n, xr, xi, yr, yi, tw, fScale);
        return;
    }
    const auto scale = S::Set1(fScale);
    for (size_t j = 0; j < q; j += S::kLanes)
    {
        typename S::V re[4], im[4];
        ColumnRows<T>(xr + 4 * j, re);
        ColumnRows<T>(xi + 4 * j, im);
        CV<T> x[4];
        Combine<T>(re, im, x);
        LastButterflies<T, Out, Scaled>(q, j, x, yr, yi, tw, scale);
    }
}

// ---- The pass of span n/4 (rows of 4 points, n/16 columns) with the last pass. L columns j
// of the first make, for each of their outputs m, the 4 L inputs of the last pass's columns
// m n/16 + j, in the order the last pass reads them. Needs n >= 16 L.
template <typename T, int Out, bool Scaled>
void LastPair(uint32_t n, const T* xr, const T* xi, T* yr, T* yi, const T* twQuarter, const T* tw, T fScale)
{
    using S = Simd<T>;
    const size_t q = n / 4;
    const size_t uColumns = n / 16;
    const size_t uGroup = S::kLanes / 4;
    const auto scale = S::Set1(fScale);
    for (size_t j = 0; j < uColumns; j += S::kLanes)
    {
        CV<T> u[4][4]; // [group of columns][output]
        for (size_t g = 0; g < 4; ++g)
            GroupButterflies<T>(xr, xi, twQuarter, uColumns, j + g * uGroup, u[g]);
        for (size_t m = 0; m < 4; ++m)
        {
            typename S::V re[4], im[4];
            ColumnRows<T>(u[0][m].r, u[1][m].r, u[2][m].r, u[3][m].r, re);
            ColumnRows<T>(u[0][m].i, u[1][m].i, u[2][m].i, u[3][m].i, im);
            CV<T> x[4];
            Combine<T>(re, im, x);
            LastButterflies<T, Out, Scaled>(q, m * uColumns + j, x, yr, yi, tw, scale);
        }
    }
}

template <typename T>
RadixFourPasses<T> MakeAvx512Passes()
{
    RadixFourPasses<T> passes = MakePasses<T>();
    passes.pRadix2First[kRadixFourSplit] = &First2<T, kRadixFourSplit>;
    passes.pRadix2First[kRadixFourInterleaved] = &First2<T, kRadixFourInterleaved>;
    passes.pRadix2First[kRadixFourInterleavedSwapped] = &First2<T, kRadixFourInterleavedSwapped>;
    passes.pRadix4First[kRadixFourSplit] = &First4<T, kRadixFourSplit>;
    passes.pRadix4First[kRadixFourInterleaved] = &First4<T, kRadixFourInterleaved>;
    passes.pRadix4First[kRadixFourInterleavedSwapped] = &First4<T, kRadixFourInterleavedSwapped>;
    passes.pRadix4Rows = &Rows<T>;
    passes.pRadix4Last[kRadixFourSplit][0] = &Last<T, kRadixFourSplit, false>;
    passes.pRadix4Last[kRadixFourSplit][1] = &Last<T, kRadixFourSplit, true>;
    passes.pRadix4Last[kRadixFourInterleaved][0] = &Last<T, kRadixFourInterleaved, false>;
    passes.pRadix4Last[kRadixFourInterleaved][1] = &Last<T, kRadixFourInterleaved, true>;
    passes.pRadix4Last[kRadixFourInterleavedSwapped][0] = &Last<T, kRadixFourInterleavedSwapped, false>;
    passes.pRadix4Last[kRadixFourInterleavedSwapped][1] = &Last<T, kRadixFourInterleavedSwapped, true>;
    passes.pRadix2And4First[kRadixFourSplit] = &First2And4<T, kRadixFourSplit>;
    passes.pRadix2And4First[kRadixFourInterleaved] = &First2And4<T, kRadixFourInterleaved>;
    passes.pRadix2And4First[kRadixFourInterleavedSwapped] = &First2And4<T, kRadixFourInterleavedSwapped>;
    passes.pRadix4And4First[kRadixFourSplit] = &First4And4<T, kRadixFourSplit>;
    passes.pRadix4And4First[kRadixFourInterleaved] = &First4And4<T, kRadixFourInterleaved>;
    passes.pRadix4And4First[kRadixFourInterleavedSwapped] = &First4And4<T, kRadixFourInterleavedSwapped>;
    passes.pRadix4LastPair[kRadixFourSplit][0] = &LastPair<T, kRadixFourSplit, false>;
    passes.pRadix4LastPair[kRadixFourSplit][1] = &LastPair<T, kRadixFourSplit, true>;
    passes.pRadix4LastPair[kRadixFourInterleaved][0] = &LastPair<T, kRadixFourInterleaved, false>;
    passes.pRadix4LastPair[kRadixFourInterleaved][1] = &LastPair<T, kRadixFourInterleaved, true>;
    passes.pRadix4LastPair[kRadixFourInterleavedSwapped][0] = &LastPair<T, kRadixFourInterleavedSwapped, false>;
    passes.pRadix4LastPair[kRadixFourInterleavedSwapped][1] = &LastPair<T, kRadixFourInterleavedSwapped, true>;
    passes.uPairMinSize = static_cast<uint32_t>(16 * Simd<T>::kLanes);
    return passes;
}
} // namespace

template <>
RadixFourPasses<float> RadixFourPassesAvx512<float>()
{
    return MakeAvx512Passes<float>();
}

template <>
RadixFourPasses<double> RadixFourPassesAvx512<double>()
{
    return MakeAvx512Passes<double>();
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
