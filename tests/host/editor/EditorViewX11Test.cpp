// The editor view with a sox-made stereo file open, its selection, play head and the status
// bar below it, on a real X server (screenshot editor-view.png), painted while the updater's
// thread computes its waveforms.
#include "x11/X11Fixture.h"

#include "UI/Frame.h"
#include "UI/Native/HostWindow.h"
#include "Util/FilePath.h"
#include "Util/FolderPath.h"
#include "Util/ResourceArchive.h"
#include "host/display/AudioCanvas.h"
#include "host/display/AudioProgressLabel.h"
#include "host/display/AudioUpdater.h"
#include "host/display/TimeScale.h"
#include "host/display/Waveform.h"
#include "host/editor/EditorView.h"
#include "host/editor/SelectionOverlay.h"
#include "host/editor/StatusBar.h"
#include "host/engine/Clip.h"
#include "host/engine/ErrorContext.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using UI::Native::HostWindow;
using UI::Native::X11WindowSystem;

class EditorViewX11Threads : public X11Testing::X11Test
{
};

TEST_F(EditorViewX11Threads, TheEditorShowsAnOpenFileWithItsSelectionAndPlayHead)
{
    if (!TestSupport::HaveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    TestSupport::TempDir files;
    TestSupport::TempDir temp;
    const std::string wav = files.Str() + "/drums.wav";
    // Long enough that the updater's passes take a while.
    constexpr Travik::SampleIndex kFrames = 20 * 44100;
    constexpr Travik::SampleRange kSelection{kFrames / 4, kFrames / 2};
    constexpr Travik::SampleIndex kPlayHead = kFrames * 3 / 5;
    ASSERT_EQ(TestSupport::RunCommand("sox -q -r 44100 -c 2 -n -b 16 '" + wav +
                                      "' synth 20 sine 110 sine 440 tremolo 6 90 fade 0 20 0.3 vol 0.8"),
              0);
    Travik::ErrorContext errors{String()};
    Travik::Clip clip(errors, 1, FilePath(wav.c_str()), FolderPath((temp.Str() + "/").c_str()), 2, 0);
    ASSERT_FALSE(errors.IsFailed());

    UI::AudioCanvas canvas{44100.0f};
    UI::AudioUpdater updater;
    bool bPlaying = false;
    const Size size(720, 360);
    auto pWindow = std::make_unique<HostWindow>(m_pContext.get(), "Editor");
    pWindow->Create(nullptr, "Editor", Rect(Point(100, 80), size), false, true, nullptr, false);
    UI::Frame* pFrame = pWindow->GetFrame();
    pFrame->SetBackgroundColor(0x202428u);
    pFrame->SetPaintingEnabled(true);
    pWindow->StartTimer(20);

    // As the main window places them: the status bar along the bottom, the view above it.
    // Both waveforms are computed on the updater's thread.
    auto* pBar = new UI::StatusBar(pFrame, nullptr, false);
    pBar->SetGeometry(0, size.height - UI::StatusBar::kHeight, size.width, UI::StatusBar::kHeight);
    auto* pView = new UI::EditorView(&canvas, pFrame, nullptr, &updater, &bPlaying, true);
    pView->SetGeometry(0, 0, size.width, size.height - UI::StatusBar::kHeight);
    pView->SetClip(FilePath(wav.c_str()), &clip);
    pView->SetSelection(kSelection, float_range{1.0f, 0.0f});
    pView->SetPlayHead(kPlayHead);

    // The frame paints the whole view over and over while the updater's thread computes the
    // images, through the first pass and two more of the whole clip (ThreadSanitizer reads
    // this: no paint may read pixels the thread is drawing).
    const Rect whole(Point(0, 0), size);
    int nPaintsDuringPasses = 0;
    for (int iPass = 0; iPass < 3; ++iPass)
    {
        if (iPass > 0)
            pView->slotSetDataDirty(checked_uint(), Travik::SampleRange{0, kFrames - 1}, kSelection,
                                    float_range{1.0f, 0.0f});
        ASSERT_TRUE(PumpUntil(
            [&] {
                if (updater.IsIdle())
                    return true;
                pFrame->RepaintRectNow(whole);
                ++nPaintsDuringPasses;
                return false;
            },
            60000));
    }
    EXPECT_GE(nPaintsDuringPasses, 3);
    pFrame->InvalidateRect(whole, true);

    const Rect plain = pView->GetWaveform()->GetAbsoluteRect();
    const unsigned long xid = X11WindowSystem::ToXWindow(pWindow->GetNativeWindow());
    std::vector<uint32_t> screen;
    const auto At = [&](int32_t x, int32_t y) { return screen[std::size_t(y) * size.width + x]; };
    int32_t iPlayHead = 0;
    ASSERT_TRUE(pView->GetSelectionOverlay()->GetPlayHeadColumn(&iPlayHead));
    const int32_t xPlayHead = plain.left + iPlayHead;
    // Both waveforms drawn: many colours in the display, and the play head's dots on top.
    PumpUntil([&] {
        screen = Grab(xid, size.width, size.height);
        if (screen.size() != std::size_t(size.width) * size.height)
            return false;
        std::set<uint32_t> colours;
        for (int32_t x = plain.left; x <= plain.right; x += 3)
            colours.insert(At(x, (plain.top + plain.bottom) / 4));
        // The displays take down their progress texts at their next refresh.
        const auto busy = [](const UI::Waveform* pWaveform) {
            return pWaveform->GetProgressLabel() && pWaveform->GetProgressLabel()->IsVisible();
        };
        return colours.size() > 4 && At(xPlayHead, plain.top) == UI::SelectionOverlay::kPlayHeadColor &&
               updater.IsIdle() && !busy(pView->GetWaveform()) && !busy(pView->GetAnalogWaveform());
    });
    EXPECT_FALSE(Screenshot("editor-view", screen, size.width, size.height).empty());
    ASSERT_EQ(screen.size(), std::size_t(size.width) * size.height);
    EXPECT_EQ(At(xPlayHead, plain.top), UI::SelectionOverlay::kPlayHeadColor);
    EXPECT_EQ(At(xPlayHead, plain.top + 3), UI::SelectionOverlay::kPlayHeadColor);
    // The selection's left edge: white dots from the top row.
    bool bInside = false;
    const int32_t xEdge = plain.left + pView->GetTimeScale()->SampleToPixel(kSelection.first, true, &bInside);
    ASSERT_TRUE(bInside);
    EXPECT_EQ(At(xEdge, plain.top), 0xFFFFFFu);
    // The status bar's top line.
    EXPECT_EQ(At(10, size.height - UI::StatusBar::kHeight), 0xFFFFFFu);
}
} // namespace
