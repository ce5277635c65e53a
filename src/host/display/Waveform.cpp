/*
 * Ties a waveform display to its calculator: the settings held here go into each calculator it
 * creates, and a changed interpolation order is sent on as bytes.
 */
#include "host/display/Waveform.h"

#include "host/display/WaveformCalculator.h"
#include "host/display/WaveformInterpolator.h"

namespace UI
{
Waveform::Waveform(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, int32_t iMode,
                   TimeScale* pTimeScale, AmpScale* pAmpScale, FreqScale* pFreqScale, MagScale* pMagScale,
                   AudioUpdater* pUpdater)
    : AudioDisplay(pCanvas, pFrame, pParent, strName, pTimeScale, pAmpScale, pFreqScale, pMagScale, pUpdater),
      m_iMode(iMode),
      m_settings {WaveformSettings::kDefaultOrder, iMode == 1}
{
}

bool Waveform::SetInterpolationOrder(int32_t iOrder)
{
    if (iOrder < 0 || uint32_t(iOrder) > WaveformInterpolator::kMaxOrder)
        return false;
    // Repeating the current order succeeds but sends nothing.
    if (iOrder != m_settings.iInterpolationOrder)
    {
        m_settings.iInterpolationOrder = iOrder;
        PushSettings();
    }
    return true;
}

void Waveform::PushSettings()
{
    const auto bytes = m_settings.ToBytes();
    AudioDisplay::PushSettings(uint32_t(bytes.size()), bytes.data());
}

std::unique_ptr<AudioCalculator> Waveform::CreateCalculator(AudioDisplaySource* pSource)
{
    // The calculator copies the settings, so later changes here do not reach it by themselves;
    // PushSettings has to send them.
    return std::make_unique<WaveformCalculator>(pSource, m_settings);
}
} // namespace UI
