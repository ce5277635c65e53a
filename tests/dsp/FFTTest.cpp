/*
 * Checks the FFT layer in both precisions, from the public functions down to the engines below
 * them. Noise goes forward, chosen bins are compared with a DFT summed directly in long double,
 * and the inverse must bring the noise back. Small hand-worked transforms, refused sizes and null
 * states cover the edges of the interface. The radix-4 passes for AVX2 and AVX-512 are compared
 * with the plain passes without any tolerance, across the input and output layouts.
 */
#include "dsp/FFT.h"
#include "dsp/FFTImpl.h"
#include "dsp/GenericFFT.h"
#include "dsp/RadixFourFFT.h"
#include "dsp/RealFFT.h"

#include "support/KernelSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace
{
using LComplex = std::complex<long double>;

// The DFT of a complex sequence at bin m, in long double.
LComplex DirectBin(const std::vector<LComplex>& x, size_t m)
{
    const size_t n = x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    LComplex sum = 0;
    for (size_t t = 0; t < n; ++t)
    {
        // m * t is reduced modulo n first, which leaves the result the same because whole turns
        // drop out. It keeps the angle within one turn, where the long double cosine and sine lose
        // less to rounding.
        const long double a = -2.0L * pi * static_cast<long double>((m * t) % n) / n;
        sum += x[t] * LComplex(std::cos(a), std::sin(a));
    }
    return sum;
}

// The bins a check looks at: all of them for small sizes, a spread of them otherwise
// (the first, the last, the middle and some in between).
std::vector<size_t> BinsToCheck(size_t uBins)
{
    std::vector<size_t> bins;
    // A direct bin costs n steps, so checking all of them grows with the square of the size. Above
    // 512 bins a sample has to do.
    if (uBins <= 512)
    {
        for (size_t m = 0; m < uBins; ++m)
            bins.push_back(m);
        return bins;
    }
    for (size_t m : {size_t(0), size_t(1), size_t(2), uBins / 2, uBins - 2, uBins - 1})
        bins.push_back(m);
    // The step grows with m: 3, 12, 27, 52, 93, 162 and so on. Even the largest sizes thus need
    // few bins. A bin that is also in the list above simply counts twice.
    for (size_t m = 3; m < uBins; m = m * 5 / 3 + 7)
        bins.push_back(m);
    return bins;
}

// RMS error over the checked bins, relative to the RMS of the reference there.
template <typename GetBin>
double RelativeError(const std::vector<LComplex>& x, const std::vector<size_t>& bins, GetBin got)
{
    long double err = 0, ref = 0;
    for (size_t m : bins)
    {
        const LComplex want = DirectBin(x, m);
        err += std::norm(got(m) - want);
        ref += std::norm(want);
    }
    // Summing before dividing lets a bin that happens to be close to zero pass without blowing up
    // the ratio. The reference must have some energy in the checked bins, which noise provides.
    return static_cast<double>(std::sqrt(err / ref));
}

template <typename T>
std::vector<T> Noise(size_t n, unsigned uSeed)
{
    std::mt19937 gen(uSeed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<T> v(n);
    for (T& x : v)
        x = static_cast<T>(dist(gen));
    return v;
}

// Bound on the relative error of a spectrum, chosen by the size of the sample type.
template <typename T>
double Tolerance()
{
    return sizeof(T) == sizeof(float) ? 1e-6 : 1e-13;
}

// Bound on the absolute error per sample after forward and inverse, for input between -1 and 1.
template <typename T>
double RoundTripTolerance()
{
    return sizeof(T) == sizeof(float) ? 2e-6 : 1e-14;
}

// Looks at the first n entries, so both vectors need at least that many.
template <typename T>
double MaxDiff(const std::vector<T>& a, const std::vector<T>& b, size_t n)
{
    double d = 0;
    for (size_t i = 0; i < n; ++i)
        d = std::max(d, std::abs(static_cast<double>(a[i]) - static_cast<double>(b[i])));
    return d;
}

// The three kinds of one precision behind one face, so that one test serves them all.
template <typename T>
struct Kinds;

// The overloads are told apart by the type of the state pointer, so a test picks the real,
// interleaved or split transform through the state it holds. The general template has no body, so
// a precision without a specialisation does not compile.
template <>
struct Kinds<float>
{
    using Real = IPP::FFTState_Float;
    using Inter = IPP::FFTState_Complex_Float_Interleaved;
    using Split = IPP::FFTState_Complex_Float_Split;
    static void Fwd(const float* s, float* d, Real* p) { IPP::FFTForwardFloat(s, d, p); }
    static void Inv(const float* s, float* d, Real* p) { IPP::FFTInverseFloat(s, d, p); }
    static void Fwd(const float* s, float* d, Inter* p) { IPP::FFTForwardComplexFloat(s, d, p); }
    static void Inv(const float* s, float* d, Inter* p) { IPP::FFTInverseComplexFloat(s, d, p); }
    static void Fwd(const float* sr, const float* si, float* dr, float* di, Split* p)
    {
        IPP::FFTForwardSplitFloat(sr, si, dr, di, p);
    }
    static void Inv(const float* sr, const float* si, float* dr, float* di, Split* p)
    {
        IPP::FFTInverseSplitFloat(sr, si, dr, di, p);
    }
};

template <>
struct Kinds<double>
{
    using Real = IPP::FFTState_Double;
    using Inter = IPP::FFTState_Complex_Double_Interleaved;
    using Split = IPP::FFTState_Complex_Double_Split;
    static void Fwd(const double* s, double* d, Real* p) { IPP::FFTForwardDouble(s, d, p); }
    static void Inv(const double* s, double* d, Real* p) { IPP::FFTInverseDouble(s, d, p); }
    static void Fwd(const double* s, double* d, Inter* p) { IPP::FFTForwardComplexDouble(s, d, p); }
    static void Inv(const double* s, double* d, Inter* p) { IPP::FFTInverseComplexDouble(s, d, p); }
    static void Fwd(const double* sr, const double* si, double* dr, double* di, Split* p)
    {
        IPP::FFTForwardSplitDouble(sr, si, dr, di, p);
    }
    static void Inv(const double* sr, const double* si, double* dr, double* di, Split* p)
    {
        IPP::FFTInverseSplitDouble(sr, si, dr, di, p);
    }
};

// Owns one transform state and frees it on scope exit, also when an ASSERT leaves the test early.
// The pointer is null before the constructor body runs, so it stays null if the order is refused.
template <typename State>
struct Holder
{
    explicit Holder(int32_t iOrder) { IPP::FFTInitAlloc(&p, iOrder); }
    ~Holder() { IPP::FFTFree(p); }
    State* p = nullptr;
};

template <typename T>
class FFTKinds : public ::testing::Test
{
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FFTKinds, Precisions);

constexpr int32_t kMaxTestOrder = 16;

TYPED_TEST(FFTKinds, RealForwardMatchesTheDftAndRoundTrips)
{
    using T = TypeParam;
    for (int32_t k = 1; k <= kMaxTestOrder; ++k)
    {
        SCOPED_TRACE(::testing::Message() << "order " << k);
        const size_t n = size_t(1) << k;
        Holder<typename Kinds<T>::Real> fft(k);
        ASSERT_NE(fft.p, nullptr);
        const std::vector<T> x = Noise<T>(n, 10 + k);
        const std::vector<T> xSaved = x;
        // A real transform of n samples gives n / 2 + 1 bins as (re, im) pairs, which is n + 2
        // values. For n = 8 that is 5 bins in 10 values.
        std::vector<T> spectrum(n + 2), back(n);
        Kinds<T>::Fwd(x.data(), spectrum.data(), fft.p);
        EXPECT_EQ(x, xSaved); // the source is left as it was
        // The first and last bins of a real signal have no imaginary part. These must be exactly
        // zero, not merely small.
        EXPECT_EQ(spectrum[1], T(0));
        EXPECT_EQ(spectrum[n + 1], T(0));

        std::vector<LComplex> lx(x.begin(), x.end());
        const double err = RelativeError(lx, BinsToCheck(n / 2 + 1),
                                         [&](size_t m) { return LComplex(spectrum[2 * m], spectrum[2 * m + 1]); });
        EXPECT_LT(err, Tolerance<T>());

        // The result is compared with x directly, so the inverse has to include the division by n.
        Kinds<T>::Inv(spectrum.data(), back.data(), fft.p);
        EXPECT_LT(MaxDiff(back, x, n), RoundTripTolerance<T>());
    }
}

TYPED_TEST(FFTKinds, InterleavedComplexMatchesTheDftAndRoundTrips)
{
    using T = TypeParam;
    for (int32_t k = 1; k <= kMaxTestOrder; ++k)
    {
        SCOPED_TRACE(::testing::Message() << "order " << k);
        const size_t n = size_t(1) << k;
        Holder<typename Kinds<T>::Inter> fft(k);
        ASSERT_NE(fft.p, nullptr);
        // The vector holds n complex values as (re, im) pairs, hence twice the length.
        const std::vector<T> x = Noise<T>(2 * n, 20 + k);
        std::vector<T> spectrum(2 * n), back(2 * n);
        Kinds<T>::Fwd(x.data(), spectrum.data(), fft.p);

        std::vector<LComplex> lx(n);
        for (size_t t = 0; t < n; ++t)
            lx[t] = LComplex(x[2 * t], x[2 * t + 1]);
        const double err =
            RelativeError(lx, BinsToCheck(n), [&](size_t m) { return LComplex(spectrum[2 * m], spectrum[2 * m + 1]); });
        EXPECT_LT(err, Tolerance<T>());

        Kinds<T>::Inv(spectrum.data(), back.data(), fft.p);
        EXPECT_LT(MaxDiff(back, x, 2 * n), RoundTripTolerance<T>());
    }
}

TYPED_TEST(FFTKinds, SplitComplexMatchesTheDftAndRoundTrips)
{
    using T = TypeParam;
    for (int32_t k = 1; k <= kMaxTestOrder; ++k)
    {
        SCOPED_TRACE(::testing::Message() << "order " << k);
        const size_t n = size_t(1) << k;
        Holder<typename Kinds<T>::Split> fft(k);
        ASSERT_NE(fft.p, nullptr);
        const std::vector<T> re = Noise<T>(n, 30 + k), im = Noise<T>(n, 40 + k);
        // In the split form the real and imaginary parts live in separate arrays of n values each,
        // and all n bins are present.
        std::vector<T> sr(n), si(n), br(n), bi(n);
        Kinds<T>::Fwd(re.data(), im.data(), sr.data(), si.data(), fft.p);

        std::vector<LComplex> lx(n);
        for (size_t t = 0; t < n; ++t)
            lx[t] = LComplex(re[t], im[t]);
        const double err = RelativeError(lx, BinsToCheck(n), [&](size_t m) { return LComplex(sr[m], si[m]); });
        EXPECT_LT(err, Tolerance<T>());

        Kinds<T>::Inv(sr.data(), si.data(), br.data(), bi.data(), fft.p);
        EXPECT_LT(MaxDiff(br, re, n), RoundTripTolerance<T>());
        EXPECT_LT(MaxDiff(bi, im, n), RoundTripTolerance<T>());
    }
}

TYPED_TEST(FFTKinds, ImpulseGivesAFlatSpectrumAndConstantGivesDcOnly)
{
    using T = TypeParam;
    for (int32_t k = 1; k <= kMaxTestOrder; ++k)
    {
        SCOPED_TRACE(::testing::Message() << "order " << k);
        const size_t n = size_t(1) << k;
        Holder<typename Kinds<T>::Real> fft(k);
        // The spectrum starts at 7 so that an entry the transform fails to write cannot pass for a
        // right one.
        std::vector<T> x(n, T(0)), spectrum(n + 2, T(7));
        x[0] = T(1);
        Kinds<T>::Fwd(x.data(), spectrum.data(), fft.p);
        for (size_t m = 0; m <= n / 2; ++m)
        {
            ASSERT_NEAR(spectrum[2 * m], 1.0, 1e-6) << m;
            ASSERT_NEAR(spectrum[2 * m + 1], 0.0, 1e-6) << m;
        }

        std::fill(x.begin(), x.end(), T(1));
        Kinds<T>::Fwd(x.data(), spectrum.data(), fft.p);
        // The sum of n ones is a power of two and exactly representable in both types, so no
        // tolerance is given for it.
        EXPECT_EQ(spectrum[0], static_cast<T>(n));
        EXPECT_EQ(spectrum[1], T(0));
        EXPECT_EQ(spectrum[n + 1], T(0));
        // The other bins are sums of n terms that cancel, so the permitted remainder grows with n.
        for (size_t i = 2; i < n + 2; ++i)
            ASSERT_NEAR(spectrum[i], 0.0, 1e-6 * n) << i;
    }
}

TYPED_TEST(FFTKinds, RealInverseIgnoresTheImaginaryPartsOfDcAndNyquist)
{
    using T = TypeParam;
    for (int32_t k : {1, 2, 5, 13, 14})
    {
        SCOPED_TRACE(::testing::Message() << "order " << k);
        const size_t n = size_t(1) << k;
        Holder<typename Kinds<T>::Real> fft(k);
        const std::vector<T> x = Noise<T>(n, 50 + k);
        std::vector<T> spectrum(n + 2), clean(n), dirty(n);
        Kinds<T>::Fwd(x.data(), spectrum.data(), fft.p);
        Kinds<T>::Inv(spectrum.data(), clean.data(), fft.p);
        // Positions 1 and n + 1 are the imaginary parts of the first and the last bin. The inverse
        // must give the same samples whatever they hold.
        spectrum[1] = T(123);
        spectrum[n + 1] = T(-45);
        Kinds<T>::Inv(spectrum.data(), dirty.data(), fft.p);
        EXPECT_EQ(clean, dirty);
    }
}

TEST(FFTTest, OrderOneFollowsTheButterflies)
{
    IPP::FFTState_Float* p = nullptr;
    IPP::FFTInitAllocFloat(&p, 1);
    ASSERT_NE(p, nullptr);
    const float x[2] = {3.0f, 5.0f};
    float spectrum[4], back[2];
    // One butterfly: 3 + 5 = 8 and 3 - 5 = -2. The inverse halves the sum and difference of these:
    // (8 - 2) / 2 = 3 and (8 + 2) / 2 = 5.
    IPP::FFTForwardFloat(x, spectrum, p);
    EXPECT_EQ(spectrum[0], 8.0f);
    EXPECT_EQ(spectrum[1], 0.0f);
    EXPECT_EQ(spectrum[2], -2.0f);
    EXPECT_EQ(spectrum[3], 0.0f);
    IPP::FFTInverseFloat(spectrum, back, p);
    EXPECT_EQ(back[0], 3.0f);
    EXPECT_EQ(back[1], 5.0f);
    IPP::FFTFreeFloat(p);
}

TEST(FFTTest, InitRefusesOrderZeroAndNullOutput)
{
    // A made-up address that is never followed or freed. It shows that a refused order leaves the
    // caller's pointer untouched instead of setting it to null.
    IPP::FFTState_Float* const pSentinel = reinterpret_cast<IPP::FFTState_Float*>(0x10);
    IPP::FFTState_Float* p = pSentinel;
    IPP::FFTInitAllocFloat(&p, 0);
    EXPECT_EQ(p, pSentinel);
    IPP::FFTInitAllocFloat(&p, -3);
    EXPECT_EQ(p, pSentinel);
    // A null output pointer and null states passed to the free functions have to be accepted
    // quietly, so reaching the next line is the check.
    IPP::FFTInitAllocFloat(nullptr, 4);
    IPP::FFTFreeFloat(nullptr);
    IPP::FFTFreeSplitDouble(nullptr);

    // A holder of order 0 has no state; its transforms do nothing.
    IPP::FFTImpl<IPP::FFTState_Double, double> holder(0);
    EXPECT_EQ(holder.m_pState, nullptr);
    EXPECT_EQ(holder.m_pWork, nullptr);
    double x[2] = {1, 2}, y[4] = {9, 9, 9, 9};
    // With a null state the transform must return without writing, so the 9 stays.
    IPP::FFTForwardDouble(x, y, holder.m_pState);
    EXPECT_EQ(y[0], 9.0);
}

TEST(FFTTest, BufferSizesAreZeroAndThePathRuleHolds)
{
    IPP::FFTImpl<IPP::FFTState_Float, float> real(5);
    IPP::FFTImpl<IPP::FFTState_Complex_Float_Interleaved, IPP::Complex_Float> inter(3);
    // Set to -1 so that the zero must come from the call. It is set again before the second query.
    int32_t iSize = -1;
    IPP::FFTGetBufSizeFloat(real.m_pState, &iSize);
    EXPECT_EQ(iSize, 0);
    iSize = -1;
    IPP::FFTGetBufSizeComplexFloat(inter.m_pState, &iSize);
    EXPECT_EQ(iSize, 0);
    // The size is two to the power of the order: 32 for order 5 and 8 for order 3.
    EXPECT_EQ(IPP::FFTGetSize(real.m_pState), 32u);
    EXPECT_EQ(IPP::FFTGetSize(inter.m_pState), 8u);

    for (int32_t k = -1; k <= 16; ++k)
        EXPECT_EQ(IPP::FFTNeedsGeneric(k), k < 2) << k;
}

TEST(FFTTest, SizeHoldersRoundUpToAPowerOfTwo)
{
    struct Case
    {
        int32_t asked;
        uint32_t transform;
    };
    // The size asked for is remembered as given, while the transform takes the next power of two.
    // It never falls below 2, so a request for 1 gives 2.
    const Case cases[] = {{1, 2}, {2, 2}, {3, 4}, {1000, 1024}, {8192, 8192}, {8193, 16384}};
    DSP::RealFFT fft;
    EXPECT_EQ(fft.GetTransformSize(), 0u);
    for (const Case& c : cases)
    {
        fft.SetSize(c.asked);
        EXPECT_EQ(fft.GetSize(), c.asked);
        EXPECT_EQ(fft.GetTransformSize(), c.transform) << c.asked;
    }

    struct DoubleCase
    {
        uint32_t asked;
        int32_t order;
    };
    // This holder treats small sizes differently: 0 and 1 both give order 0 and no state. Above
    // that the order is rounded up, so 4097 needs order 13, a size of 8192.
    const DoubleCase doubleCases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4096, 12}, {4097, 13}};
    for (const DoubleCase& c : doubleCases)
    {
        DSP::FFTImpl<double> holder(c.asked);
        EXPECT_EQ(holder.m_iOrder, c.order) << c.asked;
        EXPECT_EQ(holder.m_pState == nullptr, c.order == 0) << c.asked;
    }
}

