#pragma once

#include "UI/Window.h"
#include "Util/SharedPtr.h"
#include "Util/checked_uint.h"
#include "host/display/AudioCanvas.h"
#include "host/display/float_range.h"
#include "host/engine/SampleRange.h"

#include <memory>

class FilePath;

namespace Travik
{
class Clip;
}

namespace UI
{
class AmpRuler;
class AmpScale;
class AudioDisplayFrame;
class AudioDisplaySource;
class AudioDisplayEditListSource;
class AudioUpdater;
class FreqRuler;
class FreqScale;
class MagRuler;
class MagScale;
class RealtimeProcessOverlay;
class SelectionOverlay;
class TimeRuler;
class TimeScale;
class Waveform;

// The audio editor's track view, "Track View": the four scales that map the open clip onto
// pixels, the display frame with its time and amplitude rulers, two waveform displays of the
// same clip (the interpolated curve under the plain one), and the selection and realtime-
// process overlays laid exactly over the plain waveform. The view shows a clip and takes it
// away, passes the engine's play position and the main window's selection to the selection
// overlay and re-emits the user's play-head and selection gestures as its own signals.
//
// UI thread only. The canvas, the updater and the playing flag belong to the main window and
// must outlive the view; the view owns its scales, frame, overlays and displays.
class EditorView : public Window, public AudioCanvasWindow
{
    TAMBORO_OBJECT(UI::EditorView, UI::Window,
                   SIGNALS((sigUserSetPlayHead, (Travik::SampleIndex, position)),
                           (sigUserSetSelection, (const Travik::SampleRange&, rangeSamples),
                            (const float_range&, rangeHz))),
                   SLOTS((slotSetDataDirty, (const checked_uint&, version), (const Travik::SampleRange&, rangeDirty),
                          (const Travik::SampleRange&, rangeSamples), (const float_range&, rangeHz)),
                         (slotSetWaveformOffloadCalculations, (bool, bOffload)), (slotAudioDisplayAlphaChanged),
                         (slotSeekToFirstVisibleSample), (slotSeekToLastVisibleSample)))

public:
    // bOffloadPlain: whether the plain waveform computes its images on the updater's thread;
    // the interpolated one always does.
    EditorView(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, AudioUpdater* pUpdater, bool* pbPlaying,
               bool bOffloadPlain);
    ~EditorView() override;

    // Shows the clip in both waveforms and fits the scales to it: the whole clip visible,
    // amplitudes -1 to 1, frequencies up to half the canvas's rate. The selection and the
    // play head stay as they are.
    void SetClip(const FilePath& path, Travik::Clip* pClip);
    // Takes the clip away from the displays and empties the scales and the selection.
    void ClearClip();
    // The shown clip; null when none is.
    Travik::Clip* GetClip() const;

    void SetPlayHead(Travik::SampleIndex position);
    Travik::SampleIndex GetPlayHead() const;
    // Shows the selection; emits nothing.
    void SetSelection(const Travik::SampleRange& rangeSamples, const float_range& rangeHz);
    void GetSelection(Travik::SampleRange& rangeSamples, float_range& rangeHz) const;
    // The edit-list version the plain waveform shows; 0 without a clip.
    uint32_t GetVersion() const;

    TimeScale* GetTimeScale() const noexcept { return m_pTimeScale.get(); }
    AmpScale* GetAmpScale() const noexcept { return m_pAmpScale.get(); }
    FreqScale* GetFreqScale() const noexcept { return m_pFreqScale.get(); }
    MagScale* GetMagScale() const noexcept { return m_pMagScale.get(); }
    AudioDisplayFrame* GetDisplayFrame() const noexcept { return m_pDisplayFrame.get(); }
    TimeRuler* GetTimeRuler() const noexcept { return m_pTimeRuler; }
    AmpRuler* GetAmpRuler() const noexcept { return m_pAmpRuler; }
    FreqRuler* GetFreqRuler() const noexcept { return m_pFreqRuler; }
    MagRuler* GetMagRuler() const noexcept { return m_pMagRuler; }
    Waveform* GetWaveform() const noexcept { return m_pWaveform; }
    Waveform* GetAnalogWaveform() const noexcept { return m_pAnalogWaveform; }
    SelectionOverlay* GetSelectionOverlay() const noexcept { return m_pSelectionOverlay.get(); }
    // Handed to the realtime process controller; the view keeps it.
    RealtimeProcessOverlay* GetRealtimeProcessOverlay() const noexcept { return m_pRealtimeOverlay.get(); }

    // The clip changed in the dirty range, now shown in that version (the last one when the
    // version is not valid); the selection overlay takes the selection and band either way.
    void slotSetDataDirty(const checked_uint& version, const Travik::SampleRange& rangeDirty,
                          const Travik::SampleRange& rangeSamples, const float_range& rangeHz);
    // The plain waveform only.
    void slotSetWaveformOffloadCalculations(bool bOffload);
    // The amplitude ruler is shown while the plain waveform is drawn.
    void slotAudioDisplayAlphaChanged();
    // Empty the selection and move the play head to the first or last visible sample;
    // nothing while nothing is visible.
    void slotSeekToFirstVisibleSample();
    void slotSeekToLastVisibleSample();

    // Gives the frame the whole view and both overlays the plain waveform's rectangle.
    void OnGeometryChanged() override;

private:
    AudioDisplayEditListSource* PrimarySource() const;
    void SeekToVisible(bool bLast);

    bool* m_pbPlaying;
    std::unique_ptr<TimeScale> m_pTimeScale;
    std::unique_ptr<AmpScale> m_pAmpScale;
    std::unique_ptr<FreqScale> m_pFreqScale;
    std::unique_ptr<MagScale> m_pMagScale;
    SharedPtr<AudioDisplaySource> m_pPrimarySource;
    SharedPtr<AudioDisplaySource> m_pSecondarySource;
    // Children of the display frame, which deletes them.
    TimeRuler* m_pTimeRuler = nullptr;
    AmpRuler* m_pAmpRuler = nullptr;
    FreqRuler* m_pFreqRuler = nullptr;
    MagRuler* m_pMagRuler = nullptr;
    std::unique_ptr<AudioDisplayFrame> m_pDisplayFrame;
    std::unique_ptr<SelectionOverlay> m_pSelectionOverlay;
    std::unique_ptr<RealtimeProcessOverlay> m_pRealtimeOverlay;
    Waveform* m_pWaveform = nullptr;
    Waveform* m_pAnalogWaveform = nullptr;
};
} // namespace UI
