#pragma once

#include <cstdint>

namespace IPP
{
// The three kinds of pass of RadixFourFFT, compiled for one instruction set.
// Radix2: (n, L, in re, in im, out re, out im, twiddles re, twiddles im).
// Radix4Rows (rows of n/L >= 4 points) and Radix4Last (L = n): (.., twiddle table of the pass).
template <typename T>
struct RadixFourPasses
{
    void (*pRadix2)(uint32_t, uint32_t, const T*, const T*, T*, T*, const T*, const T*);
    void (*pRadix4Rows)(uint32_t, uint32_t, const T*, const T*, T*, T*, const T*);
    void (*pRadix4Last)(uint32_t, const T*, const T*, T*, T*, const T*);
};

// The passes for the baseline instruction set, and for AVX2 (null where not built).
template <typename T>
RadixFourPasses<T> RadixFourPassesPlain();
template <typename T>
RadixFourPasses<T> RadixFourPassesAvx2();

// The fastest passes this processor runs. The arithmetic is the same in every set (no fused
// multiply-add), so the results are too.
template <typename T>
RadixFourPasses<T> RadixFourPassesBest()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        const RadixFourPasses<T> avx2 = RadixFourPassesAvx2<T>();
        if (avx2.pRadix2 != nullptr)
            return avx2;
    }
#endif
    return RadixFourPassesPlain<T>();
}
} // namespace IPP
