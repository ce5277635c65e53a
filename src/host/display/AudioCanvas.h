#pragma once

#include "object/Object.h"

namespace UI
{
// The one object that every audio window of the editor shares: the sampling rate of the
// audio on show, with its inverse. Created at 44100 Hz; follows each opened clip. It must
// outlive every window and source that points to it. UI thread only.
class AudioCanvas : public Object
{
    TAMBORO_OBJECT(UI::AudioCanvas, Object,
                   SIGNALS((sigSamplingRateChanged), (sigSamplingRateChanged, (float, fSamplingRate))))

public:
    explicit AudioCanvas(float fSamplingRate);

    // A different rate (or NaN on either side) is stored with 1 / rate in single precision,
    // then sigSamplingRateChanged() and after it sigSamplingRateChanged(float) are emitted.
    // An equal rate changes and emits nothing.
    void SetSamplingRate(float fSamplingRate);

    float GetSamplingRate() const { return m_fSamplingRate; }
    float GetInverseSamplingRate() const { return m_fInverseSamplingRate; }

private:
    float m_fSamplingRate;
    float m_fInverseSamplingRate;
};

// The second base class, after the window, of every audio window: the canvas it draws for,
// given first to its constructor. Not owned.
class AudioCanvasWindow
{
public:
    explicit AudioCanvasWindow(AudioCanvas* pCanvas) : m_pCanvas(pCanvas) {}

    AudioCanvas* GetCanvas() const { return m_pCanvas; }

protected:
    AudioCanvas* m_pCanvas;
};
} // namespace UI
