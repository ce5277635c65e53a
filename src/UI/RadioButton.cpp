/*
 * Keeps the checked state of a radio button and lays out its label. A click reaches slotToggle
 * through the connection made in the constructor, while code uses SetChecked, which never emits
 * sigUserToggled. Changes of text, offset, spacing or geometry all end in Layout, which also sets
 * the button's own width.
 */
#include "UI/RadioButton.h"

#include "UI/Text.h"

namespace UI
{
RadioButton::RadioButton(Frame* pFrame, Window* pParent, const String& strName, const String& strLabel)
    : Button(pFrame, pParent, strName, Momentary)
{
    SetDesignRole(1);
    m_pLabel = new Text(pFrame, pParent, String("RadioButton %1 Label Text").Arg(strName), strLabel, FontRef(), 3);
    Connect(this, "2sigClicked()", this, "1slotToggle()");
}

void RadioButton::SetChecked(bool bChecked)
{
    if (bChecked == m_bChecked)
        return;
    m_bChecked = bChecked;
    Invalidate();
    sigToggled();
}

void RadioButton::slotToggle()
{
    // A click on a checked button changes nothing and emits nothing.
    if (m_bChecked)
        return;
    m_bChecked = true;
    Invalidate();
    sigToggled();
    Invalidate();
    sigUserToggled();
}

void RadioButton::SetLabelText(const String& strText)
{
    m_pLabel->SetText(strText);
    Layout();
}

String RadioButton::GetLabelText() const
{
    return m_pLabel->GetText();
}

void RadioButton::SetLabelOffset(int32_t iOffset)
{
    m_iLabelOffset = iOffset;
    Layout();
}

void RadioButton::SetLabelSpacing(int32_t iSpacing)
{
    m_iLabelSpacing = iSpacing;
    Layout();
}

void RadioButton::OnGeometryChanged()
{
    Button::OnGeometryChanged();
    Layout();
}

void RadioButton::OnTransparencyChanged()
{
    Button::OnTransparencyChanged();
    m_pLabel->SetTransparency(GetTransparency());
}

void RadioButton::Layout()
{
    // With H = 16, a 50 x 12 label and the defaults, the label starts 20 right of the button's
    // left edge and 8 - 6 + 0 + 1 = 3 below its top, and the button becomes 70 wide.
    const Rect& rect = GetRect();
    const int32_t H = rect.Height();
    const int32_t w = m_pLabel->GetWidth();
    const int32_t h = m_pLabel->GetHeight();
    const int32_t y = rect.top + H / 2 - h / 2 + m_iLabelOffset + 1;
    m_pLabel->SetGeometry(m_pLabel->GetRect().left, y, w, h);
    m_pLabel->SetGeometry(rect.left + H + m_iLabelSpacing, y, w, h);
    // SetSize raises no further geometry event when the size stays.
    SetSize(w + H + m_iLabelSpacing, H);
}
} // namespace UI
