#include "UI/PngDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

namespace UI
{
namespace
{
// Deflate turns at most about 1032 bytes out of each byte it reads: image data that would
// need more than this many times the file's bytes cannot be in the file.
constexpr uint64_t kMaxInflateRatio = 1040;

// The ancillary chunks the decoder has no use for. libpng skips them without reading
// them into memory, whatever length they declare; tRNS stays, for transparency.
constexpr png_byte kIgnoredChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                      "sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";

// The heap use of one decoding: every block of it is allocated through here, so that the
// decoder can tell what a file cost in any build.
struct HeapUse
{
    size_t uHeld = 0;
    size_t uPeakHeld = 0;
    size_t uLargest = 0;

    void Add(size_t uBytes) noexcept
    {
        uHeld += uBytes;
        uPeakHeld = std::max(uPeakHeld, uHeld);
        uLargest = std::max(uLargest, uBytes);
    }
    void Remove(size_t uBytes) noexcept { uHeld -= uBytes; }
};

// libpng's blocks carry their size in front, so that freeing one can count it off.
constexpr size_t kBlockHeader = alignof(std::max_align_t);

png_voidp AllocateForPng(png_structp png, png_alloc_size_t uBytes)
{
    if (uBytes > SIZE_MAX - kBlockHeader)
        return nullptr;
    auto* p = static_cast<unsigned char*>(std::malloc(uBytes + kBlockHeader));
    if (!p)
        return nullptr;
    std::memcpy(p, &uBytes, sizeof uBytes);
    static_cast<HeapUse*>(png_get_mem_ptr(png))->Add(uBytes);
    return p + kBlockHeader;
}

void FreeForPng(png_structp png, png_voidp pBlock)
{
    if (!pBlock)
        return;
    unsigned char* p = static_cast<unsigned char*>(pBlock) - kBlockHeader;
    size_t uBytes = 0;
    std::memcpy(&uBytes, p, sizeof uBytes);
    static_cast<HeapUse*>(png_get_mem_ptr(png))->Remove(uBytes);
    std::free(p);
}

// The decoder's own vectors, counted in the same record.
template <typename T>
struct CountingAllocator
{
    using value_type = T;

    explicit CountingAllocator(HeapUse* p) noexcept : pUse(p) {}
    template <typename U>
    CountingAllocator(const CountingAllocator<U>& other) noexcept : pUse(other.pUse)
    {
    }
    T* allocate(size_t n)
    {
        T* p = std::allocator<T>().allocate(n);
        pUse->Add(n * sizeof(T));
        return p;
    }
    void deallocate(T* p, size_t n) noexcept
    {
        pUse->Remove(n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const CountingAllocator<U>& other) const noexcept
    {
        return pUse == other.pUse;
    }

    HeapUse* pUse;
};

template <typename T>
using CountedVector = std::vector<T, CountingAllocator<T>>;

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

// Kept silent: libpng would print its warnings on stderr.
void OnWarning(png_structp, png_const_charp) {}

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
            pOut[x] =
                uint32_t(p[4 * x]) << 16 | uint32_t(p[4 * x + 1]) << 8 | p[4 * x + 2] | uint32_t(p[4 * x + 3]) << 24;
            break;
        default:
            pOut[x] = 0;
            break;
        }
    }
}

// What the read leaves for the image: the converted pixels, row after row.
struct DecodedPixels
{
    explicit DecodedPixels(HeapUse* pUse)
        : pixels(CountingAllocator<uint32_t>(pUse))
        , row(CountingAllocator<png_byte>(pUse))
        , interlaced(CountingAllocator<png_byte>(pUse))
        , interlacedRows(CountingAllocator<png_bytep>(pUse))
    {
    }

    CountedVector<uint32_t> pixels;
    CountedVector<png_byte> row;
    CountedVector<png_byte> interlaced;
    CountedVector<png_bytep> interlacedRows;
    png_uint_32 uWidth = 0;
    png_uint_32 uHeight = 0;
};

