#include "Golden.h"
#include "WaveformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using DisplayTest::ExpectGolden;
using DisplayTest::WaveformFixture;
using Travik::SampleRange;
using UI::WaveformCalculator;

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 201; // two lanes: rows 0..99 and 101..200, zero rows 50 and 150

// A colour blended at transparency t onto a cleared pixel, by the rule of two transparent
// layers: the cleared pixel weighs nothing, the colour 255/256, and t stays.
uint32_t OntoClear(uint32_t colour, uint32_t t)
{
    const auto Channel = [&](int shift) { return ((255u * ((colour >> shift) & 0xFFu) + 128u) >> 8) << shift; };
    return (t << 24) | Channel(16) | Channel(8) | Channel(0);
}

using WaveformRendering = WaveformFixture;

TEST_F(WaveformRendering, ClearsEachLaneAndDrawsItsZeroRowInGrey)
{
    MakeChannels({std::vector<float>(4000, 0.5f), std::vector<float>(4000, 0.5f)}, false);
    ASSERT_EQ(FirstPass(kWidth, kHeight, Everything()), WaveformCalculator::kDone);
    for (int32_t x = 0; x < kWidth; ++x)
    {
        EXPECT_EQ(Pixel(x, 50), 0x00606060u) << x;
        EXPECT_EQ(Pixel(x, 150), 0x00606060u) << x;
        // Between the lanes nothing is drawn; below the bars the lanes are clear.
        EXPECT_EQ(Pixel(x, 100), WaveformCalculator::kClear) << x;
        EXPECT_EQ(Pixel(x, 70), WaveformCalculator::kClear) << x;
        EXPECT_EQ(Pixel(x, 170), WaveformCalculator::kClear) << x;
        // A flat 0.5 lies at row 25.25: three quarters of row 25, a quarter of row 26.
        EXPECT_EQ(Pixel(x, 25), OntoClear(WaveformCalculator::kPlainColor, 64)) << x;
        EXPECT_EQ(Pixel(x, 26), OntoClear(WaveformCalculator::kPlainColor, 191)) << x;
    }
}

TEST_F(WaveformRendering, ABarCoversItsWholeRowsAndBlendsItsPartlyCoveredEnds)
{
    // Ten samples per column: column 7 takes samples 70 .. 80.
    std::vector<float> left(4000, 0.0f);
    std::vector<float> right(4000, 0.0f);
    left[72] = 0.4f;
    left[75] = -0.8f;
    right[73] = 0.8f;
    right[77] = -0.4f;
    MakeChannels({left, right}, false);
    ASSERT_EQ(FirstPass(kWidth, kHeight, Everything()), WaveformCalculator::kDone);
    // Row of v in lane 0: 50 - 49.5 v; in lane 1: 150 - 49.5 v.
    //   lane 0: 0.4 -> 30.2 (row 30 covered 0.8), -0.8 -> 89.6 (row 90 covered 0.6)
    //   lane 1: 0.8 -> 110.4 (row 110 covered 0.6), -0.4 -> 169.8 (row 170 covered 0.8)
    const struct
    {
        int32_t iTop;
        int32_t iBottom;
        uint32_t uTopT;
        uint32_t uBottomT;
    } lanes[] = {{31, 89, 51, 102}, {111, 169, 102, 51}};
    const uint32_t colour = WaveformCalculator::kPlainColor;
    for (const auto& lane : lanes)
    {
        EXPECT_EQ(Pixel(7, lane.iTop - 2), WaveformCalculator::kClear);
        EXPECT_EQ(Pixel(7, lane.iTop - 1), OntoClear(colour, lane.uTopT)) << lane.iTop;
        for (int32_t y = lane.iTop; y <= lane.iBottom; ++y)
            EXPECT_EQ(Pixel(7, y), colour) << y;
        EXPECT_EQ(Pixel(7, lane.iBottom + 1), OntoClear(colour, lane.uBottomT)) << lane.iBottom;
        EXPECT_EQ(Pixel(7, lane.iBottom + 2), WaveformCalculator::kClear);
    }
}

