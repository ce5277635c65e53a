#pragma once

#include "UI/Color.h"
#include "host/display/PixelRange.h"
#include "host/display/float_range.h"
#include "object/Object.h"

#include <cstdint>

namespace UI
{
// The magnitude axis of the spectral views: the range in dB shown from the bottom row to
// the top row of the magnitude ruler, and the colour map that the range is stretched over.
//
// Rows, in single precision, with b = (H - 1) + 0.4999: lo lies at row b (the bottom
// edge), hi at row -0.4999 (the top edge).
//
// Colours: each of the five maps has breakpoints over the fixed domain -120 .. 0 dB and is
// linear between them, every channel rounded half away from zero; ValueToColor stretches
// the current range over that domain. Colours are 0x00RRGGBB.
//
// Changing the range emits sigUserChangedVisibleMagRange(), changing the map
// sigColorMapChanged(); the pixel count never signals. One thread per instance.
class MagScale : public Object
{
    TAMBORO_OBJECT(UI::MagScale, Object, SIGNALS((sigUserChangedVisibleMagRange), (sigColorMapChanged)))

public:
    static constexpr uint32_t kColorMapCount = 5;
    static constexpr float kScrollFloor = -200.0f;
    static constexpr float kScrollCeiling = 10.0f;

    explicit MagScale(const String& strName);

    // A count <= 0 is ignored.
    void SetPixelCount(int32_t iPixels);
    int32_t GetPixelCount() const { return m_iPixels; }
    PixelRange GetPixelRange() const { return PixelRange{0, m_iPixels - 1}; }

    // Nothing when bForce is false and the range equals the stored one; a range with
    // lo <= hi narrower than 1 dB is ignored; otherwise stored and signalled.
    void SetRange(const float_range& range, bool bForce);
    const float_range& GetRange() const { return m_range; }
    // No effect: the scale keeps no default range to return to.
    void ResetRange() {}

    // Moves the range by dy rows within -200 .. 10 dB, keeping its span.
    void ScrollByPixels(float dy);

    // bClamp limits the value to [lo, hi].
    float PixelToValue(float fRow, bool bClamp) const;
    // bClamp limits the row to 0 .. H - 1.
    float ValueToPixelF(float fDecibels, bool bClamp) const;

    // An index below kColorMapCount other than the current one is stored and signalled;
    // others are ignored.
    void SetColorMap(uint32_t uMap);
    uint32_t GetColorMap() const { return m_uColorMap; }

    // The colour of the current map for a value of the current range.
    Color ValueToColor(float fDecibels) const;
    // The colour of a map (0..4; others give black) at a value of its domain -120 .. 0 dB;
    // below the first breakpoint the first colour, above the last the last.
    static Color LookupColor(float fDecibels, uint32_t uMap);
    // Each channel rounded half away from zero and cut to its low 8 bits.
    static Color MakeColor(float fRed, float fGreen, float fBlue);

private:
    int32_t m_iPixels = 1;
    float_range m_range{-120.0f, 0.0f};
    uint32_t m_uColorMap = 0;
};
} // namespace UI
