#pragma once

#include <optional>

#include "UI/Button.h"
#include "UI/Color.h"

namespace UI
{
class Text;

// A two-state button with a text label beside it. The label is a sibling (the parent owns
// it) named "CheckBox <name> Label Text"; it follows the check box's geometry, visibility,
// colour and own transparency. A click (release inside, or Enter) toggles the state and
// emits sigToggled, then sigUserToggled; SetChecked emits sigToggled only. Option-click
// restores the reset state when one is set. The box is square, as high as the check box;
// the check box's width covers the box, the gap and the label, so a click on the label
// lands on the check box (texts let the mouse through). UI thread only.
class CheckBox : public Button
{
    TAMBORO_OBJECT(UI::CheckBox, UI::Button, SIGNALS((sigUserToggled), (sigToggled)),
                   SLOTS((slotUserToggle), (slotUserReset)))

public:
    CheckBox(Frame* pFrame, Window* pParent, const String& strName, const String& strLabel, bool bChecked);

    bool IsChecked() const noexcept { return m_bChecked; }
    // Nothing when equal; otherwise stores, recolours the label when a checked label
    // colour is set, repaints and emits sigToggled.
    virtual void SetChecked(bool bChecked);
    // Flips the state through SetChecked, then emits sigUserToggled.
    void slotUserToggle();
    // Toggles when a reset state is set and differs from the state.
    void slotUserReset();

    // Taken by the label at the next change of state: this colour while checked, the check
    // box's colour while unchecked. Nothing is repainted now.
    void SetCheckedLabelColor(const std::optional<Color>& colour) noexcept { m_checkedLabelColor = colour; }
    std::optional<bool> GetResetState() const noexcept { return m_resetState; }
    void SetResetState(const std::optional<bool>& state) noexcept { m_resetState = state; }

    void SetLabelText(const String& strText);
    String GetLabelText() const;
    // Centres the label horizontally on the check box instead of placing it beside the box.
    void SetLabelCentred(bool bCentred);
    void SetLabelOffset(int32_t iOffset);
    void SetLabelGap(int32_t iGap);
    Color GetLabelColor() const;
    // Unset: the frame's default text colour.
    void SetLabelColor(const std::optional<Color>& colour);
    Text* GetLabel() const noexcept { return m_pLabel; }
    void Relayout();

    void Paint(DrawContext* pDC) override = 0;
    void OnShow() override;
    void OnHide() override;
    void OnGeometryChanged() override;
    void OnColorChanged() override;
    void OnTransparencyChanged() override;

private:
    bool m_bChecked;
    Text* m_pLabel; // owned by the parent
    bool m_bLabelCentred = false;
    int32_t m_iLabelOffset = 0;
    int32_t m_iLabelGap = 4;
    std::optional<Color> m_checkedLabelColor;
    std::optional<bool> m_resetState;
};

// The host's check box: a white square outline, filled while checked. The keyboard never
// toggles it and the focus indicator draws no frame around it. Disabled, it draws 80 levels
// fainter on top of the button's dimming. UI thread only.
class SimpleCheckBox : public CheckBox
{
    TAMBORO_OBJECT(UI::SimpleCheckBox, UI::CheckBox)

public:
    static constexpr Color kColor = 0xFFFFFF;
    static constexpr uint8_t kDisabledFade = 80;
    static constexpr uint8_t kFill = 100;

    SimpleCheckBox(Frame* pFrame, Window* pParent, const String& strName, const String& strLabel);

    void Paint(DrawContext* pDC) override;
    Rect GetFrameRect() const override { return Rect(); }
    bool OnKeyDown(uint32_t, uint32_t, bool) override { return false; }
    bool OnKeyUp(uint32_t, uint32_t) override { return false; }
    bool OnChar(char, uint32_t, bool) override { return false; }
};
} // namespace UI
