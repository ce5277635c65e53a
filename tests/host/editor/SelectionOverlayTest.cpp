/*
 * Drives the selection overlay with mouse and wheel input in a headless frame and checks what it
 * reports, which boxes it keeps and which pixels it paints. Input reaches the overlay through the
 * host; selections and play head moves come back through the recorder, zooming through the time
 * scale. The overlay does not take its reported play head for granted: a test has to echo it with
 * SetPlayHead, as the main window would. The playing flag is shared by address, so setting the
 * fixture's member is enough to switch the behaviour. Boxes and ranges include their last column,
 * row and sample.
 */
#include "host/editor/SelectionOverlay.h"

#include "EditorRecorder.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "host/display/AudioCanvas.h"
#include "host/display/FreqScale.h"
#include "host/display/TimeScale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using Box = UI::SelectionOverlay::SelectionBox;
using Travik::SampleRange;

// Equals the number of visible samples set up below, so a mouse x can be read directly as a
// sample.
constexpr int32_t kWidth = 100;
constexpr int32_t kHeight = 61; // two lanes of 30 rows with row 30 between them
constexpr uint32_t kBackground = 0x203040u;

// An overlay of 100 x 61 pixels alone in a headless frame, over a stereo clip of 1000
// samples of which 0..99 are visible: one sample per column, so columns are samples.
class SelectionOverlayTest : public ::testing::Test
{
protected:
    // Both scales are ready before the overlay is built on them. The final pump handles the first
    // painting, so that a test starts from a finished picture.
    void SetUp() override
    {
        host = std::make_unique<UI::Native::HeadlessHost>(system, &context, Rect(Point(0, 0), Size(kWidth, kHeight)));
        host->GetFrame()->SetBackgroundColor(kBackground);
        timeScale.SetPixelCount(kWidth);
        timeScale.SetTotalSamples(1000);
        timeScale.SetVisibleRange(SampleRange{0, 99}, false);
        freqScale.SetPixelCount(kHeight);
        freqScale.SetChannelCount(2);
        freqScale.SetMode(UI::FreqScale::kLinear);
        freqScale.SetRange(float_range{0.0f, 22050.0f});
        freqScale.SetVisibleRange(float_range{0.0f, 22050.0f}, false);
        pOverlay = new UI::SelectionOverlay(&canvas, host->GetFrame(), nullptr, "Selection Overlay", &timeScale,
                                            &freqScale, &bPlaying);
        pOverlay->SetGeometry(0, 0, kWidth, kHeight);
        pOverlay->Show();
        recorder.ListenToGestures(pOverlay);
        host->Pump();
    }
    void TearDown() override { host.reset(); }

    // Pumps first so that pending repaints reach the screen, then masks off the top byte to
    // compare plain 0xRRGGBB colours.
    uint32_t Pixel(int32_t x, int32_t y)
    {
        host->Pump();
        return system.GetScreenPixel(Point(x, y)) & 0xFFFFFFu;
    }

    UI::Native::HeadlessWindowSystem system;
    UI::Context context{"Test", 1, 0, "", "UI/Layout"};
    UI::AudioCanvas canvas{44100.0f};
    UI::TimeScale timeScale{"Time"};
    UI::FreqScale freqScale{"Frequency", true};
    // The overlay holds its address, so it must outlive the overlay; it is declared before the
    // host for that.
    bool bPlaying = false;
    EditorTest::Recorder recorder;
    std::unique_ptr<UI::Native::HeadlessHost> host;
    UI::SelectionOverlay* pOverlay = nullptr;
};

// The selection is reported three times: emptied by the press, 40..41 during the small move, and
// emptied again by the release. The play head is reported once, at the pressed column 40 and not
// at 41, and not at all while playing.
TEST_F(SelectionOverlayTest, AClickEmptiesTheSelectionAndMovesThePlayHeadOnlyWhenNotPlaying)
{
    for (const bool bPlay : {false, true})
    {
        SCOPED_TRACE(bPlay ? "playing" : "stopped");
        bPlaying = bPlay;
        pOverlay->slotSetSelectedRange(SampleRange{10, 20}, float_range{1.0f, 0.0f});
        // Drops the events of the previous round and of setting up the selection.
        recorder.events.clear();
        host->MouseDown(Point(40, 10));
        host->MouseMove(Point(41, 11)); // within the click's 2 pixels: selects 40..41 meanwhile
        host->MouseUp(Point(41, 11));
        const std::vector<Travik::SampleIndex> expectedHeads =
            bPlay ? std::vector<Travik::SampleIndex>{} : std::vector<Travik::SampleIndex>{40};
        EXPECT_EQ(recorder.PlayHeads(), expectedHeads);
        const std::vector<SampleRange> expected{SampleRange{}, SampleRange{40, 41}, SampleRange{}};
        EXPECT_EQ(recorder.Selections(), expected);
        SampleRange samples;
        float_range band;
        pOverlay->GetSelection(samples, band);
        EXPECT_TRUE(samples.IsEmpty());
        EXPECT_TRUE(pOverlay->GetBoxes().empty());
        // The press captures the mouse, and the release must give it back or later input would go
        // on to the overlay.
        EXPECT_EQ(host->GetFrame()->GetMouseCapture(), nullptr);
    }
}

