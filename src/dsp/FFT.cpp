/*
 * Dispatches each Fourier transform call to one of two engines that is fixed when the state is
 * made. An init function builds a state for its order and stores in it either the radix-2 engine
 * or the faster one for its kind. The exported functions are thin typed wrappers over the
 * templates in the unnamed namespace, which test the state for null, then look at pGeneric to pick
 * the path. The templates also even out the engines' differences, copying input where the radix-2
 * engine works in place and getting complex inverses out of forward transforms. A state must be
 * made before use and goes back through the free function of its own kind.
 */
#include "dsp/FFT.h"

#include "dsp/FastRealFFT.h"
#include "dsp/GenericFFT.h"
#include "dsp/RadixFourFFT.h"
#include <cstring>

#include <memory>
#include <type_traits>
#include <vector>

namespace IPP
{
namespace
{
// Picks the engine family inside InitState. The value passed there must agree with the M of the
// state's base, because the real transforms reach for pFastReal and the complex ones for
// pFastComplex without checking either.
enum class Mode
{
    kReal,
    kComplex
};

// What every state kind holds: its order and size and the transform engine that serves it,
// either the radix-2 transform (pGeneric) or the faster one (a real engine for the real
// kinds, a complex one for the complex kinds).
template <typename T, Mode M>
struct StateData
{
    using Value = T;
    uint32_t uOrder = 0;
    uint32_t uSize = 0;
    // InitState sets exactly one of these three. The transforms test pGeneric alone and take a
    // null there to mean that the fast engine of their kind exists.
    std::unique_ptr<GenericFFT<T>> pGeneric;
    std::unique_ptr<FastRealFFT<T>> pFastReal;
    std::unique_ptr<RadixFourFFT<T>> pFastComplex;
};

// At order 30, n is 1073741824 and the last interleaved index, 2n - 1, is 2147483647, so the
// uint32_t sizes and loop indices still hold it.
constexpr int32_t kMaxOrder = 30;

template <typename State>
void InitState(State** ppState, int32_t iOrder, Mode mode)
{
    // The range test has to come before the shift below, which is undefined for a negative order
    // or one of 32 and more.
    if (ppState == nullptr || iOrder <= 0 || iOrder > kMaxOrder)
        return;
    // The state stays in a unique_ptr until it is complete, so an allocation that throws frees it
    // and leaves *ppState unchanged. The final release overwrites *ppState without freeing what it
    // held; a caller reusing a pointer frees the old state first.
    auto pState = std::make_unique<State>();
    pState->uOrder = static_cast<uint32_t>(iOrder);
    const uint32_t n = uint32_t(1) << iOrder;
    pState->uSize = n;
    using T = typename State::Value;
    if (FFTNeedsGeneric(iOrder))
    {
        pState->pGeneric = std::make_unique<GenericFFT<T>>();
        bool bOk = false; // size 2 reports false and still works
        pState->pGeneric->Init(bOk, mode == Mode::kReal ? 0 : 1, n);
    }
    else if (mode == Mode::kReal)
    {
        pState->pFastReal = std::make_unique<FastRealFFT<T>>();
        pState->pFastReal->Init(n);
    }
    else
    {
        pState->pFastComplex = std::make_unique<RadixFourFFT<T>>();
        pState->pFastComplex->Init(n);
    }
    *ppState = pState.release();
}

// Does not look at the state, so 0 is written for a null one too, and the IPP::FFTImpl holder then
// allocates no work buffer.
template <typename State>
void GetBufSize(const State*, int32_t* pSize)
{
    if (pSize != nullptr)
        *pSize = 0;
}

// Samples 3, 1 at order 1 give the n + 2 = 4 values 4, 0, 2, 0, so pDst needs two elements more
// than pSrc.
template <typename T, typename State>
void ForwardReal(const T* pSrc, T* pDst, State* pState)
{
    if (pState == nullptr)
        return;
    if (pState->pGeneric)
        pState->pGeneric->ForwardReal(pSrc, pDst);
    else
        pState->pFastReal->Forward(pSrc, pDst);
}

template <typename T, typename State>
void InverseReal(const T* pSrc, T* pDst, State* pState)
{
    if (pState == nullptr)
        return;
    if (pState->pGeneric)
        pState->pGeneric->InverseReal(pSrc, pDst);
    else
        pState->pFastReal->Inverse(pSrc, pDst);
}

template <typename T, typename State>
void ForwardInterleaved(const T* pSrc, T* pDst, State* pState)
{
    if (pState == nullptr)
        return;
    const uint32_t n = pState->uSize;
    if (pState->pGeneric)
    {
        // The radix-2 engine transforms in place, so the 2n values are copied first and pSrc stays
        // intact. memcpy needs the two arrays not to overlap.
        std::memcpy(pDst, pSrc, 2 * static_cast<size_t>(n) * sizeof(T));
        pState->pGeneric->Forward(pDst);
        return;
    }
    pState->pFastComplex->Transform(pSrc, nullptr, kRadixFourInterleaved, pDst, nullptr, kRadixFourInterleaved, T(1));
}

template <typename T, typename State>
void InverseInterleaved(const T* pSrc, T* pDst, State* pState)
{
    if (pState == nullptr)
        return;
    const uint32_t n = pState->uSize;
    if (!pState->pGeneric)
    {
        // The inverse is the forward with real and imaginary parts swapped.
        pState->pFastComplex->Transform(pSrc, nullptr, kRadixFourInterleavedSwapped, pDst, nullptr,
                                        kRadixFourInterleavedSwapped, T(1) / static_cast<T>(n));
        return;
    }
    // The conjugate of the forward of the conjugate, scaled by 1/n.
    for (uint32_t i = 0; i < n; ++i)
    {
        // Worked for n = 2: the spectrum (4, 2), (2, 0) is conjugated to (4, -2), (2, 0), the
        // forward gives (6, -2), (2, -2), and scaling by 0.5 and -0.5 returns (3, 1), (1, 1).
        pDst[2 * i] = pSrc[2 * i];
        pDst[2 * i + 1] = -pSrc[2 * i + 1];
    }
    pState->pGeneric->Forward(pDst);
    const T r = T(1) / static_cast<T>(n);
    // The negative factor does the closing conjugation and the scaling of the imaginary parts in
    // one multiplication.
    const T rNeg = -r;
    for (uint32_t i = 0; i < n; ++i)
    {
        pDst[2 * i] = pDst[2 * i] * r;
        pDst[2 * i + 1] = pDst[2 * i + 1] * rNeg;
    }
}

template <typename T, typename State>
void ForwardSplit(const T* pSrcRe, const T* pSrcIm, T* pDstRe, T* pDstIm, State* pState)
{
    if (pState == nullptr)
        return;
    const uint32_t n = pState->uSize;
    if (!pState->pGeneric)
    {
        pState->pFastComplex->Forward(pSrcRe, pSrcIm, pDstRe, pDstIm);
        return;
    }
    std::memcpy(pDstRe, pSrcRe, static_cast<size_t>(n) * sizeof(T));
    std::memcpy(pDstIm, pSrcIm, static_cast<size_t>(n) * sizeof(T));
    pState->pGeneric->ForwardSplit(pDstRe, pDstIm);
}

template <typename T, typename State>
void InverseSplit(const T* pSrcRe, const T* pSrcIm, T* pDstRe, T* pDstIm, State* pState)
{
    if (pState == nullptr)
        return;
    const uint32_t n = pState->uSize;
    if (!pState->pGeneric)
    {
        // Imaginary arrays are passed in the real places on both sides. This swap turns the
        // forward transform into the inverse, so both pairs must stay reversed together.
        pState->pFastComplex->Transform(pSrcIm, pSrcRe, kRadixFourSplit, pDstIm, pDstRe, kRadixFourSplit,
                                        T(1) / static_cast<T>(n));
        return;
    }
    std::memcpy(pDstRe, pSrcRe, static_cast<size_t>(n) * sizeof(T));
    std::memcpy(pDstIm, pSrcIm, static_cast<size_t>(n) * sizeof(T));
    // Nothing is scaled on this path, unlike the interleaved one: the 1/n is left to the engine's
    // own inverse.
    pState->pGeneric->InverseSplit(pDstRe, pDstIm);
}

template <typename State>
uint32_t SizeOf(const State* pState)
{
    return pState == nullptr ? 0 : pState->uSize;
}
} // namespace

// The state kinds are distinct structs, not aliases of StateData, because the header declares them
// as structs and overloads on them.
struct FFTState_Float : StateData<float, Mode::kReal>
{
};
struct FFTState_Double : StateData<double, Mode::kReal>
{
};
struct FFTState_Complex_Float_Interleaved : StateData<float, Mode::kComplex>
{
};
struct FFTState_Complex_Double_Interleaved : StateData<double, Mode::kComplex>
{
};
// Shares its base with the interleaved float kind; the separate type keeps a state from being
// passed to the transforms of the other layout.
struct FFTState_Complex_Float_Split : StateData<float, Mode::kComplex>
{
};
struct FFTState_Complex_Double_Split : StateData<double, Mode::kComplex>
{
};

// InitState has already refused orders of 0 and below when it asks, so among real states only
// order 1, size 2, gets true.
bool FFTNeedsGeneric(int32_t iOrder)
{
    return iOrder < 2;
}

void FFTInitAllocFloat(FFTState_Float** pp, int32_t k)
{
    InitState(pp, k, Mode::kReal);
}
// Deleting has to happen here, where the struct is complete, so that its unique_ptr members
// release the engine.
void FFTFreeFloat(FFTState_Float* p)
{
    delete p;
}
void FFTGetBufSizeFloat(const FFTState_Float* p, int32_t* s)
{
    GetBufSize(p, s);
}
void FFTForwardFloat(const float* pSrc, float* pDst, FFTState_Float* p)
{
    ForwardReal(pSrc, pDst, p);
}
void FFTInverseFloat(const float* pSrc, float* pDst, FFTState_Float* p)
{
    InverseReal(pSrc, pDst, p);
}

void FFTInitAllocDouble(FFTState_Double** pp, int32_t k)
{
    InitState(pp, k, Mode::kReal);
}
void FFTFreeDouble(FFTState_Double* p)
{
    delete p;
}
void FFTGetBufSizeDouble(const FFTState_Double* p, int32_t* s)
{
    GetBufSize(p, s);
}
void FFTForwardDouble(const double* pSrc, double* pDst, FFTState_Double* p)
{
    ForwardReal(pSrc, pDst, p);
}
void FFTInverseDouble(const double* pSrc, double* pDst, FFTState_Double* p)
{
    InverseReal(pSrc, pDst, p);
}

void FFTInitAllocComplexFloat(FFTState_Complex_Float_Interleaved** pp, int32_t k)
{
    InitState(pp, k, Mode::kComplex);
}
void FFTFreeComplexFloat(FFTState_Complex_Float_Interleaved* p)
{
    delete p;
}
void FFTGetBufSizeComplexFloat(const FFTState_Complex_Float_Interleaved* p, int32_t* s)
{
    GetBufSize(p, s);
}
void FFTForwardComplexFloat(const float* pSrc, float* pDst, FFTState_Complex_Float_Interleaved* p)
{
    ForwardInterleaved(pSrc, pDst, p);
}
void FFTInverseComplexFloat(const float* pSrc, float* pDst, FFTState_Complex_Float_Interleaved* p)
{
    InverseInterleaved(pSrc, pDst, p);
}

void FFTInitAllocComplexDouble(FFTState_Complex_Double_Interleaved** pp, int32_t k)
{
    InitState(pp, k, Mode::kComplex);
}
void FFTFreeComplexDouble(FFTState_Complex_Double_Interleaved* p)
{
    delete p;
}
void FFTGetBufSizeComplexDouble(const FFTState_Complex_Double_Interleaved* p, int32_t* s)
{
    GetBufSize(p, s);
}
void FFTForwardComplexDouble(const double* pSrc, double* pDst, FFTState_Complex_Double_Interleaved* p)
{
    ForwardInterleaved(pSrc, pDst, p);
}
void FFTInverseComplexDouble(const double* pSrc, double* pDst, FFTState_Complex_Double_Interleaved* p)
{
    InverseInterleaved(pSrc, pDst, p);
}

// Builds the same engines as the interleaved init; only the transforms called later differ in how
// they read and write the arrays.
void FFTInitAllocSplitFloat(FFTState_Complex_Float_Split** pp, int32_t k)
{
    InitState(pp, k, Mode::kComplex);
}
void FFTFreeSplitFloat(FFTState_Complex_Float_Split* p)
{
    delete p;
}
void FFTGetBufSizeSplitFloat(const FFTState_Complex_Float_Split* p, int32_t* s)
{
    GetBufSize(p, s);
}
void FFTForwardSplitFloat(const float* pSrcRe, const float* pSrcIm, float* pDstRe, float* pDstIm,
                          FFTState_Complex_Float_Split* p)
{
    ForwardSplit(pSrcRe, pSrcIm, pDstRe, pDstIm, p);
}
void FFTInverseSplitFloat(const float* pSrcRe, const float* pSrcIm, float* pDstRe, float* pDstIm,
                          FFTState_Complex_Float_Split* p)
{
    InverseSplit(pSrcRe, pSrcIm, pDstRe, pDstIm, p);
}

void FFTInitAllocSplitDouble(FFTState_Complex_Double_Split** pp, int32_t k)
{
    InitState(pp, k, Mode::kComplex);
}
void FFTFreeSplitDouble(FFTState_Complex_Double_Split* p)
{
    delete p;
}
void FFTGetBufSizeSplitDouble(const FFTState_Complex_Double_Split* p, int32_t* s)
{
    GetBufSize(p, s);
}
void FFTForwardSplitDouble(const double* pSrcRe, const double* pSrcIm, double* pDstRe, double* pDstIm,
                           FFTState_Complex_Double_Split* p)
{
    ForwardSplit(pSrcRe, pSrcIm, pDstRe, pDstIm, p);
}
void FFTInverseSplitDouble(const double* pSrcRe, const double* pSrcIm, double* pDstRe, double* pDstIm,
                           FFTState_Complex_Double_Split* p)
{
    InverseSplit(pSrcRe, pSrcIm, pDstRe, pDstIm, p);
}

// Gives the size stored at creation, which is 2^order: a state of order 10 returns 1024.
uint32_t FFTGetSize(const FFTState_Float* p)
{
    return SizeOf(p);
}
uint32_t FFTGetSize(const FFTState_Double* p)
{
    return SizeOf(p);
}
uint32_t FFTGetSize(const FFTState_Complex_Float_Interleaved* p)
{
    return SizeOf(p);
}
uint32_t FFTGetSize(const FFTState_Complex_Double_Interleaved* p)
{
    return SizeOf(p);
}
uint32_t FFTGetSize(const FFTState_Complex_Float_Split* p)
{
    return SizeOf(p);
}
uint32_t FFTGetSize(const FFTState_Complex_Double_Split* p)
{
    return SizeOf(p);
}
} // namespace IPP
