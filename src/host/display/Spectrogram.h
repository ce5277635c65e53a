#pragma once

#include "host/display/AudioDisplay.h"
#include "host/display/SpectrogramSettings.h"

#include <cstdint>

namespace Platform
{
struct Message;
}

namespace UI
{
// The audio display of a spectrogram of the clip: its calculator is a SpectrogramCalculator
// over the display's source, with the display's settings record, which every change of a
// setting sends to the job as a whole. The display itself computes nothing.
//
// Setters ignore a value equal to the stored one (floats compared exactly) and values
// outside their tables (an index the calculator would look up past a table, a budget that
// is not positive and finite), so the record the calculator receives is always usable.
//
// When the calculator runs out of memory for its column store (on whichever thread runs
// the pass), it posts the note to this display's event target; the display shows it on the
// user-interface thread through the note handler. UI thread only.
class SpectrogramCalculator;

class Spectrogram : public AudioDisplay
{
    TAMBORO_OBJECT(UI::Spectrogram, UI::AudioDisplay, SIGNALS((sigUserChangedColorMap)))

public:
    // Shows a note (caption, text) to the user; returns when the user has closed it.
    using NoteHandler = void (*)(const String& strCaption, const String& strText);

    Spectrogram(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, TimeScale* pTimeScale,
                AmpScale* pAmpScale, FreqScale* pFreqScale, MagScale* pMagScale, AudioUpdater* pUpdater);
    ~Spectrogram() override;

    const SpectrogramSettings& GetSettings() const noexcept { return m_settings; }

    void SetType(int32_t iType);
    void SetBilinearInterpolation(bool bBilinear);
    void SetReassignment(bool bReassignment);
    void SetAutoResolution(bool bAuto);
    // Ignored when high >= low and high - low < 1 dB; also put on the magnitude scale.
    void SetAmpRange(float fLow, float fHigh);
    // Also put on the frequency scale.
    void SetFrequencyScaleMode(int32_t iMode);
    void SetFFTSize(int32_t iIndex);
    void SetFFTZeroPadding(int32_t iIndex);
    void SetFFTOverlap(int32_t iIndex);
    void SetFFTWindow(int32_t iIndex);
    void SetMemoryBudget(float fBudget);
    void SetPreviewThreshold(float fSeconds);
    // Also put on the magnitude scale; emits sigUserChangedColorMap() after the push.
    void SetColorMap(uint32_t uMap);

    // Sends the settings record to the job (nothing without a source).
    void PushSettings();
    using AudioDisplay::PushSettings;

    // The handler of every spectrogram's notes (null: the standard error stream).
    static void SetNoteHandler(NoteHandler pfnHandler);
    // Notes this display has shown.
    uint32_t GetNotesShown() const noexcept { return m_uNotesShown; }

protected:
    std::unique_ptr<AudioCalculator> CreateCalculator(AudioDisplaySource* pSource) override;
    // Routes the calculator's out-of-memory notes to this display.
    void ConnectNotes(SpectrogramCalculator& calculator) const;

private:
    static void OnPosted(void* pData, const Platform::Message& message);

    SpectrogramSettings m_settings;
    uint64_t m_uTargetId = 0;
    uint32_t m_uNotesShown = 0;
};
} // namespace UI
