#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "UI/Image.h"
#include "UI/Window.h"
#include "Util/checked_uint.h"

namespace UI
{
// The digit display of the master view (pattern, swing, song bar, song length, tempo): an
// optional non-negative number in a fixed row of digit cells copied out of a digit strip
// (glyphs 0 to 9, then a blank, each as wide as a cell) over a background image. With an
// integer digit count the cells after those digits show the fraction. It can flash its
// digits, and an editable display is changed with the mouse: a vertical drag steps the
// pressed digit once per 20 pixels, holding the mouse above or below the display keeps
// stepping, the wheel steps the digit under the mouse. Drag moves, wheel turns and repeat
// steps that changed the value emit sigValueChanged; the owner reads the value then.
// UI thread only.
class LCD : public Window
{
    TAMBORO_OBJECT(UI::LCD, UI::Window, SIGNALS((sigValueChanged)))

public:
    static constexpr uint32_t kFlashIntervalMs = 50;
    static constexpr uint32_t kPressIntervalMs = 120;
    static constexpr int32_t kRepeatDelayTicks = 6; // press ticks after the last move before repeating

    // Sized to the background, moved to position when given. The digit rectangles are in
    // the display's own coordinates, most significant first; their number is the digit count.
    LCD(Frame* pFrame, Window* pParent, const String& strName, const Image& background, const Image& digitStrip,
        const std::vector<Rect>& digitRects, const checked_uint& uIntegerDigits,
        const std::optional<Point>& position = std::nullopt);

    // Stores the value and repaints when it differs; never emits.
    void SetValue(const std::optional<float>& value);
    const std::optional<float>& GetValue() const noexcept { return m_value; }

    void SetFlashing(bool bFlashing);
    bool IsFlashing() const noexcept { return m_bFlashing; }
    void SetEditable(bool bEditable) noexcept { m_bEditable = bEditable; }
    bool IsEditable() const noexcept { return m_bEditable; }

    // The amount one step of the digit changes the value: 1 before the point, 10^-k for
    // the k-th digit after it.
    float GetDigitStep(uint32_t uDigit) const;
    // The digit whose cell centre is nearest the point (the first of equals); 0 without cells.
    uint32_t FindNearestDigit(const Point& pt) const;
    // The glyph index of each cell as painted now (10 is the blank), or nothing for a cell
    // left undrawn.
    std::vector<std::optional<uint32_t>> GetCellGlyphs() const;
    // The transparency of the flashing digits after uCount flash ticks.
    static uint8_t GetFlashLevel(uint32_t uCount);

    void Paint(DrawContext* pDC) override;
    void OnTimer(uint32_t uTimerId) override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers) override;

private:
    // Stores v and repaints when it differs from the value; true when it changed.
    bool ChangeValue(float v);
    void OnRepeatTick();

    Image m_background;
    Image m_digitStrip;
    std::vector<Rect> m_digitRects;
    checked_uint m_uIntegerDigits;
    std::optional<float> m_value;
    bool m_bZeroPadding = true;
    bool m_bEditable = true;
    std::optional<Point> m_pressPoint;
    std::optional<float> m_valueAtPress;
    std::optional<float> m_digitStep;
    checked_uint m_uFlashTimer;
    checked_uint m_uPressTimer;
    bool m_bFlashing = false;
    float m_fFlashRate = 3.0f;
    uint32_t m_uFlashCounter = 0;
    int32_t m_iRepeatDelay = kRepeatDelayTicks;
};
} // namespace UI
