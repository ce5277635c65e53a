/*
 * Checks the editor view as a whole: its window tree and layout, how a clip sets up its scales and
 * waveforms, and which actions come out as signals. Each test opens a view in the fixture's
 * headless frame, changes it through its methods, slots or simulated mouse input, and reads back
 * geometry, scale ranges, screen pixels or the events the recorder collected. A recurring rule is
 * that user gestures and the seek slots send play-head and selection signals, while clips and
 * selections set by code stay silent. The tests with clips need sox and are skipped where it is
 * not installed.
 */
#include "EditorViewFixture.h"

#include "host/display/AmpRuler.h"
#include "host/display/AmpScale.h"
#include "host/display/AudioDisplayFrame.h"
#include "host/display/AudioDisplaySource.h"
#include "host/display/FreqRuler.h"
#include "host/display/MagRuler.h"
#include "host/display/FreqScale.h"
#include "host/display/TimeRuler.h"
#include "host/display/TimeScale.h"
#include "host/display/Waveform.h"
#include "host/editor/RealtimeProcessOverlay.h"
#include "host/editor/SelectionOverlay.h"

#include <string>
#include <vector>

namespace
{
using EditorTest::EditorViewFixture;
using Travik::SampleRange;

// Returns the direct children only, in the order the window keeps them, which is the painting
// order: a later child lies above an earlier one.
std::vector<std::string> ChildNames(const UI::Window* pWindow)
{
    std::vector<std::string> names;
    for (const UI::Window* pChild : pWindow->GetChildren())
        names.push_back(pChild->GetName().GetCString());
    return names;
}

TEST_F(EditorViewFixture, BuildsItsWindowTreeInPaintingOrder)
{
    OpenView(Size(600, 300));
    EXPECT_EQ(pView->GetName(), "Track View");
    EXPECT_STREQ(pView->GetClassName(), "UI::EditorView");
    EXPECT_EQ(ChildNames(pView), (std::vector<std::string>{"EditorView Audio Display Frame", "Selection Overlay",
                                                           "Realtime Process Overlay"}));
    // The rulers first, then the interpolated waveform under the plain one.
    const std::vector<std::string> frameChildren = ChildNames(pView->GetDisplayFrame());
    // Only the last two names are compared, so the rulers may change their order among themselves.
    // The frame must have at least two children for this iterator range to be valid.
    const std::vector<std::string> tail(frameChildren.end() - 2, frameChildren.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"EditorView Analog Waveform", "EditorView Waveform"}));
    EXPECT_EQ(pView->GetWaveform()->GetMode(), 0);
    EXPECT_EQ(pView->GetAnalogWaveform()->GetMode(), 1);
    EXPECT_FALSE(pView->GetWaveform()->IsOffloaded());
    EXPECT_TRUE(pView->GetAnalogWaveform()->IsOffloaded());
    EXPECT_TRUE(pView->GetFreqScale()->IsBottomUp());
    EXPECT_TRUE(pView->GetTimeRuler()->IsVisible());
    EXPECT_TRUE(pView->GetAmpRuler()->IsVisible());
    EXPECT_FALSE(pView->GetFreqRuler()->IsVisible());
    EXPECT_FALSE(pView->GetMagRuler()->IsVisible());
}

