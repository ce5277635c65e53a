#pragma once

#include "dsp/FFT.h"

#include <cstdint>

namespace DSP
{
// A real float FFT whose size can be changed: the transform size is the next power of two at
// or above the size asked for, and at least 2. Spectra use the n + 2 layout of dsp/FFT.h.
// SetSize allocates (never on the audio thread); Forward and Inverse do not, and do nothing
// before the first SetSize. One owner, one thread at a time.
class RealFFT
{
public:
    RealFFT() = default;
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    void SetSize(int32_t iSize);
    // The size last asked for, not rounded.
    int32_t GetSize() const { return m_iSize; }
    // The transform size (0 before SetSize).
    uint32_t GetTransformSize() const { return IPP::FFTGetSize(m_pState); }

    // n real samples to n + 2 values, and back.
    void Forward(const float* pSrc, float* pDst);
    void Inverse(const float* pSrc, float* pDst);

private:
    void Release();

    int32_t m_iSize = 0;
    IPP::FFTState_Float* m_pState = nullptr;
    uint8_t* m_pWork = nullptr;
};
} // namespace DSP
