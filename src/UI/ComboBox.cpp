#include "UI/ComboBox.h"

#include "UI/Native/KeyCodes.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Text.h"

namespace UI
{
ComboBox::ComboBox(Frame* pFrame, Window* pParent, const String& strName, const String& strLabel)
    : Window(pFrame, pParent, strName)
{
    if (!strLabel.IsEmpty())
        MakeLabel(strLabel);
    SetGeometry(GetRect().left, GetRect().top, 100, 20);
    Connect(this, "2sigAltClicked()", this, "1slotUserReset()");
}

void ComboBox::MakeLabel(const String& strText)
{
    m_pLabel = new Text(GetFrame(), GetParent(), String("%1 Label Text").Arg(GetName()), strText, FontRef(), 3);
}

// ---- Items

void ComboBox::AddItem(const String& strText, const checked_float& value)
{
    m_ItemTexts.push_back(strText);
    m_ItemValues.push_back(value);
}

void ComboBox::InsertItem(uint32_t uIndex, const String& strText, const checked_float& value)
{
    if (uIndex > GetItemCount())
        return;
    m_ItemTexts.insert(m_ItemTexts.begin() + uIndex, strText);
    m_ItemValues.insert(m_ItemValues.begin() + uIndex, value);
    if (m_selected && m_selected.uValue >= uIndex)
        ++m_selected.uValue;
}

void ComboBox::SetItem(uint32_t uIndex, const String& strText, const checked_float& value)
{
    if (uIndex >= GetItemCount())
        return;
    m_ItemTexts[uIndex] = strText;
    m_ItemValues[uIndex] = value;
    if (m_selected && m_selected.uValue == uIndex)
        Invalidate();
}

void ComboBox::RemoveItem(uint32_t uIndex)
{
    if (uIndex >= GetItemCount())
        return;
    m_ItemTexts.erase(m_ItemTexts.begin() + uIndex);
    m_ItemValues.erase(m_ItemValues.begin() + uIndex);
    if (m_selected && m_selected.uValue == uIndex)
    {
        m_selected = checked_uint();
        Invalidate();
    }
    else if (m_selected && m_selected.uValue > uIndex)
        --m_selected.uValue;
}

void ComboBox::SetItems(const std::vector<String>& texts)
{
    m_ItemTexts = texts;
    m_ItemValues.assign(texts.size(), checked_float());
    m_selected = checked_uint();
    Invalidate();
}

void ComboBox::Clear()
{
    m_ItemTexts.clear();
    m_ItemValues.clear();
    m_selected = checked_uint();
    m_strFreeText = String();
    Invalidate();
}

// ---- Selection and text

void ComboBox::SetSelectedIndex(const checked_uint& index)
{
    if (index == m_selected || (index && index.uValue >= GetItemCount()))
        return;
    m_selected = index;
    Invalidate();
}

void ComboBox::slotSelectItem(uint32_t uIndex)
{
    SetSelectedIndex(checked_uint(uIndex));
    m_bEmittingUserChoice = true;
    sigUserSelectedItemChanged();
    sigUserItemSelected(uIndex);
    sigUserFloatValueChanged();
    m_bEmittingUserChoice = false;
}

void ComboBox::slotUserReset()
{
    if (!m_reset || m_reset == m_selected || m_reset.uValue >= GetItemCount())
        return;
    slotSelectItem(m_reset.uValue);
}

String ComboBox::GetText() const
{
    return m_selected ? m_ItemTexts[m_selected.uValue] : m_strFreeText;
}

void ComboBox::SetText(const String& strText)
{
    if (strText == m_strFreeText)
        return;
    m_strFreeText = strText;
    if (!m_selected)
        Invalidate();
}

checked_float ComboBox::GetFloatValue() const
{
    if (m_selected && m_ItemValues[m_selected.uValue].IsValid())
        return m_ItemValues[m_selected.uValue];
    bool bOk = false;
    const float fValue = GetText().ToFloat(&bOk);
    return checked_float(fValue, bOk);
}

checked_uint ComboBox::FindNumber(float fValue) const
{
    for (uint32_t i = 0; i < GetItemCount(); ++i)
    {
        if (m_ItemValues[i].IsValid() && m_ItemValues[i].fValue == fValue)
            return checked_uint(i);
        bool bOk = false;
        const float fText = m_ItemTexts[i].ToFloat(&bOk);
        if (bOk && fText == fValue)
            return checked_uint(i);
    }
    return checked_uint();
}

void ComboBox::SetFloatValue(float fValue)
{
    if (const checked_uint found = FindNumber(fValue))
    {
        SetSelectedIndex(found);
        return;
    }
    SetText(String("%1").Arg(fValue, m_iDecimals));
    SetSelectedIndex(checked_uint());
}

void ComboBox::SetValueText(const String& strText)
{
    bool bOk = false;
    const float fValue = strText.ToFloat(&bOk);
    if (!bOk)
        return;
    if (const checked_uint found = FindNumber(fValue))
    {
        SetSelectedIndex(found);
        return;
    }
    SetText(strText);
    SetSelectedIndex(checked_uint());
}

// ---- Label

void ComboBox::SetLabel(const String& strText)
{
    if (m_pLabel)
        m_pLabel->SetText(strText);
    else
        MakeLabel(strText);
    OnGeometryChanged();
}

String ComboBox::GetLabel() const
{
    return m_pLabel ? m_pLabel->GetText() : String();
}

int32_t ComboBox::GetLabelWidth() const
{
    return m_pLabel ? m_pLabel->GetRect().Width() : 0;
}

void ComboBox::SetLabelGap(int32_t iGap)
{
    m_iLabelGap = iGap;
    OnGeometryChanged();
}

void ComboBox::OnShow()
{
    if (m_pLabel)
        m_pLabel->Show();
}

void ComboBox::OnHide()
{
    if (m_pLabel)
        m_pLabel->Hide();
}

void ComboBox::OnGeometryChanged()
{
    if (!m_pLabel)
        return;
    const Rect& box = GetRect();
    const Rect& label = m_pLabel->GetRect();
    m_pLabel->SetGeometry(box.left - m_iLabelGap - label.Width(), box.top + 1 + (box.Height() - label.Height()) / 2,
                          label.Width(), label.Height());
}

bool ComboBox::OnMouseDown(const Point&, uint32_t)
{
    // Option is read from the keyboard: the event's modifier word carries no Option bit.
    if (IsOptionKeyDown())
        sigAltClicked();
    return true;
}

bool ComboBox::OnKeyDown(uint32_t uKey, uint32_t, bool)
{
    const bool bNext = uKey == Native::kKeyDown || uKey == Native::kKeyRight;
    const bool bPrevious = uKey == Native::kKeyUp || uKey == Native::kKeyLeft;
    if (!bNext && !bPrevious)
        return false;
    const uint32_t n = GetItemCount();
    if (n == 0)
        return true;
    uint32_t uTarget = 0;
    if (m_selected)
        uTarget = bNext ? (m_selected.uValue + 1) % n : (m_selected.uValue + n - 1) % n;
    if (!m_selected || uTarget != m_selected.uValue)
        slotSelectItem(uTarget);
    return true;
}
} // namespace UI
