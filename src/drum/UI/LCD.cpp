/*
 * Shows a number in separate cells, each filled with a picture cut from a strip of digits, and
 * lets the user edit it by dragging, holding or turning the wheel. A press records the starting
 * value and the step of the nearest digit; moves and repeat ticks then work from that record until
 * the release clears it. User edits go through ChangeValue and are announced by sigValueChanged,
 * while SetValue changes the display silently. Two timers share OnTimer, one for flashing and one
 * for repeating.
 */
#include "drum/UI/LCD.h"

#include <charconv>
#include <cmath>
#include <string>

#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/ScrollBar.h"

namespace UI
{
namespace
{
// The picture that follows the digits 0 to 9 in the strip; it fills the cells when there is no
// value.
constexpr uint32_t kBlankGlyph = 10;
} // namespace

LCD::LCD(Frame* pFrame, Window* pParent, const String& strName, const Image& background, const Image& digitStrip,
         const std::vector<Rect>& digitRects, const checked_uint& uIntegerDigits, const std::optional<Point>& position)
    : Window(pFrame, pParent, strName)
    , m_background(background)
    , m_digitStrip(digitStrip)
    , m_digitRects(digitRects)
    , m_uIntegerDigits(uIntegerDigits)
{
    const Size size = m_background.IsEmpty() ? Size{0, 0} : m_background.GetSize();
    SetSize(size.width, size.height);
    if (position)
        SetGeometry(position->x, position->y, size.width, size.height);
}

void LCD::SetValue(const std::optional<float>& value)
{
    // Also true when both are empty, so clearing an already empty display repaints nothing.
    if (value == m_value)
        return;
    m_value = value;
    Invalidate();
}

void LCD::SetFlashing(bool bFlashing)
{
    if (bFlashing == m_bFlashing)
        return;
    m_bFlashing = bFlashing;
    if (bFlashing)
    {
        m_uFlashTimer = GetFrame()->StartTimer(this, kFlashIntervalMs, false);
        // Each flash starts from the same point of the curve in GetFlashLevel.
        m_uFlashCounter = 0;
    }
    else if (m_uFlashTimer)
    {
        GetFrame()->StopTimer(m_uFlashTimer.uValue);
        m_uFlashTimer = checked_uint();
    }
    Invalidate();
}

float LCD::GetDigitStep(uint32_t uDigit) const
{
    // Integer cells all step by 1, whichever place they show; only the decimals have finer steps.
    if (!m_uIntegerDigits || uDigit < m_uIntegerDigits.uValue)
        return 1.0f;
    // With 3 integer digits, cell 3 gives 10^-1 = 0.1 and cell 4 gives 0.01. The signed 64-bit
    // sums matter because the exponent is negative.
    return float(std::pow(10.0, double(int64_t(m_uIntegerDigits.uValue) - 1 - int64_t(uDigit))));
}

uint32_t LCD::FindNearestDigit(const Point& pt) const
{
    uint32_t uBest = 0;
    float fBest = 0.0f;
    for (uint32_t i = 0; i < m_digitRects.size(); ++i)
    {
        const Rect& r = m_digitRects[i];
        const Point centre(r.left + r.Width() / 2, r.top + r.Height() / 2);
        const float fDistance = Distance(pt, centre);
        // A press between cells still picks a digit. On equal distances the earlier cell wins, and
        // with no cells the answer is 0.
        if (i == 0 || fDistance < fBest)
        {
            uBest = i;
            fBest = fDistance;
        }
    }
    return uBest;
}

std::vector<std::optional<uint32_t>> LCD::GetCellGlyphs() const
{
    const size_t uCount = m_digitRects.size();
    std::vector<std::optional<uint32_t>> glyphs(uCount);
    if (!m_value)
    {
        for (auto& glyph : glyphs)
            glyph = kBlankGlyph;
        return glyphs;
    }
    // Fixed notation through to_chars: the C locale's full stop, never the user's separator,
    // and only the digits take cells anyway.
    const uint32_t uFraction =
        m_uIntegerDigits && uCount > m_uIntegerDigits.uValue ? uint32_t(uCount - m_uIntegerDigits.uValue) : 0;
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), *m_value, std::chars_format::fixed, int(uFraction));
    std::string text = result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
    // The extra one makes up for the full stop, which is a character but takes no cell. With 5
    // cells, 3 of them integer, 12.5 is written "12.50"; the pad is 5 - 5 + 1 = 1, giving "012.50"
    // and the cells 0 1 2 5 0.
    const int64_t iPad = int64_t(uCount) - int64_t(text.size()) + (m_uIntegerDigits ? 1 : 0);
    if (m_bZeroPadding && iPad > 0)
        text.insert(0, size_t(iPad), '0');
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    // A number too long for the cells leaves them all undrawn instead of showing part of it:
    // 1234.5 needs six digits where only five fit.
    if (digits.size() > uCount)
        return glyphs;
    // Digits are aligned to the right; without zero padding the cells before them stay undrawn.
    const size_t uFirst = uCount - digits.size();
    for (size_t m = 0; m < digits.size(); ++m)
        glyphs[uFirst + m] = uint32_t(digits[m] - '0');
    return glyphs;
}

uint8_t LCD::GetFlashLevel(uint32_t uCount)
{
    const float fRate = 3.0f;
    // The shortened 3.14 is what makes this flash: with an exact pi each count would land on a
    // multiple of pi, where the sine is 0. The small error moves the phase by about 0.38 per tick,
    // so count 0 gives 0, count 1 gives 95, and brightness cycles in about eight ticks.
    const float x = float(20u * uCount) * 4.0f * 3.14f * fRate;
    const float fSine = float(std::sin(double(x)));
    return uint8_t(int32_t(std::fabs(fSine * 255.0f)));
}

