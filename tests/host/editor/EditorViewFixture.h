#pragma once

#include "EditorRecorder.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "Util/FilePath.h"
#include "host/display/AudioCanvas.h"
#include "host/display/AudioUpdater.h"
#include "host/editor/EditorView.h"
#include "host/engine/Clip.h"
#include "host/engine/ErrorContext.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace EditorTest
{
// A headless frame holding an editor view at (0, 0), with the canvas at 44100 Hz, an updater
// and the playing flag the main window would own. Clips are sox-made WAV files opened as
// engine clips.
class EditorViewFixture : public ::testing::Test
{
protected:
    void OpenView(const Size& size)
    {
        host = std::make_unique<UI::Native::HeadlessHost>(system, &context, Rect(Point(0, 0), size));
        host->GetFrame()->SetBackgroundColor(0x203040u);
        pView = new UI::EditorView(&canvas, host->GetFrame(), nullptr, &updater, &bPlaying, false);
        pView->SetGeometry(0, 0, size.width, size.height);
        pView->Show();
        recorder.ListenToGestures(pView);
        host->Pump();
    }
    void TearDown() override
    {
        host.reset(); // the view first, then the clips it showed
        clips.clear();
    }

    // A clip of that many frames and channels (a sine per channel at half scale).
    Travik::Clip* MakeClip(uint32_t uFrames, uint32_t uChannels, const std::string& name = "clip.wav")
    {
        const std::string wav = files.Str() + "/" + name;
        std::string synth = " synth " + std::to_string(uFrames) + "s";
        for (uint32_t c = 0; c < uChannels; ++c)
            synth += " sine " + std::to_string(300 * (c + 1));
        if (uFrames == 0)
            synth = " trim 0 0";
        const int iResult = TestSupport::RunCommand("sox -q -r 44100 -c " + std::to_string(uChannels) + " -n -b 16 '" +
                                                    wav + "'" + synth + " vol 0.5");
        if (iResult != 0)
            return nullptr;
        clips.push_back(std::make_unique<Travik::Clip>(errors, uint32_t(clips.size() + 1), FilePath(wav.c_str()),
                                                       FolderPath((temp.Str() + "/").c_str()), 2, 0));
        paths.push_back(wav);
        return clips.back().get();
    }

    UI::Native::HeadlessWindowSystem system;
    UI::Context context{"Test", 1, 0, "", "UI/Layout"};
    UI::AudioCanvas canvas{44100.0f};
    UI::AudioUpdater updater;
    bool bPlaying = false;
    Recorder recorder;
    TestSupport::TempDir files;
    TestSupport::TempDir temp;
    Travik::ErrorContext errors{String()};
    std::vector<std::unique_ptr<Travik::Clip>> clips;
    std::vector<std::string> paths;
    std::unique_ptr<UI::Native::HeadlessHost> host;
    UI::EditorView* pView = nullptr;
};
} // namespace EditorTest
