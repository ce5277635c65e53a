/*
 * Checks how typed texts become sample and frequency ranges, first through the two conversion
 * functions alone, then through a selection panel and a visible-range panel in a headless frame. A
 * text is put into an edit, the edited signal makes the panel read it, and an accepted value is
 * limited and passed on: the selection panel reports it to the recorder, the visible-range panel
 * writes it into a scale, whose signal refreshes the edits. Sample ranges include their last
 * sample, and a range whose last lies below its first is empty. The decimal separator is shared
 * state, so the tests set it before relying on it.
 */
#include "host/editor/SampleValueText.h"
#include "host/editor/SelectionPanel.h"
#include "host/editor/VisibleRangePanel.h"

#include "EditorRecorder.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Text.h"
#include "host/display/FreqScale.h"
#include "host/display/TimeScale.h"
#include "host/framework/Edit.h"
#include "host/framework/SimplePushButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Grid = UI::RangeEditGrid;
using Travik::SampleRange;

// ---- Texts of sample values

struct ParseCase
{
    // A plain number, so that a case can also pass 7, which is no known unit.
    uint32_t uUnit;
    const char* szText;
    bool bAccepted;
    // What the output must hold afterwards: 0 for a refused text, not the value it had before the
    // call.
    uint64_t uValue;
};

// Samples must be whole numbers, so "4.0" is refused. Seconds are multiplied by the rate of 44100
// and rounded: 1.5 gives 66150, and 0.00001 gives 0.441 and hence 0. HMS and the unknown unit 7
// refuse even a plain "0".
TEST(SampleValueText, ReadsSamplesAndSecondsAndRefusesTheRest)
{
    // The point is set here, yet the table expects "1,5" to read like "1.5": reading takes either
    // separator, while formatting follows this setting.
    Util::SetDisplayDecimalSeparator('.');
    const std::vector<ParseCase> cases{
        {UI::kUnitSamples, "42", true, 42},
        {UI::kUnitSamples, " \t42 \n", true, 42},
        {UI::kUnitSamples, "+42", true, 42},
        {UI::kUnitSamples, "18446744073709551615", true, 18446744073709551615ull},
        {UI::kUnitSamples, "18446744073709551616", false, 0}, // 2^64
        {UI::kUnitSamples, "-1", false, 0},
        {UI::kUnitSamples, "4x2", false, 0},
        {UI::kUnitSamples, "", false, 0},
        {UI::kUnitSamples, "   ", false, 0},
        {UI::kUnitSamples, "++4", false, 0},
        {UI::kUnitSamples, "4.0", false, 0},
        {UI::kUnitSeconds, "1.5", true, 66150},
        {UI::kUnitSeconds, "1,5", true, 66150},
        {UI::kUnitSeconds, " 2 ", true, 88200},
        {UI::kUnitSeconds, "0.00001", true, 0},
        {UI::kUnitSeconds, "0.0000114", true, 1}, // 0.503 samples: halves go up
        {UI::kUnitSeconds, "-1", false, 0},
        {UI::kUnitSeconds, "1e30", false, 0}, // beyond 64 bits
        {UI::kUnitSeconds, "nan", false, 0},
        {UI::kUnitSeconds, "", false, 0},
        {UI::kUnitSeconds, "x", false, 0},
        {UI::kUnitHMS, "0", false, 0},
        {7, "0", false, 0},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "unit " << c.uUnit << " '" << c.szText << "'");
        // Starts at 99, which no case expects, so the second check also proves that a refused text
        // overwrites the output with 0.
        uint64_t uValue = 99;
        EXPECT_EQ(UI::ParseSampleValue(c.uUnit, c.szText, 44100.0f, &uValue), c.bAccepted);
        EXPECT_EQ(uValue, c.uValue);
    }
}

