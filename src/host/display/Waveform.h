#pragma once

#include "host/display/AudioDisplay.h"
#include "host/display/WaveformSettings.h"

namespace UI
{
// The audio display of a clip's waveform, one lane per channel, in one of two modes fixed
// when it is built: 0 plain (the samples' extremes; zoomed in the interpolated curve and
// the sample dots), 1 analog (the extremes of the band-limited signal between the samples,
// drawn in red from four samples per column on, transparent below). Its calculator is a
// WaveformCalculator built with the display's settings. UI thread only.
class Waveform : public AudioDisplay
{
    TAMBORO_OBJECT(UI::Waveform, UI::AudioDisplay)

public:
    Waveform(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, int32_t iMode,
             TimeScale* pTimeScale, AmpScale* pAmpScale, FreqScale* pFreqScale, MagScale* pMagScale,
             AudioUpdater* pUpdater);

    int32_t GetMode() const noexcept { return m_iMode; }
    const WaveformSettings& GetSettings() const noexcept { return m_settings; }

    // A different order (0..64) is stored and sent to the job, which redraws with it; an
    // order outside 0..64 is refused (false) and changes nothing.
    bool SetInterpolationOrder(int32_t iOrder);
    // Sends the 8-byte settings block to the job.
    void PushSettings();
    using AudioDisplay::PushSettings;

protected:
    std::unique_ptr<AudioCalculator> CreateCalculator(AudioDisplaySource* pSource) override;

private:
    int32_t m_iMode;
    WaveformSettings m_settings;
};
} // namespace UI