TEST(FFTTest, RealFFTTransformsBeforeAndAfterResizing)
{
    DSP::RealFFT fft;
    float x[4] = {1, 0, 0, 0}, spectrum[6] = {5, 5, 5, 5, 5, 5};
    fft.Forward(x, spectrum); // before the first SetSize: nothing happens
    EXPECT_EQ(spectrum[0], 5.0f);
    // The transform size becomes 4, so the buffers must fit four samples and six spectrum values,
    // not the three samples asked for.
    fft.SetSize(3);
    fft.Forward(x, spectrum);
    // Bins 0 to 2 are the whole spectrum of a size-4 real transform, and an impulse gives 1 in
    // each real part.
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(spectrum[2 * m], 1.0f);
    float back[4];
    fft.Inverse(spectrum, back);
    EXPECT_EQ(back[0], 1.0f);
    EXPECT_EQ(back[3], 0.0f);
}

// The radix-2 engine on its own, over every order (the layer runs it for order 1 only).
TYPED_TEST(FFTKinds, RadixTwoEngineMatchesTheDftAndRoundTrips)
{
    using T = TypeParam;
    for (uint32_t k = 1; k <= kMaxTestOrder; ++k)
    {
        SCOPED_TRACE(::testing::Message() << "order " << k);
        const size_t n = size_t(1) << k;
        // The flag is not looked at here. For the real kind of size 2 Init reports false, as
        // InitReportsTheSizesItBuildsNothingFor expects, and the transform must still give the
        // right values.
        bool bOk = false;
        IPP::GenericFFT<T> real, complex;
        // The second argument picks the kind: 0 for the real transform and 1 for the complex one.
        real.Init(bOk, 0, static_cast<uint32_t>(n));
        complex.Init(bOk, 1, static_cast<uint32_t>(n));

        const std::vector<T> x = Noise<T>(n, 60 + k);
        std::vector<T> spectrum(n + 2), back(n);
        real.ForwardReal(x.data(), spectrum.data());
        std::vector<LComplex> lx(x.begin(), x.end());
        EXPECT_LT(RelativeError(lx, BinsToCheck(n / 2 + 1),
                                [&](size_t m) { return LComplex(spectrum[2 * m], spectrum[2 * m + 1]); }),
                  Tolerance<T>());
        real.InverseReal(spectrum.data(), back.data());
        EXPECT_LT(MaxDiff(back, x, n), RoundTripTolerance<T>());

        std::vector<T> re = Noise<T>(n, 70 + k), im = Noise<T>(n, 80 + k);
        std::vector<T> inter(2 * n);
        for (size_t t = 0; t < n; ++t)
        {
            inter[2 * t] = re[t];
            inter[2 * t + 1] = im[t];
            // lx held the real input before and is now refilled with the complex one. DirectBin
            // needs it as the untouched reference, because the transform below works in place on
            // inter.
            lx[t] = LComplex(re[t], im[t]);
        }
        complex.Forward(inter.data());
        EXPECT_LT(RelativeError(lx, BinsToCheck(n), [&](size_t m) { return LComplex(inter[2 * m], inter[2 * m + 1]); }),
                  Tolerance<T>());
        // Copies, because the split transforms also overwrite their arguments and re and im are
        // needed for the comparison.
        std::vector<T> sr = re, si = im;
        complex.ForwardSplit(sr.data(), si.data());
        complex.InverseSplit(sr.data(), si.data());
        EXPECT_LT(MaxDiff(sr, re, n), RoundTripTolerance<T>());
        EXPECT_LT(MaxDiff(si, im, n), RoundTripTolerance<T>());
    }
}

