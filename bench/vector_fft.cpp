// The vector and conversion routines against plain scalar loops, and the real FFT (forward
// then inverse) against FFTW3, all measured in the same run. After the usual table, a summary
// (from CPU time, which other processes on a shared machine disturb less than wall time, and
// the median of the repetitions when --benchmark_repetitions asks for several) prints each
// ratio: for the vector routines the scalar loop's time over ours (above 1 means
// ours is faster), for the FFT our time over FFTW's (the target is at most 2 for n <= 8192).
// The complex double transform (interleaved) is measured too: the sample-rate converter
// runs it.
#include "dsp/FFT.h"
#include "dsp/Vec.h"
#include "dsp/VecConvert.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// ---- Plain scalar loops, kept from being vectorised so that they stand for the obvious code.
#define SCALAR_LOOP __attribute__((noinline, optimize("no-tree-vectorize")))

SCALAR_LOOP void ScalarAdd(uint32_t n, const float* a, const float* b, float* out)
{
    for (uint32_t i = 0; i < n; ++i)
        out[i] = a[i] + b[i];
}
SCALAR_LOOP void ScalarScale(uint32_t n, float* buf, float s)
{
    for (uint32_t i = 0; i < n; ++i)
        buf[i] *= s;
}
SCALAR_LOOP void ScalarMultiplyAdd(uint32_t n, const float* a, const float* b, float* acc)
{
    for (uint32_t i = 0; i < n; ++i)
        acc[i] += a[i] * b[i];
}
// Both comparisons are false for a NaN, so a NaN passes through unchanged. The lower bound is
// tested first, and lo must not exceed hi for the result to lie in the range.
SCALAR_LOOP void ScalarClip(uint32_t n, float* buf, float lo, float hi)
{
    for (uint32_t i = 0; i < n; ++i)
        buf[i] = buf[i] < lo ? lo : (buf[i] > hi ? hi : buf[i]);
}
// Multiplies n interleaved complex numbers in place, so both arrays hold 2n floats. For example a
// = 1 + 2i and buf = 3 + 4i give re = 3 - 8 = -5 and im = 4 + 6 = 10.
SCALAR_LOOP void ScalarComplexMultiply(uint32_t n, const float* a, float* buf)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        // Both parts are computed before either is stored, because buf is input and output at
        // once; writing the real part first would spoil the imaginary one.
        const float re = a[2 * i] * buf[2 * i] - a[2 * i + 1] * buf[2 * i + 1];
        const float im = a[2 * i] * buf[2 * i + 1] + a[2 * i + 1] * buf[2 * i];
        buf[2 * i] = re;
        buf[2 * i + 1] = im;
    }
}
// The output needs room for 2n floats, which is why Data sizes its arrays at twice n.
SCALAR_LOOP void ScalarInterleave2(uint32_t n, const float* l, const float* r, float* out)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        out[2 * i] = l[i];
        out[2 * i + 1] = r[i];
    }
}
// Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
SCALAR_LOOP void ScalarInt16ToFloat(uint32_t n, const int16_t* src, float* dst)
{
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = src[i] * (1.0f / 32768.0f);
}
// Rounds to nearest, halves away from zero, and saturates. An input of 1.0 becomes 32768.5 and is
// held at 32767; -1.0 becomes -32768.5 and is held at -32768.
SCALAR_LOOP void ScalarFloatToInt16(uint32_t n, const float* src, int16_t* dst)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        float p = src[i] * 32768.0f;
        // The cast below truncates towards zero, so half a unit is added in the direction of the
        // sign first: 2.6 becomes 3.1 and then 3, -2.6 becomes -3.1 and then -3.
        p = src[i] < 0 ? p - 0.5f : p + 0.5f;
        // NaN is tested first because it fails both range comparisons and would otherwise reach
        // the cast, which is undefined for it. The two limits keep out-of-range values from the
        // cast for the same reason.
        dst[i] = std::isnan(p) ? 0 : p >= 32767.0f ? 32767 : p <= -32768.0f ? -32768 : static_cast<int16_t>(p);
    }
}
SCALAR_LOOP void ScalarFloatToDouble(uint32_t n, const float* src, double* dst)
{
    for (uint32_t i = 0; i < n; ++i)
        dst[i] = src[i];
}