// The end of the drag may lie on either side of the anchor, and the range still comes out ordered:
// from 70 to 50 selects 50..70.
TEST_F(SelectionOverlayTest, DragsSelectFromTheAnchorAndALeftDragEndsWithThePlayHeadAtItsStart)
{
    // Right: the play head stays at the anchor.
    host->MouseDown(Point(30, 10));
    pOverlay->SetPlayHead(30); // the main window echoes the seek
    host->MouseMove(Point(45, 10));
    host->MouseMove(Point(60, 10));
    host->MouseUp(Point(60, 10));
    EXPECT_EQ(recorder.PlayHeads(), std::vector<Travik::SampleIndex>{30});
    EXPECT_EQ(recorder.Selections().back(), (SampleRange{30, 60}));
    ASSERT_EQ(pOverlay->GetBoxes().size(), 1u);
    // Left, right, top and bottom, then four flags. The last two are false because both ends of
    // the selection are in view; without a band the box has the full height.
    EXPECT_EQ(pOverlay->GetBoxes()[0], (Box{30, 60, 0, kHeight - 1, true, true, false, false}));

    // Left: the press put the play head at the anchor, the selection's end; the release moves
    // it to the start.
    recorder.events.clear();
    host->MouseDown(Point(70, 10));
    // Without this echo the overlay would not know that its play head stands at the end of the
    // selection when the button is released.
    pOverlay->SetPlayHead(70);
    host->MouseMove(Point(50, 10));
    host->MouseUp(Point(50, 10));
    EXPECT_EQ(recorder.PlayHeads(), (std::vector<Travik::SampleIndex>{70, 50}));
    EXPECT_EQ(recorder.Selections().back(), (SampleRange{50, 70}));

    // While playing, neither the press nor the release moves the play head.
    bPlaying = true;
    recorder.events.clear();
    host->MouseDown(Point(70, 10));
    host->MouseMove(Point(50, 10));
    host->MouseUp(Point(50, 10));
    EXPECT_TRUE(recorder.PlayHeads().empty());
}

// The second argument of MouseDown and MouseUp selects the right button. The press and each move
// report a position, the release adds none, and the selection stays as it was. Moving down to row
// 50, in the other lane, makes no difference.
TEST_F(SelectionOverlayTest, TheRightButtonPlacesAndScrubsThePlayHeadEvenWhilePlaying)
{
    bPlaying = true;
    pOverlay->slotSetSelectedRange(SampleRange{10, 20}, float_range{1.0f, 0.0f});
    host->MouseDown(Point(20, 5), true);
    host->MouseMove(Point(25, 5));
    host->MouseMove(Point(35, 50));
    host->MouseUp(Point(35, 50), true);
    EXPECT_EQ(recorder.PlayHeads(), (std::vector<Travik::SampleIndex>{20, 25, 35}));
    EXPECT_TRUE(recorder.Selections().empty());
    EXPECT_EQ(host->GetFrame()->GetMouseCapture(), nullptr);
    host->MouseMove(Point(50, 5)); // released: no more scrubbing
    EXPECT_EQ(recorder.PlayHeads().size(), 3u);
}

