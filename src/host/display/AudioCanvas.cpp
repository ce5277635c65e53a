/*
 * Stores a sampling rate with its inverse and tells listeners after both are updated, so that a
 * slot reads a matching pair.
 */
#include "host/display/AudioCanvas.h"

#include <cmath>

namespace UI
{
AudioCanvas::AudioCanvas(float fSamplingRate)
    : Object("AudioCanvas")
    , m_fSamplingRate(fSamplingRate)
    , m_fInverseSamplingRate(1.0f / fSamplingRate)
{
}

void AudioCanvas::SetSamplingRate(float fSamplingRate)
{
    const bool bNaN = std::isnan(fSamplingRate) || std::isnan(m_fSamplingRate);
    if (!bNaN && fSamplingRate == m_fSamplingRate)
        return;
    m_fSamplingRate = fSamplingRate;
    // A rate of 44100 gives about 0.0000227.
    m_fInverseSamplingRate = 1.0f / fSamplingRate;
    sigSamplingRateChanged();
    sigSamplingRateChanged(fSamplingRate);
}
} // namespace UI
