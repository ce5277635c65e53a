#include "UI/Dialog/Base.h"

#include "UI/Frame.h"
#include "UI/Native/KeyCodes.h"

namespace UI::Dialog
{
Base::Base(Frame* pFrame, Window* pParent, const String& strName, bool bModal)
    : Window(pFrame, pParent, strName), m_bModal(bModal)
{
    Hide();
}

bool Base::HandleDialogKey(uint32_t uKey, uint32_t, bool)
{
    if (uKey != Native::kKeyEscape)
        return false;
    const Window* pFocus = GetFrame()->GetFocusWindow();
    if (pFocus && pFocus->WantsEscapeKey())
        return false;
    HideDialog(false);
    return true;
}

void Base::HideDialog(bool bAccepted)
{
    m_bAccepted = bAccepted;
    m_eState = Hidden;
    GetFrame()->ClearActiveDialog(this);
    Hide();
}

void Base::slotShowDialog()
{
    m_eState = Shown;
    Show();
    GetFrame()->SetActiveDialog(this);
}
} // namespace UI::Dialog