// The working arrays of one benchmark run. Routines may change them in place, as RunVec builds a
// new set for every run and nothing carries over to the next.
struct Data
{
    explicit Data(uint32_t n) : a(2 * n), b(2 * n), c(2 * n), d(2 * n), i16(n)
    {
        // Seeding with n gives our routine and its scalar partner identical input at the same
        // size, so that their ratio compares like with like.
        std::mt19937 gen(n);
        // The range goes past 1 on both sides so that clipping and the conversion to int16 meet
        // values they must limit, about one in six.
        std::uniform_real_distribution<float> dist(-1.2f, 1.2f);
        for (uint32_t i = 0; i < 2 * n; ++i)
        {
            a[i] = dist(gen);
            b[i] = dist(gen);
            c[i] = dist(gen);
        }
        for (uint32_t i = 0; i < n; ++i)
            i16[i] = static_cast<int16_t>(gen());
    }
    std::vector<float> a, b, c;
    std::vector<double> d;
    std::vector<int16_t> i16;
};

using VecRoutine = void (*)(uint32_t, Data&);

// One row of the comparison. The two routines must do the same work on the same arrays for the
// same n, since main divides the time of one by that of the other.
struct VecCase
{
    const char* name;
    VecRoutine ours;
    VecRoutine scalar;
};

// The lambdas capture nothing, which lets them convert to the plain function pointers of VecCase.
// A row added here is registered and printed by main without further changes. The complex multiply
// is given n / 2 because each complex number takes two floats, so it too covers n floats.
const VecCase kVecCases[] = {
    {"AddFloatTo", [](uint32_t n, Data& d) { DSP::Vec::AddFloatTo(n, d.a.data(), d.b.data(), d.c.data()); },
     [](uint32_t n, Data& d) { ScalarAdd(n, d.a.data(), d.b.data(), d.c.data()); }},
    {"ScaleFloat", [](uint32_t n, Data& d) { DSP::Vec::ScaleFloat(n, d.c.data(), 0.999f); },
     [](uint32_t n, Data& d) { ScalarScale(n, d.c.data(), 0.999f); }},
    {"MultiplyAddFloat", [](uint32_t n, Data& d) { DSP::Vec::MultiplyAddFloat(n, d.a.data(), d.b.data(), d.c.data()); },
     [](uint32_t n, Data& d) { ScalarMultiplyAdd(n, d.a.data(), d.b.data(), d.c.data()); }},
    {"ClipFloat",
     [](uint32_t n, Data& d) {
         static const float r[2] = {-1, 1};
         DSP::Vec::ClipFloat(n, d.a.data(), r);
     },
     [](uint32_t n, Data& d) { ScalarClip(n, d.a.data(), -1, 1); }},
    {"ComplexMultiplyFloat", [](uint32_t n, Data& d) { DSP::Vec::ComplexMultiplyFloat(n / 2, d.a.data(), d.c.data()); },
     [](uint32_t n, Data& d) { ScalarComplexMultiply(n / 2, d.a.data(), d.c.data()); }},
    {"Interleave2", [](uint32_t n, Data& d) { DSP::Vec::Interleave2(n, d.a.data(), d.b.data(), d.c.data()); },
     [](uint32_t n, Data& d) { ScalarInterleave2(n, d.a.data(), d.b.data(), d.c.data()); }},
    {"ConvertInt16ToFloat", [](uint32_t n, Data& d) { DSP::Vec::ConvertInt16ToFloat(n, d.i16.data(), d.c.data(), 15); },
     [](uint32_t n, Data& d) { ScalarInt16ToFloat(n, d.i16.data(), d.c.data()); }},
    {"ConvertFloatToInt16",
     [](uint32_t n, Data& d) { DSP::Vec::ConvertFloatToInt16(n, d.a.data(), d.i16.data(), -15, true); },
     [](uint32_t n, Data& d) { ScalarFloatToInt16(n, d.a.data(), d.i16.data()); }},
    {"ConvertFloatToDouble", [](uint32_t n, Data& d) { DSP::Vec::ConvertFloatToDouble(n, d.a.data(), d.d.data()); },
     [](uint32_t n, Data& d) { ScalarFloatToDouble(n, d.a.data(), d.d.data()); }},
};

