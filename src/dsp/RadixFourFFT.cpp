/*
 * Plans and runs complex FFTs of power-of-two size in single or double precision. Init turns the
 * size into a list of passes with one shared twiddle table and sizes two scratch pairs. Transform
 * then walks that list, calling kernels through the function table chosen in Init, so Init has to
 * come first. Sizes below 8 bypass the kernels and go through TransformSmall. The scratch arrays
 * are overwritten by each larger transform and carry nothing from one call to the next.
 */
#include "dsp/RadixFourFFT.h"

#include "dsp/Math.h"

#include <utility>

namespace IPP
{
namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;

// pB is read for the split layout alone; pair layouts take both parts from pA. Element 3 sits at
// indices 6 and 7, imaginary part first when swapped.
template <typename T>
void Get(const T* pA, const T* pB, RadixFourLayout layout, size_t k, T& re, T& im)
{
    if (layout == kRadixFourSplit)
    {
        re = pA[k];
        im = pB[k];
    }
    else if (layout == kRadixFourInterleaved)
    {
        re = pA[2 * k];
        im = pA[2 * k + 1];
    }
    else
    {
        im = pA[2 * k];
        re = pA[2 * k + 1];
    }
}

template <typename T>
void Put(T* pA, T* pB, RadixFourLayout layout, size_t k, T re, T im)
{
    if (layout == kRadixFourSplit)
    {
        pA[k] = re;
        pB[k] = im;
    }
    else if (layout == kRadixFourInterleaved)
    {
        pA[2 * k] = re;
        pA[2 * k + 1] = im;
    }
    else
    {
        pA[2 * k] = im;
        pA[2 * k + 1] = re;
    }
}
} // namespace

template <typename T>
void RadixFourFFT<T>::Init(uint32_t n, const RadixFourPasses<T>* pPasses)
{
    m_uSize = n;
    // The set is copied, so the caller's table need not outlive this call.
    m_kernels = pPasses != nullptr ? *pPasses : RadixFourPassesBest<T>();
    m_passes.clear();
    m_twiddles.clear();
    uint32_t uLog2 = 0;
    while ((uint64_t(1) << uLog2) < n)
        ++uLog2;

    // An odd order spends its factor of two first, leaving radix 4 for the rest: 32 gives spans 2,
    // 8, 32 and 64 gives 4, 16, 64. Size 1 gets no pass at all.
    uint32_t uSpan = 1;
    if (uLog2 % 2 == 1)
    {
        uSpan = 2;
        m_passes.push_back({2, uSpan, 0});
    }
    while (uSpan < n)
    {
        uSpan *= 4;
        const uint32_t uQuarter = uSpan / 4;
        const size_t uOffset = m_twiddles.size();
        // Passes keep an offset, not a pointer, because the resize below can move the table.
        m_passes.push_back({4, uSpan, uOffset});
        if (m_passes.size() == 1)
            continue; // the first pass has no twiddles
        m_twiddles.resize(uOffset + 6 * static_cast<size_t>(uQuarter));
        T* tw = m_twiddles.data() + uOffset;
        for (uint32_t j = 0; j < uQuarter; ++j)
        {
            for (uint32_t p = 1; p <= 3; ++p)
            {
                // Angles are computed in double for float tables too, so each entry is rounded
                // once. For span 16, p = 2, j = 1 the angle is pi/4, stored as 0.7071 at index 9
                // and -0.7071 at index 13.
                const double angle = kTwoPi * static_cast<double>(p * j) / static_cast<double>(uSpan);
                tw[(2 * (p - 1)) * uQuarter + j] = static_cast<T>(DSP::Math::Cos(angle));
                tw[(2 * (p - 1) + 1) * uQuarter + j] = static_cast<T>(-DSP::Math::Sin(angle));
            }
        }
    }
    m_aRe.assign(n, T(0));
    m_aIm.assign(n, T(0));
    m_bRe.assign(n, T(0));
    m_bIm.assign(n, T(0));
}