// Row 30 belongs to neither lane and so has no frequency to start from. The press is still
// consumed, but reports nothing.
TEST_F(SelectionOverlayTest, WithTimeAndFrequencyAPressBetweenLanesDoesNothingAndADragMakesABoxPerLane)
{
    pOverlay->slotSetAudioCursorType(UI::SelectionOverlay::kSelectTimeAndFrequency);
    EXPECT_TRUE(host->MouseDown(Point(40, 30))); // the separating row
    host->MouseUp(Point(40, 30));
    EXPECT_TRUE(recorder.events.empty());

    host->MouseDown(Point(20, 5));
    host->MouseMove(Point(50, 20));
    host->MouseUp(Point(50, 20));
    SampleRange samples;
    float_range band;
    pOverlay->GetSelection(samples, band);
    EXPECT_EQ(samples, (SampleRange{20, 50}));
    // A low end below the high end marks a real band; {1, 0} stands for none.
    ASSERT_LT(band.lo, band.hi);
    ASSERT_EQ(pOverlay->GetBoxes().size(), 2u);
    for (uint32_t uLane = 0; uLane < 2; ++uLane)
    {
        const Box& box = pOverlay->GetBoxes()[uLane];
        const UI::PixelRange rows = freqScale.GetLanePixels(uLane);
        EXPECT_EQ(box.left, 20);
        EXPECT_EQ(box.right, 50);
        EXPECT_GE(box.top, rows.first);
        EXPECT_LE(box.bottom, rows.last);
        EXPECT_LT(box.top, box.bottom);
    }
    // The box of lane 1 lies at the rows of lane 0's box, one lane further down.
    EXPECT_EQ(pOverlay->GetBoxes()[1].top - pOverlay->GetBoxes()[0].top, 31);
}

// A selection and band with the boxes they must give: none for nothing, one for time alone, one
// per lane with a band.
struct BoxCase
{
    const char* name;
    SampleRange selection;
    float_range band;
    std::vector<Box> boxes;
};

// Columns are samples minus 100 here: 120..150 gives columns 20..50. An end out of view is cut to
// the first or last column, and its flag, third for left and fourth for right, turns true so that
// no edge is drawn there.
TEST_F(SelectionOverlayTest, BoxesHaveNoEdgeOutsideTheVisibleRange)
{
    timeScale.SetVisibleRange(SampleRange{100, 199}, false);
    const float_range noBand{1.0f, 0.0f};
    // A selection wholly out of view still gives one box, with right and bottom at -1, so it
    // covers no pixel; no selection gives no box. A band wider than the scale fills each lane,
    // rows 0..29 and 31..60.
    const std::vector<BoxCase> cases{
        {"inside", {120, 150}, noBand, {Box{20, 50, 0, kHeight - 1, true, true, false, false}}},
        {"starts before", {50, 150}, noBand, {Box{0, 50, 0, kHeight - 1, true, true, true, false}}},
        {"ends after", {150, 500}, noBand, {Box{50, kWidth - 1, 0, kHeight - 1, true, true, false, true}}},
        {"covers", {0, 999}, noBand, {Box{0, kWidth - 1, 0, kHeight - 1, true, true, true, true}}},
        {"before", {10, 99}, noBand, {Box{0, -1, 0, -1, true, true, true, true}}},
        {"after", {200, 300}, noBand, {Box{0, -1, 0, -1, true, true, true, true}}},
        {"nothing", {}, noBand, {}},
        {"band beyond both ends",
         {},
         float_range{-50.0f, 30000.0f},
         {Box{0, kWidth - 1, 0, 29, true, true, true, true}, Box{0, kWidth - 1, 31, 60, true, true, true, true}}},
    };
    for (const BoxCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        pOverlay->slotSetSelectedRange(c.selection, c.band);
        EXPECT_EQ(pOverlay->GetBoxes(), c.boxes);
    }
}

// The play head and the selection's left edge share column 20, which shows that the edge gives way
// there. Rows matter: the play head has a dot on each third row, an edge on each second one.
TEST_F(SelectionOverlayTest, PaintsThePlayHeadDotsTheFillAndEdgesButNoEdgeOnThePlayHeadColumn)
{
    pOverlay->SetPlayHead(20);
    pOverlay->slotSetSelectedRange(SampleRange{20, 60}, float_range{1.0f, 0.0f});
    // The play head: yellow at rows 0, 3, 6 only (the fill lies over it, faintly).
    EXPECT_EQ(Pixel(20, 0) & 0xFFFF00u, Pixel(20, 3) & 0xFFFF00u);
    for (int32_t y : {0, 3, 6})
    {
        const uint32_t p = Pixel(20, y);
        EXPECT_GT((p >> 16) & 0xFF, 0xE0u) << y;
        // The white fill adds 255 - 180 = 75 even to a blue of 0, so the bound of 0x80 leaves room
        // for it.
        EXPECT_LT(p & 0xFF, 0x80u) << y; // yellow: little blue
    }
    EXPECT_NE(Pixel(20, 1), Pixel(20, 0)); // no left edge dot on the play head's column
    EXPECT_EQ(Pixel(20, 1), Pixel(30, 1)); // just the fill there
    // The fill: white at level 180 over the background.
    const auto blend = [](uint32_t bg, uint32_t level) {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8)
        {
            const uint32_t b = (bg >> shift) & 0xFF;
            out |= ((b * level + 255 * (255 - level) + 127) / 255) << shift;
        }
        return out;
    };
    // Allows a difference of 2 per channel, so the check does not depend on how the painting
    // rounds.
    const auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    EXPECT_TRUE(near(Pixel(30, 1), blend(kBackground, 180))) << std::hex << Pixel(30, 1);
    // The right edge: white dots on every other row from the top.
    EXPECT_EQ(Pixel(60, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(60, 2), 0xFFFFFFu);
    EXPECT_NE(Pixel(60, 1), 0xFFFFFFu);
    // Outside: the background.
    EXPECT_EQ(Pixel(70, 1), kBackground);

    // The overlay's own level adds to the fill's.
    pOverlay->SetTransparency(40);
    // 180 + 40 = 220: the background weighs more, and the red falls from 98 to 63.
    EXPECT_TRUE(near(Pixel(30, 1), blend(kBackground, 220))) << std::hex << Pixel(30, 1);
}

