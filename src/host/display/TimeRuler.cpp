/*
 * Draws the labels and ticks of the time axis and turns mouse gestures into changes of the visible
 * range. A gesture does not touch the labels: it hands a range to the TimeScale, whose signal
 * leads back to LayoutLabels. Seconds and samples take a finished layout from TimeRulerLayout,
 * while time code is laid out here. The drag handlers share the sample grabbed at mouse down and
 * the flag for a pointer outside the ruler.
 */
#include "host/display/TimeRuler.h"

#include "UI/Frame.h"
#include "host/display/AudioCanvas.h"
#include "host/display/RulerGestures.h"
#include "host/display/ScaleMath.h"
#include "host/display/TimeCode.h"
#include "host/display/TimeRulerLayout.h"
#include "host/display/TimeScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace UI
{
namespace
{
constexpr int32_t kThickness = 19;
constexpr int32_t kLabelTop = 4;
constexpr const char* kLabelName = "TimeRuler Label %1";

// Whole seconds between time-code labels: the first that puts them over 60 pixels apart.
constexpr std::array<int32_t, 15> kSecondSteps{1, 2, 5, 10, 15, 20, 30, 60, 120, 300, 600, 900, 1200, 1800, 3600};
// Divisions of a frame when frames are labelled.
constexpr std::array<float, 8> kFrameDivisions{100, 50, 20, 10, 5, 4, 2, 1};

// Leaves the frames out, so a time code can be compared with whole seconds: 1:02:03 gives 3600 +
// 120 + 3 = 3723.
uint32_t SecondsOf(const Travik::TimeCode& tc)
{
    return 3600 * tc.hours + 60 * tc.minutes + tc.seconds;
}

String TimeCodeText(const Travik::TimeCode& tc, float fFrames, int32_t nDecimals)
{
    return String("%1:%2:%3:%4").Arg(tc.hours).Arg(tc.minutes).Arg(tc.seconds).Arg(fFrames, nDecimals);
}
} // namespace

TimeRuler::TimeRuler(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, TimeScale* pScale,
                     int32_t nUnit)
    : RulerWindow(pCanvas, pFrame, pParent, strName, false, kThickness, "Time Ruler Unit Label", Point{2, 4},
                  TickEnds{4, 2})
    , m_pScale(pScale)
    , m_nUnit(nUnit)
{
    // Both slots run LayoutLabels, so a new rate or view needs no further call. The scale sends
    // nothing when its total or pixel count is set, so those changes do not arrive this way.
    Object::Connect(pCanvas, "2sigSamplingRateChanged()", this, "1slotSamplingRateChanged()");
    Object::Connect(pScale, "2sigUserChangedVisibleSamples()", this, "1slotUserChangedVisibleSamples()");
    LayoutLabels();
}

void TimeRuler::SetUnit(int32_t nUnit)
{
    if (nUnit == m_nUnit)
        return;
    m_nUnit = nUnit;
    LayoutLabels();
}

void TimeRuler::SetFrameRate(float fFramesPerSecond)
{
    // The lower bound of 1 keeps the time-code layout's divisions by the rate finite.
    const float fRate = std::clamp(fFramesPerSecond, 1.0f, 1000.0f);
    if (fRate == m_fFrameRate)
        return;
    m_fFrameRate = fRate;
    LayoutLabels();
}

void TimeRuler::LayoutLabels()
{
    if (m_nUnit == kTimeCode)
    {
        LayoutTimeCodeLabels();
        return;
    }
    const Travik::SampleRange visible = m_pScale->GetVisibleRange();
    BeginLayout(visible.first <= visible.last);
    const int32_t W = GetWidth();
    const TimeRulerLayout layout = TimeRulerLayout::Make(*m_pScale, GetCanvas()->GetSamplingRate(), m_nUnit, W);
    GetUnitLabel()->SetText(layout.unitText);
    if (!layout.bLaidOut)
    {
        Invalidate();
        return;
    }
    // Label columns may lie outside 0 .. W - 1, whereas the ticks below were already filtered to
    // that range.
    for (const TimeRulerLayout::Label& label : layout.labels)
        AddLabel(kLabelName, uint32_t(Labels().size()), label.text, label.x, kLabelTop, 0, W - 1);
    MajorTicks() = layout.majorTicks;
    MinorTicks() = layout.minorTicks;
    FinishLayout();
}

void TimeRuler::LayoutTimeCodeLabels()
{
    const Travik::SampleRange visible = m_pScale->GetVisibleRange();
    BeginLayout(visible.first <= visible.last);
    GetUnitLabel()->SetText("fr");
    const int32_t W = GetWidth();
    // Cut to whole Hz, as in the seconds layout; a rate below 1 would become a zero divisor and
    // ends the layout early.
    const double fRate = double(uint32_t(GetCanvas()->GetSamplingRate()));
    if (visible.first > visible.last || W <= 1 || fRate < 1.0)
    {
        Invalidate();
        return;
    }
    const double fps = m_fFrameRate;
    const bool bDrop = m_bDropFrame;
    const Travik::TimeCode tcFirst = Travik::TimeCode::FromSamples(double(visible.first), fRate, fps, bDrop);
    const Travik::TimeCode tcLast = Travik::TimeCode::FromSamples(double(visible.last), fRate, fps, bDrop);
    // A view of one sample is measured as one sample wide.
    const double fSeconds = double(std::max<uint64_t>(visible.last - visible.first, 1)) / fRate;
    // Pixels per second: 800 pixels over samples 0..48000 at 48000 Hz give 800. Pf is whole pixels
    // per frame, here 26 at 30 frames per second.
    const float P = float(W / fSeconds);
    const float Pf = std::trunc(P / float(fps));

    // Stays at one hour if no smaller step is wide enough. With 10 pixels per second, 5 s takes 50
    // pixels and 10 s takes 100, so S becomes 10.
    int32_t S = 3600;
    for (int32_t v : kSecondSteps)
        if (int64_t(float(v) * P) > 60)
        {
            S = v;
            break;
        }
    const bool bFrames = Pf > 5.0f && S == 1;

    const uint32_t uLastSecond = SecondsOf(tcLast);
    // Starts at the step at or before the view and runs one step past it, because a label outside
    // may own minor ticks inside. For a view of 12 s to 23 s with S = 10, t is 10, 20 and 30; the
    // tick at 10 is off the ruler but its half step at 15 is shown.
    for (uint32_t t = uint32_t(S) * (SecondsOf(tcFirst) / uint32_t(S)); t < uLastSecond + uint32_t(S); t += uint32_t(S))
    {
        const Travik::TimeCode tc = Travik::TimeCode::FromSeconds(t, bDrop);
        const double pos = Travik::TimeCode::ToSamples(tc, fRate, fps, bDrop);
        bool bInRange = false;
        const int32_t x = m_pScale->PositionToPixel(pos, true, &bInRange);
        if (bInRange)
        {
            AddLabel(kLabelName, uint32_t(Labels().size()), TimeCodeText(tc, tc.frames, 0), x, kLabelTop, 0, W - 1);
            MajorTicks().push_back(x);
        }

        float D = 1.0f;
        int32_t nDecimals = 0;
        double fSubSteps = 0.0;
        double fSubLength = 0.0;
        if (bFrames)
        {
            const float F = float(Travik::TimeCode::FramesInSecond(SecondsOf(tc), float(fps), bDrop));
            // The divisions run from fine to coarse, so the first that fits is the finest. At 700
            // pixels per frame, 20 leaves 35 pixels and 10 leaves 70, so D is 10; if none fits, D
            // stays 1.
            for (float fDivision : kFrameDivisions)
                if ((P / F) / fDivision > 60.0f)
                {
                    D = fDivision;
                    break;
                }
            // Just enough digits to write multiples of 1 / D: tenths for 2, 5 and 10, hundredths
            // for 4 (0.25) or 20 (0.05).
            nDecimals = (D == 2 || D == 5 || D == 10) ? 1 : (D == 4 || D == 20 || D == 50 || D == 100) ? 2 : 0;
            // One fewer than the divisions in the second, since the major tick takes the first: 30
            // frames undivided leave 29, a dropped second 27.
            fSubSteps = std::max(0.0f, F * D - 1.0f);
            fSubLength = fRate / (double(D) * fps);
        }
        else if (S == 5 || S == 15 || S == 300 || S == 900)
        {
            fSubSteps = 4;
            fSubLength = std::floor(S * fRate / 5);
        }
        else
        {
            fSubSteps = 1;
            fSubLength = std::floor(S * fRate / 2);
        }
        // Each step is measured from pos rather than from the previous tick, so rounding does not
        // add up.
        for (int32_t k = 1; k <= int32_t(fSubSteps); ++k)
        {
            const int32_t xSub = m_pScale->PositionToPixel(pos + k * fSubLength, true, &bInRange);
            if (!bInRange)
                continue;
            MinorTicks().push_back(xSub);
            // Frame ticks begin above 5 pixels per frame, but their labels need more than 60.
            if (Pf > 60.0f)
                AddLabel(kLabelName, uint32_t(Labels().size()), TimeCodeText(tc, tc.frames + float(k) / D, nDecimals),
                         xSub, kLabelTop, 0, W - 1);
        }
        // Leaves before t would wrap past 32 bits and start again near zero.
        if (t > UINT32_MAX - uint32_t(S))
            break;
    }
    FinishLayout();
}

uint64_t TimeRuler::SampleUnder(int32_t x) const
{
    // Clipped to the view, so a pointer beyond the ruler's edge yields the first or last visible
    // sample.
    return m_pScale->PixelToSample(x, false, true);
}

bool TimeRuler::OnMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    m_bOutside = false;
    if (m_pScale->GetTotalSamples() != 0)
    {
        m_uAnchor = SampleUnder(pt.x);
        StartDrag(pt.x);
    }
    return true;
}

