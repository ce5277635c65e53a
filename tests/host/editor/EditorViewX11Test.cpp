// The editor view with a sox-made stereo file open, its selection, play head and the status
// bar below it, on a real X server (screenshot editor-view.png).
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
    ASSERT_EQ(TestSupport::RunCommand("sox -q -r 44100 -c 2 -n -b 16 '" + wav +
                                      "' synth 0.5 sine 110 sine 440 tremolo 6 90 fade 0 0.5 0.3 vol 0.8"),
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
    pWindow->StartTimer(20);

    // As the main window places them: the status bar along the bottom, the view above it.
    auto* pBar = new UI::StatusBar(pFrame, nullptr, false);
    pBar->SetGeometry(0, size.height - UI::StatusBar::kHeight, size.width, UI::StatusBar::kHeight);
    auto* pView = new UI::EditorView(&canvas, pFrame, nullptr, &updater, &bPlaying, false);
    pView->SetGeometry(0, 0, size.width, size.height - UI::StatusBar::kHeight);
    pView->SetClip(FilePath(wav.c_str()), &clip);
    pView->SetSelection(Travik::SampleRange{6000, 12000}, float_range{1.0f, 0.0f});
    pView->SetPlayHead(15000);

    // The updater's thread draws into the images the frame paints from (the displays' design):
    // the frame paints once the images are complete.
    ASSERT_TRUE(PumpUntil([&] { return updater.IsIdle(); }, 10000));
    pFrame->SetPaintingEnabled(true);
    pFrame->InvalidateRect(Rect(Point(0, 0), size), true);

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
    const int32_t xEdge = plain.left + pView->GetTimeScale()->SampleToPixel(6000, true, &bInside);
    ASSERT_TRUE(bInside);
    EXPECT_EQ(At(xEdge, plain.top), 0xFFFFFFu);
    // The status bar's top line.
    EXPECT_EQ(At(10, size.height - UI::StatusBar::kHeight), 0xFFFFFFu);
}
} // namespace
