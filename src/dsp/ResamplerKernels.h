#pragma once

// The polyphase converter's dot products as plain vector code. This header is compiled
// three times, into ResamplerKernelsPlain.cpp for the baseline instruction set,
// ResamplerKernelsAvx2.cpp for AVX2 and ResamplerKernelsAvx512.cpp (eight-lane main loop)
// for AVX-512; the arithmetic is the same in all (no fused multiply-add, the same order of
// additions per output), so the results are too. DotProductsKernel sums along the taps of
// one output (sixteen partial sums); LaneDotProductsKernel computes a group of outputs side
// by side, one per lane, two, four or eight lanes per vector; SpectrumProductsKernel
// multiplies spectra for the two-stage path's upsampler. The definitions live in an
// unnamed namespace to keep the copies apart. Include it nowhere else.

#include "dsp/ResamplerKernelTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// The vectors stay inside this file's unnamed namespace: that their calling convention
// differs between the instruction sets does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace KvResampler
{
namespace
{
using Double4 = double __attribute__((vector_size(32)));

inline Double4 Load4(const double* p)
{
    Double4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

#ifdef RESAMPLER_KERNEL_WIDE
using Double8 = double __attribute__((vector_size(64)));

inline Double8 Load8(const double* p)
{
    Double8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
#endif

// (v0 + v2) + (v1 + v3).
inline double Sum4(Double4 v)
{
    return (v[0] + v[2]) + (v[1] + v[3]);
}

// Outputs × Channels dot products of T taps at once: output o takes phase ppH[o], with x
// from ppX[o × Channels + c] for channel c (several sums side by side hide the latency of
// the additions; the channels share the loads of the phase). Every sum is the same on every
// instruction set: tap k goes to partial sum k mod 16 while whole blocks of 16 last, the
// blocks of four after them to partial sums 0-3, 4-7, … in turn; the partial sums add up
// as (p0-3 + p8-11) + (p4-7 + p12-15), then lanes (0 + 2) + (1 + 3), then the last taps
// (beyond a multiple of four) one by one.
template <uint32_t Outputs, uint32_t Channels>
inline void DotProducts(const double* const* ppX, const double* const* ppH, uint32_t T, double* pResults)
{
    constexpr uint32_t Rows = Outputs * Channels;
    Double4 a[Rows][4];
    uint32_t k = 0;
#ifdef RESAMPLER_KERNEL_WIDE
    // Eight lanes: w[r][0] holds partial sums 0-7, w[r][1] 8-15.
    Double8 w[Rows][2];
    for (uint32_t r = 0; r < Rows; ++r)
        w[r][0] = w[r][1] = Double8{};
    for (; k + 16 <= T; k += 16)
    {
        for (uint32_t o = 0; o < Outputs; ++o)
        {
            const Double8 h0 = Load8(ppH[o] + k), h1 = Load8(ppH[o] + k + 8);
            for (uint32_t c = 0; c < Channels; ++c)
            {
                const uint32_t r = o * Channels + c;
                w[r][0] += Load8(ppX[r] + k) * h0;
                w[r][1] += Load8(ppX[r] + k + 8) * h1;
            }
        }
    }
    for (uint32_t r = 0; r < Rows; ++r)
    {
        a[r][0] = __builtin_shufflevector(w[r][0], w[r][0], 0, 1, 2, 3);
        a[r][1] = __builtin_shufflevector(w[r][0], w[r][0], 4, 5, 6, 7);
        a[r][2] = __builtin_shufflevector(w[r][1], w[r][1], 0, 1, 2, 3);
        a[r][3] = __builtin_shufflevector(w[r][1], w[r][1], 4, 5, 6, 7);
    }
#else
    for (uint32_t r = 0; r < Rows; ++r)
        a[r][0] = a[r][1] = a[r][2] = a[r][3] = Double4{};
    for (; k + 16 <= T; k += 16)
    {
        for (uint32_t o = 0; o < Outputs; ++o)
        {
            for (uint32_t i = 0; i < 4; ++i)
            {
                const Double4 h = Load4(ppH[o] + k + 4 * i);
                for (uint32_t c = 0; c < Channels; ++c)
                {
                    const uint32_t r = o * Channels + c;
                    a[r][i] += Load4(ppX[r] + k + 4 * i) * h;
                }
            }
        }
    }
#endif
    for (uint32_t i = 0; k + 4 <= T; k += 4, ++i)
    {
        for (uint32_t o = 0; o < Outputs; ++o)
        {
            const Double4 h = Load4(ppH[o] + k);
            for (uint32_t c = 0; c < Channels; ++c)
                a[o * Channels + c][i] += Load4(ppX[o * Channels + c] + k) * h;
        }
    }
    for (uint32_t r = 0; r < Rows; ++r)
    {
        double f = Sum4((a[r][0] + a[r][2]) + (a[r][1] + a[r][3]));
        const double* h = ppH[r / Channels];
        for (uint32_t j = k; j < T; ++j)
            f += ppX[r][j] * h[j];
        pResults[r] = f;
    }
}

void DotProductsKernel(const DotProductJob& job)
{
    const uint32_t T = job.uTaps;
    const auto phase = [&](uint32_t j) { return job.pTable + size_t(job.pPhase[j]) * T; };
    const auto x = [&](uint32_t c, uint32_t j) { return job.ppHistory[c] + job.pRead[j]; };
    uint32_t c = 0;
    // Channels two at a time, two outputs at a time.
    for (; c + 2 <= job.uChannels; c += 2)
    {
        uint32_t j = 0;
        for (; j + 2 <= job.uOutputs; j += 2)
        {
            const double* ppX[4] = {x(c, j), x(c + 1, j), x(c, j + 1), x(c + 1, j + 1)};
            const double* ppH[2] = {phase(j), phase(j + 1)};
            double results[4];
            DotProducts<2, 2>(ppX, ppH, T, results);
            job.ppOut[c][j] = results[0];
            job.ppOut[c + 1][j] = results[1];
            job.ppOut[c][j + 1] = results[2];
            job.ppOut[c + 1][j + 1] = results[3];
        }
        for (; j < job.uOutputs; ++j)
        {
            const double* ppX[2] = {x(c, j), x(c + 1, j)};
            const double* ppH[1] = {phase(j)};
            double results[2];
            DotProducts<1, 2>(ppX, ppH, T, results);
            job.ppOut[c][j] = results[0];
            job.ppOut[c + 1][j] = results[1];
        }
    }
    for (; c < job.uChannels; ++c)
    {
        uint32_t j = 0;
        for (; j + 4 <= job.uOutputs; j += 4)
        {
            const double* ppX[4] = {x(c, j), x(c, j + 1), x(c, j + 2), x(c, j + 3)};
            const double* ppH[4] = {phase(j), phase(j + 1), phase(j + 2), phase(j + 3)};
            DotProducts<4, 1>(ppX, ppH, T, job.ppOut[c] + j);
        }
        for (; j < job.uOutputs; ++j)
        {
            const double* ppX[1] = {x(c, j)};
            const double* ppH[1] = {phase(j)};
            DotProducts<1, 1>(ppX, ppH, T, job.ppOut[c] + j);
        }
    }
}

#if defined(RESAMPLER_KERNEL_WIDE)
constexpr uint32_t kLaneWidth = 8;
#elif defined(RESAMPLER_KERNEL_AVX2)
constexpr uint32_t kLaneWidth = 4;
#else
constexpr uint32_t kLaneWidth = 2;
#endif
using LaneVector = double __attribute__((vector_size(kLaneWidth * sizeof(double))));

inline LaneVector LoadLanes(const double* p)
{
    LaneVector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One group's lanes for Channels channels over rows nLo … nHi - 1: ppX[c][n - nLo] is the
// input that row n meets. Lanes whose window lies partly outside the rows give partial sums
// that the caller drops.
template <uint32_t Channels>
inline void LaneGroup(const double* pRows, const double* const* ppX, uint32_t nLo, uint32_t nHi,
                      double (*pResults)[kGroupLanes])
{
    static_assert(kLaneSums == 4);
    for (uint32_t b = 0; b < kGroupLanes; b += kLaneWidth)
    {
        LaneVector a[Channels][kLaneSums];
        for (uint32_t c = 0; c < Channels; ++c)
            for (uint32_t p = 0; p < kLaneSums; ++p)
                a[c][p] = LaneVector{};
        // Row n of the lanes at pH + (n - nLo) · kGroupLanes, its input at ppX[c][n - nLo].
        const double* pH = pRows + size_t(nLo) * kGroupLanes + b;
        const double* px[Channels];
        for (uint32_t c = 0; c < Channels; ++c)
            px[c] = ppX[c];
        const auto row = [&](size_t i, uint32_t p) {
            LaneVector h = LoadLanes(pH + i * kGroupLanes);
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
            // Keeps the row in a register for all channels (one load) and the inputs as
            // broadcast operands, instead of loading the row once per channel.
            asm("" : "+v"(h));
#endif
            for (uint32_t c = 0; c < Channels; ++c)
                a[c][p] += h * px[c][i];
        };
        const auto advance = [&](size_t i) {
            pH += i * kGroupLanes;
            for (uint32_t c = 0; c < Channels; ++c)
                px[c] += i;
        };
        uint32_t n = nLo;
        // Rows before the first multiple of four, then four at a time, then the rest.
        if (n < nHi && n % 4 == 1)
            row(0, 1), ++n, advance(1);
        if (n < nHi && n % 4 == 2)
            row(0, 2), ++n, advance(1);
        if (n < nHi && n % 4 == 3)
            row(0, 3), ++n, advance(1);
        for (; n + 4 <= nHi; n += 4, advance(4))
        {
            row(0, 0);
            row(1, 1);
            row(2, 2);
            row(3, 3);
        }
        if (n < nHi)
            row(0, 0), ++n;
        if (n < nHi)
            row(1, 1), ++n;
        if (n < nHi)
            row(2, 2);
        for (uint32_t c = 0; c < Channels; ++c)
        {
            const LaneVector sum = (a[c][0] + a[c][2]) + (a[c][1] + a[c][3]);
            std::memcpy(pResults[c] + b, &sum, sizeof sum);
        }
    }
}

void LaneDotProductsKernel(const LaneJob& job)
{
    const uint32_t T = job.uTaps;
    // Output j at cycle position s, reading from frame r.
    uint32_t s = job.uCycle, r = job.uRead;
    for (uint32_t j = 0; j < job.uOutputs;)
    {
        const uint32_t g = s / kGroupLanes;
        const uint32_t uFirst = s % kGroupLanes;
        const uint32_t uEnd = job.pGroupEnd[g];
        const uint32_t uCount = std::min(uEnd - s, job.uOutputs - j);
        const uint32_t nLo = job.pLaneOffset[s];
        const uint32_t nHi = job.pLaneOffset[s + uCount - 1] + T;
        const double* pRows = job.pTable + job.pGroupStart[g];
        double results[2][kGroupLanes];
        // A whole group is a copy of fixed size (inlined), a part of one a library call.
        const auto store = [&](uint32_t c, const double* pLanes) {
            if (uCount == kGroupLanes)
                std::memcpy(job.ppOut[c] + j, pLanes, kGroupLanes * sizeof(double));
            else
                std::memcpy(job.ppOut[c] + j, pLanes + uFirst, uCount * sizeof(double));
        };
        uint32_t c = 0;
        for (; c + 2 <= job.uChannels; c += 2)
        {
            const double* ppX[2] = {job.ppHistory[c] + r, job.ppHistory[c + 1] + r};
            LaneGroup<2>(pRows, ppX, nLo, nHi, results);
            store(c, results[0]);
            store(c + 1, results[1]);
        }
        if (c < job.uChannels)
        {
            const double* ppX[1] = {job.ppHistory[c] + r};
            LaneGroup<1>(pRows, ppX, nLo, nHi, results);
            store(c, results[0]);
        }
        j += uCount;
        r += job.pGroupSpan[g] - nLo;
        s = uEnd == job.uCycleLength ? 0 : uEnd;
    }
}

// kLaneWidth / 2 complex values per vector: x (xr, xi), its swap (−xi, xr) negated in the
// real lane, and the filter's (re, re) and (im, im), so that re·x + im·swap gives
// (re·xr + im·(−xi), re·xi + im·xr): the bits of the scalar form, as negation is exact.
template <size_t... I>
inline void SpectrumProducts(uint32_t n, const double* pEven, const double* pOdd, const double* pX, double* pEvenOut,
                             double* pOddOut, std::index_sequence<I...>)
{
    constexpr uint32_t C = kLaneWidth / 2;
    const LaneVector sign{((I & 1) != 0 ? 1.0 : -1.0)...};
    size_t i = 0;
    for (; i + C <= n; i += C)
    {
        const LaneVector x = LoadLanes(pX + 2 * i);
        const LaneVector xs = __builtin_shufflevector(x, x, (I ^ 1)...) * sign;
        const LaneVector e = LoadLanes(pEven + 2 * i);
        const LaneVector o = LoadLanes(pOdd + 2 * i);
        const LaneVector ye =
            __builtin_shufflevector(e, e, (I & ~size_t(1))...) * x + __builtin_shufflevector(e, e, (I | 1)...) * xs;
        const LaneVector yo =
            __builtin_shufflevector(o, o, (I & ~size_t(1))...) * x + __builtin_shufflevector(o, o, (I | 1)...) * xs;
        std::memcpy(pEvenOut + 2 * i, &ye, sizeof ye);
        std::memcpy(pOddOut + 2 * i, &yo, sizeof yo);
    }
    for (; i < n; ++i)
    {
        const double xr = pX[2 * i], xi = pX[2 * i + 1];
        const double er = pEven[2 * i], ei = pEven[2 * i + 1];
        const double or_ = pOdd[2 * i], oi = pOdd[2 * i + 1];
        pEvenOut[2 * i] = er * xr - ei * xi;
        pEvenOut[2 * i + 1] = er * xi + ei * xr;
        pOddOut[2 * i] = or_ * xr - oi * xi;
        pOddOut[2 * i + 1] = or_ * xi + oi * xr;
    }
}

void SpectrumProductsKernel(uint32_t n, const double* pEven, const double* pOdd, const double* pX, double* pEvenOut,
                            double* pOddOut)
{
    SpectrumProducts(n, pEven, pOdd, pX, pEvenOut, pOddOut, std::make_index_sequence<kLaneWidth>());
}
} // namespace
} // namespace KvResampler