// The fixed amounts are margins and rulers. In width 6 + 41 for the amplitude ruler + 6 = 53; in
// height 6 + 19 for the time ruler + 6 = 31. At 800 x 500 the waveform is 747 x 469, the amplitude
// ruler starts at column 753 and the time ruler at row 475.
TEST_F(EditorViewFixture, LaysTheDisplaysRulersAndBothOverlaysOutForEverySize)
{
    OpenView(Size(800, 500));
    for (const Size size : {Size(800, 500), Size(450, 155), Size(1000, 120), Size(200, 400)})
    {
        const int32_t W = size.width;
        const int32_t H = size.height;
        SCOPED_TRACE(::testing::Message() << W << " x " << H);
        pView->SetGeometry(0, 0, W, H);
        const Rect plain = pView->GetWaveform()->GetAbsoluteRect();
        EXPECT_EQ(plain, Rect(Point(6, 6), Size(W - 53, H - 31)));
        EXPECT_EQ(pView->GetAnalogWaveform()->GetAbsoluteRect(), plain);
        EXPECT_EQ(pView->GetTimeRuler()->GetAbsoluteRect(), Rect(Point(6, H - 25), Size(W - 53, 19)));
        EXPECT_EQ(pView->GetAmpRuler()->GetAbsoluteRect(), Rect(Point(W - 47, 6), Size(41, H - 31)));
        EXPECT_EQ(pView->GetSelectionOverlay()->GetAbsoluteRect(), plain);
        EXPECT_EQ(pView->GetRealtimeProcessOverlay()->GetAbsoluteRect(), plain);
        // The time scale must count exactly the waveform's columns, or samples and pixels would no
        // longer line up.
        EXPECT_EQ(pView->GetTimeScale()->GetPixelCount(), W - 53);
    }

    // A plain waveform that is not drawn hides the amplitude ruler; the overlays follow at
    // the next layout of the view.
    pView->GetWaveform()->SetTransparency(255);
    // The view is told of the new transparency through this slot, which is where it decides
    // whether the ruler is shown.
    pView->slotAudioDisplayAlphaChanged();
    EXPECT_FALSE(pView->GetAmpRuler()->IsVisible());
    pView->SetGeometry(0, 0, 600, 300);
    // Without the ruler its 41 columns go to the waveform: 600 - 12 = 588 instead of 547. The
    // height stays at 300 - 31 = 269, since the time ruler is still there.
    EXPECT_EQ(pView->GetWaveform()->GetAbsoluteRect(), Rect(Point(6, 6), Size(588, 269)));
    EXPECT_EQ(pView->GetSelectionOverlay()->GetAbsoluteRect(), Rect(Point(6, 6), Size(588, 269)));
    pView->GetWaveform()->SetTransparency(0);
    pView->slotAudioDisplayAlphaChanged();
    EXPECT_TRUE(pView->GetAmpRuler()->IsVisible());
}

TEST_F(EditorViewFixture, AClipSetsTheScalesAndClearingTakesItAway)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    OpenView(Size(600, 300));
    Travik::Clip* pFirst = MakeClip(5000, 2, "first.wav");
    Travik::Clip* pSecond = MakeClip(3000, 1, "second.wav");
    // MakeClip returns null when sox fails, so this has to stop the test before the pointers are
    // used.
    ASSERT_TRUE(pFirst && pSecond);
    ASSERT_FALSE(errors.IsFailed());

    // MakeClip appends a path and a clip together, so paths[0] belongs to the first clip and
    // paths[1] to the second.
    pView->SetClip(FilePath(paths[0].c_str()), pFirst);
    EXPECT_EQ(pView->GetClip(), pFirst);
    EXPECT_EQ(pView->GetVersion(), 0u);
    EXPECT_EQ(pView->GetTimeScale()->GetTotalSamples(), 5000u);
    // Sample ranges include their last sample, so 5000 frames are shown as 0 to 4999.
    EXPECT_EQ(pView->GetTimeScale()->GetVisibleRange(), (SampleRange{0, 4999}));
    EXPECT_EQ(pView->GetAmpScale()->GetChannelCount(), 2u);
    EXPECT_EQ(pView->GetFreqScale()->GetChannelCount(), 2u);
    EXPECT_EQ(pView->GetAmpScale()->GetVisibleRange(), (float_range{-1.0f, 1.0f}));
    // The upper end is half the canvas rate of 44100 Hz.
    EXPECT_EQ(pView->GetFreqScale()->GetVisibleRange(), (float_range{0.0f, 22050.0f}));
    EXPECT_EQ(pView->GetWaveform()->GetSource()->GetName(), "first.wav");
    // Each waveform has a source object of its own, although both show the same clip.
    EXPECT_NE(pView->GetAnalogWaveform()->GetSource().Get(), pView->GetWaveform()->GetSource().Get());

    // A second clip replaces the first in both waveforms.
    pView->SetSelection(SampleRange{10, 20}, float_range{1.0f, 0.0f});
    // The selection was set just before, so that the check below can show that replacing a clip
    // does not touch it. ClearClip, in contrast, empties it.
    pView->SetClip(FilePath(paths[1].c_str()), pSecond);
    EXPECT_EQ(pView->GetClip(), pSecond);
    EXPECT_EQ(pView->GetTimeScale()->GetVisibleRange(), (SampleRange{0, 2999}));
    EXPECT_EQ(pView->GetAmpScale()->GetChannelCount(), 1u);
    EXPECT_EQ(pView->GetAnalogWaveform()->GetSource()->GetName(), "second.wav");
    SampleRange samples;
    float_range band;
    pView->GetSelection(samples, band);
    EXPECT_EQ(samples, (SampleRange{10, 20})); // left to the caller

    pView->ClearClip();
    EXPECT_EQ(pView->GetClip(), nullptr);
    EXPECT_EQ(pView->GetVersion(), 0u);
    EXPECT_TRUE(pView->GetWaveform()->GetSource().IsNull());
    EXPECT_TRUE(pView->GetAnalogWaveform()->GetSource().IsNull());
    EXPECT_EQ(pView->GetTimeScale()->GetTotalSamples(), 0u);
    EXPECT_TRUE(pView->GetTimeScale()->GetVisibleRange().IsEmpty());
    EXPECT_EQ(pView->GetAmpScale()->GetChannelCount(), 0u);
    pView->GetSelection(samples, band);
    EXPECT_TRUE(samples.IsEmpty());
    EXPECT_TRUE(recorder.events.empty()); // nothing here is a user's gesture
}

