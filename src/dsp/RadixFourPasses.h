#pragma once

#include "Util/ProcessorFeatures.h"

#include <cstddef>
#include <cstdint>

namespace IPP
{
// How a complex array lies in memory: split (separate real and imaginary arrays),
// interleaved (re, im) pairs, or interleaved with the two swapped, (im, re) (which turns the
// forward transform into the unscaled inverse).
enum RadixFourLayout
{
    kRadixFourSplit = 0,
    kRadixFourInterleaved = 1,
    kRadixFourInterleavedSwapped = 2,
};

// The kinds of pass of RadixFourFFT (and the steps of FastRealFFT), compiled for one
// instruction set. An interleaved array
// is passed as its first pointer (the second is ignored).
// First passes (no twiddles): (n, in re, in im, out re, out im), indexed by the input layout.
// Middle passes: (n, L, in re, in im, out re, out im, twiddle table of the pass).
// Last passes: (n, in re, in im, out re, out im, twiddle table, scale), indexed by the output
// layout and by whether they scale.
// Fused pairs of passes, which keep the data in registers between the two, for sizes from
// uPairMinSize on (null where a set has none; the separate passes then run, with the same
// results):
// - the radix-2 first pass with the radix-4 pass of span 8 (odd orders), or the radix-4
//   first pass with that of span 16 (even orders): (n, in re, in im, out re, out im,
//   twiddle table of the second pass), by input layout;
// - the radix-4 pass of span n/4 with the last pass: (n, in re, in im, out re, out im,
//   twiddle table of the n/4 pass, that of the last pass, scale), by output layout and
//   scaling.
// The real FFT's steps (FastRealFFT), over m = n/2 bins with the twiddles e^(-2 pi i k / n):
// split (m, Z re, Z im, W re, W im, out pairs), join (m, X re, X im, W re, W im, Z re, Z im),
// and a deinterleave of m pairs (m, in, re, im).
template <typename T>
struct RadixFourPasses
{
    using First = void (*)(uint32_t, const T*, const T*, T*, T*);
    using Rows = void (*)(uint32_t, uint32_t, const T*, const T*, T*, T*, const T*);
    using Last = void (*)(uint32_t, const T*, const T*, T*, T*, const T*, T);
    using FirstPair = void (*)(uint32_t, const T*, const T*, T*, T*, const T*);
    using LastPair = void (*)(uint32_t, const T*, const T*, T*, T*, const T*, const T*, T);
    using RealSplit = void (*)(size_t, const T*, const T*, const T*, const T*, T*);
    using RealJoin = void (*)(size_t, const T*, const T*, const T*, const T*, T*, T*);
    using Deinterleave = void (*)(size_t, const T*, T*, T*);

    First pRadix2First[3];
    First pRadix4First[3];
    Rows pRadix4Rows;
    Last pRadix4Last[3][2];
    FirstPair pRadix2And4First[3];
    FirstPair pRadix4And4First[3];
    LastPair pRadix4LastPair[3][2];
    uint32_t uPairMinSize;
    RealSplit pRealSplit;
    RealJoin pRealJoin;
    Deinterleave pDeinterleave;
};

// The passes for the baseline instruction set, for AVX2 and for AVX-512 (all null where not
// built).
template <typename T>
RadixFourPasses<T> RadixFourPassesPlain();
template <typename T>
RadixFourPasses<T> RadixFourPassesAvx2();
template <typename T>
RadixFourPasses<T> RadixFourPassesAvx512();

// The fastest passes that may run here (Util/ProcessorFeatures.h). The arithmetic is the same
// in every set (no fused multiply-add), so the results are too.
template <typename T>
RadixFourPasses<T> RadixFourPassesBest()
{
    if (Util::HasAvx512())
    {
        const RadixFourPasses<T> avx512 = RadixFourPassesAvx512<T>();
        if (avx512.pRadix4Rows != nullptr)
            return avx512;
    }
    if (Util::HasAvx2())
    {
        const RadixFourPasses<T> avx2 = RadixFourPassesAvx2<T>();
        if (avx2.pRadix4Rows != nullptr)
            return avx2;
    }
    return RadixFourPassesPlain<T>();
}
} // namespace IPP
