/*
 * Checks the calculator base class through two small subclasses, one scripted by a shared probe
 * and one that paints known column values. ApplyGeometry takes a view and answers with two flags,
 * whether to recalculate and whether to render again. Run then sizes the calculator's scales to
 * the image, performs the pass and returns its result. During a pass the report methods store
 * progress, and their return value tells the pass whether to go on. A cancel request and a sink's
 * wish to stop are separate ways to end a pass.
 */
#include "host/display/AudioCalculator.h"

#include "UI/Image.h"
#include "Util/CriticalSection.h"
#include "host/display/AudioProgressSink.h"

#include "ScriptedCalculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using DisplayTest::CalculatorProbe;
using DisplayTest::PassScript;
using DisplayTest::ScriptedCalculator;
using Travik::SampleRange;

// The view the cases start from. Sample ranges include their last sample, so 44100 samples are 0
// to 44099, and the visible ranges equal the full ones.
UI::AudioViewGeometry StereoView()
{
    UI::AudioViewGeometry g;
    g.nChannels = 2;
    g.nTotalSamples = 44100;
    g.visibleSamples = SampleRange{0, 44099};
    g.ampRange = float_range{-1.0f, 1.0f};
    g.visibleAmpRange = float_range{-1.0f, 1.0f};
    g.eFreqScaleMode = 1;
    g.freqRange = float_range{0.0f, 22050.0f};
    g.visibleFreqRange = float_range{0.0f, 22050.0f};
    g.magRange = float_range{-120.0f, 0.0f};
    return g;
}

struct Calculator : ::testing::Test
{
    // Declared before the calculator, which takes it in its initialiser; the test keeps the
    // pointer so that it can change the script between runs.
    std::shared_ptr<CalculatorProbe> pProbe = std::make_shared<CalculatorProbe>();
    ScriptedCalculator calculator{pProbe};
};

// A change to the total, the channel count or a full range asks for both a recalculation and a new
// rendering; a change to what is visible, or to the frequency scale mode, asks for rendering
// alone. The first view counts as a change of both kinds, so each case starts with a fresh
// calculator and gives it the unchanged view first.
TEST_F(Calculator, ApplyingAViewTellsWhetherToRecalculateOrOnlyRedraw)
{
    struct Case
    {
        const char* szField;
        std::function<void(UI::AudioViewGeometry&)> change;
        bool bRecalculate;
    };
    const Case cases[] = {
        {"nothing", [](UI::AudioViewGeometry&) {}, false},
        {"visibleSamples",
         [](UI::AudioViewGeometry& g) {
             g.visibleSamples = SampleRange{100, 999};
         },
         false},
        {"visibleAmpRange",
         [](UI::AudioViewGeometry& g) {
             g.visibleAmpRange = float_range{-0.5f, 0.5f};
         },
         false},
        {"eFreqScaleMode", [](UI::AudioViewGeometry& g) { g.eFreqScaleMode = 3; }, false},
        {"visibleFreqRange",
         [](UI::AudioViewGeometry& g) {
             g.visibleFreqRange = float_range{100.0f, 8e3f};
         },
         false},
        {"magRange",
         [](UI::AudioViewGeometry& g) {
             g.magRange = float_range{-60.0f, 0.0f};
         },
         false},
        {"nTotalSamples", [](UI::AudioViewGeometry& g) { g.nTotalSamples = 48000; }, true},
        {"nChannels", [](UI::AudioViewGeometry& g) { g.nChannels = 1; }, true},
        {"ampRange",
         [](UI::AudioViewGeometry& g) {
             g.ampRange = float_range{-2.0f, 2.0f};
         },
         true},
        {"freqRange",
         [](UI::AudioViewGeometry& g) {
             g.freqRange = float_range{0.0f, 24000.0f};
         },
         true},
    };
    for (const Case& c : cases)
    {
        ScriptedCalculator fresh(pProbe);
        bool bRecalculate = false;
        bool bRerender = false;
        fresh.ApplyGeometry(StereoView(), bRecalculate, bRerender);
        EXPECT_TRUE(bRecalculate && bRerender) << "first view";

        UI::AudioViewGeometry g = StereoView();
        c.change(g);
        fresh.ApplyGeometry(g, bRecalculate, bRerender);
        EXPECT_EQ(bRecalculate, c.bRecalculate) << c.szField;
        // magRange sits with "nothing" here: changing it raises neither flag, so a caller who
        // needs a new picture for it can't rely on this answer.
        const bool bVisibleChange = std::string(c.szField) != "nothing" && std::string(c.szField) != "magRange";
        EXPECT_EQ(bRerender, c.bRecalculate || bVisibleChange) << c.szField;
        // Applied again, the same view changes nothing.
        fresh.ApplyGeometry(g, bRecalculate, bRerender);
        // The flags may still be true from the call before, so this also holds ApplyGeometry to
        // writing false and not merely leaving them alone.
        EXPECT_FALSE(bRecalculate || bRerender) << c.szField;
    }
}