bool TimeRuler::OnMouseUp(const Point& pt, uint32_t uModifiers)
{
    m_uAnchor = 0;
    return RulerWindow::OnMouseUp(pt, uModifiers);
}

bool TimeRuler::OnMouseMove(const Point& pt, uint32_t /*uModifiers*/)
{
    const int32_t W = GetWidth();
    if (pt.x < 0 || pt.x > W - 1)
    {
        if (!HoldsDrag())
            return false;
        // The view is not moved from here while the pointer is outside; the flag makes the first
        // move back inside take a fresh anchor.
        m_bOutside = true;
        return true;
    }
    if (m_bOutside && HoldsDrag())
    {
        // Back on the ruler: the drag resumes from the sample now under the pointer.
        m_bOutside = false;
        m_uAnchor = SampleUnder(pt.x);
    }
    if (!HoldsDrag())
        return false;
    const Travik::SampleRange visible = m_pScale->GetVisibleRange();
    if (visible.first > visible.last)
        return true;
    const uint64_t uCount = visible.last - visible.first + 1;
    const uint64_t uFirst =
        RulerGestures::DragFirstSample(m_uAnchor, pt.x, W, uCount, m_pScale->GetTotalSamples(), visible.first);
    // The sample count is kept, so a drag shifts without zooming. Without force, a move that ends
    // on the same range sends no signal and costs no layout.
    m_pScale->SetVisibleRange(Travik::SampleRange{uFirst, uFirst + uCount - 1}, false);
    return true;
}

