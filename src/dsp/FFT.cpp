#include "dsp/FFT.h"

#include "dsp/GenericFFT.h"
#include <cstring>

#include <memory>
#include <type_traits>

namespace IPP
{
namespace
{
enum class Mode { kReal, kComplex };

// What every state kind holds: its order and size and the transform engine that serves it.
template <typename T, Mode M>
struct StateData
{
    uint32_t uOrder = 0;
    uint32_t uSize = 0;
    std::unique_ptr<GenericFFT<T>> pGeneric;
};

constexpr int32_t kMaxOrder = 30;

template <typename State>
void InitState(State** ppState, int32_t iOrder, Mode mode)
{
    if (ppState == nullptr || iOrder <= 0 || iOrder > kMaxOrder)
        return;
    auto pState = std::make_unique<State>();
    pState->uOrder = static_cast<uint32_t>(iOrder);
    pState->uSize = uint32_t(1) << iOrder;
    pState->pGeneric = std::make_unique<std::remove_reference_t<decltype(*pState->pGeneric)>>();
    bool bOk = false; // size 1 and 2 report false and still work
    pState->pGeneric->Init(bOk, mode == Mode::kReal ? 0 : 1, pState->uSize);
    *ppState = pState.release();
}

template <typename State>
void GetBufSize(const State*, int32_t* pSize)
{
    if (pSize != nullptr)
        *pSize = 0;
}

template <typename T, typename State>
void ForwardReal(const T* pSrc, T* pDst, State* pState)
{
    if (pState == nullptr)
        return;
    pState->pGeneric->ForwardReal(pSrc, pDst);
}

template <typename T, typename State>
void InverseReal(const T* pSrc, T* pDst, State* pState)
{
    if (pState == nullptr)
        return;
    pState->pGeneric->InverseReal(pSrc, pDst);
}

template <typename T, typename State>
void ForwardInterleaved(const T* pSrc, T* pDst, State* pState)
{
    if (pState == nullptr)
        return;
    const uint32_t n = pState->uSize;
    std::memcpy(pDst, pSrc, 2 * static_cast<size_t>(n) * sizeof(T));
    pState->pGeneric->Forward(pDst);
}

template <typename T, typename State>
void InverseInterleaved(const T* pSrc, T* pDst, State* pState)
{
    if (pState == nullptr)
        return;
    const uint32_t n = pState->uSize;
    // The conjugate of the forward of the conjugate, scaled by 1/n.
    for (uint32_t i = 0; i < n; ++i) {
        pDst[2 * i] = pSrc[2 * i];
        pDst[2 * i + 1] = -pSrc[2 * i + 1];
    }
    pState->pGeneric->Forward(pDst);
    const T r = T(1) / static_cast<T>(n);
    const T rNeg = -r;
    for (uint32_t i = 0; i < n; ++i) {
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
    std::memcpy(pDstRe, pSrcRe, static_cast<size_t>(n) * sizeof(T));
    std::memcpy(pDstIm, pSrcIm, static_cast<size_t>(n) * sizeof(T));
    pState->pGeneric->InverseSplit(pDstRe, pDstIm);
}

template <typename State>
uint32_t SizeOf(const State* pState)
{
    return pState == nullptr ? 0 : pState->uSize;
}
} // namespace

struct FFTState_Float : StateData<float, Mode::kReal> {};
struct FFTState_Double : StateData<double, Mode::kReal> {};
struct FFTState_Complex_Float_Interleaved : StateData<float, Mode::kComplex> {};
struct FFTState_Complex_Double_Interleaved : StateData<double, Mode::kComplex> {};
struct FFTState_Complex_Float_Split : StateData<float, Mode::kComplex> {};
struct FFTState_Complex_Double_Split : StateData<double, Mode::kComplex> {};

bool FFTNeedsGeneric(int32_t iOrder)
{
    return static_cast<uint32_t>(iOrder - 2) > 11u;
}

void FFTInitAllocFloat(FFTState_Float** pp, int32_t k) { InitState(pp, k, Mode::kReal); }
void FFTFreeFloat(FFTState_Float* p) { delete p; }
void FFTGetBufSizeFloat(const FFTState_Float* p, int32_t* s) { GetBufSize(p, s); }
void FFTForwardFloat(const float* pSrc, float* pDst, FFTState_Float* p) { ForwardReal(pSrc, pDst, p); }
void FFTInverseFloat(const float* pSrc, float* pDst, FFTState_Float* p) { InverseReal(pSrc, pDst, p); }

void FFTInitAllocDouble(FFTState_Double** pp, int32_t k) { InitState(pp, k, Mode::kReal); }
void FFTFreeDouble(FFTState_Double* p) { delete p; }
void FFTGetBufSizeDouble(const FFTState_Double* p, int32_t* s) { GetBufSize(p, s); }
void FFTForwardDouble(const double* pSrc, double* pDst, FFTState_Double* p) { ForwardReal(pSrc, pDst, p); }
void FFTInverseDouble(const double* pSrc, double* pDst, FFTState_Double* p) { InverseReal(pSrc, pDst, p); }

void FFTInitAllocComplexFloat(FFTState_Complex_Float_Interleaved** pp, int32_t k)
{
    InitState(pp, k, Mode::kComplex);
}
void FFTFreeComplexFloat(FFTState_Complex_Float_Interleaved* p) { delete p; }
void FFTGetBufSizeComplexFloat(const FFTState_Complex_Float_Interleaved* p, int32_t* s) { GetBufSize(p, s); }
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
void FFTFreeComplexDouble(FFTState_Complex_Double_Interleaved* p) { delete p; }
void FFTGetBufSizeComplexDouble(const FFTState_Complex_Double_Interleaved* p, int32_t* s) { GetBufSize(p, s); }
void FFTForwardComplexDouble(const double* pSrc, double* pDst, FFTState_Complex_Double_Interleaved* p)
{
    ForwardInterleaved(pSrc, pDst, p);
}
void FFTInverseComplexDouble(const double* pSrc, double* pDst, FFTState_Complex_Double_Interleaved* p)
{
    InverseInterleaved(pSrc, pDst, p);
}

void FFTInitAllocSplitFloat(FFTState_Complex_Float_Split** pp, int32_t k) { InitState(pp, k, Mode::kComplex); }
void FFTFreeSplitFloat(FFTState_Complex_Float_Split* p) { delete p; }
void FFTGetBufSizeSplitFloat(const FFTState_Complex_Float_Split* p, int32_t* s) { GetBufSize(p, s); }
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

void FFTInitAllocSplitDouble(FFTState_Complex_Double_Split** pp, int32_t k) { InitState(pp, k, Mode::kComplex); }
void FFTFreeSplitDouble(FFTState_Complex_Double_Split* p) { delete p; }
void FFTGetBufSizeSplitDouble(const FFTState_Complex_Double_Split* p, int32_t* s) { GetBufSize(p, s); }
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

uint32_t FFTGetSize(const FFTState_Float* p) { return SizeOf(p); }
uint32_t FFTGetSize(const FFTState_Double* p) { return SizeOf(p); }
uint32_t FFTGetSize(const FFTState_Complex_Float_Interleaved* p) { return SizeOf(p); }
uint32_t FFTGetSize(const FFTState_Complex_Double_Interleaved* p) { return SizeOf(p); }
uint32_t FFTGetSize(const FFTState_Complex_Float_Split* p) { return SizeOf(p); }
uint32_t FFTGetSize(const FFTState_Complex_Double_Split* p) { return SizeOf(p); }
} // namespace IPP
