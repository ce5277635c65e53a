/*
 * Implements a two-state button with a text label beside or over it. The label is created under
 * the check box's own parent, so the handlers here pass on showing, hiding, colour and
 * transparency, and the layout places it by hand. User clicks and direct calls meet in SetChecked,
 * which emits sigToggled only on a real change; a user's toggle adds sigUserToggled after it.
 * SimpleCheckBox supplies the painting.
 */
#include "host/framework/CheckBox.h"

#include <algorithm>

#include "UI/DrawContext.h"
#include "host/framework/TextColor.h"
#include "UI/Text.h"

namespace UI
{
CheckBox::CheckBox(Frame* pFrame, Window* pParent, const String& strName, const String& strLabel, bool bChecked)
    : Button(pFrame, pParent, strName, Momentary)
    , m_bChecked(bChecked)
    , m_pLabel(new Text(pFrame, pParent, String("CheckBox %1 Label Text").Arg(strName), strLabel, FontRef(), 3))
{
    SetGeometry(GetRect().left, GetRect().top, 100, 10);
    Connect(this, "2sigClicked()", this, "1slotUserToggle()");
    Connect(this, "2sigAltClicked()", this, "1slotUserReset()");
}

void CheckBox::SetChecked(bool bChecked)
{
    if (bChecked == m_bChecked)
        return;
    m_bChecked = bChecked;
    if (m_checkedLabelColor)
        m_pLabel->SetColor(bChecked ? *m_checkedLabelColor : GetColor());
    Invalidate();
    sigToggled();
}

void CheckBox::slotUserToggle()
{
    SetChecked(!m_bChecked);
    Invalidate();
    sigUserToggled();
}

void CheckBox::slotUserReset()
{
    // With two states, a toggle from the state that is not the reset state lands on it; without a
    // reset state nothing happens.
    if (m_resetState && *m_resetState != m_bChecked)
        slotUserToggle();
}

void CheckBox::SetLabelText(const String& strText)
{
    m_pLabel->SetText(strText);
    Relayout();
}

String CheckBox::GetLabelText() const
{
    return m_pLabel->GetText();
}

void CheckBox::SetLabelCentred(bool bCentred)
{
    m_bLabelCentred = bCentred;
    Relayout();
}

void CheckBox::SetLabelOffset(int32_t iOffset)
{
    m_iLabelOffset = iOffset;
    Relayout();
}

void CheckBox::SetLabelGap(int32_t iGap)
{
    m_iLabelGap = iGap;
    Relayout();
}

Color CheckBox::GetLabelColor() const
{
    return m_pLabel->GetColor();
}

void CheckBox::SetLabelColor(const std::optional<Color>& colour)
{
    SetTextColor(m_pLabel, colour);
}

void CheckBox::Relayout()
{
    OnGeometryChanged();
}

void CheckBox::OnShow()
{
    m_pLabel->Show();
}

void CheckBox::OnHide()
{
    m_pLabel->Hide();
}

void CheckBox::OnGeometryChanged()
{
    const Rect& rc = GetRect();
    const int32_t h = rc.Height();
    const Rect& rcLabel = m_pLabel->GetRect();
    // Centres the label vertically, one pixel low: top 10, height 20, label height 12 and offset 0
    // give 10 + 10 - 6 + 0 + 1 = 15.
    const int32_t y = rc.top + h / 2 - rcLabel.Height() / 2 + m_iLabelOffset + 1;
    if (m_bLabelCentred)
    {
        m_pLabel->SetGeometry(rc.left + rc.Width() / 2 - rcLabel.Width() / 2, y, rcLabel.Width(), rcLabel.Height());
        return;
    }
    m_pLabel->SetGeometry(rc.left + h + m_iLabelGap, y, rcLabel.Width(), rcLabel.Height());
    // The height is kept and the width follows from it: height 16, gap 4 and a label 50 wide give
    // 70. The centred layout above leaves the size alone.
    if (m_pLabel->GetText().IsEmpty())
        SetSize(h, h);
    else
        SetSize(h + m_iLabelGap + rcLabel.Width(), h);
}

void CheckBox::OnColorChanged()
{
    m_pLabel->SetColor(GetColor());
}

void CheckBox::OnTransparencyChanged()
{
    m_pLabel->SetTransparency(GetTransparency());
}

SimpleCheckBox::SimpleCheckBox(Frame* pFrame, Window* pParent, const String& strName, const String& strLabel)
    : CheckBox(pFrame, pParent, strName, strLabel, false)
{
}

void SimpleCheckBox::Paint(DrawContext* pDC)
{
    const int32_t h = GetHeight();
    int t = GetEffectiveTransparency();
    // Capped because the value is cast to uint8_t below, where a sum of 300 would wrap to 44.
    if (!IsEnabled())
        t = std::min(255, t + kDisabledFade);
    pDC->DrawRect(Rect(0, h - 1, 0, h - 1), DrawContext::Outline, kColor, uint8_t(t));
    if (IsChecked())
        pDC->DrawRect(Rect(1, h - 2, 1, h - 2), DrawContext::Fill, kColor, uint8_t(std::min(255, t + kFill)));
    Window::Paint(pDC);
}
} // namespace UI
