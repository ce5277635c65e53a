/*
 * Keeps a list of item texts with optional numbers, shows the selected item's text or else a free
 * text, and lets the user choose from a list in a native window of its own. OpenPopup does not
 * return until that list has closed: it serves events in a modal loop, and a handler run there may
 * delete the box, so LoopState and m_pAlive outlive it and are checked before members are touched
 * again. User choices pass through slotSelectItem, which emits the signals; the plain setters
 * change state silently. In editable mode a press on the edit area goes to EditAndTake instead of
 * the list.
 */
#include "UI/ComboBox.h"

#include <algorithm>
#include <cmath>

#include "UI/ComboBoxPopup.h"
#include "UI/Context.h"
#include "UI/Cursor.h"
#include "UI/Frame.h"
#include "UI/Native/DisplayGeometry.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/InPlaceEditor.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/WindowSystem.h"
#include "UI/ScrollView.h"
#include "UI/Text.h"
#include "platform/EventLoop.h"

namespace UI
{
// What the list's loop shares with the box: whether the box still lives, and the host
// window the box leaves behind when a handler inside the loop deletes it (the stack still
// runs in that window's handlers; it goes when the loop has returned).
struct ComboBox::LoopState
{
    // Cleared by the box's destructor. The loop's end condition and the code after the loop read
    // it before they touch the box.
    bool bAlive = true;
    bool bPressedOutside = false;
    std::unique_ptr<Native::HostWindow> pOrphanHost;
};

ComboBox::ComboBox(Frame* pFrame, Window* pParent, const String& strName, const String& strLabel,
                   const ScrollBarMaker& makeBars)
    : Window(pFrame, pParent, strName)
{
    if (!strLabel.IsEmpty())
        MakeLabel(strLabel);
    m_pHostWindow = std::make_unique<Native::HostWindow>(pFrame->GetContext(), "ComboBox Popup Host Window");
    Frame* pPopupFrame = m_pHostWindow->GetFrame();
    // The scroll bars must belong to the list's frame, not the box's, so the maker is handed that
    // frame; without a maker the view gets null bars.
    const auto bars = makeBars ? makeBars(pPopupFrame) : std::pair<ScrollBar*, ScrollBar*>(nullptr, nullptr);
    m_pScrollView = new ScrollView(pPopupFrame, nullptr, "Popup Scroll View", ScrollView::Free, ScrollView::Never,
                                   ScrollView::AsNeeded, bars.first, bars.second);
    m_pScrollView->SetSize(30, 30);
    // This may yield no list; the box then has none until SetPopup, and OpenPopup returns at once.
    if (ComboBoxPopup* pPopup = CreateCustomComboBoxPopup(m_pHostWindow.get(), this))
        AttachPopup(pPopup);
    ConnectPopup();
    // Comes after the label is made, so that a change of geometry can place the label beside the
    // box.
    SetGeometry(GetRect().left, GetRect().top, 100, 20);
    Connect(this, "2sigAltClicked()", this, "1slotUserReset()");
}

ComboBox::~ComboBox()
{
    *m_pAlive = false;
    // The list can outlive the box when a handler inside the loop deletes it, so it must drop its
    // pointer back first.
    if (m_pPopup)
        m_pPopup->DetachComboBox();
    if (m_pLoop)
    {
        m_pLoop->bAlive = false;
        m_pLoop->pOrphanHost = std::move(m_pHostWindow);
    }
}

// ---- The list

void ComboBox::SetPopup(ComboBoxPopup* pPopup)
{
    AttachPopup(pPopup);
    ConnectPopup();
}

void ComboBox::AttachPopup(ComboBoxPopup* pPopup)
{
    m_pPopup = pPopup;
    m_pPopup->Reparent(m_pScrollView, Point(0, 0));
    m_pScrollView->InsertPane(m_pScrollView->GetPaneCount(), m_pPopup, Point(0, 0), true);
}

void ComboBox::ConnectPopup()
{
    if (!m_pPopup)
        return;
    // Painting of the list's frame is switched on here, once there is a list to show; a box
    // without one leaves before this.
    m_pHostWindow->GetFrame()->SetPaintingEnabled(true);
    Connect(m_pPopup, "2sigSelectComboBoxItem(uint)", this, "1slotSelectItem(uint)");
    Connect(m_pHostWindow.get(), "2sigDeactivated()", m_pPopup, "1slotCloseHostWindow()");
    Connect(m_pHostWindow.get(), "2sigLostFocus()", m_pPopup, "1slotCloseHostWindow()");
}

bool ComboBox::IsPopupOpen() const
{
    return m_pPopup && m_pPopup->IsOpen();
}

checked_uint ComboBox::GetPopupScrollBarWidth() const
{
    // A missing or hidden bar gives an invalid value rather than a width of 0.
    ScrollBar* pBar = m_pScrollView->GetVScrollBar();
    if (!pBar || !pBar->IsVisible())
        return checked_uint();
    return checked_uint(uint32_t(pBar->GetWidth()));
}

bool ComboBox::HasMouseMovedSinceOpen()
{
    if (!m_openingPoint)
        return false;
    // Once true, this stays true until the next opening, even if the pointer returns. From an
    // opening point of (10, 10), (12, 12) is about 2.8 away and does not count; (13, 10) is
    // exactly 3 and does.
    if (!m_bMovedSinceOpen && Distance(*m_openingPoint, GetFrame()->GetMousePosition() - GetAbsolutePosition()) >= 3.0f)
        m_bMovedSinceOpen = true;
    return m_bMovedSinceOpen;
}

Rect ComboBox::PlacePopup()
{
    const Point o = m_pPopup->GetPopupOffset();
    const Point s = GetFrame()->GetScreenOrigin() + GetAbsolutePosition();
    const int32_t W = m_pScrollView->GetWidth();
    const int32_t H = m_pScrollView->GetHeight();
    Rect r(s.x + o.x, s.x + o.x + W - 1, s.y + o.y, s.y + o.y + H - 1);
    // A list that would reach below the display opens above the box instead.
    const Rect display = Native::GetLargestOverlapDisplayRect(r);
    if (r.bottom > display.bottom)
    {
        // The differences of inclusive edges are one short each, which the 2 makes up, so dy is
        // the list's height plus the box's. With an offset of 20, a 20 high box at screen row 500
        // and a 100 high list at 520-619, a display ending at 600 gives dy = 99 + 19 + 2 = 120 and
        // the list moves to 400-499, right above the box.
        const int32_t dy = (r.bottom - r.top) + (GetRect().bottom - GetRect().top) + 2;
        r.top -= dy;
        r.bottom -= dy;
    }
    return Native::ConstrainRectToDisplay(r);
}

void ComboBox::OpenPopup(const Point& pt, bool bByMouse)
{
    // A set m_pLoop means the loop of an earlier opening is still on the stack; a second one must
    // not nest inside it.
    if (!m_pPopup || m_pLoop || m_pPopup->IsOpen())
        return;
    const Size content = m_pPopup->GetContentSize();
    m_pPopup->SetSize(content.width, content.height);
    // Must precede PlacePopup, which reads the view's size. The list keeps its full height while
    // the view is capped: content 400 high under a limit of 300 gives a 300 high view that
    // scrolls.
    m_pScrollView->SetSize(content.width, std::min(content.height, GetMaxPopupHeight()));
    const Rect r = PlacePopup();
    m_pScrollView->SetContentSize(m_pPopup->GetContentSize());
    m_pPopup->SetHighlightedItem(m_selected);
    m_pPopup->SetOpen(true);

    Native::HostWindow* pHost = m_pHostWindow.get();
    if (pHost->GetNativeWindow())
        pHost->SetGeometry(r.left, r.top, r.Width(), r.Height());
    else
    {
        Native::WindowStyle style;
        style.bBorderless = true;
        style.bResizable = false;
        pHost->Create(nullptr, String("%1 Popup").Arg(GetName()), r, false, true, &style, true);
    }
    Frame* pPopupFrame = pHost->GetFrame();
    // The native window takes the keyboard first, so the list gets the focus at once rather
    // than as pending focus.
    pPopupFrame->ActivateNativeWindow();
    pPopupFrame->SetFocus(m_pPopup);
    m_pPopup->OnPopupOpened();
    pHost->ShowAndSelect(true, true);

    // With the capture on the box, the rest of the press arrives at the box's own OnMouseMove and
    // OnMouseUp, which translate it for the list. This is what makes press, drag and release one
    // gesture.
    if (bByMouse)
        GetFrame()->SetMouseCapture(this);
    // The opening point is kept for both ways of opening, for HasMouseMovedSinceOpen; the press
    // point exists only for a mouse opening, and without it OnMouseMove starts no drag.
    m_openingPoint = pt;
    m_pressPoint = bByMouse ? std::optional<Point>(pt) : std::nullopt;
    m_bDragArmed = false;
    m_bMovedSinceOpen = false;
    if (bByMouse)
        m_bPressed = true;
    Invalidate();

    // The loop: every event of the process is served from here until the list closes.
    const std::shared_ptr<LoopState> pState = std::make_shared<LoopState>();
    // The local pState and the copy held by the press filter keep the state alive when the box,
    // and m_pLoop with it, is destroyed in the loop. For the same reason the context and the list
    // are copied to locals.
    m_pLoop = pState;
    Context* pContext = GetFrame()->GetContext();
    ComboBoxPopup* pPopup = m_pPopup;
    Context::PressFilter previous = pContext->SetPressFilter([pState, pPopupFrame](Frame* pFrame, const Point&) {
        // Presses on the list's own window go to the list; any other ends it unseen.
        if (!pState->bAlive || pFrame == pPopupFrame)
            return false;
        pState->bPressedOutside = true;
        return true;
    });
    // Over the list's window and the box's: closing either ends the list.
    Platform::EventLoop::Instance().RunModal(
        [&] { return !pState->bAlive || pState->bPressedOutside || !pPopup->IsOpen(); },
        {Native::NativeWindowId(pHost->GetNativeWindow()), Native::NativeWindowId(GetFrame()->GetNativeWindow())});
    // Put back before the check below, so that the earlier filter returns whether or not the box
    // survived.
    pContext->SetPressFilter(std::move(previous));

    if (!pState->bAlive)
    {
        // A handler deleted the box: end the list without it; the host window goes with pState.
        if (pPopup->IsOpen())
        {
            pPopup->OnPopupClosed();
            pPopup->SetOpen(false);
        }
        return;
    }
    // From here the destructor no longer hands its host window to the loop state, and a handler
    // run below may open the list again.
    m_pLoop.reset();
    // Ended by a press elsewhere or by a request to quit (which stays for the enclosing loop).
    const bool bClosedByList = !pPopup->IsOpen();
    if (!bClosedByList)
        CloseAfterLoop();
    m_openingPoint.reset();
    m_pressPoint.reset();
    m_bDragArmed = false;
    // A handler of the choice that opened another window keeps the focus there.
    if (m_bReturnFocusOnClose && !(bClosedByList && pPopup->LeftFocusAway()))
    {
        GetFrame()->SetFocus(this);
        GetFrame()->ActivateNativeWindow();
    }
}

void ComboBox::CloseAfterLoop()
{
    m_pPopup->OnPopupClosed();
    m_pPopup->SetOpen(false);
    m_pHostWindow->DisposeNativeWindow();
}

std::optional<Point> ComboBox::ToPopupPoint(const Point& pt) const
{
    // Goes from the box's coordinates to the screen and from there to the list's. With the box at
    // screen (300, 200) and the list at (300, 220), the point (5, 30) becomes (305, 230) and then
    // (5, 10). A point outside the list's window gives no value.
    const Point screen = GetFrame()->GetScreenOrigin() + GetAbsolutePosition() + pt;
    if (!m_pHostWindow->GetStructureRect().Contains(screen))
        return std::nullopt;
    return screen - m_pHostWindow->GetFrame()->GetScreenOrigin() - m_pPopup->GetAbsolutePosition();
}

void ComboBox::MakeLabel(const String& strText)
{
    // Made under the box's parent, as a sibling, so showing, hiding and moving the box must be
    // passed on to it.
    m_pLabel = new Text(GetFrame(), GetParent(), String("%1 Label Text").Arg(GetName()), strText, FontRef(), 3);
}

// ---- Items

void ComboBox::AddItem(const String& strText, const checked_float& value)
{
    // Texts and values are parallel vectors: each change to one must be made to the other at the
    // same index, since the selected index is used on both.
    m_ItemTexts.push_back(strText);
    m_ItemValues.push_back(value);
}

void ComboBox::InsertItem(uint32_t uIndex, const String& strText, const checked_float& value)
{
    // An index equal to the count is allowed and appends.
    if (uIndex > GetItemCount())
        return;
    m_ItemTexts.insert(m_ItemTexts.begin() + uIndex, strText);
    m_ItemValues.insert(m_ItemValues.begin() + uIndex, value);
    // Keeps the selection on the same item: with item 2 selected, an insertion at 1 or 2 moves the
    // index to 3, one at 3 leaves it.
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
    // Removing the selected item deselects, so the box falls back to the free text. Removing an
    // earlier one only shifts the index: with 3 selected, removing 1 leaves 2, the same item, and
    // needs no repaint.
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
    // The free text survives this call, unlike Clear, and shows again because nothing is selected.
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
    // An index past the end is ignored, while an invalid one is accepted and deselects.
    if (index == m_selected || (index && index.uValue >= GetItemCount()))
        return;
    m_selected = index;
    Invalidate();
}

void ComboBox::slotSelectItem(uint32_t uIndex)
{
    SetSelectedIndex(checked_uint(uIndex));
    // A receiver may delete the box: nothing more is emitted or touched then.
    const std::shared_ptr<bool> pAlive = m_pAlive;
    // Marks the span in which the three signals go out. It is cleared only if the box survived
    // them, since the flag is a member.
    m_bEmittingUserChoice = true;
    // Emitted even when the chosen item was already selected, so receivers also hear of a repeated
    // choice.
    sigUserSelectedItemChanged();
    if (*pAlive)
        sigUserItemSelected(uIndex);
    if (*pAlive)
        sigUserFloatValueChanged();
    if (*pAlive)
        m_bEmittingUserChoice = false;
}

void ComboBox::slotUserReset()
{
    // Without a reset index, with one already selected or one beyond the present items, the
    // Option-click does nothing; otherwise it counts as a user choice with all its signals.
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
    // While an item is selected its text hides the free text, so the new one is only stored and
    // appears on deselection.
    if (!m_selected)
        Invalidate();
}

checked_float ComboBox::GetFloatValue() const
{
    // An item's own number wins over its text: an item "Low" with value 0.5 gives 0.5. Otherwise
    // the shown text is parsed, and the result is invalid when it is no number.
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
        // Compares exactly and returns the first item that matches by value or by text. An item
        // "10" carrying 0.5 is found for 0.5 and for 10 alike.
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
    // The text is set before deselecting, so the old free text never shows in between. With no
    // item selected, GetFloatValue later parses this formatted text, so digits lost in formatting
    // are lost to it too.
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
    // Keeps the spelling as given, unlike SetFloatValue, which formats the number: "7.50" stays
    // "7.50".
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
    // The label ends one gap before the box and is centred on its height, one row lower. A box at
    // left 200, top 50, 20 high, with a gap of 5 and a 60 x 14 label puts it at 200 - 5 - 60 = 135
    // and 50 + 1 + 3 = 54.
    m_pLabel->SetGeometry(box.left - m_iLabelGap - label.Width(), box.top + 1 + (box.Height() - label.Height()) / 2,
                          label.Width(), label.Height());
}

bool ComboBox::OnMouseDown(const Point& pt, uint32_t)
{
    // Option is read from the keyboard: the event's modifier word carries no Option bit.
    if (IsOptionKeyDown())
        sigAltClicked();
    else if (m_bEditable && GetEditRect().Contains(pt))
        EditAndTake();
    else if (GetItemCount() > 0)
        OpenPopup(pt, true);
    return true;
}

// ---- Editable mode

void ComboBox::SetEditable(bool bEditable)
{
    if (bEditable == m_bEditable)
        return;
    m_bEditable = bEditable;
    if (bEditable)
    {
        // A 0 ms repeating timer fires at every tick of the frame.
        if (!m_cursorTimer)
            m_cursorTimer = GetFrame()->StartTimer(this, 0, false);
        return;
    }
    if (m_cursorTimer)
    {
        GetFrame()->StopTimer(*m_cursorTimer);
        m_cursorTimer.reset();
    }
    // The timer no longer runs to do this, so a text cursor left over the edit area is taken back
    // here.
    ResetCursor();
}

void ComboBox::SetValueRange(float fMinimum, float fMaximum) noexcept
{
    m_fMinimum = fMinimum;
    m_fMaximum = fMaximum;
}

void ComboBox::OnTimer(uint32_t uTimerId)
{
    // The timer compares the pointer's position at each tick, so the cursor also changes back when
    // the pointer leaves the box and no move event reaches it.
    if (!m_cursorTimer || uTimerId != *m_cursorTimer || !m_bEditable || !GetFrame()->GetNativeWindow())
        return;
    if (GetEditRect().Contains(GetFrame()->GetMousePosition() - GetAbsolutePosition()))
        SetCursor(Cursor(Cursor::IBeam));
    else
        ResetCursor();
}

bool ComboBox::EditTextInPlace(String& strOut, const std::optional<String>& initial)
{
    // Without an initial text the field starts with the selected item's text, or empty when none
    // is selected; the free text is not used here, so EditAndTake passes GetText() itself.
    String strText = initial ? *initial : (m_selected ? m_ItemTexts[m_selected.uValue] : String());
    const Rect edit = GetEditRect();
    const Rect area = m_bEditable && !edit.IsEmpty() ? edit : Rect(0, GetWidth() - 1, 0, GetHeight() - 1);
    const Point centre = Point(area.left + area.Width() / 2, area.top + area.Height() / 2) + GetAbsolutePosition();
    // The field runs its own loop; whatever runs there may delete the box.
    const std::shared_ptr<bool> pAlive = m_pAlive;
    // The edit result is tested first, then whether the box lived through the field's loop. In
    // either failing case strOut stays untouched and no signal goes out.
    if (!Native::EditValueInPlace(GetFrame(), centre, strText, area.Width(), {}) || !*pAlive)
        return false;
    strOut = strText;
    sigRenamed(strText);
    return true;
}

void ComboBox::EditAndTake()
{
    const std::shared_ptr<bool> pAlive = m_pAlive;
    String strTyped;
    // The flag is checked again although EditTextInPlace did so, because the receivers of
    // sigRenamed run after its check.
    if (!EditTextInPlace(strTyped, GetText()) || !*pAlive)
        return;
    if (HasValueRange())
    {
        bool bOk = false;
        const float fValue = strTyped.ToFloat(&bOk);
        // NaN lies in no range and would be taken unclamped: it counts as no number.
        if (!bOk || std::isnan(fValue))
            return;
        // With a range of 0 to 10, "12" becomes 10 and "-3" becomes 0, both through
        // SetFloatValue's formatting, while "7.50" keeps its typed form unless an item matches the
        // number.
        if (fValue < m_fMinimum)
            SetFloatValue(m_fMinimum);
        else if (fValue > m_fMaximum)
            SetFloatValue(m_fMaximum);
        else
            SetValueText(strTyped);
        sigUserFloatValueChanged();
        return;
    }
    // Without a range the text need not be a number: an exact match selects the first such item,
    // anything else becomes the free text. This path emits no value signal; sigRenamed has already
    // gone out.
    const auto found = std::find(m_ItemTexts.begin(), m_ItemTexts.end(), strTyped);
    if (found != m_ItemTexts.end())
    {
        SetSelectedIndex(checked_uint(uint32_t(found - m_ItemTexts.begin())));
        return;
    }
    SetText(strTyped);
    SetSelectedIndex(checked_uint());
}

bool ComboBox::OnMouseMove(const Point& pt, uint32_t uModifiers)
{
    if (GetFrame()->GetMouseCapture() != this || !IsPopupOpen() || !m_pressPoint)
        return false;
    const std::optional<Point> q = ToPopupPoint(pt);
    if (!q)
        return true;
    const bool bOnList = q->x >= 0 && q->x < m_pPopup->GetWidth() && q->y >= 0 && q->y < m_pPopup->GetHeight();
    // A drag is armed only over the list and at least 3 away from the press. Until then a release
    // leaves the list open, so a plain click opens it and a second click can choose.
    if (bOnList && Distance(*m_pressPoint, pt) >= 3.0f)
        m_bDragArmed = m_bMovedSinceOpen = true;
    return m_pPopup->OnMouseMove(*q, uModifiers);
}

bool ComboBox::OnMouseUp(const Point& pt, uint32_t)
{
    if (GetFrame()->GetMouseCapture() != this)
        return false;
    if (m_bDragArmed && IsPopupOpen())
    {
        // The release chooses the item under it; where none lies, the list closes unchosen.
        const Point screen = GetFrame()->GetScreenOrigin() + GetAbsolutePosition() + pt;
        const std::shared_ptr<bool> pAlive = m_pAlive;
        // Converts like ToPopupPoint but without its bounds test, so that a release outside the
        // list's window still reaches the list.
        m_pPopup->ChooseItemAt(screen - m_pHostWindow->GetFrame()->GetScreenOrigin() - m_pPopup->GetAbsolutePosition());
        if (!*pAlive)
            return true;
    }
    m_bPressed = false;
    m_pressPoint.reset();
    m_bDragArmed = false;
    GetFrame()->ReleaseMouseCapture();
    Invalidate();
    return true;
}

bool ComboBox::OnKeyDown(uint32_t uKey, uint32_t, bool)
{
    if (uKey == Native::kKeyKeypadEnter)
    {
        if (GetItemCount() > 0)
            OpenPopup(GetFrame()->GetMousePosition() - GetAbsolutePosition(), false);
        return true;
    }
    const bool bNext = uKey == Native::kKeyDown || uKey == Native::kKeyRight;
    const bool bPrevious = uKey == Native::kKeyUp || uKey == Native::kKeyLeft;
    if (!bNext && !bPrevious)
        return false;
    const uint32_t n = GetItemCount();
    if (n == 0)
        return true;
    // Arrows wrap around: with 4 items, next from 3 is 4 % 4 = 0 and previous from 0 is (0 + 4 -
    // 1) % 4 = 3; adding n first keeps the unsigned value from going below zero. With nothing
    // selected either direction takes item 0, and a lone selected item emits nothing.
    uint32_t uTarget = 0;
    if (m_selected)
        uTarget = bNext ? (m_selected.uValue + 1) % n : (m_selected.uValue + n - 1) % n;
    if (!m_selected || uTarget != m_selected.uValue)
        slotSelectItem(uTarget);
    return true;
}
} // namespace UI