// The total grows from 44100 to 96000 while the visible range stays at 0 to 999, and both must be
// in place afterwards. The channel count has to reach the amplitude and frequency scales too.
TEST_F(Calculator, ANewTotalCarriesTheVisibleRangeWithIt)
{
    bool bRecalculate = false;
    bool bRerender = false;
    UI::AudioViewGeometry g = StereoView();
    g.visibleSamples = SampleRange{0, 999};
    calculator.ApplyGeometry(g, bRecalculate, bRerender);
    g.nTotalSamples = 96000; // the same visible range
    calculator.ApplyGeometry(g, bRecalculate, bRerender);
    EXPECT_TRUE(bRecalculate);
    EXPECT_TRUE(bRerender);
    EXPECT_EQ(calculator.GetTotalSamples(), 96000u);
    EXPECT_EQ(calculator.GetVisibleSamples(), (SampleRange{0, 999}));
    EXPECT_EQ(calculator.GetAmpScale().GetChannelCount(), 2u);
    EXPECT_EQ(calculator.GetFreqScale().GetChannelCount(), 2u);
    EXPECT_TRUE(calculator.GetFreqScale().IsBottomUp());
}

// NaN compares unequal even to itself, so the second, identical view still asks for rendering. It
// sits in a visible range, so no recalculation follows.
TEST_F(Calculator, ANaNInAFloatRangeCountsAsAChange)
{
    bool bRecalculate = false;
    bool bRerender = false;
    UI::AudioViewGeometry g = StereoView();
    g.visibleAmpRange.hi = std::numeric_limits<float>::quiet_NaN();
    calculator.ApplyGeometry(g, bRecalculate, bRerender);
    calculator.ApplyGeometry(g, bRecalculate, bRerender);
    EXPECT_FALSE(bRecalculate);
    EXPECT_TRUE(bRerender);
}

// Answers the stop question with whatever the test put in bStop and keeps the fractions it hears,
// in order.
class StoppingSink : public UI::AudioProgressSink
{
public:
    bool IsStopRequested() override { return bStop; }
    void SetProgress(float fFraction) override { fractions.push_back(fFraction); }

    bool bStop = false;
    std::vector<float> fractions;
};

// Runs a pass whose Calculate only reports, through the probe's kFinish script, and keeps
// the calculator's own report results by running the reports directly.
TEST_F(Calculator, ReportsGoToTheMembersOfTheirKindAndToTheSink)
{
    // The last argument picks one of two separate sets of figures, so a report for one kind must
    // leave the other at zero. Reports return true while nothing asks the pass to stop.
    EXPECT_TRUE(calculator.ReportProgress(100.0f, true));
    EXPECT_EQ(calculator.GetComputePercent(true), 100.0f);
    EXPECT_EQ(calculator.GetComputePercent(false), 0.0f);
    EXPECT_TRUE(calculator.ReportRenderProgress(100.0f, 640, false));
    EXPECT_EQ(calculator.GetRenderPercent(false), 100.0f);
    EXPECT_EQ(calculator.GetRenderedColumns(false), 640);
    EXPECT_EQ(calculator.GetRenderPercent(true), 0.0f);
    EXPECT_EQ(calculator.GetRenderedColumns(true), 0);

    // After a cancel request a report returns false but is still stored, as the column count of 1
    // shows.
    calculator.RequestCancel();
    EXPECT_FALSE(calculator.ReportProgress(10.0f, false));
    EXPECT_FALSE(calculator.ReportRenderProgress(10.0f, 1, true));
    EXPECT_EQ(calculator.GetRenderedColumns(true), 1);
}