// Runs libpng over the source; false on any error. Only plain data live in this frame
// (the vectors are the caller's), so libpng's long jump out of an error skips no
// destructor.
bool ReadPixels(png_structp png, png_infop info, MemorySource* pSource, DecodedPixels* pOut)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, kMaxPngDimension, kMaxPngDimension);
    // A chunk can hold no more than the file: a declared length beyond that is refused
    // before anything is allocated for it.
    png_set_chunk_malloc_max(png, std::max<png_alloc_size_t>(pSource->uSize, 1));
    png_set_chunk_cache_max(png, 64);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, int(sizeof kIgnoredChunks / 5));
    png_set_read_fn(png, pSource, ReadFromMemory);
    png_read_info(png, info);

    const png_uint_32 uWidth = png_get_image_width(png, info);
    const png_uint_32 uHeight = png_get_image_height(png, info);
    const uint64_t uPixels = uint64_t(uWidth) * uHeight;
    if (uWidth == 0 || uHeight == 0 || uPixels > kMaxPngPixels)
        return false;
    // The filtered rows as stored: each row's filter byte and samples. More than the file
    // could inflate to means a header that lies about the data behind it.
    const uint64_t uStoredBytes = uint64_t(uHeight) * (1 + uint64_t(png_get_rowbytes(png, info)));
    if (uStoredBytes > kMaxInflateRatio * pSource->uSize)
        return false;

    png_set_expand(png);
    png_set_scale_16(png);
    png_set_invert_alpha(png);
    const int iPasses = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int iColourType = png_get_bit_depth(png, info) == 8 ? png_get_color_type(png, info) : -1;
    const size_t uRowBytes = png_get_rowbytes(png, info);

    pOut->uWidth = uWidth;
    pOut->uHeight = uHeight;
    if (iPasses > 1)
    {
        // Interlaced rows fill in over seven passes, so all of them are needed at once;
        // the bound above keeps them within what the file can really hold.
        pOut->interlaced.resize(uRowBytes * uHeight);
        pOut->interlacedRows.resize(uHeight);
        for (png_uint_32 y = 0; y < uHeight; ++y)
            pOut->interlacedRows[y] = pOut->interlaced.data() + uRowBytes * y;
        png_read_image(png, pOut->interlacedRows.data());
        pOut->pixels.resize(size_t(uPixels));
        for (png_uint_32 y = 0; y < uHeight; ++y)
            ConvertRow(pOut->interlacedRows[y], pOut->pixels.data() + size_t(y) * uWidth, uWidth, iColourType);
    }
    else
    {
        // Row by row as the data arrive: a file cut short or lying about its height costs
        // only the rows it really holds.
        pOut->row.resize(uRowBytes);
        for (png_uint_32 y = 0; y < uHeight; ++y)
        {
            png_read_row(png, pOut->row.data(), nullptr);
            // Room grows by doubling, never beyond the whole image.
            const size_t uNeeded = size_t(y + 1) * uWidth;
            if (uNeeded > pOut->pixels.capacity())
                pOut->pixels.reserve(std::min<size_t>(std::max(uNeeded, 2 * pOut->pixels.capacity()), size_t(uPixels)));
            pOut->pixels.resize(uNeeded);
            ConvertRow(pOut->row.data(), pOut->pixels.data() + size_t(y) * uWidth, uWidth, iColourType);
        }
    }
    png_read_end(png, nullptr);
    return true;
}
} // namespace

Image DecodePng(uint32_t uSize, const void* pData, PngDecodeCost& cost)
{
    cost = PngDecodeCost{};
    if (!pData || uSize == 0)
        return Image();
    // Declared first, so that it outlives every block counted in it.
    HeapUse use;
    struct Report
    {
        const HeapUse& use;
        PngDecodeCost& cost;
        ~Report() { cost = PngDecodeCost{use.uLargest, use.uPeakHeld}; }
    } report{use, cost};

    png_structp png =
        png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, &use, AllocateForPng, FreeForPng);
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
    } release{&png, &info};

    MemorySource source{static_cast<const uint8_t*>(pData), uSize, 0};
    DecodedPixels decoded(&use);
    if (!ReadPixels(png, info, &source, &decoded))
        return Image();

    // The image is made while the decoded pixels are still held: both count at once.
    use.Add(size_t(decoded.uWidth) * decoded.uHeight * sizeof(uint32_t));
    Image image = Image::Create(Size(int32_t(decoded.uWidth), int32_t(decoded.uHeight)));
    bool bTransparent = false;
    for (png_uint_32 y = 0; y < decoded.uHeight; ++y)
    {
        const uint32_t* pRow = decoded.pixels.data() + size_t(y) * decoded.uWidth;
        std::copy(pRow, pRow + decoded.uWidth, image->Row(int32_t(y)));
        for (png_uint_32 x = 0; x < decoded.uWidth && !bTransparent; ++x)
            bTransparent = (pRow[x] >> 24) != 0;
    }
    image->hasTransparency = bTransparent;
    return image;
}

Image DecodePng(uint32_t uSize, const void* pData)
{
    PngDecodeCost cost;
    return DecodePng(uSize, pData, cost);
}

Image DecodePngFromMemory(uint32_t uSize, const void* pData)
{
    return DecodePng(uSize, pData);
}

uint64_t PngHeaderPixels(uint32_t uSize, const void* pData)
{
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    if (pBytes == nullptr || uSize < kPngHeaderBytes || std::memcmp(pBytes, kSignature, sizeof kSignature) != 0)
        return 0;
    const auto word = [pBytes](uint32_t u) {
        return uint32_t(pBytes[u]) << 24 | uint32_t(pBytes[u + 1]) << 16 | uint32_t(pBytes[u + 2]) << 8 |
               uint32_t(pBytes[u + 3]);
    };
    return uint64_t(word(16)) * word(20);
}
} // namespace UI
