/*
 * Turns 32-bit pixels into 8-bit PNG data, either in a named file or as bytes in memory. Both
 * routes give libpng a FILE stream, so they share one path: EncodePixels unpacks the pixels into
 * packed byte rows, and Encode writes those rows. The public functions check pointer, size and
 * stride first, because the shared path does not test them again.
 */
#include "UI/PngEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <png.h>

#include "UI/PixelBuffer.h"

namespace UI
{
namespace
{
struct FileCloser
{
    void operator()(FILE* p) const noexcept { std::fclose(p); }
};

// libpng reports errors by longjmp; nothing with a destructor lives inside the guarded part.
bool Encode(FILE* pFile, const std::vector<png_bytep>& rows, const Size& size, bool bWithTransparency)
{
    // The null handlers leave libpng's own in place: an error is printed on stderr and then jumps
    // to the setjmp below.
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!pPng)
        return false;
    png_infop pInfo = png_create_info_struct(pPng);
    if (!pInfo)
    {
        png_destroy_write_struct(&pPng, nullptr);
        return false;
    }
    // Both pointers are set before this point and stay unchanged while a jump is possible, so
    // their values are still defined here and both structures can be freed.
    if (setjmp(png_jmpbuf(pPng)))
    {
        png_destroy_write_struct(&pPng, &pInfo);
        return false;
    }
    png_init_io(pPng, pFile);
    png_set_IHDR(pPng, pInfo, png_uint_32(size.width), png_uint_32(size.height), 8,
                 bWithTransparency ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(pPng, pInfo);
    png_write_image(pPng, const_cast<png_bytepp>(rows.data()));
    png_write_end(pPng, nullptr);
    png_destroy_write_struct(&pPng, &pInfo);
    return true;
}
} // namespace

namespace
{
// Writes the pixels as PNG to the open file.
bool EncodePixels(FILE* pFile, const uint32_t* pPixels, int32_t iStride, const Size& size, bool bWithTransparency)
{
    const size_t uChannels = bWithTransparency ? 4 : 3;
    // Encode gets only pointers into this buffer, so it must outlive that call.
    std::vector<uint8_t> bytes(size_t(size.width) * size_t(size.height) * uChannels);
    std::vector<png_bytep> rows(size_t(size.height));
    for (int32_t y = 0; y < size.height; ++y)
    {
        uint8_t* pOut = bytes.data() + size_t(y) * size_t(size.width) * uChannels;
        rows[size_t(y)] = pOut;
        // The stride counts pixels, not bytes; padding beyond the width is skipped.
        const uint32_t* pIn = pPixels + size_t(y) * size_t(iStride);
        for (int32_t x = 0; x < size.width; ++x)
        {
            // For example, 0x40FF8000 gives the bytes FF 80 00, and with transparency an alpha of
            // 255 - 64 = 191.
            const uint32_t p = pIn[x];
            *pOut++ = uint8_t(p >> 16);
            *pOut++ = uint8_t(p >> 8);
            *pOut++ = uint8_t(p);
            if (bWithTransparency)
                *pOut++ = uint8_t(255 - (p >> 24));
        }
    }
    return Encode(pFile, rows, size, bWithTransparency);
}
} // namespace

bool WritePngFile(const String& strPath, const uint32_t* pPixels, int32_t iStride, const Size& size,
                  bool bWithTransparency)
{
    if (!pPixels || size.width <= 0 || size.height <= 0 || iStride < size.width)
        return false;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(strPath.GetCString(), "wb"));
    if (!file)
        return false;
    if (!EncodePixels(file.get(), pPixels, iStride, size, bWithTransparency))
    {
        // Closes the file before the partial output is deleted.
        file.reset();
        std::remove(strPath.GetCString());
        return false;
    }
    // Buffered bytes can still fail to reach the disk, and FileCloser drops the result of fclose,
    // so the flush reports it.
    return std::fflush(file.get()) == 0;
}

std::vector<uint8_t> EncodePng(const uint32_t* pPixels, int32_t iStride, const Size& size, bool bWithTransparency)
{
    if (!pPixels || size.width <= 0 || size.height <= 0 || iStride < size.width)
        return {};
    char* pBuffer = nullptr;
    size_t uSize = 0;
    FILE* pFile = open_memstream(&pBuffer, &uSize);
    if (!pFile)
        return {};
    const bool bEncoded = EncodePixels(pFile, pPixels, iStride, size, bWithTransparency);
    // The stream sets pBuffer and uSize reliably only once flushed or closed, so closing must come
    // before the copy.
    const bool bClosed = std::fclose(pFile) == 0;
    std::vector<uint8_t> bytes;
    if (bEncoded && bClosed && pBuffer)
        bytes.assign(pBuffer, pBuffer + uSize);
    // The stream's buffer belongs to the caller, also after a failed encoding.
    std::free(pBuffer);
    return bytes;
}

bool WritePngFile(const String& strPath, const PixelBuffer& buffer, bool bWithTransparency)
{
    return WritePngFile(strPath, buffer.GetData(), buffer.GetStride(), buffer.GetSize(), bWithTransparency);
}
} // namespace UI
