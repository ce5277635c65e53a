/*
 * Runs elements over a clip held in memory and checks the samples, the write positions and the
 * progress that the offline render produces. RunOffline pulls blocks through ReadInput, processes
 * them under the processing lock and hands the results to WriteOutput, shifted back by the
 * latency. FakeOfflineHost plays the clip's side: it logs these transfers and can be told to fail
 * or cancel. ScalingElement is the processor, simple enough that each output sample can be
 * computed from the source. The last tests add a frequency band, where only part of the spectrum
 * comes from the element.
 */
#include "FakeElementHost.h"
#include "TestElement.h"

#include "dsp/element/ElementOfflineHost.h"
#include "dsp/element/OfflineRender.h"
#include "dsp/DataTail.h"
#include "support/LockProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using TestSupport::FakeElementHost;
using TestSupport::TestElement;

namespace
{
// Source and destination are the same clip of two channels, as in an editor's in-place
// render; reads and writes outside the clip fail.
class FakeOfflineHost : public DSP::ElementOfflineHost
{
public:
    FakeOfflineHost(uint64_t uLength, uint64_t uStart, uint64_t uSelected) : m_uStart(uStart), m_uSelected(uSelected)
    {
        for (int c = 0; c < 2; ++c)
        {
            source[c].resize(uLength);
            // The second channel runs at twice the frequency of the first, so swapped channels
            // would show. The values stay between -0.75 and 1.25.
            for (uint64_t i = 0; i < uLength; ++i)
                source[c][i] = float(std::sin(0.01 * double(i) * (c + 1))) + 0.25f;
            // Starts equal to the source, so frames that the render never writes still compare
            // equal. Writes change only this copy, which keeps the source as the reference.
            destination[c] = source[c];
        }
    }

    uint64_t GetInputLength() override { return source[0].size(); }
    uint64_t GetOutputLength() override { return destination[0].size(); }
    void GetRange(uint64_t* puStart, uint64_t* puLength) override
    {
        *puStart = m_uStart;
        *puLength = m_uSelected;
    }
    bool GetFrequencyRange(float* pfLow, float* pfHigh) override
    {
        *pfLow = fLow;
        *pfHigh = fHigh;
        // The limits are filled in either way; the return value tells whether a band is selected.
        return bBand;
    }
    void SetResultRange(uint64_t, uint64_t) override {}
    void SetResultFrequencyRange(float, float) override {}
    void ClearResultFrequencyRange() override {}
    void SetResultValue(uint32_t) override {}
    void SetBlockSize(uint32_t uFrames, bool bFixed) override
    {
        uBlockSize = uFrames;
        bBlockFixed = bFixed;
    }
    bool ReadInput(uint64_t uStart, uint32_t uFrames, float** ppBuffers) override
    {
        ++iReads;
        // Reads are counted from 1 before this check, so iFailingRead = 3 fails the third read,
        // and the default of -1 matches none.
        if (iReads == iFailingRead || uStart + uFrames > source[0].size())
            return false;
        for (int c = 0; c < 2; ++c)
            std::copy_n(source[c].begin() + long(uStart), uFrames, ppBuffers[c]);
        return true;
    }
    // Reports failure and fills nothing, so a render that succeeds in these tests got no data from
    // here.
    bool ReadOutput(uint64_t, uint32_t, float**) override { return false; }
    bool WriteOutput(uint64_t uStart, uint32_t uFrames, float** ppBuffers) override
    {
        // Logged before the checks, so a write that fails also appears in the list.
        writes.emplace_back(uStart, uFrames);
        if (bFailWrites || uStart + uFrames > destination[0].size())
            return false;
        for (int c = 0; c < 2; ++c)
            std::copy_n(ppBuffers[c], uFrames, destination[c].begin() + long(uStart));
        return true;
    }
    bool InsertOutput(uint64_t, uint32_t, float**) override { return false; }
    bool DeleteOutput(uint64_t, uint64_t) override { return false; }
    bool IsCancelled() override { return bCancelled; }
    bool IsPaused() override { return false; }
    void SetPaused(bool) override {}
    // Keeps each value, so a test can tell a render that reported nothing from one that stopped
    // short of 1.
    void SetProgress(float fFraction) override { progress.push_back(fFraction); }
    void SetStatusText(const char* szText) override
    {
        status = szText;
        statuses.push_back(status);
    }