// Seconds are the sample value divided by the rate, shown with two decimals: 66150 / 44100 is
// 1.50. A rate of 0 must give "n/a" instead of a division.
TEST(SampleValueText, FormatsSamplesSecondsAndHMS)
{
    Util::SetDisplayDecimalSeparator('.');
    EXPECT_EQ(UI::FormatSampleValue(UI::kUnitSamples, 18446744073709551615ull, 44100.0f), "18446744073709551615");
    EXPECT_EQ(UI::FormatSampleValue(UI::kUnitSamples, 0, 44100.0f), "0");
    EXPECT_EQ(UI::FormatSampleValue(UI::kUnitSeconds, 44100, 44100.0f), "1.00");
    // One sample lasts about 0.00002 s, which two decimals show as zero.
    EXPECT_EQ(UI::FormatSampleValue(UI::kUnitSeconds, 1, 44100.0f), "0.00");
    EXPECT_EQ(UI::FormatSampleValue(UI::kUnitSeconds, 66150, 44100.0f), "1.50");
    EXPECT_EQ(UI::FormatSampleValue(UI::kUnitSeconds, 66150, 0.0f), "n/a"); // no rate
    EXPECT_EQ(UI::FormatSampleValue(UI::kUnitHMS, 5, 44100.0f), "n/a");
    // An unknown unit gives an empty text, unlike HMS, which reads "n/a".
    EXPECT_EQ(UI::FormatSampleValue(3, 5, 44100.0f), "");
    Util::SetDisplayDecimalSeparator(',');
    EXPECT_EQ(UI::FormatSampleValue(UI::kUnitSeconds, 66150, 44100.0f), "1,50");
    // Puts the point back, because the setting outlives this test.
    Util::SetDisplayDecimalSeparator('.');
}

// ---- The panels

// A selection panel and a visible-range panel in a headless frame, over a time scale of
// 1000 samples and a frequency scale of 0 .. 22050 Hz, with the decimal separator pinned.
class RangePanelTest : public ::testing::Test
{
protected:
    // The scales get their ranges before the panels are built on them, so the visible-range panel
    // shows real values from the start. The selection panel gets no geometry, since it brings its
    // own size of 500 x 50.
    void SetUp() override
    {
        Util::SetDisplayDecimalSeparator('.');
        host = std::make_unique<UI::Native::HeadlessHost>(system, &context, Rect(Point(0, 0), Size(520, 120)));
        timeScale.SetPixelCount(500);
        timeScale.SetTotalSamples(1000);
        // The last sample is included, so 0..999 is the whole clip of 1000.
        timeScale.SetVisibleRange(SampleRange{0, 999}, false);
        freqScale.SetChannelCount(1);
        freqScale.SetPixelCount(100);
        freqScale.SetRange(float_range{0.0f, 22050.0f});
        freqScale.SetVisibleRange(float_range{0.0f, 22050.0f}, false);
        pSelection = new UI::SelectionPanel(&canvas, host->GetFrame(), nullptr, "TimePanel Selection Panel");
        pVisible = new UI::VisibleRangePanel(&canvas, host->GetFrame(), nullptr, "TimePanel Visible Range Panel",
                                             &timeScale, &freqScale);
        // Starts at row 60, clear of the selection panel, which ends at row 49.
        pVisible->SetGeometry(0, 60, 500, 50);
        // The visible-range panel is not recorded; its effect is read from the scales instead.
        recorder.ListenToGestures(pSelection);
    }
    // Takes the frame down while the scales, the canvas and the recorder still exist. The two
    // panel pointers must not be used afterwards.
    void TearDown() override { host.reset(); }

    // Types a text into an edit and confirms it, as the user does.
    static void Type(const UI::RangeEditGrid& grid, uint32_t iEdit, const char* szText)
    {
        UI::SimpleEdit* pEdit = grid.GetEdits()[iEdit];
        pEdit->SetText(szText);
        // Setting the text alone changes no range; this signal is what makes the panel read the
        // edit.
        pEdit->sigDialogEdited();
    }
    // Returns the texts in edit order: start, end and count of the time at 0 to 2, then the same
    // for the frequency at 3 to 5. The tests index the result by these positions.
    static std::vector<std::string> Texts(const UI::RangeEditGrid& grid)
    {
        std::vector<std::string> texts;
        for (const UI::SimpleEdit* pEdit : grid.GetEdits())
            texts.push_back(pEdit->GetText().GetCString());
        return texts;
    }

    UI::Native::HeadlessWindowSystem system;
    UI::Context context{"Test", 1, 0, "", "UI/Layout"};
    UI::AudioCanvas canvas{44100.0f};
    UI::TimeScale timeScale{"Time"};
    UI::FreqScale freqScale{"Frequency", true};
    EditorTest::Recorder recorder;
    // Declared after the scales and the canvas, so it is destroyed before them even without the
    // reset in TearDown.
    std::unique_ptr<UI::Native::HeadlessHost> host;
    // Created with the frame as parent and not deleted by the fixture.
    UI::SelectionPanel* pSelection = nullptr;
    UI::VisibleRangePanel* pVisible = nullptr;
};

