// Typed writes through the streams against the plain operations they stand on, measured in
// the same run: 65,536 big-endian uint32 values into a file stream against fwrite of the same
// swapped words, and into a byte stream against appending the bytes to a vector.
#include "Util/ByteStream.h"
#include "Util/File.h"
#include "Util/FileStream.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace
{
// All four loops and their item counts use this one constant, so the items-per-second figures
// compare directly; one pass writes 65536 * 4 = 262144 bytes.
constexpr uint32_t kCount = 65536;

std::string TempFile()
{
    // Both file benchmarks write to this same path, so they share one filesystem.
    return (std::filesystem::temp_directory_path() / "tamboro-bench-streams.bin").string();
}

void FileStreamUInt32(benchmark::State& state)
{
    FilePath path(TempFile().c_str());
    for (auto _ : state)
    {
        Util::FileStream stream(path, Util::File::kOpenWrite);
        stream.SetByteOrder(Util::ByteOrderBigEndian);
        for (uint32_t i = 0; i < kCount; ++i)
            stream << i;
        // Opening and closing stay inside the timed loop, matching the fopen and fclose of the
        // reference.
        stream.Close();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void ReferenceFwriteUInt32(benchmark::State& state)
{
    std::string strPath = TempFile();
    for (auto _ : state)
    {
        std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
        for (uint32_t i = 0; i < kCount; ++i)
        {
            // On a little-endian machine the value 1 lies in memory as 01 00 00 00; swapped, it is
            // written as 00 00 00 01, which is big-endian order.
            uint32_t uSwapped = __builtin_bswap32(i);
            std::fwrite(&uSwapped, 1, 4, pFile);
        }
        // fclose flushes what stdio still buffers, so that cost is timed too.
        std::fclose(pFile);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void ByteStreamUInt32(benchmark::State& state)
{
    for (auto _ : state)
    {
        Util::ByteStream stream(kCount * 4);
        stream.SetByteOrder(Util::ByteOrderBigEndian);
        for (uint32_t i = 0; i < kCount; ++i)
            stream << i;
        benchmark::DoNotOptimize(stream.GetData().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void ReferenceVectorUInt32(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<uint8_t> data;
        // With the full size reserved, none of the inserts below reallocates.
        data.reserve(kCount * 4);
        for (uint32_t i = 0; i < kCount; ++i)
        {
            uint32_t uSwapped = __builtin_bswap32(i);
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&uSwapped);
            data.insert(data.end(), p, p + 4);
        }
        // Marks the buffer as used, so the compiler cannot drop the writes.
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
} // namespace

// Each stream benchmark is registered just before its reference, so the pairs sit together in the
// results.
BENCHMARK(FileStreamUInt32);
BENCHMARK(ReferenceFwriteUInt32);
BENCHMARK(ByteStreamUInt32);
BENCHMARK(ReferenceVectorUInt32);
