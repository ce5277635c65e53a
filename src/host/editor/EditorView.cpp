/*
 * Builds the track view from scales, rulers, two waveforms and two overlays, and keeps them in
 * step as clips, edits and sizes change. A clip enters through SetClip, which makes a source for
 * the plain waveform and a clone for the interpolated one, then fits the scales. After an edit,
 * slotSetDataDirty moves both sources to the new version and marks the waveforms dirty. User
 * gestures on the selection overlay leave as the view's own signals, while positions and
 * selections set from outside go straight to the overlay.
 */
#include "host/editor/EditorView.h"

#include "Util/FilePath.h"
#include "host/display/AmpRuler.h"
#include "host/display/AmpScale.h"
#include "host/display/AudioDisplayEditListSource.h"
#include "host/display/AudioDisplayFrame.h"
#include "host/display/FreqRuler.h"
#include "host/display/FreqScale.h"
#include "host/display/MagRuler.h"
#include "host/display/MagScale.h"
#include "host/display/TimeRuler.h"
#include "host/display/TimeScale.h"
#include "host/display/Waveform.h"
#include "host/editor/RealtimeProcessOverlay.h"
#include "host/editor/SelectionOverlay.h"
#include "host/engine/Clip.h"

namespace UI
{
namespace
{
constexpr int32_t kVerticalRulerWidth = 41;
constexpr int32_t kPlainMode = 0;
constexpr int32_t kAnalogMode = 1;
constexpr float kTimeCodeFramesPerSecond = 30.0f;
} // namespace

// Construction follows the pointers: the scales come first because rulers, frame, overlays and
// waveforms are handed their addresses, and the rulers come before the frame that takes them as
// arguments.
EditorView::EditorView(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, AudioUpdater* pUpdater, bool* pbPlaying,
                       bool bOffloadPlain)
    : Window(pFrame, pParent, "Track View")
    , AudioCanvasWindow(pCanvas)
    , m_pbPlaying(pbPlaying)
{
    m_pTimeScale = std::make_unique<TimeScale>("EditorView TimeScale");
    m_pAmpScale = std::make_unique<AmpScale>("EditorView AmpScale");
    m_pFreqScale = std::make_unique<FreqScale>("EditorView FreqScale", true);
    m_pMagScale = std::make_unique<MagScale>("EditorView MagScale");

    m_pTimeRuler = new TimeRuler(pCanvas, pFrame, this, "EditorView Time Ruler", m_pTimeScale.get(), 0);
    m_pTimeRuler->SetFrameRate(kTimeCodeFramesPerSecond);
    m_pAmpRuler = new AmpRuler(pCanvas, pFrame, this, "EditorView Amplitude Ruler", m_pAmpScale.get());
    m_pFreqRuler =
        new FreqRuler(pCanvas, pFrame, this, "EditorView Frequency Ruler", m_pFreqScale.get(), 1, kVerticalRulerWidth);
    m_pMagRuler =
        new MagRuler(pCanvas, pFrame, this, "EditorView Magnitude Ruler", m_pMagScale.get(), true, kVerticalRulerWidth);

    m_pDisplayFrame = std::make_unique<AudioDisplayFrame>(
        pCanvas, pFrame, this, "EditorView Audio Display Frame", m_pTimeScale.get(), m_pAmpScale.get(),
        m_pFreqScale.get(), m_pMagScale.get(), m_pTimeRuler, m_pAmpRuler, m_pFreqRuler, m_pMagRuler);

    m_pSelectionOverlay = std::make_unique<SelectionOverlay>(pCanvas, pFrame, this, "Selection Overlay",
                                                             m_pTimeScale.get(), m_pFreqScale.get(), pbPlaying);
    // Signal is connected to signal, the leading 2 marking both ends, so the view re-emits the
    // gesture without a slot in between. The signatures are text and must change together with the
    // declarations.
    Object::Connect(m_pSelectionOverlay.get(), "2sigUserSetPlayHead(Travik::SampleIndex)", this,
                    "2sigUserSetPlayHead(Travik::SampleIndex)");

    m_pRealtimeOverlay =
        std::make_unique<RealtimeProcessOverlay>(pFrame, this, "Realtime Process Overlay", m_pTimeScale.get());

    m_pWaveform = new Waveform(pCanvas, pFrame, this, "EditorView Waveform", kPlainMode, m_pTimeScale.get(),
                               m_pAmpScale.get(), m_pFreqScale.get(), m_pMagScale.get(), pUpdater);
    m_pWaveform->SetOffloadCalculations(bOffloadPlain);
    m_pAnalogWaveform =
        new Waveform(pCanvas, pFrame, this, "EditorView Analog Waveform", kAnalogMode, m_pTimeScale.get(),
                     m_pAmpScale.get(), m_pFreqScale.get(), m_pMagScale.get(), pUpdater);
    m_pAnalogWaveform->SetOffloadCalculations(true);

    // The plain waveform is drawn over the interpolated one.
    m_pDisplayFrame->AddDisplay(m_pWaveform);
    m_pDisplayFrame->AddDisplay(m_pAnalogWaveform);
    m_pAnalogWaveform->Raise();
    m_pWaveform->Raise();

    Object::Connect(m_pSelectionOverlay.get(), "2sigUserSetSelection(const Travik::SampleRange&, const float_range&)",
                    this, "2sigUserSetSelection(const Travik::SampleRange&, const float_range&)");
    // Called directly to give the rulers their first visibility. It uses the plain waveform, the
    // frame and the selection overlay, so it must stay after they are set up.
    slotAudioDisplayAlphaChanged();
}

// Users go before what they use: overlays, then the frame with its displays, then the sources, and
// the scales last. Resetting a scale earlier would leave dangling pointers in the objects still
// using it.
EditorView::~EditorView()
{
    m_pRealtimeOverlay.reset();
    m_pSelectionOverlay.reset();
    // The frame deletes the rulers and both waveforms, which let their sources go.
    m_pDisplayFrame.reset();
    m_pPrimarySource.Reset();
    m_pSecondarySource.Reset();
    m_pMagScale.reset();
    m_pFreqScale.reset();
    m_pAmpScale.reset();
    m_pTimeScale.reset();
}

// The cast is unchecked and holds because SetClip stores an AudioDisplayEditListSource here.
// Callers test m_pPrimarySource first, since it is empty before SetClip and after ClearClip.
AudioDisplayEditListSource* EditorView::PrimarySource() const
{
    return static_cast<AudioDisplayEditListSource*>(m_pPrimarySource.Get());
}

// ---- The clip

void EditorView::SetClip(const FilePath& path, Travik::Clip* pClip)
{
    auto* pPrimary = new AudioDisplayEditListSource(GetCanvas(), path.GetFileName(), pClip, pClip->CreateReader(0));
    m_pPrimarySource.Reset(pPrimary);
    // The interpolated waveform gets a source of its own, whose version has to be selected
    // separately. Both pointers are set here and cleared together in ClearClip, so a test of the
    // primary one answers for both.
    m_pSecondarySource = pPrimary->Clone();

    const auto uChannels = uint32_t(pPrimary->GetChannelCount());
    m_pAmpScale->SetChannelCount(uChannels);
    m_pFreqScale->SetChannelCount(uChannels);
    m_pAmpScale->SetRange(float_range{-1.0f, 1.0f});
    m_pAmpScale->SetVisibleRange(float_range{-1.0f, 1.0f}, false);
    const float_range band{0.0f, pPrimary->GetSamplingRate() * 0.5f};
    m_pFreqScale->SetRange(band);
    m_pFreqScale->SetVisibleRange(band, false);

    m_pWaveform->SetSource(m_pPrimarySource);
    m_pAnalogWaveform->SetSource(m_pSecondarySource);

    const Travik::SampleCount nLength = pPrimary->GetLength();
    m_pTimeScale->SetTotalSamples(nLength);
    // A range includes its last sample, so a clip of 1000 samples shows {0, 999}. A clip of length
    // 0 has no last index and gets the default range, which is empty.
    m_pTimeScale->SetVisibleRange(nLength ? Travik::SampleRange{0, nLength - 1} : Travik::SampleRange{}, false);
}

void EditorView::ClearClip()
{
    // A band whose low end lies above its high end, {1, 0}, stands for no band; the same pair
    // empties the amplitude and frequency scales below.
    m_pSelectionOverlay->slotSetSelectedRange(Travik::SampleRange{}, float_range{1.0f, 0.0f});
    m_pWaveform->DetachSource();
    m_pAnalogWaveform->DetachSource();
    m_pPrimarySource.Reset();
    m_pSecondarySource.Reset();
    m_pAmpScale->SetChannelCount(0);
    m_pAmpScale->SetRange(float_range{1.0f, 0.0f});
    m_pFreqScale->SetChannelCount(0);
    m_pFreqScale->SetRange(float_range{1.0f, 0.0f});
    m_pTimeScale->SetTotalSamples(0);
    // Laid out after the scales are emptied, so that the labels do not come from the clip being
    // taken away.
    m_pTimeRuler->LayoutLabels();
    m_pAmpRuler->LayoutLabels();
    m_pFreqRuler->LayoutLabels();
    m_pMagRuler->LayoutLabels();
}

Travik::Clip* EditorView::GetClip() const
{
    return m_pPrimarySource ? PrimarySource()->GetClip() : nullptr;
}

uint32_t EditorView::GetVersion() const
{
    return m_pPrimarySource ? PrimarySource()->GetVersion() : 0;
}

// ---- Play head and selection

void EditorView::SetPlayHead(Travik::SampleIndex position)
{
    m_pSelectionOverlay->SetPlayHead(position);
}

Travik::SampleIndex EditorView::GetPlayHead() const
{
    return m_pSelectionOverlay->GetPlayHead();
}

void EditorView::SetSelection(const Travik::SampleRange& rangeSamples, const float_range& rangeHz)
{
    m_pSelectionOverlay->slotSetSelectedRange(rangeSamples, rangeHz);
}

void EditorView::GetSelection(Travik::SampleRange& rangeSamples, float_range& rangeHz) const
{
    m_pSelectionOverlay->GetSelection(rangeSamples, rangeHz);
}

// ---- Slots

void EditorView::slotSetDataDirty(const checked_uint& version, const Travik::SampleRange& rangeDirty,
                                  const Travik::SampleRange& rangeSamples, const float_range& rangeHz)
{
    if (m_pPrimarySource)
    {
        // Both readers follow the version: the interpolated waveform must not go on showing
        // the one before the edit.
        PrimarySource()->SelectVersion(version);
        static_cast<AudioDisplayEditListSource*>(m_pSecondarySource.Get())->SelectVersion(version);
        // Marked dirty after the version switch, so that images recomputed for the range read the
        // edited data.
        m_pWaveform->SetDataDirty(rangeDirty);
        m_pAnalogWaveform->SetDataDirty(rangeDirty);
    }
    m_pSelectionOverlay->slotSetSelectedRange(rangeSamples, rangeHz);
}

void EditorView::slotSetWaveformOffloadCalculations(bool bOffload)
{
    m_pWaveform->SetOffloadCalculations(bOffload);
}

void EditorView::slotAudioDisplayAlphaChanged()
{
    // Transparency 255 counts as not drawn even while the waveform's window is visible; at 254 the
    // ruler still stays.
    const bool bShown = m_pWaveform->IsVisible() && m_pWaveform->GetTransparency() != 255;
    m_pDisplayFrame->SetRulersVisible(bShown, false, false, true);
    m_pSelectionOverlay->slotUserChangedVisibleRange();
}

void EditorView::SeekToVisible(bool bLast)
{
    const Travik::SampleRange visible = m_pTimeScale->GetVisibleRange();
    if (visible.IsEmpty())
        return;
    const Travik::SampleRange noSamples;
    const float_range noBand{1.0f, 0.0f};
    // Setting the overlay emits nothing, so the signal below has to tell the listeners. The play
    // head is announced but not set here; SetPlayHead moves it in the overlay. With {4800, 9599}
    // visible, the signal carries 4800 for the first sample or 9599 for the last.
    m_pSelectionOverlay->slotSetSelectedRange(noSamples, noBand);
    sigUserSetSelection(noSamples, noBand);
    sigUserSetPlayHead(bLast ? visible.last : visible.first);
}

void EditorView::slotSeekToFirstVisibleSample()
{
    SeekToVisible(false);
}

void EditorView::slotSeekToLastVisibleSample()
{
    SeekToVisible(true);
}

// ---- Layout

void EditorView::OnGeometryChanged()
{
    // The frame is sized first because the plain waveform's rectangle, read below, depends on its
    // layout.
    m_pDisplayFrame->SetGeometry(0, 0, GetWidth(), GetHeight());
    const Rect& frame = m_pDisplayFrame->GetRect();
    const Rect& plain = m_pWaveform->GetRect();
    // The waveform's rectangle is relative to the frame, while the overlays are placed in the
    // view, so the frame's offset is added.
    const int32_t x = frame.left + plain.left;
    const int32_t y = frame.top + plain.top;
    m_pSelectionOverlay->SetGeometry(x, y, plain.Width(), plain.Height());
    m_pRealtimeOverlay->SetGeometry(x, y, plain.Width(), plain.Height());
}
} // namespace UI
