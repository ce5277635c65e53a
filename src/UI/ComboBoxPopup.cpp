/*
 * Turns presses and keys on a combo box's list into a choice signal followed by closing the list.
 * The signal goes out while the list is still marked open and a handler may close it, so the
 * choosing paths test m_bOpen again before calling Close. Close runs the hook, clears the flag,
 * asks the host window to close and, if wanted, gives the focus back to the box.
 */
#include "UI/ComboBoxPopup.h"

#include "UI/ComboBox.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/KeyCodes.h"

namespace UI
{
ComboBoxPopup::ComboBoxPopup(Native::HostWindow* pHost, ComboBox* pBox)
    : Window(pHost->GetFrame(), nullptr, String("%1 Popup").Arg(pBox->GetName()))
    , m_pHost(pHost)
    , m_pBox(pBox)
{
}

void ComboBoxPopup::ChooseItemAt(const Point& pt)
{
    if (const checked_uint item = ItemAt(pt))
        sigSelectComboBoxItem(item.uValue);
    if (m_bOpen)
        Close(true);
}

void ComboBoxPopup::slotCloseHostWindow()
{
    if (m_bOpen)
        Close(m_pBox && !m_pBox->IsEmittingUserChoice());
}

void ComboBoxPopup::Close(bool bReturnFocus)
{
    OnPopupClosed();
    m_bOpen = false;
    m_bLeftFocusAway = !bReturnFocus;
    // The open flag is already clear here, so a slotCloseHostWindow call that results from closing
    // the host finds nothing to do and cannot run OnPopupClosed twice.
    m_pHost->slotPostClose();
    if (bReturnFocus && m_pBox && m_pBox->ReturnsFocusOnClose())
    {
        m_pBox->GetFrame()->SetFocus(m_pBox);
        m_pBox->GetFrame()->ActivateNativeWindow();
    }
}

bool ComboBoxPopup::OnMouseDown(const Point& pt, uint32_t)
{
    ChooseItemAt(pt);
    return true;
}

bool ComboBoxPopup::OnKeyDown(uint32_t uKey, uint32_t, bool)
{
    switch (uKey)
    {
    case Native::kKeyReturn:
    case Native::kKeyKeypadEnter:
        if (const checked_uint item = GetHighlightedItem())
            sigSelectComboBoxItem(item.uValue);
        // A handler of the choice may have closed the list already.
        if (m_bOpen)
            Close(true);
        return true;
    case Native::kKeyEscape:
        if (m_bOpen)
            Close(true);
        return true;
    case Native::kKeyUp:
    case Native::kKeyLeft:
    case Native::kKeyDown:
    case Native::kKeyRight:
        break;
    default:
        return false;
    }
    const uint32_t n = m_pBox ? m_pBox->GetItemCount() : 0;
    if (n == 0)
        return true;
    const bool bNext = uKey == Native::kKeyDown || uKey == Native::kKeyRight;
    const checked_uint h = GetHighlightedItem();
    uint32_t uTarget = 0;
    // With 5 items, Up from item 0 gives (0 + 5 - 1) % 5 = 4 and Down from item 4 gives 0; adding
    // n first keeps the unsigned value from going below zero. Without a valid highlight either
    // direction starts at item 0.
    if (h && h.uValue < n)
        uTarget = bNext ? (h.uValue + 1) % n : (h.uValue + n - 1) % n;
    if (!h || h.uValue != uTarget)
        SetHighlightedItem(checked_uint(uTarget));
    return true;
}

ComboBoxPopup* CreateCustomComboBoxPopup(Native::HostWindow* pHost, ComboBox* pBox)
{
    const CustomComboBoxPopupFactory pFactory = pBox->GetFrame()->GetContext()->m_pfnComboBoxPopupFactory;
    return pFactory ? pFactory(pHost, pBox) : nullptr;
}

void SetCustomComboBoxPopupFactory(Context* pContext, CustomComboBoxPopupFactory pFactory) noexcept
{
    pContext->m_pfnComboBoxPopupFactory = pFactory;
}
} // namespace UI
