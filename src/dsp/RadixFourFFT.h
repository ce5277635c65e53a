#pragma once

#include "dsp/RadixFourPasses.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace IPP
{
// Complex FFT for power-of-two sizes: self-sorting (Stockham) radix-4 passes, with a radix-2
// first pass when the order is odd. Between passes the data is split (separate real and
// imaginary arrays); every pass runs along contiguous rows or columns with its twiddles in a
// contiguous table, so the compiler vectorises the inner loops (for AVX2 too, chosen at run
// time), and no bit-reversal pass is needed. The first pass reads and the last pass writes
// the caller's layout directly.
//
// Forward computes the unnormalised DFT with e^(-2 pi i m t / n). The inverse direction is
// the same transform with real and imaginary parts swapped on both sides (a swapped
// interleaved layout, or the split arrays passed the other way round).
//
// Init allocates the twiddle tables and two scratch pairs; the transforms allocate nothing,
// write the scratch, and so serve one thread at a time.
template <typename T>
class RadixFourFFT
{
public:
    // n: a power of two, at least 1. The passes are the fastest set this processor runs unless
    // a set is given (the tests compare the sets).
    void Init(uint32_t n, const RadixFourPasses<T>* pPasses = nullptr);
    uint32_t Size() const { return m_uSize; }

    // Input in one layout, output in another, every output value multiplied by fScale.
    // An interleaved array is given as its first pointer (the second is ignored). Input and
    // output must not overlap; the input is left as it was.
    void Transform(const T* pInA, const T* pInB, RadixFourLayout inLayout, T* pOutA, T* pOutB,
                   RadixFourLayout outLayout, T fScale);

    // Split arrays in and out, unscaled.
    void Forward(const T* pInRe, const T* pInIm, T* pOutRe, T* pOutIm)
    {
        Transform(pInRe, pInIm, kRadixFourSplit, pOutRe, pOutIm, kRadixFourSplit, T(1));
    }

private:
    void TransformSmall(const T* pInA, const T* pInB, RadixFourLayout inLayout, T* pOutA, T* pOutB,
                        RadixFourLayout outLayout, T fScale);

    struct Pass
    {
        uint32_t uRadix;  // 2 or 4
        uint32_t uSpan;   // L: the length of the transforms this pass completes
        size_t uTwiddles; // offset of its twiddle table in m_twiddles
    };

    uint32_t m_uSize = 0;
    RadixFourPasses<T> m_kernels{};
    std::vector<Pass> m_passes;
    // Per radix-4 pass with L > 4, six arrays of L/4: w1 re, w1 im, w2 re, w2 im, w3 re,
    // w3 im, with w^p = e^(-2 pi i p j / L). The first pass needs none.
    std::vector<T> m_twiddles;
    std::vector<T> m_aRe, m_aIm, m_bRe, m_bIm;
};

extern template class RadixFourFFT<float>;
extern template class RadixFourFFT<double>;
} // namespace IPP
