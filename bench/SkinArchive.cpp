// What reading a skin archive costs, against a reference measured in the same run:
//
//   BM_HeadersOfEntriesOfZeros   the PNG headers of 16 ".png" entries of 32 MB of zeros each (an
//                                archive of 0.5 MB): each read from its first inflated bytes
//                                (ours), against each inflated whole first (ref, as before)
//   BM_EveryEntryByName          every entry of an archive of 4,096 small entries (a skin's most)
//                                read by name: found through the reader's index (ours), against
//                                a walk along the list for each (ref, as before)
//   BM_SkinAtItsBounds           the built-in skin with 4,000 more small entries and one of 32 MB
//                                of zeros, loaded and its pictures read for decoding ahead
//                                (ours), against the built-in skin alone (ref)
//
// Each reports ours_ms and ref_ms (the mean of a run) and ref_over_ours, how many times ours the
// reference takes.

#include "UI/PngDecoder.h"
#include "Util/String.h"
#include "Util/ZipReader.h"
#include "drum/UI/Skin.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// One entry as a zip archive stores it: raw deflate data, the CRC-32 and size of what it
// inflates to.
struct PackedEntry
{
    std::string strName;
    std::vector<uint8_t> packed;
    uint32_t uCrc = 0;
    uint32_t uSize = 0;
};