// The empty selection is stored as samples {1, 0} and band {1.0, 0.0}, so the edits show those
// ends and "n/a" for the counts. The visible range counts 999 - 0 + 1 = 1000 samples, whereas the
// width of the band is plainly its high end minus its low end.
TEST_F(RangePanelTest, BuildsTheGridAndStartsWithTheEmptySelectionInSamples)
{
    struct Child
    {
        const char* szName;
        Rect rect;
    };
    // Listed in edit order, since the loop compares by index. Columns are 55 apart (50 wide, 5
    // between) and rows 25 apart; the unit selector takes the next column, at 265.
    const std::vector<Child> edits{
        {"Time Start Edit", Rect(Point(100, 0), Size(50, 20))}, {"Time End Edit", Rect(Point(155, 0), Size(50, 20))},
        {"Time Count Edit", Rect(Point(210, 0), Size(50, 20))}, {"Freq Start Edit", Rect(Point(100, 25), Size(50, 20))},
        {"Freq End Edit", Rect(Point(155, 25), Size(50, 20))},  {"Freq Count Edit", Rect(Point(210, 25), Size(50, 20))},
    };
    const UI::RangeEditGrid& grid = pSelection->GetGrid();
    for (size_t i = 0; i < edits.size(); ++i)
    {
        EXPECT_EQ(grid.GetEdits()[i]->GetName(), edits[i].szName);
        EXPECT_EQ(grid.GetEdits()[i]->GetRect(), edits[i].rect);
    }
    EXPECT_EQ(grid.GetSelector()->GetName(), "Time Unit Selector");
    EXPECT_EQ(grid.GetSelector()->GetRect(), Rect(Point(265, 0), Size(50, 20)));
    EXPECT_EQ(grid.GetSelector()->GetCaption(), "samples");
    EXPECT_EQ(grid.GetTitle()->GetText(), "Selection");
    EXPECT_EQ(pVisible->GetGrid().GetTitle()->GetText(), "Visible");
    EXPECT_EQ(pSelection->GetSize(), Size(500, 50));
    EXPECT_TRUE(pSelection->IsWidthLocked() && pSelection->IsHeightLocked());
    EXPECT_EQ(Texts(grid), (std::vector<std::string>{"1", "0", "n/a", "1.00", "0.00", "n/a"}));
    EXPECT_EQ(Texts(pVisible->GetGrid()),
              (std::vector<std::string>{"0", "999", "1000", "0.00", "22050.00", "22050.00"}));
}

// One typed text with the range before and after it, used for both the selection panel and the
// visible-range panel.
struct EditCase
{
    const char* name;
    SampleRange before;
    uint32_t iEdit;
    const char* szText;
    SampleRange after;
};

