// String's everyday operations against the standard library, measured in the same run.
//
// Each benchmark times our operation in its loop, then times ours and the reference back
// to back over the same number of calls and reports:
//   ours_ns, ref_ns      mean nanoseconds per call
//   ours_over_ref        how many times the reference's time ours takes (lower is better)
//   allocs_per_call      heap allocations per call of ours (counted by operator new)
//
// References: std::string for copy/assign/release and for placeholder filling,
// std::to_chars (into a std::string) for FromUInt, std::from_chars for ToInt and ToDouble.

#include "Util/String.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

namespace
{
std::atomic<long long> g_llAllocations{0};
}

__attribute__((noinline)) void* operator new(std::size_t n)
{
    g_llAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

// Kept out of line so the compiler pairs every free with this malloc.
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}

__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kCalls = 200000;

template <typename F>
double MeanNs(F&& fn)
{
    for (int i = 0; i < 1000; ++i)
        fn();
    const auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i)
        fn();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls;
}

template <typename F>
double AllocsPerCall(F&& fn)
{
    const long long llBefore = g_llAllocations.load();
    for (int i = 0; i < 1000; ++i)
        fn();
    return double(g_llAllocations.load() - llBefore) / 1000.0;
}

template <typename Ours, typename Ref>
void Report(benchmark::State& state, Ours&& ours, Ref&& ref)
{
    for (auto _ : state)
        ours();
    const double dOurs = MeanNs(ours);
    const double dRef = MeanNs(ref);
    state.counters["ours_ns"] = dOurs;
    state.counters["ref_ns"] = dRef;
    state.counters["ours_over_ref"] = dOurs / dRef;
    state.counters["allocs_per_call"] = AllocsPerCall(ours);
}

const char kText[] = "Kits/Electronic/Eighties Machine/Snare 2.wav"; // beyond the short-string buffer

void BM_CopyAssignRelease(benchmark::State& state)
{
    const String strSource(kText);
    const std::string stdSource(kText);
    String strOther("other");
    std::string stdOther("other");
    Report(
        state,
        [&] {
            String a(strSource);
            String b = strOther;
            b = a;
            benchmark::DoNotOptimize(b);
        },
        [&] {
            std::string a(stdSource);
            std::string b = stdOther;
            b = a;
            benchmark::DoNotOptimize(b);
        });
}
BENCHMARK(BM_CopyAssignRelease);

std::string FillStd(std::string str, const std::string& strValue)
{
    // The leftmost lowest placeholder, as String::Arg does.
    size_t best = std::string::npos;
    for (size_t i = 0; i + 1 < str.size(); ++i)
        if (str[i] == '%' && str[i + 1] >= '0' && str[i + 1] <= '9' &&
            (best == std::string::npos || str[i + 1] < str[best + 1]))
            best = i;
    if (best == std::string::npos)
        return str + strValue;
    return str.replace(best, 2, strValue);
}

void BM_ArgThreePlaceholders(benchmark::State& state)
{
    const String strFormat("Channel %1 of %2: %3");
    const std::string stdFormat("Channel %1 of %2: %3");
    const String strName("Kick");
    const std::string stdName("Kick");
    int i = 0;
    Report(
        state,
        [&] {
            String s = strFormat.Arg(++i & 127).Arg(128).Arg(strName);
            benchmark::DoNotOptimize(s);
        },
        [&] {
            std::string s =
                FillStd(FillStd(FillStd(stdFormat, std::to_string(++i & 127)), std::to_string(128)), stdName);
            benchmark::DoNotOptimize(s);
        });
}
BENCHMARK(BM_ArgThreePlaceholders);

void BM_FromUInt(benchmark::State& state)
{
    uint32_t u = 1234567;
    Report(
        state,
        [&] {
            String s = String::FromUInt(u += 7919);
            benchmark::DoNotOptimize(s);
        },
        [&] {
            char buf[16];
            auto res = std::to_chars(buf, buf + sizeof buf, u += 7919);
            std::string s(buf, res.ptr);
            benchmark::DoNotOptimize(s);
        });
}
BENCHMARK(BM_FromUInt);

void BM_ToInt(benchmark::State& state)
{
    const String str("-1234567");
    const std::string stdStr("-1234567");
    Report(
        state,
        [&] {
            bool bOk;
            benchmark::DoNotOptimize(str.ToInt(&bOk));
        },
        [&] {
            int i = 0;
            std::from_chars(stdStr.data(), stdStr.data() + stdStr.size(), i);
            benchmark::DoNotOptimize(i);
        });
}
BENCHMARK(BM_ToInt);

void BM_ToDouble(benchmark::State& state)
{
    const String str("-1234.5678");
    const std::string stdStr("-1234.5678");
    Report(
        state,
        [&] {
            bool bOk;
            benchmark::DoNotOptimize(str.ToDouble(&bOk));
        },
        [&] {
            double d = 0;
            std::from_chars(stdStr.data(), stdStr.data() + stdStr.size(), d);
            benchmark::DoNotOptimize(d);
        });
}
BENCHMARK(BM_ToDouble);
} // namespace
