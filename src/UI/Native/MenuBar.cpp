/*
 * Keeps a window's menus, numbers their entries and turns a command number or a key press into a
 * slot call. Installing a menu records it, creates the strip if needed and renumbers. FindShortcut
 * only yields a number; passing that to HandleCommand makes the call, with bindings consulted
 * before entries. Numbers change whenever the bar is renumbered, so one obtained earlier may then
 * name another entry.
 */
#include "UI/Native/MenuBar.h"

#include "UI/Keyboard.h"
#include "UI/Native/MenuBarStrip.h"
#include "UI/Native/ModalScript.h"
#include "UI/Native/WindowSystem.h"
#include "object/ObjectInvokeImpl.h"

namespace UI::Native
{
MenuBar::MenuBar(Frame* pFrame) : m_pFrame(pFrame) {}

MenuBar::~MenuBar()
{
    delete m_pStrip; // its destructor forgets it here
    for (const SharedPtr<PopupMenu>& menu : m_menus)
    {
        // Menus are shared and can outlive the bar, so their back pointer is cleared, but only if
        // it still names this bar: installing the menu in another one overwrites it.
        if (menu->m_pMenuBar == this)
            menu->m_pMenuBar = nullptr;
    }
}

void MenuBar::InstallMenu(const String& strTitle, const SharedPtr<PopupMenu>& menu, bool bInsert)
{
    if (!menu)
        return;
    menu->m_strTitle = PopupMenu::CleanText(strTitle);
    // Taken before the push, so ids count from 1 and GetMenu(id - 1) returns the menu.
    menu->m_iMenuId = int16_t(m_menus.size() + 1);
    menu->m_bInMenuBar = bInsert;
    menu->m_pMenuBar = this;
    m_menus.push_back(menu);
    // The menu is already in m_menus when the strip is built, and later menus reuse that strip.
    if (bInsert && m_pFrame && !m_pStrip)
        m_pStrip = new MenuBarStrip(m_pFrame, this);
    RenumberCommandIds();
}

SharedPtr<PopupMenu> MenuBar::GetMenu(uint32_t uIndex) const
{
    return uIndex < m_menus.size() ? m_menus[uIndex] : SharedPtr<PopupMenu>();
}

void MenuBar::BindCommand(uint32_t uCommandId, Object* pTarget, std::optional<uint32_t> argument, const String& strSlot)
{
    // Replaces an earlier binding of the same number. The target is held as a plain pointer, so it
    // must outlive the binding; a null one makes HandleCommand swallow the command.
    m_bindings[uCommandId] = Binding{pTarget, argument, strSlot};
}

void MenuBar::RenumberCommandIds()
{
    // Starts at 1 because FindShortcut returns 0 for "none".
    uint32_t uCounter = 1;
    for (const SharedPtr<PopupMenu>& menu : m_menus)
    {
        // Menus outside the bar keep the numbers they have and use none up.
        if (!menu->m_bInMenuBar)
            continue;
        menu->VisitItems([&](PopupMenu::Item& item) {
            if (!item.bSeparator)
                item.uCommand = uCounter++;
            return false;
        });
    }
    if (m_pStrip)
        m_pStrip->OnMenusChanged();
}

void MenuBar::Invoke(Object* pTarget, const std::optional<uint32_t>& argument, const String& strSlot)
{
    // A target without the slot, or with other parameters, is not called.
    if (argument)
        Util::ObjectInvokeImpl::Invoke(pTarget, strSlot.GetCString(), *argument);
    else
        Util::ObjectInvokeImpl::Invoke(pTarget, strSlot.GetCString());
}

bool MenuBar::HandleCommand(uint32_t uCommandId)
{
    if (const auto it = m_bindings.find(uCommandId); it != m_bindings.end())
    {
        // Copied because the slot may rebind this very command while it runs.
        const Binding binding = it->second;
        if (binding.pTarget)
            Invoke(binding.pTarget, binding.argument, binding.strSlot);
        return true;
    }
    // The slot is called after the search, with copies: it may change the menus.
    const std::vector<SharedPtr<PopupMenu>> menus = m_menus;
    for (const SharedPtr<PopupMenu>& menu : menus)
    {
        std::optional<PopupMenu::Item> found;
        menu->VisitItems([&](PopupMenu::Item& item) {
            if (item.bSeparator || item.uCommand != uCommandId)
                return false;
            found = item;
            return true;
        });
        if (!found)
            continue;
        if (found->pTarget)
            Invoke(found->pTarget, found->slotArgument, found->strSlot);
        return true;
    }
    return false;
}

uint32_t MenuBar::FindShortcut(uint32_t uKey, uint32_t uModifiers) const
{
    if (uKey == 0)
        return 0;
    // On Linux the Control key does what the Command key does on the design's platform: a
    // shortcut with either wants Control (or Super, the Command key of this system).
    const bool bPrimary = (uModifiers & (kModControl | kModCommand)) != 0;
    const bool bShift = (uModifiers & kModShift) != 0;
    const bool bOption = (uModifiers & kModalOptionBit) != 0;
    const uint16_t uKeyChar = UI::VirtualKeyToMenuKeyChar(uKey);
    uint32_t uFound = 0;
    for (const SharedPtr<PopupMenu>& menu : m_menus)
    {
        menu->VisitItems([&](PopupMenu::Item& item) {
            // A virtual-key shortcut also needs a nonzero uCommandChar, or the entry is passed
            // over here. Disabled entries are skipped, so a later enabled one with the same
            // shortcut can match.
            if (item.bSeparator || !item.bEnabled || item.uCommandChar == 0 || item.submenu)
                return false;
            // Command characters are matched regardless of case: 'o' and 'O' name the key O.
            const uint32_t uItemChar =
                item.uCommandChar >= 'a' && item.uCommandChar <= 'z' ? item.uCommandChar - 32 : item.uCommandChar;
            const bool bKeyMatches =
                item.bHasShortcut ? item.uShortcutKey == uKey : (uKeyChar != 0 && uItemChar == uKeyChar);
            if (!bKeyMatches)
                return false;
            const uint32_t m = item.uMenuModifiers;
            // An entry wants the primary key unless kMenuNoCommand is set without kMenuControl.
            // All three modifiers must agree exactly: 'o' with no modifier flags answers Control+O
            // but neither O alone nor Control+Shift+O.
            const bool bWantsPrimary = (m & PopupMenu::kMenuControl) || !(m & PopupMenu::kMenuNoCommand);
            if (bWantsPrimary != bPrimary || ((m & PopupMenu::kMenuShift) != 0) != bShift ||
                ((m & PopupMenu::kMenuOption) != 0) != bOption)
                return false;
            uFound = item.uCommand;
            return true;
        });
        // A matching entry whose command number is 0 does not count, and the search moves on to
        // the next menu.
        if (uFound)
            return uFound;
    }
    return 0;
}
} // namespace UI::Native