    std::vector<float> source[2];
    std::vector<float> destination[2];
    std::vector<std::pair<uint64_t, uint32_t>> writes;
    std::vector<float> progress;
    std::string status;
    uint32_t uBlockSize = 0;
    bool bBlockFixed = false;
    int iReads = 0;
    int iFailingRead = -1;
    bool bFailWrites = false;
    bool bCancelled = false;
    bool bBand = false;
    float fLow = 0.0f;
    float fHigh = 0.0f;
    std::vector<std::string> statuses;

private:
    uint64_t m_uStart, m_uSelected;
};

// Scales its input, optionally after a delay of uDelay frames that it reports as latency.
class ScalingElement : public TestElement
{
public:
    ScalingElement(DSP::ElementHost* pHost, float fGain, uint32_t uDelay = 0)
        : TestElement(pHost, "Scale")
        , m_fGain(fGain)
        , m_uDelay(uDelay)
    {
        for (auto& line : m_delay)
            line.assign(uDelay, 0.0f);
    }
    uint32_t GetElementLatency() override { return m_uDelay; }
    bool ProducesOfflineOutput() override { return bWrites; }
    void OnProcess(uint32_t uFrames, float** ppBuffers) noexcept override
    {
        ++iPieces;
        // The flag turns false at the first block during which the other thread gets the lock, and
        // it stays false, because && then skips the probe.
        if (pLock != nullptr)
        {
            // Another thread must not get the processing lock while a block is processed.
            bLockedEveryBlock = bLockedEveryBlock && !TestSupport::TryLockFromAnotherThread(*pLock);
        }
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 0; i < uFrames; ++i)
            {
                float fIn = ppBuffers[c][i];
                if (m_uDelay > 0)
                {
                    // Adding at the back before taking from the front keeps the line at uDelay
                    // samples. With a delay of 2, the inputs a, b, c come out as 0, 0, a.
                    m_delay[c].push_back(fIn);
                    fIn = m_delay[c].front();
                    m_delay[c].erase(m_delay[c].begin());
                }
                ppBuffers[c][i] = fIn * m_fGain;
            }
    }

    bool bWrites = true;
    int iPieces = 0;
    Util::CriticalSection* pLock = nullptr;
    bool bLockedEveryBlock = true;

private:
    float m_fGain;
    uint32_t m_uDelay;
    std::vector<float> m_delay[2];
};
} // namespace

TEST(OfflineRender, FadesLastTwoMillisecondsTimesTheRootOfTheLengthUpToTen)
{
    // One second gives 0.002 * 44100 = 88.2, so 88 frames, and ten seconds give 88.2 * 3.162 =
    // 278.9, so 279. At 25 seconds the root is 5 and the ten-millisecond limit of 441 frames is
    // reached. For 100 frames the root alone would give about 4, yet 1 is expected, so very short
    // selections are held to less.
    const std::pair<uint64_t, uint64_t> table[] = {{44100, 88},        {441000, 279}, {25 * 44100, 441},
                                                   {100 * 44100, 441}, {100, 1},      {1, 0}};
    for (const auto& [uLength, uFade] : table)
        EXPECT_EQ(DSP::OfflineRender::FadeLength(uLength, 44100.0f), uFade) << uLength << " frames";
}

TEST(OfflineRender, AnIdentityElementLeavesTheSourceUnchanged)
{
    FakeElementHost host;
    ScalingElement element(&host, 1.0f);
    FakeOfflineHost offline(30000, 1000, 20000);
    EXPECT_TRUE(element.RunOffline(&offline));
    // Exact equality, although the selection from 1000 to 21000 has a fade at both ends: blending
    // a sample with itself must return that very sample.
    EXPECT_EQ(offline.destination[0], offline.source[0]);
    EXPECT_EQ(offline.destination[1], offline.source[1]);
    EXPECT_EQ(offline.uBlockSize, 32u);
    EXPECT_TRUE(offline.bBlockFixed);
    // The text is built from the element's name.
    EXPECT_EQ(offline.status, "Running Scale");
    ASSERT_FALSE(offline.progress.empty());
    EXPECT_EQ(offline.progress.back(), 1.0f);
}