// The radix-4 passes are compiled for more than one instruction set; each set that may run
// here must give the very same bits as the plain one, for every pair of layouts, scaled or
// not, and every layout the same values.
template <typename T>
void ExpectThePlainBitsInEveryLayout(const IPP::RadixFourPasses<T>& passes)
{
    const IPP::RadixFourPasses<T> plain = IPP::RadixFourPassesPlain<T>();
    // Stops before any transform runs if the set has no passes filled in.
    ASSERT_NE(passes.pRadix4Rows, nullptr);
    const IPP::RadixFourLayout layouts[] = {IPP::kRadixFourSplit, IPP::kRadixFourInterleaved,
                                            IPP::kRadixFourInterleavedSwapped};
    for (uint32_t k = 0; k <= 13; ++k)
    {
        SCOPED_TRACE(::testing::Message() << "order " << k);
        const size_t n = size_t(1) << k;
        const std::vector<T> re = Noise<T>(n, 90 + k), im = Noise<T>(n, 100 + k);
        // The input in each layout: split arrays, (re, im) pairs, (im, re) pairs.
        std::vector<T> split(2 * n), inter(2 * n), swapped(2 * n);
        // One sample goes to three places. With n = 4, re[1] is split[1], inter[2] and swapped[3],
        // and im[1] is split[5], inter[3] and swapped[2].
        for (size_t t = 0; t < n; ++t)
        {
            split[t] = inter[2 * t] = swapped[2 * t + 1] = re[t];
            split[n + t] = inter[2 * t + 1] = swapped[2 * t] = im[t];
        }
        // The layout value is used as the index below, so the order here must follow the values of
        // the layout constants.
        const std::vector<T>* inputs[] = {&split, &inter, &swapped};

        IPP::RadixFourFFT<T> a;
        a.Init(static_cast<uint32_t>(n), &plain);
        std::vector<T> ar(n), ai(n);
        a.Forward(re.data(), im.data(), ar.data(), ai.data());
        // Interleaved in, swapped pairs out, scaled by a power of two: the same values, moved.
        std::vector<T> ao(2 * n);
        // The second pointers are null because a layout of pairs keeps both parts in one array.
        a.Transform(inter.data(), nullptr, IPP::kRadixFourInterleaved, ao.data(), nullptr,
                    IPP::kRadixFourInterleavedSwapped, T(0.25));
        for (size_t m = 0; m < n; ++m)
        {
            // A factor of 0.25 changes just the exponent of values in this range, so scaling
            // inside the transform and scaling afterwards agree exactly.
            ASSERT_EQ(ao[2 * m + 1], ar[m] * T(0.25)) << m;
            ASSERT_EQ(ao[2 * m], ai[m] * T(0.25)) << m;
        }

        IPP::RadixFourFFT<T> b;
        b.Init(static_cast<uint32_t>(n), &passes);
        for (IPP::RadixFourLayout in : layouts)
            for (IPP::RadixFourLayout out : layouts)
                for (T fScale : {T(1), T(0.25)})
                {
                    SCOPED_TRACE(::testing::Message() << "layouts " << in << " -> " << out << ", scale " << fScale);
                    // For the split layout pIn + n is the imaginary half. The pair layouts take
                    // everything from the first pointer, so one call form serves all nine
                    // combinations.
                    const T* pIn = inputs[in]->data();
                    std::vector<T> want(2 * n), got(2 * n);
                    a.Transform(pIn, pIn + n, in, want.data(), want.data() + n, out, fScale);
                    b.Transform(pIn, pIn + n, in, got.data(), got.data() + n, out, fScale);
                    // No tolerance is given: the order of the arithmetic must be the same in each
                    // set, and a vector version that regroups or fuses operations would round
                    // differently and fail here.
                    ASSERT_EQ(want, got);
                }
    }
}

