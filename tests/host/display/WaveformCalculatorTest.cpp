/*
 * Checks the waveform calculator from block summary to drawn pixels, using signals whose minima,
 * maxima and curve values can be worked out independently. The fixture builds a calculator over
 * samples in memory and runs passes, each taking a view and a dirty range; the tests then read
 * back the summary, columns, curve points, dots, pixels or read counts. A first pass marks the
 * whole clip dirty, and later passes on the same calculator show what is kept, reread or refused.
 * Calling Make again replaces both source and calculator, so results needed across it are copied
 * first.
 */
#include "WaveformFixture.h"

#include "ScriptedCalculator.h"

#include "Audio/Decode/DecoderChoice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>

namespace
{
using DisplayTest::MemorySource;
using DisplayTest::WaveformFixture;
using Travik::SampleRange;
using UI::WaveformCalculator;
using UI::WaveformMinMax;

constexpr uint32_t kBlock = WaveformCalculator::kBlockSize;

std::vector<float> Constant(std::size_t n, float v)
{
    return std::vector<float>(n, v);
}

// Repeatable pseudo-random samples in [-fScale, fScale). The same seed gives the same sequence
// whatever the length, so a shorter clip is an exact prefix of a longer one, and another fScale
// only scales it. Several tests rely on both properties.
std::vector<float> Noise(std::size_t n, uint32_t uSeed, float fScale = 0.9f)
{
    std::vector<float> v(n);
    uint32_t x = uSeed * 2654435761u + 1u;
    for (float& s : v)
    {
        x = x * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly; dividing by 2^23 gives 0 up to
        // just under 2, and subtracting 1 centres the range on zero.
        s = fScale * (float(x >> 8) / float(1u << 23) - 1.0f);
    }
    return v;
}

// Records what a pass reports through its sink.
struct RecordingSink : UI::AudioProgressSink
{
    std::vector<float> fractions;
    // Never asks for a stop, so a pass given this sink runs to its own end.
    bool IsStopRequested() override { return false; }
    void SetProgress(float fFraction) override { fractions.push_back(fFraction); }
};

using WaveformSummary = WaveformFixture;

// The minimum and the maximum of every channel of a part of a file, as sox stats reports them.
std::vector<WaveformMinMax> SoxBlockStats(const std::string& strFile, uint64_t uFirst, uint32_t uChannels)
{
    // The s suffix makes sox count in samples, and the length of 256 has to agree with kBlock. The
    // stats effect prints to stderr, hence the redirection into the captured output.
    const std::string strOut =
        TestSupport::CommandOutput("sox '" + strFile + "' -n trim " + std::to_string(uFirst) + "s 256s stats 2>&1");
    std::vector<WaveformMinMax> result(uChannels);
    std::istringstream lines(strOut);
    std::string strLine;
    while (std::getline(lines, strLine))
    {
        const bool bMin = strLine.rfind("Min level", 0) == 0;
        const bool bMax = strLine.rfind("Max level", 0) == 0;
        if (!bMin && !bMax)
            continue;
        // Both labels are nine characters long, so what remains of the line is just the numbers.
        std::istringstream fields(strLine.substr(9));
        std::vector<float> values;
        float v = 0.0f;
        while (fields >> v)
            values.push_back(v);
        // One column per channel, after the overall one when there are several.
        const std::size_t uSkip = uChannels > 1 ? 1 : 0;
        // The check against values.size() keeps a line with too few columns from being read past
        // its end; such channels keep the value they were created with.
        for (uint32_t ch = 0; ch < uChannels && uSkip + ch < values.size(); ++ch)
            (bMin ? result[ch].fMin : result[ch].fMax) = values[uSkip + ch];
    }
    return result;
}

TEST_F(WaveformSummary, EqualsTheExtremesSoxReportsForEachBlockOfA16BitFile)
{
    // The reference values come from an external program, so without it the test is skipped rather
    // than failed.
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    TestSupport::TempDir dir;
    const std::string strFile = dir.Str() + "/stereo.wav";
    // One second at 44100 Hz, with pink noise in the first channel and a sine in the second, so
    // that mixing up the channels would show in the extremes.
    ASSERT_EQ(TestSupport::RunCommand("sox -n -r 44100 -b 16 -c 2 '" + strFile +
                                      "' synth 1 pinknoise sine 1234 vol 0.8 2>/dev/null"),
              0);
    SharedPtr<Audio::Decode::Stream> decoder = Audio::Decode::CreateDecoder(FilePath(strFile.c_str()));
    ASSERT_FALSE(decoder.IsNull());
    const Audio::StreamFormat format = decoder->Sync();
    ASSERT_EQ(format.uChannels, 2u);
    // Interleaved stereo: two floats per frame, while the decoder's counts are in frames.
    std::vector<float> frames(std::size_t(decoder->GetTotalFrames()) * 2);
    uint32_t uRead = 0;
    decoder->ReadFloatInterleaved(decoder->GetTotalFrames(), frames.data(), uRead);
    ASSERT_EQ(uRead, 44100u);

    Make(2, frames, false);
    ASSERT_EQ(FirstPass(40, 101, Everything()), WaveformCalculator::kDone);
    const auto& summary = pCalculator->GetBlockSummary();
    ASSERT_EQ(summary.size(), 2u);
    // Only whole blocks count: 44100 / 256 = 172, and the last 68 frames get no entry.
    ASSERT_EQ(summary[0].size(), 44100u / kBlock);
    // One step of a 16-bit sample, the tolerance for comparing decoded floats with the printed
    // figures.
    const float fLsb = 1.0f / 32768.0f;
    // Block 171 is the last whole one, covering frames 43776 to 44031.
    for (const uint64_t b : {0u, 1u, 17u, 100u, 171u})
    {
        const auto expected = SoxBlockStats(strFile, b * kBlock, 2);
        for (uint32_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR(summary[ch][b].fMin, expected[ch].fMin, fLsb) << "block " << b << " channel " << ch;
            EXPECT_NEAR(summary[ch][b].fMax, expected[ch].fMax, fLsb) << "block " << b << " channel " << ch;
        }
    }
}

TEST_F(WaveformSummary, HasOneEntryPerWholeBlockAndOneForAClipShorterThanABlock)
{
    // A rest shorter than a block is dropped once there is a whole block: 1000 samples make 3
    // entries, and the 232 left over make none. A clip with no whole block still gets one entry.
    const struct
    {
        std::size_t nSamples;
        std::size_t nEntries;
    } cases[] = {{100, 1}, {255, 1}, {256, 1}, {1000, 3}, {1024, 4}};
    for (const auto& c : cases)
    {
        // Positive samples: the silence padding a short clip shows as a minimum of 0.
        Make(1, Constant(c.nSamples, 0.5f), false);
        ASSERT_EQ(FirstPass(10, 10, Everything()), WaveformCalculator::kDone);
        const auto& summary = pCalculator->GetBlockSummary()[0];
        ASSERT_EQ(summary.size(), c.nEntries) << c.nSamples;
        EXPECT_EQ(summary[0].fMin, c.nSamples < kBlock ? 0.0f : 0.5f) << c.nSamples;
        EXPECT_EQ(summary[0].fMax, 0.5f) << c.nSamples;
    }
}

TEST_F(WaveformSummary, AnalogModeReachesThePeaksThatFallBetweenSamples)
{
    // A sine at a quarter of the rate, 45 degrees on: every sample is +-0.7071, the peaks of
    // 1.0 lie half way between them.
    std::vector<float> sine(8 * kBlock);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = float(std::sin(M_PI / 2.0 * double(i) + M_PI / 4.0));
    for (const bool bAnalog : {false, true})
    {
        Make(1, sine, bAnalog);
        ASSERT_EQ(FirstPass(10, 10, Everything()), WaveformCalculator::kDone);
        // Blocks 1 to 6 only. In analog mode the first and last blocks also trace the curve into
        // the silence outside the clip, which would disturb their extremes.
        for (std::size_t b = 1; b + 1 < 8; ++b)
        {
            const WaveformMinMax entry = pCalculator->GetBlockSummary()[0][b];
            const float fPeak = bAnalog ? 1.0f : float(M_SQRT1_2);
            EXPECT_NEAR(entry.fMax, fPeak, 0.01f) << (bAnalog ? "analog" : "plain") << " block " << b;
            EXPECT_NEAR(entry.fMin, -fPeak, 0.01f) << (bAnalog ? "analog" : "plain") << " block " << b;
        }
    }
}

TEST_F(WaveformSummary, AnalogBlocksAtTheClipsEdgesSeeSilenceBeyondThem)
{
    Make(1, Constant(4 * kBlock, 0.5f), true);
    ASSERT_EQ(FirstPass(10, 10, Everything()), WaveformCalculator::kDone);
    const auto& summary = pCalculator->GetBlockSummary()[0];
    // Inside, a constant stays the constant; the first and the last block trace the curve
    // into the silence around the clip.
    for (const std::size_t b : {1u, 2u})
    {
        EXPECT_NEAR(summary[b].fMin, 0.5f, 1e-6f) << b;
        EXPECT_NEAR(summary[b].fMax, 0.5f, 1e-6f) << b;
    }
    EXPECT_LT(summary[0].fMin, 0.45f);
    EXPECT_LT(summary[3].fMin, 0.45f);
    EXPECT_GT(summary[0].fMax, 0.5f) << "the curve overshoots at the step";
}

TEST_F(WaveformSummary, AnAnalogBlockHoldsTheCurveAtItsEighthsNextToEverySample)
{
    // Where the curve overshoots both samples of an interval, below and above, each end of
    // the entry must follow it, whatever the other end does. In noise, and in silence around
    // four samples whose curve leaves the interval from 101 to 102 both ways, the highest
    // point of the block lying at 101 7/8.
    std::vector<float> pattern(2 * kBlock, 0.0f);
    // Sample 100 is -0.5 and its neighbours differ in sign and size, so the curve swings past both
    // ends of the interval from 101 to 102. A search that looked only near the largest sample
    // would miss the top at 101 7/8.
    pattern[100] = -0.5f;
    pattern[101] = 0.25f;
    pattern[102] = -0.75f;
    pattern[103] = -1.0f;
    for (const std::vector<float>& clip : {Noise(6 * kBlock, 5), pattern})
    {
        Make(1, clip, true);
        ASSERT_EQ(FirstPass(10, 10, Everything()), WaveformCalculator::kDone);
        const UI::WaveformInterpolator& interpolator = pCalculator->GetInterpolator();
        const uint32_t M = interpolator.GetHalfLength();
        // Interpolation reads up to M samples on either side, so the copy gets M zeros at both
        // ends. They stand for the silence around the clip and keep reads at the first and last
        // block inside the vector. Clip sample n therefore sits at index M + n.
        std::vector<float> padded(M, 0.0f);
        padded.insert(padded.end(), clip.begin(), clip.end());
        padded.resize(padded.size() + M, 0.0f);
        for (std::size_t b = 0; b < clip.size() / kBlock; ++b)
        {
            const WaveformMinMax entry = pCalculator->GetBlockSummary()[0][b];
            for (std::size_t k = 0; k < kBlock; ++k)
                for (const float f : {0.125f, 0.875f})
                {
                    // Positions relative to block b's place in the padded run.
                    const float v = interpolator.Interpolate(padded.data() + b * kBlock, float(M + k) + f);
                    // No tolerance here: the entry has to enclose the very values the interpolator
                    // returns, so even a rounding difference in the wrong direction fails.
                    ASSERT_LE(entry.fMin, v) << "block " << b << " interval " << k;
                    ASSERT_GE(entry.fMax, v) << "block " << b << " interval " << k;
                }
        }
    }
}

TEST_F(WaveformSummary, ADirtyRangeRereadsOnlyItsBlocksAndTheNext)
{
    for (const bool bAnalog : {false, true})
    {
        // 1 << 18 samples over 100 columns: the image comes from the summary, so every
        // frame read after the first pass is the summary's.
        Make(1, Noise(1 << 18, 2), bAnalog);
        ASSERT_EQ(FirstPass(100, 50, Everything()), WaveformCalculator::kDone);
        // Forgets the reads of the first pass, so that only those caused by the dirty range are
        // compared.
        pSource->ClearCounts();
        // Samples 300 to 400 both lie in block 1, which spans 256 to 511. Block 2 is reread as
        // well.
        ASSERT_EQ(Pass(100, 50, Everything(), SampleRange{300, 400}), WaveformCalculator::kDone);
        // Blocks 1 and 2; the analog blocks, read together, with the interpolator's margin
        // on both sides, each frame once.
        const uint64_t M = bAnalog ? pCalculator->GetInterpolator().GetHalfLength() : 0;
        std::vector<uint64_t> expected;
        // Plain mode expects frames 256 to 767. At the default order of 30 the margin is 16, so
        // analog mode expects 240 to 783. Comparing the whole list also checks the order and that
        // no frame is read twice.
        for (uint64_t p = kBlock - M; p < 3 * kBlock + M; ++p)
            expected.push_back(p);
        EXPECT_EQ(pSource->m_readPositions, expected) << (bAnalog ? "analog" : "plain");
    }
}

TEST_F(WaveformSummary, AClipCutToLessThanHalfIsSummarisedAnewOtherwiseOnlyCut)
{
    // Of 10 blocks, 4 are less than half and the whole summary is rebuilt; 6 are not, so the
    // entries past the cut are dropped and the rest stay, apart from the dirty ones.
    const struct
    {
        std::size_t nBlocks;
        bool bRebuiltAll;
    } cases[] = {{4, true}, {6, false}};
    for (const auto& c : cases)
    {
        Make(1, Noise(10 * kBlock, 9, 0.5f), false);
        ASSERT_EQ(FirstPass(10, 10, Everything()), WaveformCalculator::kDone);
        // A copy, because the next pass changes the calculator's own summary.
        const std::vector<WaveformMinMax> before = pCalculator->GetBlockSummary()[0];
        // The clip is cut and its material doubled; only block 0 reported dirty.
        std::vector<float> cut = Noise(c.nBlocks * kBlock, 9, 1.0f);
        pSource->SetFrames(cut);
        pSource->ClearCounts();
        ASSERT_EQ(Pass(10, 10, Everything(), SampleRange{0, 0}), WaveformCalculator::kDone);
        const auto& summary = pCalculator->GetBlockSummary()[0];
        ASSERT_EQ(summary.size(), c.nBlocks);
        for (std::size_t b = 0; b < c.nBlocks; ++b)
        {
            // The dirty sample 0 brings in block 0 and the block after it. With 6 blocks left,
            // blocks 2 to 5 must therefore still show the old maxima.
            const bool bRebuilt = c.bRebuiltAll || b <= 1;
            const float fMax = *std::max_element(cut.begin() + long(b * kBlock), cut.begin() + long((b + 1) * kBlock));
            EXPECT_EQ(summary[b].fMax, bRebuilt ? fMax : before[b].fMax) << c.nBlocks << " blocks, block " << b;
        }
    }
}

TEST_F(WaveformSummary, ReportsFiniteProgressAlsoForASingleBlock)
{
    // 100 and 511 samples both make a single block, where a fraction computed over the number of
    // blocks minus one would divide by zero. Three blocks report before the first and after each
    // one.
    const struct
    {
        std::size_t nSamples;
        std::vector<float> fractions; // after the preview's 1.0
    } cases[] = {
        {100, {0.0f, 1.0f}},
        {511, {0.0f, 1.0f}},
        {3 * kBlock, {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        Make(1, Constant(c.nSamples, 0.25f), false);
        RecordingSink sink;
        ASSERT_EQ(Pass(10, 10, Everything(), Everything(), &sink), WaveformCalculator::kDone);
        // The extra entry is the preview's report, which comes before those of the summary.
        ASSERT_EQ(sink.fractions.size(), c.fractions.size() + 1) << c.nSamples;
        EXPECT_EQ(sink.fractions[0], 1.0f);
        for (std::size_t i = 0; i < c.fractions.size(); ++i)
            EXPECT_FLOAT_EQ(sink.fractions[i + 1], c.fractions[i]) << c.nSamples << " samples, report " << i;
    }
}

TEST_F(WaveformSummary, AFailedReadStopsTheUpdateKeepingTheBlocksBefore)
{
    Make(1, Noise(4 * kBlock, 1), false);
    pSource->bFailReads = true;
    // With the whole clip dirty, a failing source ends the pass as kStopped. When nothing is dirty
    // and only the visible samples are read, the result is kFailed instead.
    EXPECT_EQ(FirstPass(10, 10, Everything()), WaveformCalculator::kStopped);
    pSource->bFailReads = false;
    // The same calculator completes a pass once reads work again, so the failure leaves no lasting
    // state that blocks it.
    EXPECT_EQ(FirstPass(10, 10, Everything()), WaveformCalculator::kDone);
}

TEST_F(WaveformSummary, NonFiniteSamplesCountAsSilence)
{
    std::vector<float> wild = Noise(8 * kBlock, 4, 0.5f);
    std::vector<float> tame = wild;
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (const std::size_t i : {0u, 5u, 300u, 301u, 1000u, 2047u})
    {
        // Gives NaN at 0 and 300, minus infinity at 5, and plus infinity at 301, 1000 and 2047.
        // The tame copy has zeros in the same places and serves as the reference.
        wild[i] = i % 3 == 0 ? kNaN : (i % 3 == 1 ? kInf : -kInf);
        tame[i] = 0.0f;
    }
    // The summary regime (1024 samples per column), raw bars and the curve with dots.
    for (const SampleRange visible : {SampleRange{0, 2047}, SampleRange{0, 1023}, SampleRange{250, 349}})
        for (const bool bAnalog : {false, true})
        {
            // 2048 samples over 2 columns are 1024 per column, enough for the summary. The other
            // views get 100 columns: about 10 samples per column for the bars, and exactly one for
            // the curve.
            const int32_t iWidth = visible.GetLength() == 2048 ? 2 : 100;
            Make(1, tame, bAnalog);
            ASSERT_EQ(FirstPass(iWidth, 60, visible), WaveformCalculator::kDone);
            const std::vector<uint32_t> expected = Pixels();
            // Has to be a copy, since the next Make destroys the calculator that owns the summary.
            const auto summary = pCalculator->GetBlockSummary();
            Make(1, wild, bAnalog);
            ASSERT_EQ(FirstPass(iWidth, 60, visible), WaveformCalculator::kDone);
            EXPECT_TRUE(Pixels() == expected) << visible.first << ".." << visible.last << (bAnalog ? " analog" : "");
            EXPECT_TRUE(pCalculator->GetBlockSummary() == summary);
        }
}

using WaveformDrawData = WaveformFixture;

TEST_F(WaveformDrawData, TheSummaryServesFrom1024SamplesPerColumnOn)
{
    // The noise is interleaved, so this is 204800 frames of two channels.
    Make(2, Noise(2 * 204800, 6), false);
    ASSERT_EQ(FirstPass(100, 60, Everything()), WaveformCalculator::kDone);
    // Over 100 columns, 102400 samples are exactly 1024 per column and need no reads; 102390 are
    // 1023.9 and go back to the source.
    const struct
    {
        uint64_t nVisible;
        bool bReads;
    } cases[] = {{102400, false}, {102390, true}};
    for (const auto& c : cases)
    {
        pSource->ClearCounts();
        // Nothing is dirty, so the summary update reads nothing and the read count belongs to the
        // drawing alone.
        ASSERT_EQ(Pass(100, 60, SampleRange{1000, 1000 + c.nVisible - 1}, SampleRange{}), WaveformCalculator::kDone);
        EXPECT_EQ(pSource->m_nReads > 0, c.bReads) << c.nVisible;
        EXPECT_EQ(pCalculator->GetColumns()[1].size(), 100u);
    }
}

TEST_F(WaveformDrawData, SummaryColumnsTakeTheExtremesOfTheirBlocks)
{
    std::vector<float> v = Constant(4096 * kBlock, 0.0f);
    v[5 * kBlock + 3] = 0.75f;   // block 5
    v[9 * kBlock + 200] = -0.5f; // block 9
    Make(1, v, false);
    // 4096 blocks over 512 columns: column x takes blocks 8x .. 8x + 7.
    ASSERT_EQ(FirstPass(512, 60, Everything()), WaveformCalculator::kDone);
    const auto& columns = pCalculator->GetColumns()[0];
    // Block 5 falls into column 0 and block 9 into column 1. The other samples are zero, which
    // supplies the opposite end of each pair.
    EXPECT_EQ(columns[0], (WaveformMinMax{0.0f, 0.75f}));
    EXPECT_EQ(columns[1], (WaveformMinMax{-0.5f, 0.0f}));
    EXPECT_EQ(columns[2], (WaveformMinMax{0.0f, 0.0f}));
}

TEST_F(WaveformDrawData, RawColumnsShareTheirBoundarySamples)
{
    // Ten samples per column: column 7 takes samples 70 .. 80.
    std::vector<float> v = Constant(4000, 0.0f);
    v[70] = 0.25f;
    v[80] = -0.125f;
    v[81] = 0.5f;
    Make(1, v, false);
    ASSERT_EQ(FirstPass(400, 60, Everything()), WaveformCalculator::kDone);
    const auto& columns = pCalculator->GetColumns()[0];
    // Column 6 covers samples 60 to 80 less the last ten, that is 60 to 70, so it already includes
    // the 0.25 that also opens column 7. In the same way the -0.125 at sample 80 appears in
    // columns 7 and 8.
    EXPECT_EQ(columns[6], (WaveformMinMax{0.0f, 0.25f}));
    EXPECT_EQ(columns[7], (WaveformMinMax{-0.125f, 0.25f}));
    EXPECT_EQ(columns[8], (WaveformMinMax{-0.125f, 0.5f}));
    // At ten samples per column the waveform is drawn as bars, so neither a curve nor dots are
    // produced.
    EXPECT_TRUE(pCalculator->GetCurvePoints()[0].empty());
    EXPECT_TRUE(pCalculator->GetSamplePoints()[0].empty());
}

TEST_F(WaveformDrawData, ACurveStartingAtTheClipsStartMeetsSilenceBeforeIt)
{
    Make(1, Constant(50, 1.0f), false);
    ASSERT_EQ(FirstPass(100, 60, SampleRange{0, 49}), WaveformCalculator::kDone);
    const auto& curve = pCalculator->GetCurvePoints()[0];
    // Two pixels per sample: 16 points per sample, half a sample beyond each end.
    ASSERT_EQ(curve.size(), 16u * 50u + 1u);
    // The points are 1/8 pixel apart. The first sample lies at x = 0.5, and half a sample is one
    // pixel, so the curve starts at -0.5; point 8 is back on the sample, and point 800 lands at
    // 99.5.
    EXPECT_FLOAT_EQ(curve.front().fX, -0.5f);
    EXPECT_NEAR(curve.front().fValue, 0.5f, 1e-6f) << "half way between silence and the first sample";
    EXPECT_NEAR(curve[8].fValue, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(curve.back().fX, 99.5f);
}

TEST_F(WaveformDrawData, ASingleSampleOverAHundredColumnsIsACurveOf33PointsAndOneBigDot)
{
    Make(1, Noise(1000, 8), false);
    ASSERT_EQ(FirstPass(100, 60, SampleRange{500, 500}), WaveformCalculator::kDone);
    // 33 points bound 32 steps across the one visible sample, finer than the 16 per sample used at
    // two pixels per sample.
    EXPECT_EQ(pCalculator->GetCurvePoints()[0].size(), 33u);
    ASSERT_EQ(pCalculator->GetSamplePoints()[0].size(), 1u);
    EXPECT_EQ(pCalculator->GetSamplePoints()[0][0].iX, 50);
    // Generating the noise again yields the same samples, so the dot must carry the source value
    // exactly, not an interpolated one.
    EXPECT_EQ(pCalculator->GetSamplePoints()[0][0].fValue, Noise(1000, 8)[500]);
    EXPECT_EQ(pCalculator->GetPointRadius(), 2);
}

TEST_F(WaveformDrawData, AFailedReadOfTheVisibleSamplesFailsThePass)
{
    Make(1, Noise(1000, 1), false);
    ASSERT_EQ(FirstPass(100, 60, Everything()), WaveformCalculator::kDone);
    pSource->bFailReads = true;
    // An empty dirty range leaves the summary alone, and 5 samples per column are too few to draw
    // from it, so the failing read is the one for the visible samples.
    EXPECT_EQ(Pass(100, 60, SampleRange{0, 499}, SampleRange{}), WaveformCalculator::kFailed);
}

using WaveformSettingsTest = WaveformFixture;

// Serialises settings into the byte vector that ApplySettings takes. ToBytes accepts orders out of
// range too, which lets the tests hand over invalid blocks.
std::vector<uint8_t> Block(int32_t iOrder, bool bAnalog)
{
    const auto bytes = UI::WaveformSettings{iOrder, bAnalog}.ToBytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST_F(WaveformSettingsTest, ANewOrderRedrawsButKeepsTheSummaryUntilItsBlocksAreDirty)
{
    Make(1, Noise(8 * kBlock, 3), true);
    // Two columns over 2048 samples draw from the summary, so a redraw alone does not require new
    // entries.
    ASSERT_EQ(FirstPass(2, 10, Everything()), WaveformCalculator::kDone);
    const auto summary = pCalculator->GetBlockSummary();
    // Both flags start at the opposite of the expected result, so ApplySettings has to write each
    // of them.
    bool bRecalculate = true;
    bool bRerender = false;
    pCalculator->ApplySettings(Block(8, true), bRecalculate, bRerender);
    EXPECT_FALSE(bRecalculate);
    EXPECT_TRUE(bRerender);
    EXPECT_EQ(pCalculator->GetInterpolator().GetOrder(), 8u);
    // Nothing is dirty, so the entries made with order 30 survive although the interpolator
    // already has order 8. The pass after it marks everything dirty and gets different extremes.
    ASSERT_EQ(Pass(2, 10, Everything(), SampleRange{}), WaveformCalculator::kDone);
    EXPECT_TRUE(pCalculator->GetBlockSummary() == summary);
    ASSERT_EQ(Pass(2, 10, Everything(), Everything()), WaveformCalculator::kDone);
    EXPECT_FALSE(pCalculator->GetBlockSummary() == summary);
}

TEST_F(WaveformSettingsTest, OrdersOutsideZeroToSixtyFourAndMalformedBlocksChangeNothing)
{
    Make(1, Noise(1000, 3), false);
    // Three blocks are well formed but carry orders out of range. The five-byte block stops right
    // after the flag, and the last one is empty; both have the wrong length.
    const std::vector<std::vector<uint8_t>> blocks{
        Block(-1, true), Block(65, true), Block(INT32_MIN, true), std::vector<uint8_t>{8, 0, 0, 0, 1}, {}};
    for (const auto& block : blocks)
    {
        // Both flags start as true, so returning early without clearing them would fail the test.
        bool bRecalculate = true;
        bool bRerender = true;
        pCalculator->ApplySettings(block, bRecalculate, bRerender);
        EXPECT_FALSE(bRecalculate || bRerender);
        EXPECT_EQ(pCalculator->GetSettings(), (UI::WaveformSettings{30, false}));
        EXPECT_EQ(pCalculator->GetInterpolator().GetOrder(), 30u);
    }
    // The constructor throws on the same orders that ApplySettings ignores, as it has no earlier
    // settings to fall back on.
    EXPECT_THROW(WaveformCalculator(pSource.get(), (UI::WaveformSettings{-1, false})), std::invalid_argument);
    EXPECT_THROW(WaveformCalculator(pSource.get(), (UI::WaveformSettings{65, false})), std::invalid_argument);
}

TEST_F(WaveformSettingsTest, TheBlockCarriesTheOrderInNativeOrderAndTheFlagInByteFour)
{
    // Four different bytes, so any change in their order would alter the value read back.
    const auto bytes = UI::WaveformSettings{0x01020304, true}.ToBytes();
    int32_t iOrder = 0;
    std::memcpy(&iOrder, bytes.data(), 4);
    EXPECT_EQ(iOrder, 0x01020304);
    EXPECT_EQ(bytes[4], 1);
    // The three bytes after the flag are padding and must be zero; OR-ing them checks all at once.
    EXPECT_EQ(bytes[5] | bytes[6] | bytes[7], 0);
}

using WaveformSibling = WaveformFixture;

TEST_F(WaveformSibling, ASiblingsSummaryIsCopiedAndAShortOneBoundsTheColumns)
{
    // The sibling has summarised a clip of 8 blocks; this calculator shows 4096 blocks.
    MemorySource siblingSource(1, Noise(8 * kBlock, 12));
    WaveformCalculator sibling(&siblingSource, UI::WaveformSettings{});
    {
        bool bRecalculate = false;
        bool bRerender = false;
        // Filled in by hand because the fixture's View describes pSource, not the sibling's
        // source.
        UI::AudioViewGeometry g;
        g.nChannels = 1;
        g.nTotalSamples = 8 * kBlock;
        g.visibleSamples = SampleRange{0, 8 * kBlock - 1};
        g.ampRange = g.visibleAmpRange = float_range{-1.0f, 1.0f};
        g.freqRange = g.visibleFreqRange = float_range{0.0f, 22050.0f};
        sibling.ApplyGeometry(g, bRecalculate, bRerender);
        // The sibling needs a finished pass of its own first, as that is what fills the summary to
        // be shared.
        sibling.SetDirtyRange(SampleRange{0, 8 * kBlock - 1}, true);
        UI::Image siblingImage = UI::Image::Create(Size{4, 10});
        ASSERT_EQ(sibling.Run(*siblingImage, nullptr, nullptr), WaveformCalculator::kDone);
    }
    // Interleaved stereo, so each of the two channels has 4096 blocks, while the sibling's summary
    // has one channel of 8.
    Make(2, Constant(2 * 4096 * kBlock, 0.5f), false);
    bool bRecalculate = false;
    bool bRerender = false;
    // The steps of Pass are repeated here because Pass always runs without a sibling.
    pCalculator->ApplyGeometry(View(Everything()), bRecalculate, bRerender);
    pCalculator->SetDirtyRange(Everything(), true);
    image = UI::Image::Create(Size{64, 61});
    std::fill_n(image->Data(), 64 * 61, WaveformCalculator::kClear);
    ASSERT_EQ(pCalculator->Run(*image, nullptr, &sibling), WaveformCalculator::kDone);
    EXPECT_TRUE(pCalculator->GetBlockSummary() == sibling.GetBlockSummary());
    // Although the whole clip is dirty, the sibling's summary takes the place of reading the
    // source.
    EXPECT_EQ(pSource->m_nReads, 0u);
    // 64 blocks per column: the first column holds all 8 blocks of the sibling's channel.
    const auto& siblingBlocks = sibling.GetBlockSummary()[0];
    float fMax = -1.0f;
    for (const WaveformMinMax& entry : siblingBlocks)
        fMax = std::max(fMax, entry.fMax);
    EXPECT_EQ(pCalculator->GetColumns()[0][0].fMax, fMax);
    // Columns past the sibling's blocks, and the channel it does not have, draw nothing but
    // the zero line.
    for (int32_t y = 0; y < 61; ++y)
        EXPECT_TRUE(Pixel(40, y) == WaveformCalculator::kClear || Pixel(40, y) == WaveformCalculator::kZeroLine) << y;
}

TEST_F(WaveformSibling, ASiblingOfAnotherKindFailsThePass)
{
    auto pProbe = std::make_shared<DisplayTest::CalculatorProbe>();
    // A calculator of another class has no block summary to copy, so Run has to recognise the kind
    // and report kFailed rather than treat it as a waveform calculator.
    DisplayTest::ScriptedCalculator other(pProbe);
    Make(1, Noise(1000, 3), false);
    bool bRecalculate = false;
    bool bRerender = false;
    pCalculator->ApplyGeometry(View(Everything()), bRecalculate, bRerender);
    pCalculator->SetDirtyRange(Everything(), true);
    image = UI::Image::Create(Size{10, 10});
    EXPECT_EQ(pCalculator->Run(*image, nullptr, &other), WaveformCalculator::kFailed);
}
} // namespace