TEST_F(EditorViewFixture, TheSeekSlotsEmptyTheSelectionAndMoveThePlayHeadToTheVisibleEnds)
{
    OpenView(Size(600, 300));
    // Nothing visible: nothing happens.
    ASSERT_TRUE(EditorTest::InvokeSlotNamed(pView, "slotSeekToLastVisibleSample()"));
    EXPECT_TRUE(recorder.events.empty());

    // The total is set first, so that the visible range already lies inside it when it is set.
    pView->GetTimeScale()->SetTotalSamples(10000);
    pView->GetTimeScale()->SetVisibleRange(SampleRange{2000, 2999}, false);
    pView->SetSelection(SampleRange{2100, 2200}, float_range{1.0f, 0.0f});
    pView->slotSeekToLastVisibleSample();
    pView->slotSeekToFirstVisibleSample();
    // The seek to the end came first, hence 2999 before 2000; the visible range includes its last
    // sample.
    EXPECT_EQ(recorder.PlayHeads(), (std::vector<Travik::SampleIndex>{2999, 2000}));
    // Both seeks report an empty selection, even the second, which finds it empty already.
    EXPECT_EQ(recorder.Selections(), (std::vector<SampleRange>{SampleRange{}, SampleRange{}}));
    SampleRange samples;
    float_range band;
    pView->GetSelection(samples, band);
    EXPECT_TRUE(samples.IsEmpty());
}

TEST_F(EditorViewFixture, TheOverlaysGesturesComeOutAsTheViewsSignals)
{
    OpenView(Size(600, 300));
    pView->GetTimeScale()->SetTotalSamples(10000);
    // The waveform of a 600 pixel view has 600 - 53 = 547 columns, and samples 0 to 546 are 547
    // samples. Column x therefore stands for sample x, and the 6 added to the mouse positions is
    // the left margin.
    pView->GetTimeScale()->SetVisibleRange(SampleRange{0, 546}, false); // one sample per column
    host->MouseDown(Point(6 + 100, 50));
    host->MouseMove(Point(6 + 200, 50));
    host->MouseUp(Point(6 + 200, 50));
    // The press alone places the play head; the drag adds no further position. The drag may report
    // several selections, so only the last one is compared, with both end samples included.
    EXPECT_EQ(recorder.PlayHeads(), std::vector<Travik::SampleIndex>{100});
    EXPECT_EQ(recorder.Selections().back(), (SampleRange{100, 200}));
}

