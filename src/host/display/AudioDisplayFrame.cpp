/*
 * Arranges displays and rulers inside a drawn border and keeps the scales in step with the content
 * area. Ruler choices, added displays and size changes all lead to OnGeometryChanged, which turns
 * the stored requests and the rulers' own sizes into one content rectangle, tells the scales and
 * then places the windows. Paint derives the corner from the same ruler widths, so its arithmetic
 * has to match the layout's.
 */
#include "host/display/AudioDisplayFrame.h"

#include "UI/DrawContext.h"
#include "host/display/AmpScale.h"
#include "host/display/FreqScale.h"
#include "host/display/MagScale.h"
#include "host/display/TimeRuler.h"
#include "host/display/TimeScale.h"

#include <algorithm>

namespace UI
{
AudioDisplayFrame::AudioDisplayFrame(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName,
                                     TimeScale* pTimeScale, AmpScale* pAmpScale, FreqScale* pFreqScale,
                                     MagScale* pMagScale, Window* pTimeRuler, Window* pAmpRuler, Window* pFreqRuler,
                                     Window* pMagRuler)
    : Window(pFrame, pParent, strName)
    , AudioCanvasWindow(pCanvas)
    , m_pTimeScale(pTimeScale)
    , m_pAmpScale(pAmpScale)
    , m_pFreqScale(pFreqScale)
    , m_pMagScale(pMagScale)
    , m_pRulers{pAmpRuler, pFreqRuler, pMagRuler, pTimeRuler}
{
    // Null rulers stay as null slots and are skipped wherever a slot is used. The slots follow the
    // Ruler enum, not the order of this loop.
    for (Window* pRuler : {pTimeRuler, pAmpRuler, pFreqRuler, pMagRuler})
        if (pRuler)
            pRuler->Reparent(this, Point{0, 0});
}

void AudioDisplayFrame::SetRulersVisible(bool bAmplitude, bool bFrequency, bool bMagnitude, bool bTime)
{
    // Same order as the Ruler enum, because the arrays are compared and copied slot by slot.
    const bool requests[kRulerCount] = {bAmplitude, bFrequency, bMagnitude, bTime};
    if (std::equal(std::begin(requests), std::end(requests), std::begin(m_bShowRequested)))
        return;
    std::copy(std::begin(requests), std::end(requests), std::begin(m_bShowRequested));
    OnGeometryChanged();
}

TimeRuler* AudioDisplayFrame::GetTimeRuler() const
{
    // Gives null for an empty slot and also for a window of another type, which is still laid out
    // but has no unit to set.
    return dynamic_cast<TimeRuler*>(m_pRulers[kTime]);
}

int32_t AudioDisplayFrame::GetTimeUnit() const
{
    const TimeRuler* pRuler = GetTimeRuler();
    return pRuler ? pRuler->GetUnit() : int32_t(TimeRuler::kSeconds);
}

void AudioDisplayFrame::SetTimeUnit(int32_t nUnit)
{
    if (TimeRuler* pRuler = GetTimeRuler())
        pRuler->SetUnit(nUnit);
}

void AudioDisplayFrame::SetTimeCodeFormat(float fFramesPerSecond, bool bDropFrame)
{
    if (TimeRuler* pRuler = GetTimeRuler())
    {
        pRuler->SetFrameRate(fFramesPerSecond);
        pRuler->m_bDropFrame = bDropFrame;
    }
}

void AudioDisplayFrame::AddDisplay(Window* pDisplay)
{
    m_displays.push_back(pDisplay);
    pDisplay->Reparent(this, Point{0, 0});
    OnGeometryChanged();
}

void AudioDisplayFrame::OnGeometryChanged()
{
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    // Returns for a side of 11 or less; 12 is the first size laid out, with a content of 0.
    // Requests stored meanwhile take effect at the next layout that gets past this test.
    if (W <= 2 * kMargin - 1 || H <= 2 * kMargin - 1)
        return;
    for (const Ruler ruler : {kAmplitude, kFrequency, kMagnitude, kTime})
        if (m_pRulers[ruler])
            m_bShowRequested[ruler] ? m_pRulers[ruler]->Show() : m_pRulers[ruler]->Hide();

    // For W = 412 and H = 212 with shown rulers 40 (amplitude) and 30 (frequency) wide and a time
    // ruler 20 high, CW is 412 - 12 - 70 = 330 and CH is 212 - 12 - 20 = 180. The amplitude ruler
    // then starts at x 336, where the content ends, and the frequency ruler at 376.
    const int32_t iAmp = ShownWidth(kAmplitude);
    const int32_t iFreq = ShownWidth(kFrequency);
    const int32_t iMag = ShownWidth(kMagnitude);
    const int32_t iTime = IsRulerShown(kTime) ? m_pRulers[kTime]->GetHeight() : 0;
    // Rulers wider or higher than the frame leave no content rather than a negative one.
    const int32_t CW = std::max(0, W - 2 * kMargin - iAmp - iFreq - iMag);
    const int32_t CH = std::max(0, H - 2 * kMargin - iTime);
    // The scales come before the windows, so that code run by the SetGeometry calls below meets
    // the new pixel counts.
    m_pTimeScale->SetPixelCount(CW);
    m_pAmpScale->SetPixelCount(CH);
    m_pFreqScale->SetPixelCount(CH);
    m_pMagScale->SetPixelCount(CH);

    if (Window* pTime = m_pRulers[kTime])
        pTime->SetGeometry(kMargin, CH + kMargin, CW, pTime->GetHeight());
    if (IsRulerShown(kMagnitude))
        m_pRulers[kMagnitude]->SetGeometry(W - kMargin - iMag, kMargin, iMag, CH);
    if (IsRulerShown(kFrequency))
        m_pRulers[kFrequency]->SetGeometry(W - kMargin - iFreq - iMag, kMargin, iFreq, CH);
    if (IsRulerShown(kAmplitude))
        m_pRulers[kAmplitude]->SetGeometry(W - kMargin - iAmp - iFreq - iMag, kMargin, iAmp, CH);
    for (Window* pDisplay : m_displays)
        pDisplay->SetGeometry(kMargin, kMargin, CW, CH);
}

void AudioDisplayFrame::Paint(DrawContext* pDC)
{
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    const uint8_t t = GetEffectiveTransparency();
    const auto Fill = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        pDC->DrawRect(Rect{x0, x1, y0, y1}, DrawContext::Fill, kBorderColor, t);
    };
    const auto Line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, Color colour) {
        pDC->DrawLine(Point{x0, y0}, Point{x1, y1}, colour, false, t);
    };
    // Later steps draw over earlier ones: the right and bottom fills cover the ends of the
    // dark edges beyond W - 7 and H - 7.
    Fill(0, W - 1, 0, 4);
    Line(5, 5, W - 5, 5, kDarkEdgeColor);
    Line(W - 7, 5, W - 7, 5, kLightEdgeColor);
    Fill(0, 4, 5, H - 6);
    Line(5, 5, 5, H - 5, kDarkEdgeColor);
    Fill(W - 6, W - 1, 5, H - 6);
    Fill(0, W - 1, H - 6, H - 1);
    Line(5, H - 7, 5, H - 7, kLightEdgeColor);
    // The corner right of the time ruler and below the right-hand rulers.
    const int32_t R = ShownWidth(kAmplitude) + ShownWidth(kFrequency) + ShownWidth(kMagnitude);
    if (IsRulerShown(kAmplitude) || IsRulerShown(kFrequency) || IsRulerShown(kMagnitude))
    {
        const int32_t T = m_pRulers[kTime] ? m_pRulers[kTime]->GetHeight() : 0;
        // For W = 412, H = 212, R = 70 and T = 20 this covers x 336 to 405 and y 186 to 205,
        // beginning where a shown time ruler ends and stopping short of the border.
        Fill(W - R - 6, W - 7, H - T - 6, H - 7);
        Line(W - R - 6, H - T - 6, W - 7, H - T - 6, kLightEdgeColor);
        Line(W - R - 6, H - T - 6, W - R - 6, H - 7, kLightEdgeColor);
    }
    Window::Paint(pDC);
}
} // namespace UI
