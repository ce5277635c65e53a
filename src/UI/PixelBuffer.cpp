/*
 * Allocates zeroed pixel rows padded to the rounded stride; with zero height the stride is still
 * set but the data stays null.
 */
#include "UI/PixelBuffer.h"

#include <cstddef>

namespace UI
{
PixelBuffer::PixelBuffer(const Size& size) : m_iWidth(size.width), m_iHeight(size.height)
{
    if (m_iWidth < 0 || m_iHeight < 0)
        return;
    m_iStride = RoundStride(m_iWidth);
    const size_t uCount = size_t(m_iStride) * size_t(m_iHeight);
    if (uCount == 0)
        return;
    m_pixels.Reset(new uint32_t[uCount]());
    m_pData = m_pixels.Get();
}

int32_t PixelBuffer::RoundStride(int32_t iWidth) noexcept
{
    if (iWidth % 16 == 0)
        return iWidth;
    // For 17: 17 - 1 + 16 = 32.
    return iWidth - iWidth % 16 + 16;
}
} // namespace UI