// The processed signal (here the source halved) is blended in from the source over the
// fade at the start of the selection and back out over the fade at its end; the edges
// that touch the ends of the source get no fade.
TEST(OfflineRender, TheSelectionBlendsIntoTheSourceAtItsEdges)
{
    struct Case
    {
        uint64_t uStart, uLength;
        bool bHeadFade, bTailFade;
    };
    // The cases are a selection inside the clip, one touching its start, one touching its end
    // (10000 + 20000 = 30000) and the whole clip. An edge at the end of the clip has no
    // neighbouring source to blend with.
    for (const Case& c : {Case{1000, 20000, true, true}, Case{0, 20000, false, true}, Case{10000, 20000, true, false},
                          Case{0, 30000, false, false}})
    {
        FakeElementHost host;
        ScalingElement element(&host, 0.5f);
        FakeOfflineHost offline(30000, c.uStart, c.uLength);
        ASSERT_TRUE(element.RunOffline(&offline));
        const uint64_t uFade = DSP::OfflineRender::FadeLength(c.uLength, 44100.0f);
        const std::vector<float>& in = offline.source[1];
        const std::vector<float>& out = offline.destination[1];
        const uint64_t uS = c.uStart, uE = c.uStart + c.uLength;
        for (uint64_t i = 0; i < in.size(); ++i)
        {
            const bool bInHead = c.bHeadFade && i >= uS && i < uS + uFade;
            // The fade length is added on the left instead of subtracted on the right, which keeps
            // the unsigned arithmetic from going below zero.
            const bool bInTail = c.bTailFade && i + uFade >= uE && i < uE;
            if (i < uS || i >= uE)
                ASSERT_EQ(out[i], in[i]) << "outside the selection, frame " << i;
            else if (!bInHead && !bInTail)
                ASSERT_EQ(out[i], in[i] * 0.5f) << "frame " << i;
            else
            {
                // Distance from the outer edge, measured at the middle of the frame. Both the
                // first and the last selected frame get 0.5, so the two fades mirror each other.
                const double dDistance = double(bInHead ? i - uS : uE - 1 - i) + 0.5;
                // Weight of the source, falling along a half cosine from nearly 1 at the edge to
                // nearly 0 inside. Halfway through the fade it is 0.5, so the halved signal is
                // expected at 0.5 + 0.5 * 0.5 = 0.75 of the source.
                const double dSource = 0.5 + 0.5 * std::cos(M_PI * dDistance / double(uFade));
                ASSERT_NEAR(out[i], in[i] * (0.5 + 0.5 * dSource), 1e-5) << "fade, frame " << i;
            }
        }
    }
}

TEST(OfflineRender, AnElementWithLatencyWritesItsOutputAligned)
{
    FakeElementHost host;
    ScalingElement element(&host, 2.0f, 100);
    FakeOfflineHost offline(10000, 0, 10000);
    ASSERT_TRUE(element.RunOffline(&offline));
    using Write = std::pair<uint64_t, uint32_t>;
    // The first block of 8192 frames loses its first 100 to the delay and writes 8092. Getting the
    // last 100 frames out takes 10100 frames in all, so the second block has 10100 - 8192 = 1908.
    EXPECT_EQ(offline.writes, std::vector<Write>({{0, 8092}, {8092, 1908}}));
    for (size_t i = 0; i < 10000; ++i)
        ASSERT_EQ(offline.destination[0][i], offline.source[0][i] * 2.0f) << i;
}

TEST(OfflineRender, AFixedBlockElementWritesItsOutputAligned)
{
    FakeElementHost host;
    ScalingElement element(&host, 2.0f);
    // Causes 63 frames of latency, which the render has to remove although the element itself
    // reports none.
    element.SetFixedBlockSize(64);
    FakeOfflineHost offline(20000, 0, 20000);
    ASSERT_TRUE(element.RunOffline(&offline));
    for (size_t i = 0; i < 20000; ++i)
        ASSERT_EQ(offline.destination[0][i], offline.source[0][i] * 2.0f) << i;
}

TEST(OfflineRender, EachBlockIsProcessedUnderTheProcessingLock)
{
    FakeElementHost host;
    ScalingElement element(&host, 1.0f);
    element.pLock = host.GetProcessingLock();
    FakeOfflineHost offline(20000, 0, 20000);
    ASSERT_TRUE(element.RunOffline(&offline));
    // 20000 frames make blocks of 8192, 8192 and 3616; the count also shows that the lock probe
    // really ran.
    EXPECT_EQ(element.iPieces, 3);
    EXPECT_TRUE(element.bLockedEveryBlock);
}

TEST(OfflineRender, AnElementWithoutOutputRunsOverTheSelectionAndWritesNothing)
{
    FakeElementHost host;
    // With a gain of 0, any block written by mistake would silence the destination and be noticed.
    ScalingElement element(&host, 0.0f);
    element.bWrites = false;
    FakeOfflineHost offline(20000, 100, 19000);
    EXPECT_TRUE(element.RunOffline(&offline));
    // 19000 frames still take three blocks: 8192, 8192 and 2616.
    EXPECT_EQ(element.iPieces, 3);
    EXPECT_TRUE(offline.writes.empty());
    EXPECT_EQ(offline.destination[0], offline.source[0]);
}

