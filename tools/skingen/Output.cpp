/*
 * Turns canvases into PNG bytes, packs named byte blocks into a zip archive and writes bytes to
 * disk. Both encoders work in memory: libpng appends through AppendPng, and minizip treats a
 * ZipSink as its file through the callback functions. Errors from the libraries or the file stream
 * come out as std::runtime_error, after the library handles have been released.
 */
#include "Output.h"

#include <minizip/zip.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace SkinGen
{
namespace
{
void AppendPng(png_structp pPng, png_bytep pData, png_size_t uLength)
{
    // The io pointer is the vector that EncodePng registers with png_set_write_fn.
    auto* pOut = static_cast<Bytes*>(png_get_io_ptr(pPng));
    pOut->insert(pOut->end(), pData, pData + uLength);
}

// minizip writes through these into a byte vector; it seeks back to patch local headers.
struct ZipSink
{
    Bytes bytes;
    // The next read or write starts here; it can lie before the end after a seek back.
    uint64_t uPosition = 0;
};

voidpf ZCALLBACK OpenSink(voidpf pOpaque, const char*, int)
{
    // The opaque pointer is the ZipSink itself, so it becomes the stream handed to the other
    // callbacks. The file name plays no part.
    return pOpaque;
}

uLong ZCALLBACK WriteSink(voidpf, voidpf pStream, const void* pData, uLong uCount)
{
    auto* pSink = static_cast<ZipSink*>(pStream);
    const uint64_t uEnd = pSink->uPosition + uCount;
    // The vector grows only when the write passes its end. With 100 bytes and position 14, writing
    // 12 bytes patches 14 to 25 and the size stays 100.
    if (uEnd > pSink->bytes.size())
        pSink->bytes.resize(uEnd);
    std::memcpy(pSink->bytes.data() + pSink->uPosition, pData, uCount);
    pSink->uPosition = uEnd;
    return uCount;
}

uLong ZCALLBACK ReadSink(voidpf, voidpf pStream, void* pData, uLong uCount)
{
    auto* pSink = static_cast<ZipSink*>(pStream);
    const uint64_t uLeft = pSink->bytes.size() - pSink->uPosition;
    // A read is cut to what is left: with 100 bytes and position 90, a request for 20 gives 10.
    const uint64_t uTake = uCount < uLeft ? uCount : uLeft;
    std::memcpy(pData, pSink->bytes.data() + pSink->uPosition, uTake);
    pSink->uPosition += uTake;
    return static_cast<uLong>(uTake);
}

long ZCALLBACK TellSink(voidpf, voidpf pStream)
{
    return static_cast<long>(static_cast<ZipSink*>(pStream)->uPosition);
}

long ZCALLBACK SeekSink(voidpf, voidpf pStream, uLong uOffset, int iOrigin)
{
    auto* pSink = static_cast<ZipSink*>(pStream);
    if (iOrigin == ZLIB_FILEFUNC_SEEK_SET)
        pSink->uPosition = uOffset;
    else if (iOrigin == ZLIB_FILEFUNC_SEEK_CUR)
        pSink->uPosition += uOffset;
    else
        pSink->uPosition = pSink->bytes.size() + uOffset;
    return 0;
}

int ZCALLBACK CloseSink(voidpf, voidpf)
{
    // Nothing to release, as ZipArchive owns the sink and still needs its bytes after the close.
    return 0;
}

int ZCALLBACK ErrorSink(voidpf, voidpf)
{
    return 0;
}
} // namespace

Bytes EncodePng(const Canvas& canvas)
{
    Bytes out;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng != nullptr ? png_create_info_struct(pPng) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero, so
    // later failures also end in the cleanup and throw below. When a struct could not be created,
    // the first test skips setjmp.
    if (pInfo == nullptr || setjmp(png_jmpbuf(pPng)))
    {
        png_destroy_write_struct(&pPng, &pInfo);
        throw std::runtime_error("cannot encode a PNG");
    }
    png_set_write_fn(pPng, &out, AppendPng, nullptr);
    png_set_compression_level(pPng, 9);
    png_set_IHDR(pPng, pInfo, static_cast<png_uint_32>(canvas.Width()), static_cast<png_uint_32>(canvas.Height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(pPng, pInfo);
    // Four bytes per pixel, rows stored one after another without padding.
    const size_t uStride = static_cast<size_t>(canvas.Width()) * 4;
    for (int y = 0; y < canvas.Height(); ++y)
        png_write_row(pPng, const_cast<png_bytep>(canvas.Pixels().data() + uStride * static_cast<size_t>(y)));
    png_write_end(pPng, nullptr);
    png_destroy_write_struct(&pPng, &pInfo);
    return out;
}

Bytes ZipArchive(const std::map<std::string, Bytes>& entries)
{
    ZipSink sink;
    zlib_filefunc_def functions{OpenSink, ReadSink, WriteSink, TellSink, SeekSink, CloseSink, ErrorSink, &sink};
    zipFile hZip = zipOpen2("", APPEND_STATUS_CREATE, nullptr, &functions);
    if (hZip == nullptr)
        throw std::runtime_error("cannot start a zip archive");
    for (const auto& [strName, data] : entries)
    {
        // The zeroed dosDate makes minizip take the date from tmz_date, where months count from 0
        // and days from 1. A clock time here would make equal entries give different archives.
        zip_fileinfo info{};
        info.tmz_date.tm_mday = 1;
        info.tmz_date.tm_mon = 0;
        info.tmz_date.tm_year = 1980;
        if (zipOpenNewFileInZip(hZip, strName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_BEST_COMPRESSION) != ZIP_OK ||
            zipWriteInFileInZip(hZip, data.data(), static_cast<unsigned>(data.size())) != ZIP_OK ||
            zipCloseFileInZip(hZip) != ZIP_OK)
        {
            // Closing frees minizip's handle before the exception leaves; its result no longer
            // matters.
            zipClose(hZip, nullptr);
            throw std::runtime_error("cannot add " + strName + " to a zip archive");
        }
    }
    // The central directory is written by this call, so the sink's bytes form a complete archive
    // only afterwards.
    if (zipClose(hZip, nullptr) != ZIP_OK)
        throw std::runtime_error("cannot finish a zip archive");
    return sink.bytes;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state and turns the write into a no-op, so
    // this one test covers both.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}
} // namespace SkinGen
