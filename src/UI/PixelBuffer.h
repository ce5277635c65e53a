#pragma once

#include <cstdint>

#include "UI/Size.h"
#include "Util/SharedArray.h"

namespace UI
{
// A drawing surface of 32-bit 0xTTRRGGBB pixels: the frame's off-screen buffer, a font's
// glyph bitmap, a widget's scratch picture. Pixel (x, y) is GetData()[y * GetStride() + x];
// the stride is the width rounded up to a multiple of 16. The pixels of a new buffer are 0,
// so no stray heap bytes reach a screenshot. A negative width or height allocates nothing
// (null data, stride 0).
// UI thread only.
class PixelBuffer
{
public:
    explicit PixelBuffer(const Size& size);
    ~PixelBuffer() = default;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // Width rounded up to the next multiple of 16 (0 stays 0).
    static int32_t RoundStride(int32_t iWidth) noexcept;

    int32_t GetWidth() const noexcept { return m_iWidth; }
    int32_t GetHeight() const noexcept { return m_iHeight; }
    Size GetSize() const noexcept { return {m_iWidth, m_iHeight}; }
    int32_t GetStride() const noexcept { return m_iStride; }
    uint32_t* GetData() const noexcept { return m_pData; }
    const SharedArray<uint32_t>& GetPixels() const noexcept { return m_pixels; }

private:
    int32_t m_iWidth;
    int32_t m_iHeight;
    SharedArray<uint32_t> m_pixels;
    uint32_t* m_pData = nullptr;
    int32_t m_iStride = 0;
};
} // namespace UI
