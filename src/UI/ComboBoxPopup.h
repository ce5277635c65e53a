#pragma once

#include "UI/Size.h"
#include "UI/Window.h"
#include "Util/checked_uint.h"

namespace UI
{
class ComboBox;
namespace Native
{
class HostWindow;
}

// The list window of a ComboBox, shown in the box's popup host window inside its scroll
// view while the box is open. A subclass draws the items and answers the list's size, its
// place next to the box, the item under a point and the highlighted item. This base turns
// presses and keys into choices: sigSelectComboBoxItem(index) for a chosen item (the box
// emits its user signals from it while the list is still open), then the list closes. A
// press anywhere on the list, Escape, Return and Enter close it; so does the host window's
// deactivation or loss of the keyboard focus (slotCloseHostWindow). UI thread only.
class ComboBoxPopup : public Window
{
    TAMBORO_OBJECT(UI::ComboBoxPopup, UI::Window, SIGNALS((sigSelectComboBoxItem, (uint, uIndex))),
                   SLOTS((slotCloseHostWindow)))

public:
    // A top-level window of the host window's frame, named "<box name> Popup".
    ComboBoxPopup(Native::HostWindow* pHost, ComboBox* pBox);

    // The whole list window's size; asked several times at each opening, the same each time.
    virtual Size GetContentSize() = 0;
    // Where the visible list's top-left corner goes, relative to the box's top-left corner.
    virtual Point GetPopupOffset() = 0;
    virtual checked_uint GetHighlightedItem() const { return checked_uint(); }
    // A list that keeps a highlight stores it and repaints; the base keeps none.
    virtual void SetHighlightedItem(const checked_uint& /*item*/) {}
    // The item under a point of the list window; none over margins, arrows and outside.
    virtual checked_uint ItemAt(const Point& pt) const = 0;
    // After the host window got its place and this list the keyboard focus, before the host
    // window comes to the front.
    virtual void OnPopupOpened() {}
    // Once at every close, whichever way, before the open flag clears.
    virtual void OnPopupClosed() {}

    // Chooses the item under pt (when there is one), then closes an open list.
    void ChooseItemAt(const Point& pt);
    // Closes an open list without a choice; the focus goes back to the box unless the box is
    // emitting a user choice (whose handler may have opened another window).
    void slotCloseHostWindow();

    bool IsOpen() const noexcept { return m_bOpen; }
    // The box sets it when it opens the list, and clears it when its loop ended otherwise.
    void SetOpen(bool bOpen) noexcept { m_bOpen = bOpen; }
    // Whether the last close left the focus where a handler of the choice had put it.
    bool LeftFocusAway() const noexcept { return m_bLeftFocusAway; }
    // Null once the box is gone (a handler inside the list's loop may delete it).
    ComboBox* GetComboBox() const noexcept { return m_pBox; }
    void DetachComboBox() noexcept { m_pBox = nullptr; }
    Native::HostWindow* GetHostWindow() const noexcept { return m_pHost; }

    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnKeyDown(uint32_t uKey, uint32_t uModifiers, bool bRepeat) override;

private:
    void Close(bool bReturnFocus);

    Native::HostWindow* m_pHost;
    ComboBox* m_pBox;
    bool m_bOpen = false;
    bool m_bLeftFocusAway = false;
};

// Makes the list window of a combo box in the box's popup host window; the box calls it from
// its constructor and takes a window it gets as SetPopup does. Null leaves the box without a
// list until SetPopup, which is the plug-in's answer: its boxes attach their own lists.
using CustomComboBoxPopupFactory = ComboBoxPopup* (*)(Native::HostWindow* pHost, ComboBox* pBox);
ComboBoxPopup* CreateCustomComboBoxPopup(Native::HostWindow* pHost, ComboBox* pBox);
// Replaces the factory of the context's combo boxes (null brings back the answer null).
void SetCustomComboBoxPopupFactory(Context* pContext, CustomComboBoxPopupFactory pFactory) noexcept;
} // namespace UI