TEST(OfflineRender, AnEmptySelectionDoesNothing)
{
    FakeElementHost host;
    ScalingElement element(&host, 0.0f);
    FakeOfflineHost offline(20000, 100, 0);
    // Counts as success, and returns before any read or progress report.
    EXPECT_TRUE(element.RunOffline(&offline));
    EXPECT_EQ(offline.iReads, 0);
    EXPECT_TRUE(offline.progress.empty());
}

TEST(OfflineRender, CancellingBeforeTheFirstBlockRunsNothing)
{
    FakeElementHost host;
    ScalingElement element(&host, 0.0f);
    FakeOfflineHost offline(20000, 100, 10000);
    offline.bCancelled = true;
    EXPECT_FALSE(element.RunOffline(&offline));
    EXPECT_EQ(element.iPieces, 0);
    EXPECT_TRUE(offline.writes.empty());
    // A cancelled render still closes its progress at 1, unlike one whose transfer failed.
    EXPECT_EQ(offline.progress.back(), 1.0f);
}

// Reads: 1 head, 2 tail, then one per block. A failure anywhere fails the render, and
// nothing more is written after it.
TEST(OfflineRender, AFailedTransferFailsTheRender)
{
    for (int iFailing : {1, 2, 3, 4})
    {
        FakeElementHost host;
        ScalingElement element(&host, 0.5f);
        // The selection lies inside the clip, so both fades exist and both need their source read
        // before the first block.
        FakeOfflineHost offline(30000, 100, 20000);
        offline.iFailingRead = iFailing;
        EXPECT_FALSE(element.RunOffline(&offline)) << "read " << iFailing;
        // Reads 1 and 2 serve the fades and read 3 the first block, so nothing has been written
        // yet. Read 4 belongs to the second block, after one write.
        EXPECT_EQ(offline.writes.size(), iFailing <= 3 ? 0u : 1u);
        EXPECT_NE(offline.progress.empty() ? 0.0f : offline.progress.back(), 1.0f);
    }
    FakeElementHost host;
    ScalingElement element(&host, 0.5f);
    FakeOfflineHost offline(30000, 100, 20000);
    offline.bFailWrites = true;
    EXPECT_FALSE(element.RunOffline(&offline));
    // The failed write is logged as well, so a count of one means that no second write was tried.
    EXPECT_EQ(offline.writes.size(), 1u);
}

TEST(OfflineRender, RangeTransfersKeepMarginsAndStayInsideTheClip)
{
    FakeElementHost host;
    ScalingElement element(&host, 1.0f);
    FakeOfflineHost offline(1000, 50, 200);
    DSP::DataTail tail;
    uint64_t uStart = 0, uLength = 0;
    // The selection from 50 to 250 with 100 frames on each side covers -50 to 350, which is 400
    // frames. Index j in the tail is thus source frame j - 50, and indexes 0 to 49 hold silence.
    // The returned start and length leave out the margins.
    ASSERT_TRUE(element.ReadOfflineRange(100, tail, &offline, uStart, uLength));
    EXPECT_EQ(uStart, 50u);
    EXPECT_EQ(uLength, 200u);
    ASSERT_EQ(tail.GetLength(), 400);
    EXPECT_EQ(tail.GetChannel(0)[49], 0.0f) << "before the source";
    EXPECT_EQ(tail.GetChannel(0)[50], offline.source[0][0]);
    EXPECT_EQ(tail.GetChannel(1)[399], offline.source[1][349]);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 400; ++i)
            tail.GetChannel(c)[i] = -1.0f;
    ASSERT_TRUE(element.WriteOfflineRange(uStart, uLength, 100, tail.GetChannelPointers(), &offline));
    using Write = std::pair<uint64_t, uint32_t>;
    // The 50 frames before the clip are skipped, and writing starts at frame 0 with the sample
    // from index 50.
    EXPECT_EQ(offline.writes, std::vector<Write>({{0, 350}}));
    EXPECT_EQ(offline.destination[0][349], -1.0f);
    EXPECT_EQ(offline.destination[0][350], offline.source[0][350]);

    FakeOfflineHost atEnd(1000, 900, 100);
    // Now the margin overhangs the other end: 850 to 1050 is asked for, 150 frames exist and the
    // last 50 are silent. The same tail is used again, so its earlier contents must not show
    // through.
    ASSERT_TRUE(element.ReadOfflineRange(50, tail, &atEnd, uStart, uLength));
    EXPECT_EQ(tail.GetChannel(0)[0], atEnd.source[0][850]);
    EXPECT_EQ(tail.GetChannel(0)[149], atEnd.source[0][999]);
    EXPECT_EQ(tail.GetChannel(0)[150], 0.0f) << "after the source";
    ASSERT_TRUE(element.WriteOfflineRange(uStart, uLength, 50, tail.GetChannelPointers(), &atEnd));
    EXPECT_EQ(atEnd.writes, std::vector<Write>({{850, 150}}));
}

