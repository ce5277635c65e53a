#pragma once

#include <cstdint>

// The FFT layer: the library's one way to a Fourier transform. A state per size and kind is
// made by an init function, freed by its free function and passed last to the transforms.
//
// Every size is a power of two, n = 2^order. Every forward transform is the unnormalised DFT
// X[m] = sum_t x[t] e^(-2 pi i m t / n); every inverse is scaled by 1/n, so a forward followed
// by an inverse returns the input.
//
// Real spectra use the n + 2 layout: bins 0 .. n/2 as (re, im) pairs; the forward writes the
// imaginary parts of bins 0 and n/2 as 0 and the inverse ignores them. For n = 1 the layout is
// the single bin 0.
//
// Interleaved complex arrays hold n values as 2n elements (re, im); split complex arrays are
// two arrays of n. Source and destination are always distinct arrays and the source is left
// as it was. Lengths are the caller's to get right.
//
// Creation allocates (never on the audio thread); the transforms allocate nothing and
// evaluate no trigonometric function. A transform writes work buffers inside its state, so a
// state serves one thread at a time; distinct states are independent. A null state makes
// a transform do nothing.
namespace IPP
{
struct FFTState_Float;                      // real, float
struct FFTState_Double;                     // real, double
struct FFTState_Complex_Float_Interleaved;  // complex float, interleaved (re, im)
struct FFTState_Complex_Double_Interleaved; // complex double, interleaved
struct FFTState_Complex_Float_Split;        // complex float, separate re and im arrays
struct FFTState_Complex_Double_Split;       // complex double, separate arrays

struct Complex_Float
{
    float re;
    float im;
};

// Init functions write a new state of size 2^order through ppState. A null ppState or an
// order outside 1 .. 30 does nothing, leaving *ppState as it was.
// Free functions accept null.
// Buffer-size functions write 0: the transforms keep their work areas in the state.

void FFTInitAllocFloat(FFTState_Float** ppState, int32_t iOrder);
void FFTFreeFloat(FFTState_Float* pState);
void FFTGetBufSizeFloat(const FFTState_Float* pState, int32_t* pSize);
// n real samples to n + 2 values.
void FFTForwardFloat(const float* pSrc, float* pDst, FFTState_Float* pState);
// n + 2 values to n real samples.
void FFTInverseFloat(const float* pSrc, float* pDst, FFTState_Float* pState);

void FFTInitAllocDouble(FFTState_Double** ppState, int32_t iOrder);
void FFTFreeDouble(FFTState_Double* pState);
void FFTGetBufSizeDouble(const FFTState_Double* pState, int32_t* pSize);
void FFTForwardDouble(const double* pSrc, double* pDst, FFTState_Double* pState);
void FFTInverseDouble(const double* pSrc, double* pDst, FFTState_Double* pState);

void FFTInitAllocComplexFloat(FFTState_Complex_Float_Interleaved** ppState, int32_t iOrder);
void FFTFreeComplexFloat(FFTState_Complex_Float_Interleaved* pState);
void FFTGetBufSizeComplexFloat(const FFTState_Complex_Float_Interleaved* pState, int32_t* pSize);
void FFTForwardComplexFloat(const float* pSrc, float* pDst, FFTState_Complex_Float_Interleaved* pState);
void FFTInverseComplexFloat(const float* pSrc, float* pDst, FFTState_Complex_Float_Interleaved* pState);

void FFTInitAllocComplexDouble(FFTState_Complex_Double_Interleaved** ppState, int32_t iOrder);
void FFTFreeComplexDouble(FFTState_Complex_Double_Interleaved* pState);
void FFTGetBufSizeComplexDouble(const FFTState_Complex_Double_Interleaved* pState, int32_t* pSize);
void FFTForwardComplexDouble(const double* pSrc, double* pDst, FFTState_Complex_Double_Interleaved* pState);
void FFTInverseComplexDouble(const double* pSrc, double* pDst, FFTState_Complex_Double_Interleaved* pState);

void FFTInitAllocSplitFloat(FFTState_Complex_Float_Split** ppState, int32_t iOrder);
void FFTFreeSplitFloat(FFTState_Complex_Float_Split* pState);
void FFTGetBufSizeSplitFloat(const FFTState_Complex_Float_Split* pState, int32_t* pSize);
void FFTForwardSplitFloat(const float* pSrcRe, const float* pSrcIm, float* pDstRe, float* pDstIm,
                          FFTState_Complex_Float_Split* pState);
void FFTInverseSplitFloat(const float* pSrcRe, const float* pSrcIm, float* pDstRe, float* pDstIm,
                          FFTState_Complex_Float_Split* pState);

void FFTInitAllocSplitDouble(FFTState_Complex_Double_Split** ppState, int32_t iOrder);
void FFTFreeSplitDouble(FFTState_Complex_Double_Split* pState);
void FFTGetBufSizeSplitDouble(const FFTState_Complex_Double_Split* pState, int32_t* pSize);
void FFTForwardSplitDouble(const double* pSrcRe, const double* pSrcIm, double* pDstRe, double* pDstIm,
                           FFTState_Complex_Double_Split* pState);
void FFTInverseSplitDouble(const double* pSrcRe, const double* pSrcIm, double* pDstRe, double* pDstIm,
                           FFTState_Complex_Double_Split* pState);

// The real transforms also take the holder's work buffer, which they do not need.
inline void FFTForwardFloat(const float* pSrc, float* pDst, FFTState_Float* pState, uint8_t*)
{
    FFTForwardFloat(pSrc, pDst, pState);
}
inline void FFTInverseFloat(const float* pSrc, float* pDst, FFTState_Float* pState, uint8_t*)
{
    FFTInverseFloat(pSrc, pDst, pState);
}
inline void FFTForwardDouble(const double* pSrc, double* pDst, FFTState_Double* pState, uint8_t*)
{
    FFTForwardDouble(pSrc, pDst, pState);
}
inline void FFTInverseDouble(const double* pSrc, double* pDst, FFTState_Double* pState, uint8_t*)
{
    FFTInverseDouble(pSrc, pDst, pState);
}

// True when a state of this order runs on the radix-2 transform (dsp/GenericFFT.h) rather
// than the faster radix-4 one (dsp/FastRealFFT.h, dsp/RadixFourFFT.h): order 1 only, since
// the faster one serves every larger order. Both give the same layouts and scaling.
bool FFTNeedsGeneric(int32_t iOrder);

// The size 2^order of a state (0 for null).
uint32_t FFTGetSize(const FFTState_Float* pState);
uint32_t FFTGetSize(const FFTState_Double* pState);
uint32_t FFTGetSize(const FFTState_Complex_Float_Interleaved* pState);
uint32_t FFTGetSize(const FFTState_Complex_Double_Interleaved* pState);
uint32_t FFTGetSize(const FFTState_Complex_Float_Split* pState);
uint32_t FFTGetSize(const FFTState_Complex_Double_Split* pState);

// One name per operation for every kind, for code written over the kinds (FFTImpl).
inline void FFTInitAlloc(FFTState_Float** pp, int32_t k)
{
    FFTInitAllocFloat(pp, k);
}
inline void FFTInitAlloc(FFTState_Double** pp, int32_t k)
{
    FFTInitAllocDouble(pp, k);
}
inline void FFTInitAlloc(FFTState_Complex_Float_Interleaved** pp, int32_t k)
{
    FFTInitAllocComplexFloat(pp, k);
}
inline void FFTInitAlloc(FFTState_Complex_Double_Interleaved** pp, int32_t k)
{
    FFTInitAllocComplexDouble(pp, k);
}
inline void FFTInitAlloc(FFTState_Complex_Float_Split** pp, int32_t k)
{
    FFTInitAllocSplitFloat(pp, k);
}
inline void FFTInitAlloc(FFTState_Complex_Double_Split** pp, int32_t k)
{
    FFTInitAllocSplitDouble(pp, k);
}
inline void FFTFree(FFTState_Float* p)
{
    FFTFreeFloat(p);
}
inline void FFTFree(FFTState_Double* p)
{
    FFTFreeDouble(p);
}
inline void FFTFree(FFTState_Complex_Float_Interleaved* p)
{
    FFTFreeComplexFloat(p);
}
inline void FFTFree(FFTState_Complex_Double_Interleaved* p)
{
    FFTFreeComplexDouble(p);
}
inline void FFTFree(FFTState_Complex_Float_Split* p)
{
    FFTFreeSplitFloat(p);
}
inline void FFTFree(FFTState_Complex_Double_Split* p)
{
    FFTFreeSplitDouble(p);
}
inline void FFTGetBufSize(const FFTState_Float* p, int32_t* s)
{
    FFTGetBufSizeFloat(p, s);
}
inline void FFTGetBufSize(const FFTState_Double* p, int32_t* s)
{
    FFTGetBufSizeDouble(p, s);
}
inline void FFTGetBufSize(const FFTState_Complex_Float_Interleaved* p, int32_t* s)
{
    FFTGetBufSizeComplexFloat(p, s);
}
inline void FFTGetBufSize(const FFTState_Complex_Double_Interleaved* p, int32_t* s)
{
    FFTGetBufSizeComplexDouble(p, s);
}
inline void FFTGetBufSize(const FFTState_Complex_Float_Split* p, int32_t* s)
{
    FFTGetBufSizeSplitFloat(p, s);
}
inline void FFTGetBufSize(const FFTState_Complex_Double_Split* p, int32_t* s)
{
    FFTGetBufSizeSplitDouble(p, s);
}
} // namespace IPP
