#pragma once

// The analog summary's inner loop as plain vector code, compiled twice: into
// WaveformPhaseKernelPlain.cpp for the baseline instruction set and into
// WaveformPhaseKernelAvx2.cpp for AVX2. Include it nowhere else.
//
// Each output is the sum the interpolator forms for one position: the taps times the
// samples, converted to double, added in tap order from 0.0, then rounded to float. The
// vector code keeps one output per lane and adds in the same order without fused
// multiply-adds, so every output is bit for bit the interpolator's.

#include <cstdint>
#include <cstring>

#pragma GCC diagnostic ignored "-Wpsabi"

namespace UI::WaveformKernels
{
namespace
{
using Double4 = double __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));

inline Double4 Samples4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Double4);
}

inline Double4 Samples4(const double* p)
{
    Double4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(float* p, Double4 v)
{
    const Float4 f = __builtin_convertvector(v, Float4);
    std::memcpy(p, &f, sizeof f);
}

// out[o] = float(sum over j < uTaps of double(x[o + j]) * pTaps[j]) for o < n. Samples given
// as double (converted once by the caller) save the conversion in every tap.
template <typename Sample>
void SlidingDotProductsKernel(const Sample* x, const double* pTaps, uint32_t uTaps, uint32_t n, float* out)
{
    uint32_t o = 0;
    // Sixteen outputs side by side: four independent chains of additions hide their latency.
    for (; o + 16 <= n; o += 16)
    {
        Double4 s0 = {0.0, 0.0, 0.0, 0.0}, s1 = s0, s2 = s0, s3 = s0;
        const Sample* p = x + o;
        for (uint32_t j = 0; j < uTaps; ++j)
        {
            const double t = pTaps[j];
            const Double4 tap = {t, t, t, t};
            s0 += Samples4(p + j) * tap;
            s1 += Samples4(p + j + 4) * tap;
            s2 += Samples4(p + j + 8) * tap;
            s3 += Samples4(p + j + 12) * tap;
        }
        Store4(out + o, s0);
        Store4(out + o + 4, s1);
        Store4(out + o + 8, s2);
        Store4(out + o + 12, s3);
    }
    for (; o < n; ++o)
    {
        double dSum = 0.0;
        for (uint32_t j = 0; j < uTaps; ++j)
            dSum += double(x[o + j]) * pTaps[j];
        out[o] = float(dSum);
    }
}
} // namespace
} // namespace UI::WaveformKernels
