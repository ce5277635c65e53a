#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "UI/Window.h"
#include "Util/checked_float.h"
#include "Util/checked_uint.h"

namespace UI
{
class ComboBoxPopup;
class ScrollBar;
class ScrollView;
class Text;
namespace Native
{
class HostWindow;
}

// A choice out of a list of items, each a text with an optional number. The box keeps the
// items, the selection, a free text for when nothing is selected and an optional label, a
// sibling text left of the box. The arrow keys step through the items and wrap at both
// ends. Programmatic changes emit nothing; a choice the user makes (slotSelectItem) emits
// sigUserSelectedItemChanged, sigUserItemSelected and sigUserFloatValueChanged, in this
// order, every time. The box draws nothing itself; a subclass draws it and supplies the list
// window (SetPopup), unless CreateCustomComboBoxPopup answered one at construction.
//
// A press on the box (or Enter) opens the list in a borderless native window of its own,
// placed on the display, and runs a nested event loop until the list closes: by a choice
// (a press on an item, a press dragged 3 pixels or more onto an item and released there,
// Return or Enter on the highlighted item), by Escape, by the list window's deactivation,
// by a press on any other window of the context (which that press does not reach), or by a
// request to quit (which then goes on to the enclosing loop). Handlers of the user signals
// run inside that loop and may delete the box.
//
// An editable box edits its text in place: a press inside GetEditRect opens a one-line
// field over that area, and while the mouse lies over it the pointer is the I-beam. An
// accepted entry emits sigRenamed with the typed text; then, with a number range set, a
// typed number is held to the range and taken (sigUserFloatValueChanged), anything else is
// dropped; without a range the entry selects the item of that text or becomes the free
// text. UI thread only.
class ComboBox : public Window
{
    TAMBORO_OBJECT(UI::ComboBox, UI::Window,
                   SIGNALS((sigUserSelectedItemChanged), (sigUserItemSelected, (uint, uIndex)),
                           (sigUserFloatValueChanged), (sigRenamed, (const String&, strText)), (sigAltClicked)),
                   SLOTS((slotUserReset), (slotSelectItem, (uint, uIndex))))

public:
    static constexpr int32_t kDefaultLabelGap = 3;

    // Makes the list scroll view's horizontal and vertical bars in the list's own frame (a
    // window cannot change frames); either may be null.
    using ScrollBarMaker = std::function<std::pair<ScrollBar*, ScrollBar*>(Frame* pPopupFrame)>;

    // Without a label text no label window is made. The box starts 100 x 20 at its position.
    ComboBox(Frame* pFrame, Window* pParent, const String& strName, const String& strLabel,
             const ScrollBarMaker& makeBars = ScrollBarMaker());
    ~ComboBox() override;

    // ---- The list

    // The window a subclass makes its list window for.
    Native::HostWindow* GetPopupHostWindow() const noexcept { return m_pHostWindow.get(); }
    // Takes the list window into the scroll view and connects it; once, after construction.
    void SetPopup(ComboBoxPopup* pPopup);
    ComboBoxPopup* GetPopup() const noexcept { return m_pPopup; }
    ScrollView* GetPopupScrollView() const noexcept { return m_pScrollView; }
    bool IsPopupOpen() const;
    // The vertical bar's width while the list's scroll view shows it; none otherwise.
    checked_uint GetPopupScrollBarWidth() const;
    // While the list is open: whether the mouse has moved 3 pixels or more from where the
    // list was opened.
    bool HasMouseMovedSinceOpen();
    bool ReturnsFocusOnClose() const noexcept { return m_bReturnFocusOnClose; }
    // Opens the list (a press or Enter at pt, box coordinates) and returns when it closed.
    void OpenPopup(const Point& pt, bool bByMouse);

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

    // ---- Editable mode

    // On: a press inside GetEditRect edits the text in place, and the pointer over that area
    // is checked at every UI tick. Off: the tick stops and the pointer is the arrow again.
    void SetEditable(bool bEditable);
    bool IsEditable() const noexcept { return m_bEditable; }
    // Typed numbers are held to [fMinimum, fMaximum] while fMaximum >= fMinimum; off by
    // default (1, 0).
    void SetValueRange(float fMinimum, float fMaximum) noexcept;
    bool HasValueRange() const noexcept { return m_fMaximum >= m_fMinimum; }
    // Runs the one-line field over the edit area (the whole box when the box is not editable
    // or the area is empty), starting with initial, else the selected item's text. True with
    // the typed text in strOut (and sigRenamed emitted) when the user accepted it.
    bool EditTextInPlace(String& strOut, const std::optional<String>& initial = std::nullopt);

    virtual int32_t GetMaxPopupHeight() const { return 150; }
    virtual Rect GetEditRect() const { return Rect(0, -1, 0, -1); }

    void OnShow() override;
    void OnHide() override;
    void OnGeometryChanged() override;
    // A press with Option held emits sigAltClicked, which chooses the reset item.
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnKeyDown(uint32_t uKey, uint32_t uModifiers, bool bRepeat) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override;
    void OnTimer(uint32_t uTimerId) override;

private:
    struct LoopState;

    // Puts the list window into the scroll view.
    void AttachPopup(ComboBoxPopup* pPopup);
    void ConnectPopup();
    Rect PlacePopup();
    // The point in list-window coordinates of pt (box coordinates); none outside the list's
    // native window.
    std::optional<Point> ToPopupPoint(const Point& pt) const;
    // Ends an open list without a choice (the loop ended on a press outside or a quit).
    void CloseAfterLoop();
    // A press inside the edit area: the in-place edit and what its accepted text changes.
    void EditAndTake();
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
    bool m_bReturnFocusOnClose = true;
    bool m_bEditable = false;
    std::optional<uint32_t> m_cursorTimer; // the editable mode's tick
    float m_fMinimum = 1.0f;
    float m_fMaximum = 0.0f;

    std::unique_ptr<Native::HostWindow> m_pHostWindow;
    ScrollView* m_pScrollView = nullptr; // owned by the host window's frame
    ComboBoxPopup* m_pPopup = nullptr;   // owned by the scroll view
    bool m_bPressed = false;
    std::optional<Point> m_openingPoint;
    std::optional<Point> m_pressPoint;
    bool m_bDragArmed = false;
    bool m_bMovedSinceOpen = false;
    std::shared_ptr<LoopState> m_pLoop; // while the list's loop runs
    // False once the box is destroyed: a handler of its signals may delete it.
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};
} // namespace UI