PackedEntry Pack(const std::string& strName, const std::vector<uint8_t>& data)
{
    PackedEntry entry{strName, {}, uint32_t(crc32(0, data.data(), uInt(data.size()))), uint32_t(data.size())};
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    entry.packed.resize(deflateBound(&stream, uLong(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = entry.packed.data();
    stream.avail_out = uInt(entry.packed.size());
    deflate(&stream, Z_FINISH);
    entry.packed.resize(stream.total_out);
    deflateEnd(&stream);
    return entry;
}

void Put16(std::vector<uint8_t>& out, uint32_t u)
{
    out.push_back(uint8_t(u));
    out.push_back(uint8_t(u >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t u)
{
    Put16(out, u & 0xFFFF);
    Put16(out, u >> 16);
}

// A zip archive of the entries, in order (deflated, no extra fields, 1980-01-01).
std::vector<uint8_t> Archive(const std::vector<PackedEntry>& entries)
{
    std::vector<uint8_t> body;
    std::vector<uint8_t> directory;
    for (const PackedEntry& entry : entries)
    {
        const auto uOffset = uint32_t(body.size());
        for (std::vector<uint8_t>* pOut : {&body, &directory})
        {
            const bool bCentral = pOut == &directory;
            Put32(*pOut, bCentral ? 0x02014b50 : 0x04034b50);
            if (bCentral)
                Put16(*pOut, 20);
            for (uint32_t u : {20u, 0u, 8u, 0u, 0x21u})
                Put16(*pOut, u);
            for (uint32_t u : {entry.uCrc, uint32_t(entry.packed.size()), entry.uSize})
                Put32(*pOut, u);
            Put16(*pOut, uint32_t(entry.strName.size()));
            Put16(*pOut, 0);
            if (bCentral)
            {
                for (int i = 0; i < 3; ++i)
                    Put16(*pOut, 0);
                Put32(*pOut, 0);
                Put32(*pOut, uOffset);
            }
            pOut->insert(pOut->end(), entry.strName.begin(), entry.strName.end());
        }
        body.insert(body.end(), entry.packed.begin(), entry.packed.end());
    }
    const auto uDirectoryOffset = uint32_t(body.size());
    body.insert(body.end(), directory.begin(), directory.end());
    Put32(body, 0x06054b50);
    Put16(body, 0);
    Put16(body, 0);
    Put16(body, uint32_t(entries.size()));
    Put16(body, uint32_t(entries.size()));
    Put32(body, uint32_t(directory.size()));
    Put32(body, uDirectoryOffset);
    Put16(body, 0);
    return body;
}

// The same packed data under other names.
std::vector<PackedEntry> Named(const PackedEntry& entry, const char* pszFormat, uint32_t uCount)
{
    std::vector<PackedEntry> entries(uCount, entry);
    for (uint32_t u = 0; u < uCount; ++u)
    {
        char acName[64];
        std::snprintf(acName, sizeof acName, pszFormat, unsigned(u));
        entries[u].strName = acName;
    }
    return entries;
}

template <typename F>
double MeanMs(F&& fn, int iRuns)
{
    const auto start = Clock::now();
    for (int i = 0; i < iRuns; ++i)
        fn();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / iRuns;
}

template <typename Ours, typename Ref>
void Report(benchmark::State& state, Ours&& ours, Ref&& ref, int iRuns)
{
    for (auto _ : state)
        ours();
    const double dOurs = MeanMs(ours, iRuns);
    const double dRef = MeanMs(ref, iRuns);
    state.counters["ours_ms"] = dOurs;
    state.counters["ref_ms"] = dRef;
    state.counters["ref_over_ours"] = dRef / dOurs;
}

void BM_HeadersOfEntriesOfZeros(benchmark::State& state)
{
    const std::vector<uint8_t> archive = Archive(Named(Pack("", std::vector<uint8_t>(32u << 20)), "%03u.png", 16));
    Util::ZipReader reader(uint32_t(archive.size()), archive.data(), nullptr);
    std::vector<String> names;
    reader.GetFileNames(names);
    uint64_t uPixels = 0;
    std::vector<uint8_t> data;
    Report(
        state,
        [&] {
            for (const String& strName : names)
                if (reader.ReadFileStart(strName, UI::kPngHeaderBytes, data, false))
                    uPixels += UI::PngHeaderPixels(uint32_t(data.size()), data.data());
            benchmark::DoNotOptimize(uPixels);
        },
        [&] {
            for (const String& strName : names)
                if (reader.ReadFile(strName, data, false))
                    uPixels += UI::PngHeaderPixels(uint32_t(data.size()), data.data());
            benchmark::DoNotOptimize(uPixels);
        },
        2);
}
BENCHMARK(BM_HeadersOfEntriesOfZeros)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_EveryEntryByName(benchmark::State& state)
{
    const std::vector<uint8_t> archive = Archive(
        Named(Pack("", std::vector<uint8_t>(100, 'x')), "pictures/Image%04u.png", UI::Skin::kMaxArchiveEntries));
    Util::ZipReader reader(uint32_t(archive.size()), archive.data(), nullptr);
    std::vector<String> names;
    reader.GetFileNames(names);
    std::vector<uint8_t> data;
    Report(
        state,
        [&] {
            for (const String& strName : names)
                benchmark::DoNotOptimize(reader.ReadFile(strName, data, false));
        },
        [&] {
            // Each name found by comparing it, folded, with every listed one in turn.
            for (const String& strName : names)
                for (const String& strListed : names)
                    if (strListed.ToLower() == strName.ToLower())
                    {
                        benchmark::DoNotOptimize(reader.ReadFile(strListed, data, false));
                        break;
                    }
        },
        2);
}
BENCHMARK(BM_EveryEntryByName)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SkinAtItsBounds(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path builtIn = fs::path(TAMBORO_BINARY_DIR) / "generated/skin/skins/Default.tamboroskin";
    std::ifstream in(builtIn, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Util::ZipReader source(uint32_t(bytes.size()), bytes.data(), nullptr);
    std::vector<String> names;
    source.GetFileNames(names);
    std::vector<PackedEntry> entries;
    for (const String& strName : names)
    {
        std::vector<uint8_t> data;
        source.ReadFile(strName, data, true);
        entries.push_back(Pack(strName.GetCString(), data));
    }
    const std::vector<PackedEntry> extra = Named(Pack("", std::vector<uint8_t>(13, 'x')), "extra/%04u.png", 4000);
    entries.insert(entries.end(), extra.begin(), extra.end());
    entries.push_back(Pack("zeros.png", std::vector<uint8_t>(32u << 20)));
    const fs::path heavy = fs::temp_directory_path() / ("bench-skin-" + std::to_string(getpid()) + ".tamboroskin");
    const std::vector<uint8_t> archive = Archive(entries);
    std::ofstream(heavy, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));

    const auto load = [](const fs::path& path) {
        UI::Skin skin(String(path.c_str()), false);
        benchmark::DoNotOptimize(skin.ReadUndecodedImages().files.size());
    };
    Report(
        state, [&] { load(heavy); }, [&] { load(builtIn); }, 5);
    fs::remove(heavy);
}
BENCHMARK(BM_SkinAtItsBounds)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