// The fraction 0.5 is delivered although the sink wants to stop from the start. The stop doesn't
// turn into a cancel request, so the next run goes through without ClearCancel, and the stopped
// run counts towards the run count.
TEST_F(Calculator, ASinkThatAsksToStopStopsThePassAfterHearingTheFraction)
{
    StoppingSink sink;
    sink.bStop = true;
    UI::ImageData image;
    image.width = 10;
    image.height = 10;
    EXPECT_EQ(calculator.Run(image, &sink, nullptr), UI::AudioCalculator::kStopped);
    EXPECT_EQ(sink.fractions, std::vector<float>{0.5f});
    EXPECT_FALSE(calculator.IsCancelled());

    sink.bStop = false;
    EXPECT_EQ(calculator.Run(image, &sink, nullptr), UI::AudioCalculator::kDone);
    EXPECT_EQ(calculator.GetRunCount(), 2u);
}

TEST_F(Calculator, RunFoldsEveryOtherResultIntoFailed)
{
    UI::ImageData image;
    struct Case
    {
        int32_t iScripted;
        int32_t iResult;
    };
    // Results 0, 1 and 2 pass through unchanged; 3, -1 and 1000 come back as 2.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{-1, 2}, Case{1000, 2}})
    {
        pProbe->result = c.iScripted;
        EXPECT_EQ(calculator.Run(image, nullptr, nullptr), c.iResult) << c.iScripted;
    }
}

TEST_F(Calculator, RunSizesTheOwnScalesToTheImageAndClearsTheColumnCounts)
{
    UI::ImageData image;
    image.width = 320;
    image.height = 200;
    // Both column counts start from non-zero values, so that the zeros after Run prove a reset.
    calculator.ReportRenderProgress(50.0f, 99, false);
    calculator.ReportRenderProgress(50.0f, 77, true);
    calculator.Run(image, nullptr, nullptr);
    EXPECT_EQ(calculator.GetTimeScale().GetPixelCount(), 320);
    EXPECT_EQ(calculator.GetAmpScale().GetPixelCount(), 200);
    EXPECT_EQ(calculator.GetFreqScale().GetPixelCount(), 200);
    EXPECT_EQ(calculator.GetRenderedColumns(false), 0);
    EXPECT_EQ(calculator.GetRenderedColumns(true), 0);
    // The percentages keep their last values.
    EXPECT_EQ(calculator.GetRenderPercent(false), 50.0f);

    // An image without width or height leaves the counts as they were.
    UI::ImageData empty;
    calculator.Run(empty, nullptr, nullptr);
    EXPECT_EQ(calculator.GetTimeScale().GetPixelCount(), 320);
    EXPECT_EQ(calculator.GetAmpScale().GetPixelCount(), 200);
}

TEST_F(Calculator, ACancelRequestedBeforeThePassStopsIt)
{
    // The updater clears the request when it hands out the pass; Run itself keeps it.
    UI::ImageData image;
    calculator.RequestCancel();
    EXPECT_EQ(calculator.Run(image, nullptr, nullptr), UI::AudioCalculator::kStopped);
    // The stopped run leaves the request standing, so without this call the next one would stop as
    // well.
    calculator.ClearCancel();
    EXPECT_EQ(calculator.Run(image, nullptr, nullptr), UI::AudioCalculator::kDone);
}

