#pragma once

#include "dsp/FFT.h"

#include <cstddef>
#include <cstdint>

namespace IPP
{
// Owns one FFT state of the kind State, made for an order (size 2^order), and its work
// buffer. Users pass m_pState (and m_pWork where asked) to the transform functions of
// dsp/FFT.h. An order the init function refuses (0 or below) leaves m_pState null, on which
// the transforms do nothing. Made and destroyed off the audio thread.
template <typename State, typename T>
class FFTImpl
{
public:
    explicit FFTImpl(int32_t iOrder) : m_iOrder(iOrder)
    {
        FFTInitAlloc(&m_pState, iOrder);
        int32_t iSize = 0;
        FFTGetBufSize(m_pState, &iSize);
        if (iSize > 0)
            m_pWork = new uint8_t[static_cast<size_t>(iSize)];
    }

    virtual ~FFTImpl()
    {
        FFTFree(m_pState);
        delete[] m_pWork;
    }

    FFTImpl(const FFTImpl&) = delete;
    FFTImpl& operator=(const FFTImpl&) = delete;

    int32_t m_iOrder;
    State* m_pState = nullptr;
    uint8_t* m_pWork = nullptr;
};
} // namespace IPP

namespace DSP
{
template <typename T>
class FFTImpl;

// The real double FFT holder, made for a size rather than an order: the transform size is
// the next power of two at or above it (order 0, so no state, for a size of 0 or 1).
template <>
class FFTImpl<double> : public IPP::FFTImpl<IPP::FFTState_Double, double>
{
public:
    explicit FFTImpl(uint32_t uSize) : IPP::FFTImpl<IPP::FFTState_Double, double>(OrderFor(uSize)) {}

    static int32_t OrderFor(uint32_t uSize)
    {
        int32_t iOrder = 0;
        while ((uint64_t(1) << iOrder) < uSize)
            ++iOrder;
        return iOrder;
    }
};
} // namespace DSP
