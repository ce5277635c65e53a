#pragma once

#include <cstdint>

#include "UI/Button.h"

namespace UI
{
class Text;

// The radio button: a Momentary button with a checked state that a click turns on but
// never off (only SetChecked(false) unchecks, which is how a button group releases the
// others), and a label laid out right of the H x H indicator square. The label is a sibling
// owned by the parent. Abstract: a subclass paints the indicator from m_bChecked and
// m_bDown. UI thread only.
class RadioButton : public Button
{
    TAMBORO_OBJECT(UI::RadioButton, UI::Button, SIGNALS((sigUserToggled), (sigToggled)), SLOTS((slotToggle)))

public:
    RadioButton(Frame* pFrame, Window* pParent, const String& strName, const String& strLabel);

    // Stores, repaints and emits sigToggled when it differs; nothing otherwise.
    void SetChecked(bool bChecked);
    bool IsChecked() const noexcept { return m_bChecked; }

    void SetLabelText(const String& strText);
    String GetLabelText() const;
    void SetLabelOffset(int32_t iOffset);
    void SetLabelSpacing(int32_t iSpacing);
    Text* GetLabel() const noexcept { return m_pLabel; }

    // Checks an unchecked radio button: sigToggled, then sigUserToggled.
    void slotToggle();

    void Paint(DrawContext* pDC) override = 0;
    void OnGeometryChanged() override;
    void OnTransparencyChanged() override;

    bool m_bChecked = false;
    Text* m_pLabel = nullptr; // owned by the parent
    int32_t m_iLabelOffset = 0;
    int32_t m_iLabelSpacing = 4;

private:
    // Label centred on the square's row, spacing right of it; the button spans both.
    void Layout();
};
} // namespace UI
