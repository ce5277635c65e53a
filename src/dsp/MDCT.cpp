#include "dsp/MDCT.h"

#include "dsp/FFTImpl.h"
#include "dsp/Math.h"

#include <memory>
#include <vector>

namespace IPP
{
namespace
{
using ComplexFFT = FFTImpl<FFTState_Complex_Float_Interleaved, Complex_Float>;

// Both directions are a fold (or unfold) around a DCT-IV of length N/2, which runs as a
// pre-twiddle, a complex FFT of N/4 points and a post-twiddle with the same angles
// phi_i = (i + 1/8) 2 pi / N.
struct MDCTData
{
    int32_t iLength = 0;
    std::unique_ptr<ComplexFFT> pFFT;
    std::vector<float> rotation; // N
    std::vector<float> fold;     // N
    std::vector<float> fftIn;    // N/4 complex values
    std::vector<float> fftOut;   // N/4 complex values
    std::vector<float> cosPhi;   // N/4
    std::vector<float> sinPhi;   // N/4
    float fRootN = 0.0f;
};

template <typename State>
void InitMDCT(State** ppState, int32_t iLength)
{
    if (ppState == nullptr || iLength < 8 || iLength > (1 << 28) || (iLength & (iLength - 1)) != 0)
        return;
    const int32_t iQuarter = iLength / 4;
    int32_t iOrder = 1;
    while ((1 << iOrder) < iQuarter)
        ++iOrder;

    auto pState = std::make_unique<State>();
    pState->iLength = iLength;
    pState->pFFT = std::make_unique<ComplexFFT>(iOrder);
    pState->rotation.assign(static_cast<size_t>(iLength), 0.0f);
    pState->fold.assign(static_cast<size_t>(iLength), 0.0f);
    pState->fftIn.assign(2 * static_cast<size_t>(iQuarter), 0.0f);
    pState->fftOut.assign(2 * static_cast<size_t>(iQuarter), 0.0f);
    pState->cosPhi.resize(static_cast<size_t>(iQuarter));
    pState->sinPhi.resize(static_cast<size_t>(iQuarter));
    const float fStep = static_cast<float>(6.283185307179586) / static_cast<float>(iLength);
    for (int32_t i = 0; i < iQuarter; ++i)
    {
        const float fPhi = (static_cast<float>(i) + 0.125f) * fStep;
        pState->cosPhi[i] = static_cast<float>(DSP::Math::Cos(fPhi));
        pState->sinPhi[i] = static_cast<float>(DSP::Math::Sin(fPhi));
    }
    pState->fRootN = static_cast<float>(DSP::Math::Sqrt(iLength));
    *ppState = pState.release();
}

// DCT-IV of the N/2 values v (given as a[i] = v[2i] * h and b[i] = v[N/2 - 1 - 2i] * h,
// already in fftIn as e^(-i phi) (a + i b)), scaled by fScale: out[2j] = Re, out[N/2-1-2j] = -Im.
void RunDctIV(MDCTData& s, float fScale, float* pOut)
{
    const int32_t q = s.iLength / 4;
    const int32_t half = s.iLength / 2;
    FFTForwardComplexFloat(s.fftIn.data(), s.fftOut.data(), s.pFFT->m_pState);
    for (int32_t j = 0; j < q; ++j)
    {
        const float zr = s.fftOut[2 * j], zi = s.fftOut[2 * j + 1];
        const float c = s.cosPhi[j], sn = s.sinPhi[j];
        const float re = (c * zr + sn * zi) * fScale;
        const float im = (c * zi - sn * zr) * fScale;
        pOut[2 * j] = re;
        pOut[half - 1 - 2 * j] = -im;
    }
}

void PreTwiddle(MDCTData& s, int32_t i, float a, float b)
{
    const float c = s.cosPhi[i], sn = s.sinPhi[i];
    s.fftIn[2 * i] = c * a + sn * b;
    s.fftIn[2 * i + 1] = c * b - sn * a;
}
} // namespace

struct MDCTForwardState : MDCTData
{
};
struct MDCTInverseState : MDCTData
{
};

void MDCTInitAllocForward(MDCTForwardState** pp, int32_t iLength)
{
    InitMDCT(pp, iLength);
}
void MDCTInitAllocInverse(MDCTInverseState** pp, int32_t iLength)
{
    InitMDCT(pp, iLength);
}
void MDCTFreeForward(MDCTForwardState* p)
{
    delete p;
}
void MDCTFreeInverse(MDCTInverseState* p)
{
    delete p;
}

void MDCTGetBufSizeForward(const MDCTForwardState*, int32_t* pSize)
{
    if (pSize != nullptr)
        *pSize = 1;
}

void MDCTGetBufSizeInverse(const MDCTInverseState*, int32_t* pSize)
{
    if (pSize != nullptr)
        *pSize = 1;
}

void MDCTForward(float* x, MDCTForwardState* pState)
{
    if (pState == nullptr)
        return;
    MDCTData& s = *pState;
    const int32_t n = s.iLength, q = n / 4, half = n / 2;

    // Rotate by N/4, negating what wraps around.
    float* u = s.rotation.data();
    for (int32_t i = 0; i < q; ++i)
        u[i] = -x[i + 3 * q];
    for (int32_t i = q; i < n; ++i)
        u[i] = x[i - q];

    // Fold N values into N/2 (v[i] = u[i] - u[N - 1 - i]), taken in the even/odd-mirrored
    // pairs the DCT-IV wants.
    for (int32_t i = 0; i < q; ++i)
    {
        const float a = (u[2 * i] - u[n - 1 - 2 * i]) * 0.5f;
        const float b = (u[half + 2 * i] - u[half - 1 - 2 * i]) * -0.5f;
        PreTwiddle(s, i, a, b);
    }
    RunDctIV(s, 2.0f / s.fRootN, x);
}

void MDCTInverse(float* y, MDCTInverseState* pState)
{
    if (pState == nullptr)
        return;
    MDCTData& s = *pState;
    const int32_t n = s.iLength, q = n / 4, half = n / 2;

    for (int32_t i = 0; i < q; ++i)
        PreTwiddle(s, i, y[2 * i] * 0.5f, y[half - 1 - 2 * i] * 0.5f);
    float* d = s.fold.data();
    RunDctIV(s, 8.0f / s.fRootN, d);

    // Unfold: g[i] = d[i] for i < N/2 and -d[N - 1 - i] above; then rotate back by N/4,
    // negating what wraps around.
    float* g = s.rotation.data();
    for (int32_t i = 0; i < half; ++i)
    {
        g[i] = d[i];
        g[n - 1 - i] = -d[i];
    }
    for (int32_t t = 0; t < 3 * q; ++t)
        y[t] = g[t + q];
    for (int32_t t = 3 * q; t < n; ++t)
        y[t] = -g[t - 3 * q];
}
} // namespace IPP
