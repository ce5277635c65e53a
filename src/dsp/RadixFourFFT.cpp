#include "dsp/RadixFourFFT.h"

#include "dsp/Math.h"

#include <cstring>

namespace IPP
{
namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;
} // namespace

template <typename T>
void RadixFourFFT<T>::Init(uint32_t n, const RadixFourPasses<T>* pPasses)
{
    m_uSize = n;
    m_kernels = pPasses != nullptr ? *pPasses : RadixFourPassesBest<T>();
    m_passes.clear();
    m_twiddles.clear();
    uint32_t uLog2 = 0;
    while ((uint64_t(1) << uLog2) < n)
        ++uLog2;

    uint32_t uSpan = 1;
    if (uLog2 % 2 == 1) {
        uSpan = 2;
        m_passes.push_back({2, uSpan, m_twiddles.size()});
        m_twiddles.push_back(T(1)); // w^0 re
        m_twiddles.push_back(T(0)); // w^0 im
    }
    while (uSpan < n) {
        uSpan *= 4;
        const uint32_t uQuarter = uSpan / 4;
        const size_t uOffset = m_twiddles.size();
        m_passes.push_back({4, uSpan, uOffset});
        m_twiddles.resize(uOffset + 6 * static_cast<size_t>(uQuarter));
        T* tw = m_twiddles.data() + uOffset;
        for (uint32_t j = 0; j < uQuarter; ++j) {
            for (uint32_t p = 1; p <= 3; ++p) {
                const double angle = kTwoPi * static_cast<double>(p * j) / static_cast<double>(uSpan);
                tw[(2 * (p - 1)) * uQuarter + j] = static_cast<T>(DSP::Math::Cos(angle));
                tw[(2 * (p - 1) + 1) * uQuarter + j] = static_cast<T>(-DSP::Math::Sin(angle));
            }
        }
    }
    m_scratchRe.assign(n, T(0));
    m_scratchIm.assign(n, T(0));
}

template <typename T>
void RadixFourFFT<T>::Forward(const T* pInRe, const T* pInIm, T* pOutRe, T* pOutIm)
{
    const uint32_t n = m_uSize;
    const size_t uPasses = m_passes.size();
    if (uPasses == 0) {
        if (n == 1) {
            pOutRe[0] = pInRe[0];
            pOutIm[0] = pInIm[0];
        }
        return;
    }

    // Passes alternate between the scratch pair and the output so that the last one lands
    // in the output.
    const T* srcR = pInRe;
    const T* srcI = pInIm;
    for (size_t p = 0; p < uPasses; ++p) {
        const bool bToOutput = (uPasses - 1 - p) % 2 == 0;
        T* dstR = bToOutput ? pOutRe : m_scratchRe.data();
        T* dstI = bToOutput ? pOutIm : m_scratchIm.data();
        const Pass& pass = m_passes[p];
        const T* tw = m_twiddles.data() + pass.uTwiddles;
        if (pass.uRadix == 2)
            m_kernels.pRadix2(n, pass.uSpan, srcR, srcI, dstR, dstI, tw, tw + pass.uSpan / 2);
        else if (pass.uSpan == n)
            m_kernels.pRadix4Last(n, srcR, srcI, dstR, dstI, tw);
        else
            m_kernels.pRadix4Rows(n, pass.uSpan, srcR, srcI, dstR, dstI, tw);
        srcR = dstR;
        srcI = dstI;
    }
}

template class RadixFourFFT<float>;
template class RadixFourFFT<double>;
} // namespace IPP
