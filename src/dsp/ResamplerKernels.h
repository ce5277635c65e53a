#pragma once

// The polyphase converter's dot products as plain vector code. This header is compiled
// three times, into ResamplerKernelsPlain.cpp for the baseline instruction set,
// ResamplerKernelsAvx2.cpp for AVX2 and ResamplerKernelsAvx512.cpp (eight-lane main loop)
// for AVX-512; the arithmetic is the same in all (sixteen partial sums per output, no fused
// multiply-add, the same final order), so the results are too. The definitions live in an unnamed namespace to keep the two copies apart. Include it
// nowhere else.

#include "dsp/ResamplerKernelTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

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
} // namespace
} // namespace KvResampler