// Draws the preview of every column in 1 at once, then the full stage column by column in 2
// (each column one step ahead of its report), then column 0 in 3 without a report; after
// every report it notes what the shown image's top row holds.
class ColumnCalculator : public UI::AudioCalculator
{
public:
    ColumnCalculator() : UI::AudioCalculator(nullptr) {}
    // Borrowed from the test, and must be set before Run because Note reads through it.
    const UI::ImageData* pShown = nullptr;
    std::vector<std::string> seen;

protected:
    int32_t Calculate(UI::ImageData& image) override
    {
        const auto Draw = [&image](int32_t x, uint32_t v) {
            for (int32_t y = 0; y < image.height; ++y)
                image.Row(y)[x] = v;
        };
        // Writes the top row as one digit per column, which works because the painted values stay
        // below 10.
        const auto Note = [this] {
            std::string s;
            for (int32_t x = 0; x < pShown->width; ++x)
                s += char('0' + pShown->Row(0)[x]);
            seen.push_back(s);
        };
        for (int32_t x = 0; x < image.width; ++x)
            Draw(x, 1);
        ReportRenderProgress(100.0f, image.width, true);
        Note();
        for (int32_t x = 0; x < image.width; ++x)
        {
            // The drawing runs one column ahead of the report. At x = 0 it holds 2211 but only one
            // column is reported, so the shown image must read 2111; copying the whole drawing at
            // each report would give 2211.
            Draw(x, 2);
            if (x + 1 < image.width)
                Draw(x + 1, 2);
            ReportRenderProgress(0.0f, x + 1, false);
            Note();
        }
        // No report follows this change, so it can reach the shown image only through the copy
        // made when the pass ends.
        Draw(0, 3);
        return IsCancelled() ? kStopped : kDone;
    }
    int32_t CalculateDirtyRange(UI::ImageData&) override { return kDone; }
};

TEST(CalculatorShownImage, ReportedColumnsAreShownAsTheyAreReportedAndTheWholeImageWhenThePassEnds)
{
    for (const bool bCancelled : {false, true})
    {
        ColumnCalculator calculator;
        UI::Image drawing = UI::Image::Create(Size(4, 2));
        UI::Image shown = UI::Image::Create(Size(4, 2));
        Util::CriticalSection lock("Shown");
        calculator.pShown = shown.GetData();
        // This calculator ignores what its reports return and paints to the end, so a cancelled
        // pass must show the same steps and the same final image.
        if (bCancelled)
            calculator.RequestCancel();
        calculator.Run(*drawing, nullptr, nullptr, UI::AudioShownImage{shown.GetData(), &lock});
        EXPECT_EQ(calculator.seen, (std::vector<std::string>{"1111", "2111", "2211", "2221", "2222"})) << bCancelled;
        for (int32_t y = 0; y < 2; ++y)
            EXPECT_EQ(std::vector<uint32_t>(shown->Row(y), shown->Row(y) + 4), (std::vector<uint32_t>{3, 2, 2, 2}));
    }
}

TEST_F(Calculator, MappingsFollowTheOwnScales)
{
    bool bRecalculate = false;
    bool bRerender = false;
    UI::AudioViewGeometry g = StereoView();
    g.visibleSamples = SampleRange{0, 99};
    calculator.ApplyGeometry(g, bRecalculate, bRerender);
    UI::ImageData image;
    image.width = 100;
    image.height = 201;
    // The mappings need both calls: ApplyGeometry supplies the ranges and Run the pixel counts.
    // With 100 columns for 100 samples, column and sample numbers agree.
    calculator.Run(image, nullptr, nullptr);

    EXPECT_EQ(calculator.SampleToPixel(42), 42);
    EXPECT_EQ(calculator.PixelToSample(500), 99u); // clipped
    EXPECT_EQ(calculator.GetLanePixels(1), (UI::PixelRange{101, 200}));
    EXPECT_EQ(calculator.AmpToPixel(0, 0.0f, false), 50);
    // Row 150 belongs to lane 1, but the question is asked of lane 0, whose rows end at 99.
    EXPECT_FLOAT_EQ(calculator.PixelToAmp(0, 150), -1.0f); // clipped to the lane's bottom
    EXPECT_EQ(calculator.LaneFrequencyToPixel(1, 0.0f), 200);
    EXPECT_FLOAT_EQ(calculator.LanePixelToFrequency(1, 250), 0.0f); // clamped
    EXPECT_FALSE(calculator.IsChannelsCombined());
}
} // namespace
