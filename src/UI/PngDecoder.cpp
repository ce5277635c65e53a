#include "UI/PngDecoder.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace UI
{
namespace
{
// The bytes being decoded and how far libpng has read them.
struct MemorySource
{
    const uint8_t* pData;
    uint32_t uSize;
    uint32_t uPosition;
};

void ReadFromMemory(png_structp png, png_bytep pOut, png_size_t uCount)
{
    auto* pSource = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (uCount > pSource->uSize - pSource->uPosition)
        png_error(png, "pngReadFunction: Too many bytes requested");
    std::memcpy(pOut, pSource->pData + pSource->uPosition, uCount);
    pSource->uPosition += uint32_t(uCount);
}

// Errors end the decoding without a message; warnings are ignored.
[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// What a successful read leaves for the conversion (owned by the libpng structures).
struct DecodedRows
{
    png_bytepp ppRows = nullptr;
    png_uint_32 uWidth = 0;
    png_uint_32 uHeight = 0;
    int iColourType = 0;
    int iBitDepth = 0;
};

// Runs libpng over the source; false on any error. Only plain data lives in this frame, so
// libpng's long jump out of an error skips no destructor.
bool ReadRows(png_structp png, png_infop info, MemorySource* pSource, DecodedRows* pRows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, kMaxPngDimension, kMaxPngDimension);
    png_set_read_fn(png, pSource, ReadFromMemory);
    png_read_png(png, info,
                 PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_SCALE_16 | PNG_TRANSFORM_INVERT_ALPHA, nullptr);
    pRows->ppRows = png_get_rows(png, info);
    pRows->uWidth = png_get_image_width(png, info);
    pRows->uHeight = png_get_image_height(png, info);
    pRows->iColourType = png_get_color_type(png, info);
    pRows->iBitDepth = png_get_bit_depth(png, info);
    return true;
}

// One row of 8-bit samples into pixels; t is the inverted alpha libpng delivers.
void ConvertRow(const png_byte* p, uint32_t* pOut, png_uint_32 uWidth, int iColourType)
{
    for (png_uint_32 x = 0; x < uWidth; ++x)
    {
        switch (iColourType)
        {
        case PNG_COLOR_TYPE_GRAY:
            pOut[x] = uint32_t(p[x]) * 65793u;
            break;
        case PNG_COLOR_TYPE_RGB:
            pOut[x] = uint32_t(p[3 * x]) << 16 | uint32_t(p[3 * x + 1]) << 8 | p[3 * x + 2];
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            pOut[x] = uint32_t(p[2 * x]) * 65793u | uint32_t(p[2 * x + 1]) << 24;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            pOut[x] = uint32_t(p[4 * x]) << 16 | uint32_t(p[4 * x + 1]) << 8 | p[4 * x + 2] |
                      uint32_t(p[4 * x + 3]) << 24;
            break;
        default:
            pOut[x] = 0;
            break;
        }
    }
}
} // namespace

Image DecodePng(uint32_t uSize, const void* pData)
{
    if (!pData || uSize == 0)
        return Image();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return Image();
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Image();
    }
    struct Release
    {
        png_structp* pPng;
        png_infop* pInfo;
        ~Release() { png_destroy_read_struct(pPng, pInfo, nullptr); }
    } release {&png, &info};

    MemorySource source {static_cast<const uint8_t*>(pData), uSize, 0};
    DecodedRows rows;
    if (!ReadRows(png, info, &source, &rows) || !rows.ppRows || rows.uWidth == 0 || rows.uHeight == 0 ||
        rows.uWidth > kMaxPngDimension || rows.uHeight > kMaxPngDimension)
        return Image();

    Image image = Image::Create(Size(int32_t(rows.uWidth), int32_t(rows.uHeight)));
    const int iColourType = rows.iBitDepth == 8 ? rows.iColourType : -1;
    bool bTransparent = false;
    for (png_uint_32 y = 0; y < rows.uHeight; ++y)
    {
        uint32_t* pOut = image->Row(int32_t(y));
        ConvertRow(rows.ppRows[y], pOut, rows.uWidth, iColourType);
        for (png_uint_32 x = 0; x < rows.uWidth && !bTransparent; ++x)
            bTransparent = (pOut[x] >> 24) != 0;
    }
    image->hasTransparency = bTransparent;
    return image;
}

Image DecodePngFromMemory(uint32_t uSize, const void* pData)
{
    return DecodePng(uSize, pData);
}
} // namespace UI
