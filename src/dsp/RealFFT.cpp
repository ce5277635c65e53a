/*
 * Holds a float FFT state and a work buffer that SetSize frees and allocates again for each new
 * size, while both transforms run on that state.
 */
#include "dsp/RealFFT.h"

#include <cstddef>

namespace DSP
{
RealFFT::~RealFFT()
{
    Release();
}

void RealFFT::Release()
{
    delete[] m_pWork;
    // The nulls let SetSize and the destructor release again without a double free.
    m_pWork = nullptr;
    IPP::FFTFreeFloat(m_pState);
    m_pState = nullptr;
}

void RealFFT::SetSize(int32_t iSize)
{
    Release();
    m_iSize = iSize;
    int32_t iOrder = 1;
    // A size of 1000 stops at order 10, which is 1024 points.
    while (iOrder < 30 && (int64_t(1) << iOrder) < iSize)
        ++iOrder;
    IPP::FFTInitAllocFloat(&m_pState, iOrder);
    int32_t iBytes = 0;
    IPP::FFTGetBufSizeFloat(m_pState, &iBytes);
    m_pWork = new uint8_t[static_cast<size_t>(iBytes > 0 ? iBytes : 0)];
}

void RealFFT::Forward(const float* pSrc, float* pDst)
{
    IPP::FFTForwardFloat(pSrc, pDst, m_pState);
}

void RealFFT::Inverse(const float* pSrc, float* pDst)
{
    IPP::FFTInverseFloat(pSrc, pDst, m_pState);
}
} // namespace DSP
