/*
 * Builds the track view and status bar inside the main window's frame and wires their signals to
 * the window's slots. Calls from the window then pass almost straight through to the view or the
 * bar, which hold the selection, clip, play head and loop state themselves. The canvas and updater
 * are created before the view, which takes pointers to both, and are released after it.
 */
#include "host/app/StandaloneAudioEditor.h"

#include <algorithm>

#include "host/app/RealtimeProcessController.h"
#include "host/app/StandaloneMainWindow.h"
#include "host/display/AudioCanvas.h"
#include "host/display/AudioUpdater.h"
#include "host/editor/EditorView.h"
#include "host/editor/StatusBar.h"
#include "host/engine/Clip.h"

namespace UI
{
namespace
{
// The canvas's rate until a clip gives its own.
constexpr float kDefaultRate = 44100.0f;
} // namespace

StandaloneAudioEditor::StandaloneAudioEditor(StandaloneMainWindow& window, bool* pbPlaying, bool bProcessButton,
                                             int32_t iViewHeight)
    : m_pCanvas(std::make_unique<AudioCanvas>(kDefaultRate))
    , m_pUpdater(std::make_unique<AudioUpdater>())
    , m_iViewHeight(iViewHeight)
{
    Frame* pFrame = window.GetFrame();
    m_pStatusBar = new StatusBar(pFrame, &window, bProcessButton);
    // In these connection strings a leading 2 marks a signal and a leading 1 a slot; the rest is
    // the signature.
    Object::Connect(m_pStatusBar, "2sigRunning()", &window, "1slotRunning()");
    Object::Connect(m_pStatusBar, "2sigRewind()", &window, "1slotRewind()");
    Object::Connect(m_pStatusBar, "2sigPlay()", &window, "1slotPlay()");
    Object::Connect(m_pStatusBar, "2sigStop()", &window, "1slotStop()");
    Object::Connect(m_pStatusBar, "2sigLoop()", &window, "1slotLoop()");
    Object::Connect(m_pStatusBar, "2sigProcess()", &window, "1slotProcess()");
    m_pView = new EditorView(m_pCanvas.get(), pFrame, &window, m_pUpdater.get(), pbPlaying, false);
    // The window's controller must already exist here, so the window creates it before it calls
    // the editor maker. The window also destroys the controller before this editor, so the view
    // that supplied the overlay outlives it.
    window.GetController()->SetOverlay(m_pView->GetRealtimeProcessOverlay());
    Object::Connect(m_pView, "2sigUserSetPlayHead(Travik::SampleIndex)", &window, "1slotSeek(Travik::SampleIndex)");
    Object::Connect(m_pView, "2sigUserSetSelection(const Travik::SampleRange&,const float_range&)", &window,
                    "1slotSetSelection(const Travik::SampleRange&,const float_range&)");
    // A first placement with nothing covering the top; the window calls Layout again with the menu
    // strip's height when its geometry changes.
    Layout(0, window.GetWidth(), window.GetHeight());
}

StandaloneAudioEditor::~StandaloneAudioEditor()
{
    // The view's displays draw through the updater and the canvas: it goes first.
    delete m_pView;
    delete m_pStatusBar;
    m_pUpdater.reset();
    m_pCanvas.reset();
}

Travik::SampleRange StandaloneAudioEditor::GetSelection(float_range& band)
{
    Travik::SampleRange selection;
    m_pView->GetSelection(selection, band);
    return selection;
}

void StandaloneAudioEditor::SetSelection(const Travik::SampleRange& selection, const float_range& band)
{
    m_pView->SetSelection(selection, band);
}

void StandaloneAudioEditor::SetClip(Travik::Clip* pClip, const String& strName)
{
    // The canvas takes the clip's rate before the view receives the clip, so the view never shows
    // the new clip at the previous rate.
    m_pCanvas->SetSamplingRate(pClip->GetSampleRate(0));
    m_pView->SetClip(FilePath(strName), pClip);
}

void StandaloneAudioEditor::ClearClip()
{
    m_pView->ClearClip();
}

Travik::SampleCount StandaloneAudioEditor::GetLength()
{
    Travik::Clip* pClip = m_pView->GetClip();
    return pClip ? pClip->GetLength(0) : 0;
}

void StandaloneAudioEditor::SetPlayHead(Travik::SampleIndex position)
{
    m_pView->SetPlayHead(position);
}

bool StandaloneAudioEditor::IsLoopOn()
{
    return m_pStatusBar->IsLoopOn();
}

// With a view height of 300 and a strip of 20, the view starts at 20 and is 280 high, so its
// bottom stays at 300. The height never falls below 1, even when the strip is taller than the
// view.
void StandaloneAudioEditor::Layout(int32_t iTop, int32_t iWidth, int32_t iHeight)
{
    // The view ends where the core's editor begins, whatever covers the window's top.
    m_pView->SetGeometry(0, iTop, iWidth, std::max(m_iViewHeight - iTop, 1));
    m_pStatusBar->SetGeometry(0, iHeight - StatusBar::kHeight, iWidth, StatusBar::kHeight);
}
} // namespace UI