// The passes of the test's set.
template <typename T>
IPP::RadixFourPasses<T> PassesOf(const TestSupport::KernelSet& kernels)
{
    if (!kernels.set)
        return IPP::RadixFourPassesPlain<T>();
    // Any set other than AVX2 ends up with the AVX-512 passes, so a new instruction set needs its
    // own case here.
    return *kernels.set == Util::InstructionSet::Avx2 ? IPP::RadixFourPassesAvx2<T>() : IPP::RadixFourPassesAvx512<T>();
}

class RadixFourKernel : public ::testing::TestWithParam<TestSupport::KernelSet>
{
};

TEST_P(RadixFourKernel, ThePassesGiveThePlainBitsInEveryLayoutInBothPrecisions)
{
    // Has to come first, since executing instructions the processor lacks would end the whole test
    // program.
    SKIP_UNLESS_KERNEL_SET_RUNS(GetParam());
    {
        SCOPED_TRACE("float");
        ExpectThePlainBitsInEveryLayout(PassesOf<float>(GetParam()));
    }
    SCOPED_TRACE("double");
    ExpectThePlainBitsInEveryLayout(PassesOf<double>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EverySet, RadixFourKernel,
                         ::testing::Values(TestSupport::kPlainKernels, TestSupport::kAvx2Kernels,
                                           TestSupport::kAvx512Kernels),
                         TestSupport::KernelSetName);

TEST(GenericFFTTest, SwapTableNamesBitReversedPartners)
{
    // For size 8 there are seven entries, because index 7 is its own bit reversal.
    int32_t table[7];
    IPP::FFTMakeSwapTable(table, 8);
    // Index 1 (001) pairs with 4 (100), and 3 (011) with 6 (110). Just the lower index of a pair
    // names its partner; entries 4 and 6 name themselves, since a second swap would undo the
    // first.
    const int32_t expected[7] = {0, 4, 2, 6, 4, 5, 6};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(table[i], expected[i]) << i;
}

TEST(GenericFFTTest, InitReportsTheSizesItBuildsNothingFor)
{
    struct Case
    {
        int iMode;
        uint32_t n;
        bool bOk;
    };
    // The complex kind builds nothing for size 1 and the real kind nothing for size 2, while the
    // real kind of size 1 is reported as fine.
    const Case cases[] = {{1, 1, false}, {1, 2, true}, {0, 1, true}, {0, 2, false}, {0, 4, true}};
    for (const Case& c : cases)
    {
        IPP::GenericFFT<double> fft;
        // Starts as the opposite of the expected value, so Init has to write the flag in both
        // outcomes.
        bool bOk = !c.bOk;
        fft.Init(bOk, c.iMode, c.n);
        EXPECT_EQ(bOk, c.bOk) << "mode " << c.iMode << " n " << c.n;
    }

    // The complex transform of size 1 leaves its value; size 2 is one butterfly.
    IPP::GenericFFT<float> one;
    bool bOk = true;
    one.Init(bOk, 1, 1);
    float v[2] = {3, 4};
    one.Forward(v);
    EXPECT_EQ(v[0], 3.0f);
    EXPECT_EQ(v[1], 4.0f);
    IPP::GenericFFT<float> two;
    two.Init(bOk, 1, 2);
    float w[4] = {1, 2, 3, 5};
    // The values are 1 + 2i and 3 + 5i: the sum is 4 + 7i and the difference -2 - 3i.
    two.Forward(w);
    EXPECT_EQ(w[0], 4.0f);
    EXPECT_EQ(w[1], 7.0f);
    EXPECT_EQ(w[2], -2.0f);
    EXPECT_EQ(w[3], -3.0f);

    // A real transform of size 1 maps x0 to (x0, 0) and back.
    IPP::GenericFFT<double> single;
    single.Init(bOk, 0, 1);
    const double x0 = 2.5;
    // Filled with 9 so that the zero imaginary part has to be written by the transform.
    double spectrum[2] = {9, 9}, back = 0;
    single.ForwardReal(&x0, spectrum);
    EXPECT_EQ(spectrum[0], 2.5);
    EXPECT_EQ(spectrum[1], 0.0);
    single.InverseReal(spectrum, &back);
    EXPECT_EQ(back, 2.5);
}
} // namespace