template <typename T>
void RadixFourFFT<T>::Transform(const T* pInA, const T* pInB, RadixFourLayout inLayout, T* pOutA, T* pOutB,
                                RadixFourLayout outLayout, T fScale)
{
    const uint32_t n = m_uSize;
    // From 8 up there are at least two passes, so the first and last are distinct and m_passes[1]
    // exists.
    if (n < 8)
    {
        TransformSmall(pInA, pInB, inLayout, pOutA, pOutB, outLayout, fScale);
        return;
    }

    // First pass from the input into scratch A, middle passes between the scratch pairs, the
    // last one into the output. Where the set has fused pairs of passes, the first pass takes
    // the next pass with it, and the last pass the one before it.
    const size_t uPasses = m_passes.size();
    const T* tw = m_twiddles.data();
    size_t uFirstMiddle = 1;
    // Using both fused pairs takes four passes, so the threshold must lie above 64, which has only
    // three; 128 has four.
    const bool bPairs = n >= m_kernels.uPairMinSize;
    const auto pFirstPair =
        m_passes[0].uRadix == 2 ? m_kernels.pRadix2And4First[inLayout] : m_kernels.pRadix4And4First[inLayout];
    if (bPairs && pFirstPair != nullptr)
    {
        pFirstPair(n, pInA, pInB, m_aRe.data(), m_aIm.data(), tw + m_passes[1].uTwiddles);
        uFirstMiddle = 2;
    }
    else if (m_passes[0].uRadix == 2)
        m_kernels.pRadix2First[inLayout](n, pInA, pInB, m_aRe.data(), m_aIm.data());
    else
        m_kernels.pRadix4First[inLayout](n, pInA, pInB, m_aRe.data(), m_aIm.data());
    const size_t uScaled = fScale != T(1) ? 1 : 0;
    const bool bLastPair = bPairs && m_kernels.pRadix4LastPair[outLayout][uScaled] != nullptr;
    const size_t uEndMiddle = bLastPair ? uPasses - 2 : uPasses - 1;
    T* srcR = m_aRe.data();
    T* srcI = m_aIm.data();
    T* dstR = m_bRe.data();
    T* dstI = m_bIm.data();
    for (size_t p = uFirstMiddle; p < uEndMiddle; ++p)
    {
        const Pass& pass = m_passes[p];
        m_kernels.pRadix4Rows(n, pass.uSpan, srcR, srcI, dstR, dstI, tw + pass.uTwiddles);
        // After the swap src holds the newest result, whichever scratch pair that is; with no
        // middle pass it stays scratch A.
        std::swap(srcR, dstR);
        std::swap(srcI, dstI);
    }
    const T* lastTw = tw + m_passes[uPasses - 1].uTwiddles;
    if (bLastPair)
        m_kernels.pRadix4LastPair[outLayout][uScaled](n, srcR, srcI, pOutA, pOutB, tw + m_passes[uPasses - 2].uTwiddles,
                                                      lastTw, fScale);
    else
        m_kernels.pRadix4Last[outLayout][uScaled](n, srcR, srcI, pOutA, pOutB, lastTw, fScale);
}

// Sizes 1, 2 and 4, written out.
template <typename T>
void RadixFourFFT<T>::TransformSmall(const T* pInA, const T* pInB, RadixFourLayout inLayout, T* pOutA, T* pOutB,
                                     RadixFourLayout outLayout, T fScale)
{
    const uint32_t n = m_uSize;
    T re[4] = {}, im[4] = {};
    for (uint32_t k = 0; k < n; ++k)
        Get(pInA, pInB, inLayout, k, re[k], im[k]);
    T outRe[4] = {re[0], 0, 0, 0}, outIm[4] = {im[0], 0, 0, 0};
    if (n == 2)
    {
        outRe[0] = re[0] + re[1];
        outIm[0] = im[0] + im[1];
        outRe[1] = re[0] - re[1];
        outIm[1] = im[0] - im[1];
    }
    else if (n == 4)
    {
        const T t0r = re[0] + re[2], t0i = im[0] + im[2];
        const T t1r = re[0] - re[2], t1i = im[0] - im[2];
        const T t2r = re[1] + re[3], t2i = im[1] + im[3];
        const T t3r = re[1] - re[3], t3i = im[1] - im[3];
        outRe[0] = t0r + t2r;
        outIm[0] = t0i + t2i;
        // Multiplying t3 by -i turns (r, i) into (i, -r), hence the crossed parts. Input 0, 1, 0,
        // 0 gives 1, -i, -1, i.
        outRe[1] = t1r + t3i;
        outIm[1] = t1i - t3r;
        outRe[2] = t0r - t2r;
        outIm[2] = t0i - t2i;
        outRe[3] = t1r - t3i;
        outIm[3] = t1i + t3r;
    }
    for (uint32_t k = 0; k < n; ++k)
        Put(pOutA, pOutB, outLayout, k, outRe[k] * fScale, outIm[k] * fScale);
}

// The member templates are defined in this file, so another element type needs its own
// instantiation here.
template class RadixFourFFT<float>;
template class RadixFourFFT<double>;
} // namespace IPP
