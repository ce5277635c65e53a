#pragma once

#include <cstdint>

#include "UI/Window.h"

namespace UI::Dialog
{
// STAND-IN until the widgets bring dialogs: what the frame uses of a dialog. A dialog is a
// window with a state (hidden, appearing, shown, disappearing) and a modal flag; while it is
// the frame's active dialog it takes key presses before the focus window, a modal one takes
// every mouse event, and while it appears or disappears it blocks input.
class Base : public Window
{
    TAMBORO_OBJECT(UI::Dialog::Base, UI::Window)

public:
    enum State : int32_t
    {
        Hidden = 0,
        Appearing = 1,
        Shown = 2,
        Disappearing = 3,
    };

    Base(Frame* pFrame, Window* pParent, const String& strName, bool bModal);

    State GetDialogState() const noexcept { return m_eState; }
    void SetDialogState(State eState) noexcept { m_eState = eState; }
    bool IsModal() const noexcept { return m_bModal; }

    // Escape rejects the dialog unless the frame's focus window wants Escape.
    virtual bool HandleDialogKey(uint32_t uKey, uint32_t uModifiers, bool bRepeat);
    virtual bool HandleDialogKeyUp(uint32_t /*uKey*/, uint32_t /*uModifiers*/) { return false; }
    // Hides the dialog (bAccepted tells how it ended).
    void HideDialog(bool bAccepted);
    void slotShowDialog();
    bool WasAccepted() const noexcept { return m_bAccepted; }

private:
    State m_eState = Hidden;
    bool m_bModal;
    bool m_bAccepted = false;
};
} // namespace UI::Dialog
