#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace IPP
{
// Radix-2 FFT for any power-of-two size, in float or double. It computes the transforms of
// the FFT layer (dsp/FFT.h): the unnormalised forward DFT X[m] = sum x[t] e^(-2 pi i m t / n)
// and the 1/n-scaled inverse; real spectra use the n + 2 layout (bins 0 .. n/2 as (re, im),
// the imaginary parts of bins 0 and n/2 written as 0 and ignored on input).
//
// Complex mode: iterative decimation in time with a swap table and a twiddle table.
// Real mode: a complex transform of half the size and a split step; the real inverse runs
// through the real forward by the Hartley identity.
//
// All tables and work arrays are made by Init; no transform allocates. The transforms write
// the object's work arrays, so one object serves one thread at a time. Sources and
// destinations are distinct arrays.
template <typename T>
class GenericFFT
{
public:
    enum Mode
    {
        kReal = 0,
        kComplex = 1
    };

    GenericFFT() = default;
    GenericFFT(const GenericFFT&) = delete;
    GenericFFT& operator=(const GenericFFT&) = delete;

    // Builds the tables for size n (a power of two). bOk becomes false for a complex
    // transform of size below 2 (nothing built) and for a real transform of size 2, whose
    // transforms need no tables and still work.
    void Init(bool& bOk, int iMode, uint32_t n);

    // Complex forward transform of n interleaved (re, im) values, in place.
    void Forward(T* pData);
    // n real samples to n + 2 values; n + 2 values to n real samples.
    void ForwardReal(const T* pSrc, T* pDst);
    void InverseReal(const T* pSrc, T* pDst);
    // Split-complex transforms in place on two arrays of n values.
    void ForwardSplit(T* pRe, T* pIm);
    void InverseSplit(T* pRe, T* pIm);

    uint32_t Size() const { return m_uSize; }

private:
    uint32_t m_uSize = 0;
    uint32_t m_uLog2 = 0;
    std::vector<int32_t> m_swapTable;
    std::vector<T> m_twiddles;              // interleaved (re, im)
    std::unique_ptr<GenericFFT<T>> m_pHalf; // real mode: complex transform of size n/2
    std::vector<T> m_work;                  // real mode: forward work area
    std::vector<T> m_spectrum;              // real mode: the inverse's intermediate spectrum
    std::vector<T> m_staging;               // complex mode: split-complex staging
};

// Writes the n - 1 entries of the swap table of size n (entry i holds the larger of i and
// i bit-reversed); nothing for n <= 1.
void FFTMakeSwapTable(int32_t* pTable, uint32_t n);

extern template class GenericFFT<float>;
extern template class GenericFFT<double>;
} // namespace IPP