// A visible range, a clip length and a wheel turn at column x; positive notches zoom in, negative
// ones out.
struct WheelCase
{
    SampleRange visible;
    Travik::SampleCount total;
    int32_t iNotches;
    int32_t x;
    SampleRange expected;
};

// A notch changes the count by a factor of 1.1: 1100 samples become 1000, 100 become 110 and 10
// become 11. One sample would grow to 1.1, so it is raised to two. With the pointer at column 0
// the first sample stays put.
TEST_F(SelectionOverlayTest, TheWheelZoomsAroundThePointerWithinTheClip)
{
    const std::vector<WheelCase> cases{
        {{0, 1099}, 100000, 1, 0, {0, 999}},
        {{0, 9}, 1000, -1, 0, {0, 10}},
        {{5, 5}, 1000, -1, 0, {5, 6}},              // one sample grows to two
        {{0, 999}, 1000, -1, kWidth - 1, {0, 999}}, // limited to the whole clip
        {{900, 999}, 1000, -1, kWidth - 1, {889, 998}},
        {{100, 1199}, 100000, 1, kWidth - 1, {199, 1198}}, // the last visible sample stays under the pointer
    };
    for (const WheelCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.visible.first << ".." << c.visible.last << " by " << c.iNotches);
        // The total comes first, because the scale cuts a visible range to it: 100..1199 would not
        // fit the 1000 samples of the case before.
        timeScale.SetTotalSamples(c.total);
        timeScale.SetVisibleRange(c.visible, false);
        // The wheel counts as handled even where the range cannot grow further.
        EXPECT_TRUE(host->Wheel(Point(c.x, 10), c.iNotches));
        EXPECT_EQ(timeScale.GetVisibleRange(), c.expected);
        EXPECT_LT(timeScale.GetVisibleRange().last, c.total);
    }
    // Nothing to zoom: consumed, unchanged.
    timeScale.SetTotalSamples(0);
    EXPECT_TRUE(host->Wheel(Point(10, 10), 1));
    EXPECT_TRUE(timeScale.GetVisibleRange().IsEmpty());
}

// Only the geometry of the overlay changes here; the scales keep their 100 and 61 pixels, and the
// boxes must still match them. Width and height are shrunk in turn, since each could fail by
// itself.
TEST_F(SelectionOverlayTest, AResizeToOnePixelKeepsTheBoxes)
{
    pOverlay->slotSetSelectedRange(SampleRange{10, 20}, float_range{1.0f, 0.0f});
    const std::vector<Box> before = pOverlay->GetBoxes();
    pOverlay->SetGeometry(0, 0, 1, kHeight);
    EXPECT_EQ(pOverlay->GetBoxes(), before);
    pOverlay->SetGeometry(0, 0, kWidth, 1);
    EXPECT_EQ(pOverlay->GetBoxes(), before);
}

TEST_F(SelectionOverlayTest, MovingThePlayHeadRepaintsOnlyItsTwoColumns)
{
    pOverlay->SetPlayHead(10);
    host->Pump();
    // Discards what was copied to the screen so far, so that the list below holds the second move
    // alone.
    system.TakeBlits();
    pOverlay->SetPlayHead(50);
    host->Pump();
    const auto blits = system.TakeBlits();
    // Without this the loop would pass on an empty list, even if nothing had been repainted.
    ASSERT_FALSE(blits.empty());
    for (const auto& blit : blits)
    {
        const Rect& r = blit.rect;
        // One joined rectangle over both positions would be 41 columns wide, from 10 to 50.
        EXPECT_EQ(r.Width(), 1);
        EXPECT_TRUE(r.left == 10 || r.left == 50);
    }
}
} // namespace