TEST_F(EditorViewFixture, DataDirtyWithoutAClipOnlySetsTheSelection)
{
    OpenView(Size(600, 300));
    // The default checked_uint carries no value. The first range is the changed data and the
    // second the selection, so 3 to 7 has to come back and not 0 to 10.
    pView->slotSetDataDirty(checked_uint(), SampleRange{0, 10}, SampleRange{3, 7}, float_range{100.0f, 200.0f});
    SampleRange samples;
    float_range band;
    pView->GetSelection(samples, band);
    EXPECT_EQ(samples, (SampleRange{3, 7}));
    EXPECT_EQ(band, (float_range{100.0f, 200.0f}));
    EXPECT_TRUE(recorder.events.empty());
    // Too few arguments through the meta object: nothing.
    EXPECT_FALSE(EditorTest::InvokeSlotNamed(pView, "slotSetWaveformOffloadCalculations(bool)"));
    // The plain waveform starts out not offloaded and the analog one offloaded; the slot sets
    // both.
    pView->slotSetWaveformOffloadCalculations(true);
    EXPECT_TRUE(pView->GetWaveform()->IsOffloaded());
    EXPECT_TRUE(pView->GetAnalogWaveform()->IsOffloaded());
}

// An empty clip still opens, but it has no last sample to show, so the visible range must come out
// empty and not wrap below zero. The seeks then send neither a play head nor a selection.
TEST_F(EditorViewFixture, AClipOfNoFramesLeavesNothingVisibleAndTheSeeksDoNothing)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    OpenView(Size(600, 300));
    Travik::Clip* pClip = MakeClip(0, 1);
    ASSERT_TRUE(pClip);
    pView->SetClip(FilePath(paths[0].c_str()), pClip);
    EXPECT_EQ(pView->GetTimeScale()->GetTotalSamples(), 0u);
    EXPECT_TRUE(pView->GetTimeScale()->GetVisibleRange().IsEmpty());
    pView->slotSeekToFirstVisibleSample();
    pView->slotSeekToLastVisibleSample();
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(EditorViewFixture, TheRealtimeMarkerIsADottedRedColumnAtRowsOneFourSeven)
{
    OpenView(Size(600, 300));
    pView->GetTimeScale()->SetTotalSamples(10000);
    pView->GetTimeScale()->SetVisibleRange(SampleRange{0, 546}, false);
    UI::RealtimeProcessOverlay* pMarker = pView->GetRealtimeProcessOverlay();
    // Takes waveform coordinates and adds the margin of 6. It pumps before each read so that a
    // pending repaint has reached the screen, and it drops the top byte of the pixel.
    const auto pixel = [&](int32_t x, int32_t y) {
        host->Pump();
        return system.GetScreenPixel(Point(6 + x, 6 + y)) & 0xFFFFFFu;
    };
    // Kept from before the marker is shown, to prove at the end that hiding it restores what was
    // underneath.
    const uint32_t before = pixel(0, 1);
    pMarker->SetMarker({0, true});
    for (int32_t y : {1, 4, 7})
        EXPECT_EQ(pixel(0, y), 0xFF0000u) << y;
    // Row 2 lies between two dots, so the marker's column must look there like its neighbour.
    EXPECT_EQ(pixel(0, 2), pixel(1, 2));
    host->Pump();
    // Discards the blits made so far, after a pump has finished any painting still due, so that
    // the list read next holds only what setting the same marker again would cause.
    system.TakeBlits();
    pMarker->SetMarker({0, true}); // the same again: no repaint
    host->Pump();
    EXPECT_TRUE(system.TakeBlits().empty());
    pMarker->SetMarker({0, false});
    EXPECT_EQ(pixel(0, 1), before);
}
} // namespace