bool TimeRuler::OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t /*uModifiers*/)
{
    const Travik::SampleRange visible = m_pScale->GetVisibleRange();
    if (m_pScale->GetTotalSamples() == 0 || iDelta == 0 || visible.first > visible.last)
        return true;
    // The division truncates toward zero: a delta of 240 counts as two notches, -120 as minus one.
    const uint64_t uLength = RulerGestures::WheelSampleCount(visible.last - visible.first + 1, iDelta / 120);
    if (uLength == 0)
        return true;
    double fAnchor = m_pScale->PixelToSampleF(float(pt.x), false);
    // At either edge the anchor is the outer border of the end sample, so that end stays put.
    // Zooming 100..199 to 50 samples at the right edge uses 199.5 and gives 150..199.
    if (pt.x <= 0)
        fAnchor = double(visible.first) - 0.5;
    else if (pt.x >= GetWidth() - 1)
        fAnchor = double(visible.last) + 0.5;
    m_pScale->ZoomVisibleRange(uLength, fAnchor, false);
    return true;
}

bool TimeRuler::OnMouseDoubleClick(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    const uint64_t uTotal = m_pScale->GetTotalSamples();
    // Without the test, uTotal - 1 would wrap for an empty clip.
    if (uTotal != 0)
        m_pScale->SetVisibleRange(Travik::SampleRange{0, uTotal - 1}, false);
    return true;
}

void TimeRuler::ScrollBy(float fFactor)
{
    const Travik::SampleRange visible = m_pScale->GetVisibleRange();
    if (visible.first > visible.last)
        return;
    const uint64_t uCount = visible.last - visible.first + 1;
    // Left of the ruler (a negative factor) the view moves toward later samples, as a drag to
    // the left would move it.
    const double fCentre = double(visible.first) + double(uCount) / 2.0 - 0.1 * double(uCount) * double(fFactor);
    // A factor of -1 moves the view by a tenth of its length: 1000..1999 has its centre moved to
    // 1600 and becomes 1100..2099. Near an end of the clip the scale shifts the range back inside.
    m_pScale->CentreVisibleRange(uCount, fCentre, false);
}
} // namespace UI
