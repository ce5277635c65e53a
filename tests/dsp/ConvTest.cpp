/*
 * Compares the FFT-based convolver with a plain time-domain convolution of the same noise. The
 * parameterised test sends two channels through in calls that do not line up with the convolver's
 * own blocks, then checks each channel against the direct sum. The remaining tests cover a
 * single-tap filter, a restart through SetChannels, in-place buffers and a convolver without a
 * filter.
 */
#include "dsp/Conv.h"

#include "Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using Convolver = DSP::Conv<double>;
constexpr auto Noise = &TestSupport::Noise<double>;

// The reference result: samples before the start of x count as zero, which is why k stops at t.
// The output has the length of x, so the filter's ringing after the last input sample is not
// produced.
std::vector<double> Direct(const std::vector<double>& x, const std::vector<double>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t t = 0; t < x.size(); ++t)
        for (size_t k = 0; k < h.size() && k <= t; ++k)
            y[t] += h[k] * x[t - k];
    return y;
}

double MaxDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

// Feeds two channels in calls of the given sizes, cycling through them.
std::vector<std::vector<double>> RunChunks(Convolver& conv, const std::vector<std::vector<double>>& input,
                                           const std::vector<uint32_t>& calls)
{
    std::vector<std::vector<double>> output(input.size(), std::vector<double>(input[0].size()));
    std::vector<const double*> in(input.size());
    std::vector<double*> out(input.size());
    size_t t = 0;
    for (size_t i = 0; t < input[0].size(); ++i)
    {
        // The last call is cut to what is left: with 3000 frames and calls of 1, 592, 593, 594 and
        // 2000, the first four use 1780 and the fifth gets 1220.
        const uint32_t n = std::min<uint32_t>(calls[i % calls.size()], uint32_t(input[0].size() - t));
        for (size_t c = 0; c < input.size(); ++c)
        {
            in[c] = input[c].data() + t;
            out[c] = output[c].data() + t;
        }
        conv.Process(in.data(), n, out.data());
        t += n;
    }
    return output;
}

struct Case
{
    // The expected block size is nFFTSize - nTaps + 1, the number of new samples one transform
    // yields without wrap-around: 1024 - 432 + 1 = 593.
    uint32_t nTaps;
    uint32_t nFFTSize;
    uint32_t nBlockSize;
    std::vector<uint32_t> calls;
};

class ConvMatchesDirect : public ::testing::TestWithParam<Case>
{
};

TEST_P(ConvMatchesDirect, ForChunkedInput)
{
    const Case& c = GetParam();
    const std::vector<double> h = Noise(c.nTaps, c.nTaps);
    const std::vector<std::vector<double>> input = {Noise(3000, 1), Noise(3000, 2)};
    Convolver conv;
    conv.SetChannels(2);
    conv.SetFilter(h.data(), c.nTaps);
    EXPECT_EQ(conv.GetFFTSize(), c.nFFTSize);
    EXPECT_EQ(conv.GetBlockSize(), c.nBlockSize);
    const auto output = RunChunks(conv, input, c.calls);
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_LT(MaxDifference(output[ch], Direct(input[ch], h)), 1e-11) << "channel " << ch;
}

// Calls of 592, 593 and 594 frames sit just below, on and just above the 593-frame block, where an
// error in carrying samples from call to call would show.
INSTANTIATE_TEST_SUITE_P(Filters, ConvMatchesDirect,
                         ::testing::Values(Case{1, 8, 8, {64}}, Case{4, 8, 5, {1, 7, 5, 64}}, Case{5, 16, 12, {3, 100}},
                                           Case{432, 1024, 593, {1024}}, Case{432, 1024, 593, {1, 592, 593, 594, 2000}},
                                           Case{1000, 2048, 1049, {256}}));

TEST(Conv, UnitFilterPassesTheInputThrough)
{
    const double one = 1.0;
    Convolver conv;
    conv.SetChannels(1);
    conv.SetFilter(&one, 1);
    const std::vector<std::vector<double>> input = {Noise(100, 3)};
    EXPECT_LT(MaxDifference(RunChunks(conv, input, {13})[0], input[0]), 1e-15);
}

TEST(Conv, SetChannelsStartsFromSilenceAndInPlaceWorks)
{
    const std::vector<double> h = Noise(50, 4);
    const std::vector<double> x = Noise(500, 5);
    Convolver conv;
    conv.SetChannels(1);
    conv.SetFilter(h.data(), 50);
    std::vector<double> first = x;
    double* p = first.data();
    conv.Process(&p, 500, &p); // in place
    // Clears the running state but must keep the filter, since SetFilter is not called again
    // before the second run.
    conv.SetChannels(1);
    std::vector<double> second = x;
    p = second.data();
    conv.Process(&p, 500, &p);
    EXPECT_EQ(first, second);
    EXPECT_LT(MaxDifference(first, Direct(x, h)), 1e-12);
}

TEST(Conv, ProcessingWithoutAFilterGivesSilence)
{
    Convolver conv;
    conv.SetChannels(1);
    std::vector<double> x = Noise(16, 6);
    double* p = x.data();
    conv.Process(&p, 16, &p);
    EXPECT_EQ(x, std::vector<double>(16, 0.0));
}
} // namespace