void LCD::Paint(DrawContext* pDC)
{
    const uint8_t t = GetEffectiveTransparency();
    m_background.DrawTo(*pDC, Point(0, 0), t);
    if (!m_digitStrip.IsEmpty())
    {
        const std::vector<std::optional<uint32_t>> glyphs = GetCellGlyphs();
        // Only the digits flash; the background keeps the window's own level, and an empty display
        // does not flash.
        const uint8_t uDigitLevel = m_value && m_bFlashing ? GetFlashLevel(m_uFlashCounter) : t;
        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            if (!glyphs[i])
                continue;
            const Rect& cell = m_digitRects[i];
            const int32_t w = cell.Width();
            const int32_t g = int32_t(*glyphs[i]);
            // The source edges are given as left, right, top, bottom and include the last pixel:
            // digit 3 in cells 10 wide spans 30 to 39. The pictures in the strip must therefore be
            // as wide as the cells.
            pDC->DrawImage(*m_digitStrip, Rect(w * g, w * g + w - 1, 0, cell.Height() - 1), Point(cell.left, cell.top),
                           uDigitLevel);
        }
    }
    Window::Paint(pDC);
}

void LCD::OnTimer(uint32_t uTimerId)
{
    if (m_uFlashTimer && uTimerId == m_uFlashTimer.uValue)
    {
        ++m_uFlashCounter;
        Invalidate();
    }
    else if (m_uPressTimer && uTimerId == m_uPressTimer.uValue)
    {
        // With a delay of 3 the first two ticks are swallowed and the third repeats; after that
        // each tick repeats until a move sets the delay again.
        if (m_iRepeatDelay > 0 && --m_iRepeatDelay > 0)
            return;
        OnRepeatTick();
    }
}

void LCD::OnRepeatTick()
{
    if (!m_value || !m_digitStep || !m_valueAtPress)
        return;
    // Made relative to the display, so a negative y lies above it and raises the value, and a y
    // beyond its height lowers it.
    const Point pt = GetFrame()->GetMousePosition() - GetAbsolutePosition();
    const float fStep = *m_digitStep;
    bool bChanged = false;
    if (pt.y < 0)
    {
        // The value at press moves by the same step; otherwise the next drag, which counts from
        // it, would undo the repeats.
        bChanged = ChangeValue(*m_value + fStep);
        *m_valueAtPress += fStep;
    }
    else if (pt.y > GetSize().height && *m_value - fStep >= 0.0f)
    {
        bChanged = ChangeValue(*m_value - fStep);
        *m_valueAtPress -= fStep;
    }
    // The owner applies the value only from this signal: without it a release right after
    // a repeat would lose the repeated edit.
    if (bChanged)
        sigValueChanged();
}

bool LCD::ChangeValue(float v)
{
    // The result tells the caller whether anything changed; sending the signal is left to the
    // caller.
    if (m_value && *m_value == v)
        return false;
    m_value = v;
    Invalidate();
    return true;
}

bool LCD::OnMouseDown(const Point& pt, uint32_t)
{
    if (!m_bEditable || !m_value)
        return true;
    // The old timer must stop before its ID is overwritten, or nothing could stop it later.
    if (m_uPressTimer)
        GetFrame()->StopTimer(m_uPressTimer.uValue);
    m_uPressTimer = GetFrame()->StartTimer(this, kPressIntervalMs, false);
    m_pressPoint = pt;
    m_valueAtPress = m_value;
    m_digitStep = GetDigitStep(FindNearestDigit(pt));
    GetFrame()->SetMouseCapture(this);
    return true;
}

bool LCD::OnMouseMove(const Point& pt, uint32_t)
{
    if (!m_bEditable)
        return true;
    // Any movement postpones repeating, so a drag and the repeat do not both change the value at
    // once.
    m_iRepeatDelay = kRepeatDelayTicks;
    if (GetFrame()->GetMouseCapture() != this || !m_pressPoint || !m_valueAtPress || !m_digitStep)
        return false;
    // One step per 20 pixels, upwards being positive: 45 pixels up is 2.25, cut to 2, so a step of
    // 0.1 takes 12.5 to 12.7. Counting from the press keeps rounding errors from piling up over
    // many moves.
    const float fSteps = std::trunc(float(m_pressPoint->y - pt.y) * 0.05f);
    const float v = fSteps * *m_digitStep + *m_valueAtPress;
    // A result below zero is dropped, not clamped, so the last value stays.
    if (v >= 0.0f)
        ChangeValue(v);
    sigValueChanged();
    return true;
}

bool LCD::OnMouseUp(const Point&, uint32_t)
{
    if (m_uPressTimer)
    {
        GetFrame()->StopTimer(m_uPressTimer.uValue);
        m_uPressTimer = checked_uint();
    }
    if (GetFrame()->GetMouseCapture() == this)
    {
        // The press record goes together with the capture, so later moves and ticks find nothing
        // to work from.
        GetFrame()->ReleaseMouseCapture();
        m_pressPoint.reset();
        m_valueAtPress.reset();
        m_digitStep.reset();
        return true;
    }
    return !m_bEditable;
}

bool LCD::OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t)
{
    if (!m_bEditable || !m_value)
        return true;
    const float fStep = GetDigitStep(FindNearestDigit(pt));
    const float d = float(iDelta) / 120.0f;
    // A wheel notch counts 120. Rounding half away from zero turns 60 into one step and 30 into
    // none.
    const float n = std::trunc(d < 0.0f ? d - 0.5f : d + 0.5f);
    const float v = n * fStep + *m_value;
    if (v >= 0.0f)
        ChangeValue(v);
    sigValueChanged();
    return true;
}
} // namespace UI
