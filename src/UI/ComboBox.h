#pragma once

#include <vector>

#include "UI/Window.h"
#include "Util/checked_float.h"
#include "Util/checked_uint.h"

namespace UI
{
class Text;

// A choice out of a list of items, each a text with an optional number. The box keeps the
// items, the selection, a free text for when nothing is selected and an optional label, a
// sibling text left of the box. The arrow keys step through the items and wrap at both
// ends. Programmatic changes emit nothing; a choice the user makes (slotSelectItem) emits
// sigUserSelectedItemChanged, sigUserItemSelected and sigUserFloatValueChanged, in this
// order, every time. The box draws nothing itself; a subclass draws it. UI thread only.
class ComboBox : public Window
{
    TAMBORO_OBJECT(UI::ComboBox, UI::Window,
                   SIGNALS((sigUserSelectedItemChanged), (sigUserItemSelected, (uint, uIndex)),
                           (sigUserFloatValueChanged), (sigRenamed, (const String&, strText)), (sigAltClicked)),
                   SLOTS((slotUserReset), (slotSelectItem, (uint, uIndex))))

public:
    static constexpr int32_t kDefaultLabelGap = 3;

    // Without a label text no label window is made. The box starts 100 x 20 at its position.
    ComboBox(Frame* pFrame, Window* pParent, const String& strName, const String& strLabel);

    // ---- Items (none of these emits)
    void AddItem(const String& strText, const checked_float& value = checked_float());
    void InsertItem(uint32_t uIndex, const String& strText, const checked_float& value = checked_float());
    void SetItem(uint32_t uIndex, const String& strText, const checked_float& value = checked_float());
    void RemoveItem(uint32_t uIndex);
    // Replaces every text; values invalid, nothing selected; the free text stays.
    void SetItems(const std::vector<String>& texts);
    void Clear();
    uint32_t GetItemCount() const noexcept { return uint32_t(m_ItemTexts.size()); }
    const String& GetItemText(uint32_t uIndex) const { return m_ItemTexts.at(uIndex); }

    // ---- Selection and text
    virtual void SetSelectedIndex(const checked_uint& index);
    const checked_uint& GetSelectedIndex() const noexcept { return m_selected; }
    // The user's choice: selects and emits the three user signals, also for the same item.
    void slotSelectItem(uint32_t uIndex);
    void slotUserReset();
    void SetResetIndex(const checked_uint& index) noexcept { m_reset = index; }
    bool IsEmittingUserChoice() const noexcept { return m_bEmittingUserChoice; }
    // The selected item's text, or the free text while nothing is selected.
    String GetText() const;
    void SetText(const String& strText);
    checked_float GetFloatValue() const;
    // Select the first item whose value or text equals the number; otherwise the number (at
    // the box's decimals) becomes the free text and nothing is selected.
    void SetFloatValue(float fValue);
    void SetValueText(const String& strText);

    // ---- Label
    void SetLabel(const String& strText);
    String GetLabel() const;
    int32_t GetLabelWidth() const;
    void SetLabelGap(int32_t iGap);
    Text* GetLabelText() const noexcept { return m_pLabel; }

    virtual int32_t GetMaxPopupHeight() const { return 150; }
    virtual Rect GetEditRect() const { return Rect(0, -1, 0, -1); }

    void OnShow() override;
    void OnHide() override;
    void OnGeometryChanged() override;
    // A press with Option held emits sigAltClicked, which chooses the reset item.
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnKeyDown(uint32_t uKey, uint32_t uModifiers, bool bRepeat) override;

private:
    void MakeLabel(const String& strText);
    checked_uint FindNumber(float fValue) const;

    std::vector<String> m_ItemTexts;
    std::vector<checked_float> m_ItemValues;
    checked_uint m_selected;
    checked_uint m_reset;
    String m_strFreeText;
    Text* m_pLabel = nullptr; // owned by the parent
    int32_t m_iDecimals = 1;
    int32_t m_iLabelGap = kDefaultLabelGap;
    bool m_bEmittingUserChoice = false;
};
} // namespace UI