// A count moves the end: start 10 with count 5 ends at 10 + 5 - 1 = 14. Count 0 gives an end one
// below the start, which start 0 does not allow, so {1, 0} is used there. An end above
// 10,000,000,000 becomes 9,999,999,999, while exactly 10,000,000,000 stays. For the huge count, 5
// + (2^64 - 1) - 1 would wrap to 3 in 64 bits, but the expected end is the limit.
TEST_F(RangePanelTest, TheSelectionPanelAppliesAndLimitsTypedSampleValues)
{
    const std::vector<EditCase> cases{
        {"start", {10, 20}, Grid::kTimeStart, "42", {42, 20}},
        {"start with blanks", {10, 100}, Grid::kTimeStart, " 42 ", {42, 100}},
        {"start with plus", {10, 100}, Grid::kTimeStart, "+42", {42, 100}},
        {"count", {10, 20}, Grid::kTimeCount, "5", {10, 14}},
        {"count 0 after start 5", {5, 20}, Grid::kTimeCount, "0", {5, 4}},
        {"count 0 at start 0 is empty", {0, 20}, Grid::kTimeCount, "0", {1, 0}},
        {"huge count", {5, 20}, Grid::kTimeCount, "18446744073709551615", {5, 9'999'999'999}},
        {"end past the limit", {0, 20}, Grid::kTimeEnd, "10000000001", {0, 9'999'999'999}},
        {"end at the limit stays", {0, 20}, Grid::kTimeEnd, "10000000000", {0, 10'000'000'000}},
        {"a start above the end is not limited", {0, 20}, Grid::kTimeStart, "20000000000", {20'000'000'000, 20}},
    };
    for (const EditCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        pSelection->slotSetSelection(c.before, float_range{1.0f, 0.0f});
        // Drops what the previous case recorded, so that the check below sees this edit alone.
        recorder.events.clear();
        Type(pSelection->GetGrid(), c.iEdit, c.szText);
        EXPECT_EQ(pSelection->GetSelectionSamples(), c.after);
        // Exactly one report per accepted edit, carrying the limited range and not the typed one.
        EXPECT_EQ(recorder.Selections(), std::vector<SampleRange>{c.after});
    }
    // Start 5, count 0: the count reads "n/a".
    pSelection->slotSetSelection(SampleRange{5, 20}, float_range{1.0f, 0.0f});
    Type(pSelection->GetGrid(), Grid::kTimeCount, "0");
    EXPECT_EQ(Texts(pSelection->GetGrid())[2], "n/a");
}

// Covers each of the six fields with at least one bad text, among them 2^64, which is one too
// large, and "inf", which is no usable width.
TEST_F(RangePanelTest, RefusedTextsPutTheValuesBackAndEmitNothing)
{
    pSelection->slotSetSelection(SampleRange{10, 20}, float_range{100.0f, 200.0f});
    const std::vector<std::string> shown = Texts(pSelection->GetGrid());
    for (const auto& [iEdit, szText] :
         std::vector<std::pair<uint32_t, const char*>>{{Grid::kTimeStart, "-1"},
                                                       {Grid::kTimeEnd, "4x2"},
                                                       {Grid::kTimeCount, ""},
                                                       {Grid::kTimeStart, "18446744073709551616"},
                                                       {Grid::kFreqStart, "-5"},
                                                       {Grid::kFreqEnd, "abc"},
                                                       {Grid::kFreqCount, "inf"}})
    {
        SCOPED_TRACE(szText);
        Type(pSelection->GetGrid(), iEdit, szText);
        // The refused text must be gone from its edit, and the other five must be untouched.
        EXPECT_EQ(Texts(pSelection->GetGrid()), shown);
    }
    EXPECT_TRUE(recorder.events.empty());
    // An index beyond the six edits: nothing at all.
    pSelection->GetGrid().GetEdits()[0]->SetText("77");
    pSelection->slotEditChanged(6);
    // The 77 was set without the edited signal, so it would read 10 again had the call rewritten
    // the edits.
    EXPECT_EQ(pSelection->GetGrid().GetEdits()[0]->GetText(), "77");
    EXPECT_TRUE(recorder.events.empty());
}

// The limit is 22050 Hz, half of the canvas's rate of 44100. A width is added to the low end
// without the minus one of sample counts: 100 + 100 = 200. A start above the end is kept and
// reported, and just the width reads "n/a".
TEST_F(RangePanelTest, TheSelectionPanelLimitsTheBandToHalfTheRateAndKeepsAnInvertedOne)
{
    pSelection->slotSetSelection(SampleRange{}, float_range{100.0f, 200.0f});
    Type(pSelection->GetGrid(), Grid::kFreqEnd, "30000");
    EXPECT_EQ(pSelection->GetSelectionHz(), (float_range{100.0f, 22050.0f}));
    EXPECT_EQ(Texts(pSelection->GetGrid())[4], "22050.00");
    Type(pSelection->GetGrid(), Grid::kFreqCount, "100");
    EXPECT_EQ(pSelection->GetSelectionHz(), (float_range{100.0f, 200.0f}));
    Type(pSelection->GetGrid(), Grid::kFreqStart, "500");
    EXPECT_EQ(pSelection->GetSelectionHz(), (float_range{500.0f, 200.0f}));
    EXPECT_EQ(Texts(pSelection->GetGrid())[5], "n/a");
    EXPECT_EQ(recorder.Bands().back(), (float_range{500.0f, 200.0f}));

    // Values set from outside are shown unlimited until the next accepted edit of any field.
    pSelection->slotSetSelection(SampleRange{0, 1ull << 40}, float_range{0.0f, 90000.0f});
    EXPECT_EQ(Texts(pSelection->GetGrid())[1], "1099511627776");
    // Three events for the three edits above: setting the selection from outside reports nothing,
    // which keeps a listener that echoes it from going round in circles.
    EXPECT_EQ(recorder.events.size(), 3u);
    Type(pSelection->GetGrid(), Grid::kTimeStart, "3");
    // Editing the start limits the untouched end too, from 2^40 to 9,999,999,999, and the next
    // check shows the same for the band.
    EXPECT_EQ(pSelection->GetSelectionSamples(), (SampleRange{3, 9'999'999'999}));
    EXPECT_EQ(pSelection->GetSelectionHz(), (float_range{0.0f, 22050.0f}));
}

// A click steps samples, seconds, HMS and round again; a click with true as its second argument
// steps back. The stored samples stay the same while the texts change: 44100..88199 reads as start
// 1.00 and count 1.00 in seconds.
TEST_F(RangePanelTest, TheUnitSelectorStepsBothWaysAndRewritesTheEdits)
{
    pSelection->slotSetSelection(SampleRange{44100, 88199}, float_range{1.0f, 0.0f});
    UI::SimplePushButton* pSelector = pSelection->GetGrid().GetSelector();
    pSelection->Show();
    host->Pump();
    const Rect r = pSelector->GetAbsoluteRect();
    const Point centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    host->Click(centre);
    EXPECT_EQ(pSelector->GetCaption(), "seconds");
    EXPECT_EQ(Texts(pSelection->GetGrid())[0], "1.00");
    EXPECT_EQ(Texts(pSelection->GetGrid())[2], "1.00");
    Type(pSelection->GetGrid(), Grid::kTimeStart, "1.5");
    // 1.5 x 44100 = 66150: the text is read in the unit on show.
    EXPECT_EQ(pSelection->GetSelectionSamples().first, 66150u);
    EXPECT_EQ(Texts(pSelection->GetGrid())[0], "1.50");

    host->Click(centre);
    EXPECT_EQ(pSelector->GetCaption(), "HMS");
    EXPECT_EQ(Texts(pSelection->GetGrid())[0], "n/a");
    recorder.events.clear();
    Type(pSelection->GetGrid(), Grid::kTimeEnd, "0:01");
    // HMS cannot be read, so the typed time gives way to "n/a" and no event follows.
    EXPECT_EQ(Texts(pSelection->GetGrid())[1], "n/a");
    EXPECT_TRUE(recorder.events.empty());
    Type(pSelection->GetGrid(), Grid::kFreqStart, "10"); // the frequencies still work
    EXPECT_EQ(recorder.events.size(), 1u);

    host->Click(centre);
    EXPECT_EQ(pSelector->GetCaption(), "samples");
    host->Click(centre, true);
    EXPECT_EQ(pSelector->GetCaption(), "HMS");
    host->Click(centre, true);
    EXPECT_EQ(pSelector->GetCaption(), "seconds");
}

// Here the clip sets the limit: with 1000 samples an end of 5000 becomes 999. Count 50 from 100
// ends at 149, and count 0 at the start of the clip gives the empty range {1, 0}, which the scale
// accepts.
TEST_F(RangePanelTest, TheVisibleRangePanelWritesTheScalesWithinTheClip)
{
    const std::vector<EditCase> cases{
        {"start", {0, 999}, Grid::kTimeStart, "100", {100, 999}},
        {"end past the clip", {0, 999}, Grid::kTimeEnd, "5000", {0, 999}},
        {"count", {100, 999}, Grid::kTimeCount, "50", {100, 149}},
        {"count 0 at start 0 leaves nothing visible", {0, 999}, Grid::kTimeCount, "0", {1, 0}},
    };
    for (const EditCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        timeScale.SetVisibleRange(c.before, true);
        Type(pVisible->GetGrid(), c.iEdit, c.szText);
        EXPECT_EQ(timeScale.GetVisibleRange(), c.after);
    }
    // An end of exactly the total reaches the scale as it is, which cuts it.
    timeScale.SetVisibleRange(SampleRange{0, 500}, true);
    Type(pVisible->GetGrid(), Grid::kTimeEnd, "1000");
    EXPECT_EQ(timeScale.GetVisibleRange(), (SampleRange{0, 999}));
    EXPECT_EQ(Texts(pVisible->GetGrid())[1], "999"); // rewritten by the scale's signal

    Type(pVisible->GetGrid(), Grid::kFreqEnd, "30000");
    // Limited to the top of the scale's full range.
    EXPECT_EQ(freqScale.GetVisibleRange(), (float_range{0.0f, 22050.0f}));
    Type(pVisible->GetGrid(), Grid::kFreqStart, "1000");
    EXPECT_EQ(freqScale.GetVisibleRange(), (float_range{1000.0f, 22050.0f}));
    EXPECT_EQ(Texts(pVisible->GetGrid())[3], "1000.00");
    // A band under 1 Hz: the scale keeps its band and the typed text stays.
    Type(pVisible->GetGrid(), Grid::kFreqCount, "0.5");
    EXPECT_EQ(freqScale.GetVisibleRange(), (float_range{1000.0f, 22050.0f}));
    // As the scale did not change, its signal does not come to rewrite the edits.
    EXPECT_EQ(Texts(pVisible->GetGrid())[5], "0.5");
}
} // namespace
