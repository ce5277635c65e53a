#pragma once

#include "UI/Window.h"
#include "host/display/AudioCanvas.h"

#include <vector>

namespace UI
{
class AmpScale;
class FreqScale;
class MagScale;
class TimeRuler;
class TimeScale;

// The bordered area that holds the audio displays together with up to four rulers: a time
// ruler below the displays and, right of them, an amplitude, a frequency and a magnitude
// ruler side by side (the magnitude ruler outermost). It lays them out whenever its size or
// the choice of shown rulers changes, gives the resulting content size to the scales, and
// paints a 6-pixel border and the corner between the rulers. Every display added occupies
// the same content rectangle, one over the other.
//
// Layout for a frame of W x H (nothing below 12 x 12): content width CW = W - 12 minus the
// widths of the shown right-hand rulers, content height CH = H - 12 minus the time ruler's
// height when it is shown, both at least 0; displays at (6, 6) of CW x CH, the time ruler at
// (6, CH + 6) of CW x its height, the right-hand rulers at y 6 and height CH. A content of
// no area gives the scales no new pixel count and sizes the displays to nothing.
//
// The rulers are windows that keep their own width (the time ruler its height); any of them
// may be absent. UI thread only.
class AudioDisplayFrame : public Window, public AudioCanvasWindow
{
    TAMBORO_OBJECT(UI::AudioDisplayFrame, UI::Window)

public:
    static constexpr int32_t kMargin = 6;
    static constexpr Color kBorderColor = 0x3D4558u;
    static constexpr Color kDarkEdgeColor = 0x2B2F36u;
    static constexpr Color kLightEdgeColor = 0xAEB5BEu;

    // Each given ruler moves into the frame at (0, 0), in the order time, amplitude,
    // frequency, magnitude; all are requested shown.
    AudioDisplayFrame(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName,
                      TimeScale* pTimeScale, AmpScale* pAmpScale, FreqScale* pFreqScale, MagScale* pMagScale,
                      Window* pTimeRuler, Window* pAmpRuler, Window* pFreqRuler, Window* pMagRuler);

    // Stores the requests and lays the frame out again; nothing when all four are unchanged.
    void SetRulersVisible(bool bAmplitude, bool bFrequency, bool bMagnitude, bool bTime);
    // Appends the display, moves it into the frame and lays the frame out again.
    void AddDisplay(Window* pDisplay);
    const std::vector<Window*>& GetDisplays() const noexcept { return m_displays; }

    // The time ruler's unit (TimeRuler::Unit). A frame without a time ruler reports seconds
    // and ignores both setters.
    int32_t GetTimeUnit() const;
    // As TimeRuler::SetUnit: nothing when unchanged, else the labels are laid out again.
    void SetTimeUnit(int32_t nUnit);
    // Sets the ruler's frame rate (which lays the labels out again when it changes) and then
    // its drop-frame flag, which takes effect at the next layout of the labels.
    void SetTimeCodeFormat(float fFramesPerSecond, bool bDropFrame);

    void Paint(DrawContext* pDC) override;
    void OnGeometryChanged() override;

private:
    enum Ruler
    {
        kAmplitude = 0,
        kFrequency,
        kMagnitude,
        kTime,
        kRulerCount
    };
    bool IsRulerShown(Ruler ruler) const { return m_pRulers[ruler] && m_bShowRequested[ruler]; }
    int32_t ShownWidth(Ruler ruler) const { return IsRulerShown(ruler) ? m_pRulers[ruler]->GetWidth() : 0; }
    TimeRuler* GetTimeRuler() const;

    TimeScale* m_pTimeScale;
    AmpScale* m_pAmpScale;
    FreqScale* m_pFreqScale;
    MagScale* m_pMagScale;
    Window* m_pRulers[kRulerCount];
    bool m_bShowRequested[kRulerCount] = {true, true, true, true};
    std::vector<Window*> m_displays;
};
} // namespace UI