// Runs either side of a VecCase. The data is built before the timing loop and so is not part of
// the measured time.
void RunVec(benchmark::State& state, VecRoutine routine, uint32_t n)
{
    Data data(n);
    for (auto _ : state)
    {
        routine(n, data);
        // Exposing the pointers and then clobbering memory makes the compiler treat the results as
        // read, so the stores cannot be dropped as dead.
        benchmark::DoNotOptimize(data.c.data());
        benchmark::DoNotOptimize(data.i16.data());
        benchmark::ClobberMemory();
    }
    // An item is whatever n counts: one float for most routines, one left and right pair for
    // Interleave2.
    state.SetItemsProcessed(state.iterations() * n);
}

// Times FFTW's double plans, forward then inverse, and destroys them.
void RunFftwPlans(benchmark::State& state, fftw_plan fwd, fftw_plan inv, const void* pOut)
{
    for (auto _ : state)
    {
        fftw_execute(fwd);
        fftw_execute(inv);
        benchmark::DoNotOptimize(pOut);
        benchmark::ClobberMemory();
    }
    // The plans go here, before the callers free the arrays that the plans point to.
    fftw_destroy_plan(fwd);
    fftw_destroy_plan(inv);
}

// ---- Complex double FFT, interleaved, forward then inverse (the sample-rate converter's).

