#pragma once

#include "dsp/RadixFourPasses.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace IPP
{
// Complex FFT on split arrays (separate real and imaginary parts) for power-of-two sizes:
// self-sorting (Stockham) radix-4 passes, with one radix-2 pass first when the order is odd.
// Every pass runs over contiguous arrays with its twiddles in a contiguous table, so the
// compiler vectorises the inner loops; no bit-reversal pass is needed.
//
// Forward computes the unnormalised DFT with e^(-2 pi i m t / n). The inverse direction
// (e^(+...), also unscaled) is the forward with real and imaginary parts swapped on both
// sides: Forward(inIm, inRe, outIm, outRe).
//
// Init allocates the twiddle tables and a scratch pair; Forward allocates nothing, writes the
// scratch, and so serves one thread at a time.
template <typename T>
class RadixFourFFT
{
public:
    // n: a power of two, at least 1. The passes are the fastest set this processor runs unless
    // a set is given (the tests compare the sets).
    void Init(uint32_t n, const RadixFourPasses<T>* pPasses = nullptr);
    uint32_t Size() const { return m_uSize; }

    // Input and output must not overlap; the input is left as it was.
    void Forward(const T* pInRe, const T* pInIm, T* pOutRe, T* pOutIm);

private:
    struct Pass
    {
        uint32_t uRadix;  // 2 or 4
        uint32_t uSpan;   // L: the length of the transforms this pass completes
        size_t uTwiddles; // offset of its twiddle table in m_twiddles
    };

    uint32_t m_uSize = 0;
    RadixFourPasses<T> m_kernels{};
    std::vector<Pass> m_passes;
    // Per radix-4 pass, six arrays of L/4: w1 re, w1 im, w2 re, w2 im, w3 re, w3 im, with
    // w^p = e^(-2 pi i p j / L); per radix-2 pass two arrays of L/2.
    std::vector<T> m_twiddles;
    std::vector<T> m_scratchRe;
    std::vector<T> m_scratchIm;
};

extern template class RadixFourFFT<float>;
extern template class RadixFourFFT<double>;
} // namespace IPP