TEST_F(WaveformRendering, AColumnBeyondTheVisibleAmplitudesFillsItsLane)
{
    std::vector<float> v(4000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = i % 2 ? 5.0f : -5.0f;
    MakeChannels({v, v}, false);
    ASSERT_EQ(FirstPass(kWidth, kHeight, Everything()), WaveformCalculator::kDone);
    const uint32_t colour = WaveformCalculator::kPlainColor;
    for (const int32_t x : {0, 123, 399})
    {
        // The ends are those of the range, 1 at row 0.5 (lane 0) and 100.5 (lane 1), -1 at
        // rows 99.5 and 199.5: lane 1's top row is whole, lane 0's bottom row too.
        EXPECT_EQ(Pixel(x, 0), OntoClear(colour, 128)) << x;
        for (int32_t y = 1; y <= 99; ++y)
            EXPECT_EQ(Pixel(x, y), colour) << x << "," << y;
        EXPECT_EQ(Pixel(x, 100), WaveformCalculator::kClear) << x;
        for (int32_t y = 101; y <= 199; ++y)
            EXPECT_EQ(Pixel(x, y), colour) << x << "," << y;
        EXPECT_EQ(Pixel(x, 200), OntoClear(colour, 128)) << x;
    }
}

TEST_F(WaveformRendering, SampleDotsGrowAtThreeEightAndTwentyPixelsPerSample)
{
    const struct
    {
        uint64_t nVisible;
        int32_t iSide; // 0: no dots
    } cases[] = {{134, 0}, {133, 1}, {50, 1}, {49, 3}, {20, 3}, {19, 5}};
    for (const auto& c : cases)
    {
        MakeChannels({std::vector<float>(1000, 0.5f), std::vector<float>(1000, -0.5f)}, false);
        ASSERT_EQ(FirstPass(kWidth, kHeight, SampleRange {300, 300 + c.nVisible - 1}), WaveformCalculator::kDone);
        std::size_t nWhite = 0;
        for (const uint32_t pixel : Pixels())
            nWhite += pixel == WaveformCalculator::kDotColor;
        EXPECT_EQ(nWhite, 2 * c.nVisible * std::size_t(c.iSide * c.iSide)) << c.nVisible << " samples";
        if (c.iSide == 0)
            continue;
        // The first dot of lane 0 is a square centred on its sample at row 25.
        const int32_t iX = pCalculator->GetSamplePoints()[0][0].iX;
        const int32_t r = c.iSide / 2;
        EXPECT_EQ(Pixel(iX - r, 25 - r), WaveformCalculator::kDotColor) << c.nVisible;
        EXPECT_EQ(Pixel(iX + r, 25 + r), WaveformCalculator::kDotColor) << c.nVisible;
        EXPECT_NE(Pixel(iX + r + 1, 25), WaveformCalculator::kDotColor) << c.nVisible;
        EXPECT_NE(Pixel(iX, 25 + r + 1), WaveformCalculator::kDotColor) << c.nVisible;
    }
}

TEST_F(WaveformRendering, TheAnalogWaveformIsTransparentBelowFourSamplesPerColumn)
{
    std::vector<float> v(8000);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = 0.8f * float(std::sin(0.01 * double(i)));
    const struct
    {
        uint64_t nVisible;
        bool bDrawn;
    } cases[] = {{1599, false}, {1600, true}, {40, false}};
    for (const auto& c : cases)
    {
        MakeChannels({v, v}, true);
        // The image starts out opaque black: the analog pass clears all of it.
        initialFill = 0x00000000u;
        ASSERT_EQ(FirstPass(kWidth, kHeight, SampleRange {1000, 1000 + c.nVisible - 1}), WaveformCalculator::kDone);
        std::size_t nRed = 0;
        std::size_t nClear = 0;
        for (const uint32_t pixel : Pixels())
        {
            nRed += pixel == WaveformCalculator::kAnalogColor;
            nClear += pixel == WaveformCalculator::kClear;
        }
        if (c.bDrawn)
            EXPECT_GT(nRed, 400u) << c.nVisible;
        else
            EXPECT_EQ(nClear, std::size_t(kWidth) * kHeight) << c.nVisible;
    }
}

TEST_F(WaveformRendering, ALaneOutsideTheImageFailsTheDrawingAfterTheLanesAbove)
{
    MakeChannels({std::vector<float>(4000, 0.5f), std::vector<float>(4000, 0.5f)}, false);
    ASSERT_EQ(FirstPass(kWidth, kHeight, Everything()), WaveformCalculator::kDone);
    // The calculator's lanes are those of 201 rows; an image one row short ends in lane 1.
    UI::Image shorter = UI::Image::Create(Size {kWidth, kHeight - 1});
    std::fill_n(shorter->Data(), std::size_t(kWidth) * (kHeight - 1), 0x00123456u);
    EXPECT_EQ(pCalculator->DrawLanes(*shorter), WaveformCalculator::kFailed);
    EXPECT_EQ(shorter->Row(50)[0], 0x00606060u);
    EXPECT_EQ(shorter->Row(150)[0], 0x00123456u);
}

TEST_F(WaveformRendering, ADrawingOfOtherChannelsOrWidthsFails)
{
    MakeChannels({std::vector<float>(4000, 0.5f), std::vector<float>(4000, 0.5f)}, false);
    ASSERT_EQ(FirstPass(kWidth, kHeight, Everything()), WaveformCalculator::kDone);
    UI::Image narrower = UI::Image::Create(Size {kWidth - 1, kHeight});
    EXPECT_EQ(pCalculator->DrawLanes(*narrower), WaveformCalculator::kFailed);
    UI::ImageData none;
    EXPECT_EQ(pCalculator->DrawLanes(none), WaveformCalculator::kFailed);
}
// The three regimes as pictures, judged by eye once and kept: a drum-like stereo clip of
// decaying tones and noise bursts over 400 x 201.
std::vector<std::vector<float>> DrumLoop()
{
    std::vector<std::vector<float>> channels(2, std::vector<float>(200000));
    uint32_t x = 7;
    for (std::size_t i = 0; i < channels[0].size(); ++i)
    {
        const double t = double(i % 25000) / 44100.0;
        x = x * 1664525u + 1013904223u;
        const double dNoise = double(x >> 8) / double(1u << 23) - 1.0;
        const double dKick = std::exp(-t * 18.0) * std::sin(2.0 * M_PI * (55.0 + 90.0 * std::exp(-t * 30.0)) * t);
        const double dHat = (i / 12500) % 2 ? std::exp(-double(i % 12500) / 44100.0 * 40.0) * dNoise : 0.0;
        channels[0][i] = float(0.9 * dKick + 0.3 * dHat);
        channels[1][i] = float(0.6 * dKick * std::cos(0.0001 * double(i)) + 0.5 * dHat);
    }
    return channels;
}

TEST_F(WaveformRendering, TheRegimesLookAsTheirGoldenPictures)
{
    const struct
    {
        const char* szName;
        bool bAnalog;
        SampleRange visible;
    } cases[] = {
        {"summary-plain", false, SampleRange {0, 199999}},
        {"summary-analog", true, SampleRange {0, 199999}},
        {"bars-plain", false, SampleRange {0, 9999}},
        {"bars-analog", true, SampleRange {0, 9999}},
        {"curve-and-dots", false, SampleRange {12600, 12624}},
    };
    const std::vector<std::vector<float>> loop = DrumLoop();
    for (const auto& c : cases)
    {
        MakeChannels(loop, c.bAnalog);
        ASSERT_EQ(FirstPass(kWidth, kHeight, c.visible), WaveformCalculator::kDone) << c.szName;
        ExpectGolden(*image, c.szName);
    }
}
} // namespace