namespace
{
// Level of a sine of fHz in x (frames from uFirst on), by correlation.
double SineLevel(const std::vector<float>& x, size_t uFirst, size_t uCount, double dHz)
{
    // Correlating with both a cosine and a sine makes the result independent of the tone's phase.
    double dCos = 0.0, dSin = 0.0;
    for (size_t i = uFirst; i < uFirst + uCount; ++i)
    {
        const double dPhase = 2.0 * M_PI * dHz * double(i) / 44100.0;
        dCos += x[i] * std::cos(dPhase);
        dSin += x[i] * std::sin(dPhase);
    }
    // A tone of amplitude A sums to A * uCount / 2, so the factor 2 / uCount gives back A.
    return 2.0 * std::hypot(dCos, dSin) / double(uCount);
}

// 60 Hz, 1 kHz and 8 kHz at equal level on both channels, and the band 200 Hz..2 kHz.
void MakeThreeToneBand(FakeOfflineHost& offline, uint64_t uLength)
{
    // Overwrites the samples in place without resizing, so the clip must already hold at least
    // uLength frames.
    for (int c = 0; c < 2; ++c)
        for (uint64_t i = 0; i < uLength; ++i)
        {
            const double t = double(i) / 44100.0;
            // The added c shifts the 8 kHz tone of the second channel by one radian, so the
            // channels differ.
            offline.source[c][i] = float(0.3 * (std::sin(2 * M_PI * 60 * t) + std::sin(2 * M_PI * 1000 * t) +
                                                std::sin(2 * M_PI * 8000 * t + c)));
            offline.destination[c][i] = offline.source[c][i];
        }
    offline.bBand = true;
    offline.fLow = 200.0f;
    offline.fHigh = 2000.0f;
}
} // namespace

// The outer bands come from the source and the middle band from the element, aligned: an
// identity element gives the source back, and the 2048-tap crossovers add 1023 frames of
// latency to the element's own, which the render absorbs.
TEST(OfflineRender, AFrequencyBandTakesOnlyThatBandFromTheElement)
{
    // Each render covers the whole clip, so no edge fades disturb the comparison.
    const uint64_t uLength = 30000;
    {
        FakeElementHost host;
        ScalingElement element(&host, 1.0f, 100);
        FakeOfflineHost offline(uLength, 0, uLength);
        MakeThreeToneBand(offline, uLength);
        ASSERT_TRUE(element.RunOffline(&offline));
        EXPECT_EQ(offline.statuses.front(), "Initializing crossover");
        EXPECT_EQ(offline.status, "Running Scale");
        // T = 1023 + 100: four blocks, the first writing 8192 - T frames.
        ASSERT_EQ(offline.writes.size(), 4u);
        // That is 7069 frames, since the first 1123 that come out are latency.
        EXPECT_EQ(offline.writes[0], std::make_pair(uint64_t(0), uint32_t(8192 - 1123)));
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < uLength; ++i)
                ASSERT_NEAR(offline.destination[c][i], offline.source[c][i], 1e-5) << c << ", " << i;
    }
    {
        // An element that silences everything removes only the middle band.
        FakeElementHost host;
        ScalingElement element(&host, 0.0f, 100);
        FakeOfflineHost offline(uLength, 0, uLength);
        MakeThreeToneBand(offline, uLength);
        ASSERT_TRUE(element.RunOffline(&offline));
        for (int c = 0; c < 2; ++c)
        {
            const std::vector<float>& out = offline.destination[c];
            // 22050 frames are half a second and hold whole cycles of all three tones (30, 500 and
            // 4000), so the tones do not leak into each other's level. Frames 4000 to 26050 stay
            // more than 2048 taps away from both ends of the clip.
            EXPECT_NEAR(SineLevel(out, 4000, 22050, 60), 0.3, 0.003);
            EXPECT_NEAR(SineLevel(out, 4000, 22050, 8000), 0.3, 0.003);
            // Below a hundredth of the original 0.3, which is a drop of at least 40 dB.
            EXPECT_LT(SineLevel(out, 4000, 22050, 1000), 0.003);
        }
    }
}
