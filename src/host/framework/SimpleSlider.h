#pragma once

#include <optional>

#include "UI/Image.h"
#include "UI/Slider.h"
#include "host/framework/SliderScale.h"

namespace UI
{
class Text;

// The host's horizontal slider of a floating-point value: a UI::Slider whose pixel position
// maps onto [minimum, maximum] (0..1, or -1..1 when centred), drawn from the "UI/png/"
// images of the resource archive in the slider look (background and fill overlay) or the
// scroll-bar look (track and a thumb bar filling up to the position). Two sibling texts (the
// parent owns them) sit beside it: "<name> Label" on the left, when a label is given, and
// "<name> Readout" on the right, which shows the value and opens typed entry when clicked.
//
// Only the user changes the value with signals: a drag, typed entry and Option-click back to
// the reset value emit sigUserValueChanged() then sigUserValueChanged(float); SetValue and
// SetRange are silent. UI thread only.
class SimpleSlider : public Slider
{
    TAMBORO_OBJECT(UI::SimpleSlider, UI::Slider, SIGNALS((sigUserValueChanged), (sigUserValueChanged, (float, fValue))),
                   SLOTS((slotUserPositionChanged, (uint, uPosition)), (slotEdited, (const String&, strText))))

public:
    // Transparency of the slider and its texts while disabled.
    static constexpr uint8_t kDisabledTransparency = 180;
    // How much fainter the scroll-bar look's thumb bar draws than the track.
    static constexpr uint8_t kThumbFade = 30;
    // Gap between the slider and each of its texts.
    static constexpr int32_t kTextGap = 4;

    SimpleSlider(Frame* pFrame, Window* pParent, bool bCentred, const String& strName, const String& strLabel,
                 bool bSliderLook);

    float GetMinimum() const noexcept { return m_scale.minimum; }
    float GetMaximum() const noexcept { return m_scale.maximum; }
    float GetValue() const noexcept { return m_fValue; }
    bool IsCentred() const noexcept { return m_bCentred; }

    // A value outside the new range is held to it (the minimum first); the position follows,
    // the read-out waits for the next value change.
    void SetRange(float fMinimum, float fMaximum);
    // Stores the value as given (not clamped); the position and read-out follow. No signal.
    void SetValue(float fValue);
    // The value Option-click restores; unset: Option-click is the base slider's alt-click.
    void SetResetValue(const std::optional<float>& value) noexcept { m_resetValue = value; }

    // Fixes the read-out's text: value changes no longer rewrite it.
    void SetReadoutText(const String& strText);
    String GetReadoutText() const;
    void SetShowPlusSign(bool bShow);
    void SetDisplayScale(float fScale);
    void SetDecimals(const std::optional<int32_t>& decimals);
    void SetUnit(const String& strUnit);

    Text* GetLabel() const noexcept { return m_pLabel; }
    Text* GetValueReadout() const noexcept { return m_pValueReadout; }

    // The value of the user's new position; then both signals and the read-out.
    void slotUserPositionChanged(uint uPosition);
    // A confirmed typed text: a number is held to the range and stored; both signals follow
    // even when the value stays. A text that is not a number is ignored.
    void slotEdited(const String& strText);

    Rect GetTrackRect() const override { return GetContentRect(); }
    void Paint(DrawContext* pDC) override;
    void OnEnabledChanged() override;
    void OnGeometryChanged() override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;

private:
    void UpdatePosition();
    void WriteReadout();
    // Stores a user's value (position and read-out when it differs), then both signals.
    void SetUserValue(float fValue);
    void PaintSliderLook(DrawContext* pDC, int32_t w, int32_t h, uint8_t t, uint32_t p);
    void PaintScrollBarLook(DrawContext* pDC, int32_t w, int32_t h, uint8_t t, uint32_t p);

    bool m_bCentred;
    bool m_bSliderLook;
    SliderScale m_scale;
    float m_fValue = 0.0f;
    std::optional<float> m_resetValue;
    bool m_bAutomaticReadout = true;
    SliderReadout m_readout;
    Image m_background;
    Image m_overlay;
    Image m_trackLeft;
    Image m_trackRight;
    Image m_trackFill;
    Image m_thumbLeft;
    Image m_thumbRight;
    Image m_thumbFill;
    Text* m_pLabel = nullptr;        // owned by the parent
    Text* m_pValueReadout = nullptr; // owned by the parent
};
} // namespace UI