void RunOursComplexDouble(benchmark::State& state, int k)
{
    const size_t n = size_t(1) << k;
    // Interleaved real and imaginary parts, hence 2n doubles for n complex values.
    std::vector<double> x(2 * n), spectrum(2 * n), y(2 * n);
    for (size_t i = 0; i < 2 * n; ++i)
        x[i] = std::sin(0.1 * i) + 0.3 * std::cos(0.77 * i);
    IPP::FFTState_Complex_Double_Interleaved* p = nullptr;
    IPP::FFTInitAllocComplexDouble(&p, k);
    for (auto _ : state)
    {
        // The inverse writes to y and not back to x, so every iteration transforms the same input
        // and values cannot grow from round to round.
        IPP::FFTForwardComplexDouble(x.data(), spectrum.data(), p);
        IPP::FFTInverseComplexDouble(spectrum.data(), y.data(), p);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    IPP::FFTFreeComplexDouble(p);
}

void RunFftwComplexDouble(benchmark::State& state, int k)
{
    const int n = 1 << k;
    fftw_complex* x = fftw_alloc_complex(n);
    fftw_complex* spectrum = fftw_alloc_complex(n);
    fftw_complex* y = fftw_alloc_complex(n);
    // Planning with FFTW_MEASURE runs trial transforms that overwrite the arrays, so the input is
    // filled in only after both plans exist.
    fftw_plan fwd = fftw_plan_dft_1d(n, x, spectrum, FFTW_FORWARD, FFTW_MEASURE);
    fftw_plan inv = fftw_plan_dft_1d(n, spectrum, y, FFTW_BACKWARD, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
    {
        // The same signal as in RunOursComplexDouble, whose flat index is 2i for the real part and
        // 2i + 1 for the imaginary one: 0.1 * 2i = 0.2i, and 0.77 * (2i + 1) = 1.54i + 0.77.
        x[i][0] = std::sin(0.2 * i) + 0.3 * std::cos(1.54 * i);
        x[i][1] = std::sin(0.2 * i + 0.1) + 0.3 * std::cos(1.54 * i + 0.77);
    }
    RunFftwPlans(state, fwd, inv, y);
    fftw_free(x);
    fftw_free(y);
    fftw_free(spectrum);
}

// ---- Real FFT, forward then inverse.

template <typename T>
struct Ours;

// Gives RunOurs one interface over the float and double functions. The object owns its transform
// state from constructor to destructor. The primary template has no definition, so another element
// type fails to compile.
template <>
struct Ours<float>
{
    explicit Ours(int k) { IPP::FFTInitAllocFloat(&p, k); }
    ~Ours() { IPP::FFTFreeFloat(p); }
    void Run(const float* x, float* spectrum, float* y) const
    {
        IPP::FFTForwardFloat(x, spectrum, p);
        IPP::FFTInverseFloat(spectrum, y, p);
    }
    IPP::FFTState_Float* p = nullptr;
};

template <>
struct Ours<double>
{
    explicit Ours(int k) { IPP::FFTInitAllocDouble(&p, k); }
    ~Ours() { IPP::FFTFreeDouble(p); }
    void Run(const double* x, double* spectrum, double* y) const
    {
        IPP::FFTForwardDouble(x, spectrum, p);
        IPP::FFTInverseDouble(spectrum, y, p);
    }
    IPP::FFTState_Double* p = nullptr;
};

template <typename T>
void RunOurs(benchmark::State& state, int k)
{
    const size_t n = size_t(1) << k;
    // A real transform of n values has n / 2 + 1 complex bins, which is n + 2 numbers: for n = 64,
    // 33 bins or 66 values.
    std::vector<T> x(n), spectrum(n + 2), y(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<T>(std::sin(0.1 * i) + 0.3 * std::cos(0.77 * i));
    Ours<T> fft(k);
    for (auto _ : state)
    {
        fft.Run(x.data(), spectrum.data(), y.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
}

void RunFftwFloat(benchmark::State& state, int k)
{
    const int n = 1 << k;
    float* x = fftwf_alloc_real(n);
    float* y = fftwf_alloc_real(n);
    fftwf_complex* spectrum = fftwf_alloc_complex(n / 2 + 1);
    // As in the complex case, planning overwrites the arrays, so x is filled afterwards.
    fftwf_plan fwd = fftwf_plan_dft_r2c_1d(n, x, spectrum, FFTW_MEASURE);
    fftwf_plan inv = fftwf_plan_dft_c2r_1d(n, spectrum, y, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(std::sin(0.1 * i) + 0.3 * std::cos(0.77 * i));
    for (auto _ : state)
    {
        fftwf_execute(fwd);
        // FFTW's complex-to-real transform may destroy its input. That does no harm here, as the
        // forward transform rewrites the spectrum in each iteration.
        fftwf_execute(inv);
        benchmark::DoNotOptimize(y);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(inv);
    // Memory from the fftwf_ allocators goes back through fftwf_free, the single-precision
    // library's own function.
    fftwf_free(x);
    fftwf_free(y);
    fftwf_free(spectrum);
}

void RunFftwDouble(benchmark::State& state, int k)
{
    const int n = 1 << k;
    double* x = fftw_alloc_real(n);
    double* y = fftw_alloc_real(n);
    fftw_complex* spectrum = fftw_alloc_complex(n / 2 + 1);
    fftw_plan fwd = fftw_plan_dft_r2c_1d(n, x, spectrum, FFTW_MEASURE);
    fftw_plan inv = fftw_plan_dft_c2r_1d(n, spectrum, y, FFTW_MEASURE);
    for (int i = 0; i < n; ++i)
        x[i] = std::sin(0.1 * i) + 0.3 * std::cos(0.77 * i);
    // Takes over both plans and destroys them; the arrays remain this function's to free.
    RunFftwPlans(state, fwd, inv, y);
    fftw_free(x);
    fftw_free(y);
    fftw_free(spectrum);
}

// Collects the time per iteration of every repetition of every run; the summary takes
// their median (with --benchmark_repetitions a single disturbed repetition moves it little).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The base class still prints the usual table; this override only adds the collecting.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
    }

    // The median over the repetitions (the mean of the middle two for an even count).
    double Time(const std::string& strName) const
    {
        const auto it = m_times.find(strName);
        // A benchmark left out by a filter has no entry. The 0.0 returned for it makes main print
        // 0.00 instead of dividing by zero.
        if (it == m_times.end() || it->second.empty())
            return 0.0;
        // Sorts a copy, so the method stays const and the stored order is kept. Times of 3, 1, 4
        // and 2 give 0.5 * (2 + 3) = 2.5.
        std::vector<double> times = it->second;
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 == 1 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
    }

private:
    std::map<std::string, std::vector<double>> m_times;
};

const uint32_t kVecSizes[] = {64, 512, 8192};
// Orders are powers of two: 6 to 16 means transforms of 64 to 65536 points.
constexpr int kMinOrder = 6;
constexpr int kMaxOrder = 16;
} // namespace

// Benchmark names: "vec/<routine>/<ours|scalar>/<n>" and "fft/<float|double>/<ours|fftw>/<n>".
std::string Name(const char* pGroup, const char* pWhat, const char* pWho, unsigned uSize)
{
    // The longest name built here, "vec/ConvertFloatToDouble/scalar/8192", has 36 characters;
    // snprintf would cut off one that did not fit.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s/%s/%s/%u", pGroup, pWhat, pWho, uSize);
    return buf;
}

int main(int argc, char** argv)
{
    for (const VecCase& c : kVecCases)
    {
        for (uint32_t n : kVecSizes)
        {
            // The summary finds its times by this exact name. Options that add a suffix to the
            // benchmark's name, such as UseRealTime, would make the lookup miss.
            benchmark::RegisterBenchmark(Name("vec", c.name, "ours", n).c_str(), RunVec, c.ours, n);
            benchmark::RegisterBenchmark(Name("vec", c.name, "scalar", n).c_str(), RunVec, c.scalar, n);
        }
    }
    for (int k = kMinOrder; k <= kMaxOrder; ++k)
    {
        const unsigned n = 1u << k;
        // The name carries the size n, but the function receives the order k.
        benchmark::RegisterBenchmark(Name("fft", "float", "ours", n).c_str(), RunOurs<float>, k);
        benchmark::RegisterBenchmark(Name("fft", "float", "fftw", n).c_str(), RunFftwFloat, k);
        benchmark::RegisterBenchmark(Name("fft", "double", "ours", n).c_str(), RunOurs<double>, k);
        benchmark::RegisterBenchmark(Name("fft", "double", "fftw", n).c_str(), RunFftwDouble, k);
        benchmark::RegisterBenchmark(Name("fft", "complex", "ours", n).c_str(), RunOursComplexDouble, k);
        benchmark::RegisterBenchmark(Name("fft", "complex", "fftw", n).c_str(), RunFftwComplexDouble, k);
    }

    // Reads the library's flags, such as the filter and the number of repetitions, so it must come
    // before the run.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nVector and conversion routines: scalar loop time / our time\n");
    std::printf("%-24s %10s %10s %10s\n", "routine", "n=64", "n=512", "n=8192");
    for (const VecCase& c : kVecCases)
    {
        std::printf("%-24s", c.name);
        for (uint32_t n : kVecSizes)
        {
            const double ours = reporter.Time(Name("vec", c.name, "ours", n));
            const double scalar = reporter.Time(Name("vec", c.name, "scalar", n));
            // Scalar over ours: 50 ns against 20 ns prints 2.50. If either side was not run, the
            // result is 0.00.
            std::printf(" %10.2f", ours > 0 ? scalar / ours : 0.0);
        }
        std::printf("\n");
    }

    std::printf("\nFFT forward + inverse: our time / FFTW time (real: target <= 2 for n <= 8192; complex:\n"
                "double, interleaved, as the sample-rate converter runs it)\n");
    std::printf("%8s %10s %10s %10s\n", "n", "float", "double", "complex");
    for (int k = kMinOrder; k <= kMaxOrder; ++k)
    {
        const unsigned n = 1u << k;
        const double oursF = reporter.Time(Name("fft", "float", "ours", n));
        const double fftwF = reporter.Time(Name("fft", "float", "fftw", n));
        const double oursD = reporter.Time(Name("fft", "double", "ours", n));
        const double fftwD = reporter.Time(Name("fft", "double", "fftw", n));
        const double oursC = reporter.Time(Name("fft", "complex", "ours", n));
        const double fftwC = reporter.Time(Name("fft", "complex", "fftw", n));
        // The other way up from the table above: ours over FFTW, so smaller is better, and 30 ns
        // against 20 ns prints 1.50.
        std::printf("%8u %10.2f %10.2f %10.2f\n", n, fftwF > 0 ? oursF / fftwF : 0.0, fftwD > 0 ? oursD / fftwD : 0.0,
                    fftwC > 0 ? oursC / fftwC : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
