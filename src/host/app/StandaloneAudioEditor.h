#pragma once

#include <memory>

#include "host/app/StandaloneEditor.h"

namespace UI
{
class AudioCanvas;
class AudioUpdater;
class EditorView;
class StandaloneMainWindow;
class StatusBar;

// The standalone host's own audio editor: the track view along the top of the main window
// and the status bar along its bottom, with the canvas they draw at the clip's rate and the
// updater that computes their images. The bar's buttons and the view's play-head and
// selection gestures go to the main window's slots. UI thread only.
class StandaloneAudioEditor final : public StandaloneEditor
{
public:
    // pbPlaying is the main window's playing flag, read by the selection overlay. The status
    // bar has its Process button only when bProcessButton.
    StandaloneAudioEditor(StandaloneMainWindow& window, bool* pbPlaying, bool bProcessButton, int32_t iViewHeight);
    ~StandaloneAudioEditor() override;

    Travik::SampleRange GetSelection(float_range& band) override;
    void SetSelection(const Travik::SampleRange& selection, const float_range& band) override;
    void SetClip(Travik::Clip* pClip, const String& strName) override;
    void ClearClip() override;
    Travik::SampleCount GetLength() override;
    void SetPlayHead(Travik::SampleIndex position) override;
    bool IsLoopOn() override;
    void Layout(int32_t iTop, int32_t iWidth, int32_t iHeight) override;

    EditorView* GetView() const noexcept { return m_pView; }
    StatusBar* GetStatusBar() const noexcept { return m_pStatusBar; }

private:
    std::unique_ptr<AudioCanvas> m_pCanvas;
    std::unique_ptr<AudioUpdater> m_pUpdater;
    EditorView* m_pView = nullptr;
    StatusBar* m_pStatusBar = nullptr;
    int32_t m_iViewHeight;
};
} // namespace UI
