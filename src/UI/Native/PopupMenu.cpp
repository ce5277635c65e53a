/*
 * Builds menus entry by entry, shows them and turns the user's choice back into an entry id. Every
 * adding method goes through InsertItem, which fixes an entry's command number and tells the menu
 * bar, if there is one, to renumber. Shortcuts are stored first and then translated by
 * ApplyItemShortcut into the character, modifiers and glyph the entry shows. Popup relies on Pick
 * to number the menu tree and find a (menu id, item) pair, on screen or through a script, and on
 * ChoiceOf to map that pair to the id.
 */
#include "UI/Native/PopupMenu.h"

#include "UI/Keyboard.h"
#include "UI/Native/MenuBar.h"
#include "UI/Native/MenuWindow.h"
#include "UI/Native/ModalScript.h"

namespace UI::Native
{
String PopupMenu::CleanText(const String& strText)
{
    std::string str(strText.GetCString());
    std::string::size_type uPos;
    // The search starts again at the front after each erase, so neighbouring ampersands go too:
    // "A&&B" becomes "A&B", then "AB".
    while ((uPos = str.find('&')) != std::string::npos)
        str.erase(uPos, 1);
    return String(str.c_str());
}

void PopupMenu::InsertItem(bool bSeparator, const String& strText, bool bChecked, Object* pTarget,
                           std::optional<uint32_t> slotArgument, const String& strSlot, uint32_t uModifierFlags,
                           uint32_t uKeyChar, const SharedPtr<PopupMenu>& submenu, std::optional<uint32_t> itemData,
                           std::optional<uint32_t> id)
{
    Item item;
    if (bSeparator)
    {
        // A separator keeps command number 0 and drops all other arguments, yet it still takes a
        // position that later default ids count.
        item.bSeparator = true;
        m_items.push_back(item);
        Renumber();
        return;
    }
    item.strText = CleanText(strText);
    // The size is read before the entry is appended, so it equals the entry's own position: the
    // third entry gets 2 + 1 = 3. The added one keeps id 0 apart from command number 0, which
    // ChoiceOf treats as no command.
    item.uCommand = id ? *id + 1 : uint32_t(m_items.size()) + 1;
    item.pTarget = pTarget;
    item.slotArgument = slotArgument;
    item.strSlot = strSlot;
    item.uModifierFlags = uModifierFlags;
    item.uKeyChar = uKeyChar;
    item.submenu = submenu;
    item.itemData = itemData;
    // The link upwards is a plain pointer, while the entry's SharedPtr owns downwards, so parent
    // and submenu don't keep each other alive. A submenu added to a second menu points to the
    // later one.
    if (submenu)
        submenu->m_pParent = this;
    if (uKeyChar != 0)
    {
        item.uCommandChar = uKeyChar & 0xFFFF;
        item.uMenuModifiers = 0;
        if (uModifierFlags & kShortcutShift)
            item.uMenuModifiers |= kMenuShift;
        if (uModifierFlags & kShortcutOption)
            item.uMenuModifiers |= kMenuOption;
        if (uModifierFlags & kShortcutControl)
            item.uMenuModifiers |= kMenuControl;
        // The Command bit is inverted here: the menu modifier records its absence. Flags 0x30
        // (Shift and Command) give 0x01, while 0x08 (Control alone) gives 0x04 | 0x08 = 0x0C.
        if (!(uModifierFlags & kShortcutCommand))
            item.uMenuModifiers |= kMenuNoCommand;
    }
    item.bChecked = bChecked;
    m_items.push_back(item);
    // Comes after the append, so that the bar's numbering covers the new entry and replaces the
    // number set above.
    Renumber();
}

void PopupMenu::AddItem(const String& strText, bool bChecked, std::optional<uint32_t> itemData,
                        std::optional<uint32_t> id)
{
    InsertItem(false, strText, bChecked, nullptr, std::nullopt, String(), 0, 0, SharedPtr<PopupMenu>(), itemData, id);
}

void PopupMenu::AddSeparator()
{
    InsertItem(true, String(), false, nullptr, std::nullopt, String(), 0, 0, SharedPtr<PopupMenu>(), std::nullopt,
               std::nullopt);
}

void PopupMenu::AddSubmenu(const String& strText, const SharedPtr<PopupMenu>& submenu, std::optional<uint32_t> id)
{
    InsertItem(false, strText, false, nullptr, std::nullopt, String(), 0, 0, submenu, std::nullopt, id);
}

void PopupMenu::Clear()
{
    // Taken out first: a submenu that goes with its last entry must not find itself in
    // a half-cleared list.
    std::vector<Item> items;
    items.swap(m_items);
    // Popping from the back fixes the order of destruction, last entry first; the vector's own
    // destructor would leave that order to the library.
    while (!items.empty())
        items.pop_back();
    Renumber();
}

void PopupMenu::Renumber()
{
    // Without a menu bar the entries keep the numbers InsertItem gave them.
    if (m_pMenuBar)
        m_pMenuBar->RenumberCommandIds();
}

void PopupMenu::SetItemText(uint32_t uIndex, const String& strText)
{
    if (Item* pItem = ItemAt(uIndex))
        pItem->strText = CleanText(strText);
}

void PopupMenu::SetItemEnabled(uint32_t uIndex, bool bEnabled)
{
    if (Item* pItem = ItemAt(uIndex))
        pItem->bEnabled = bEnabled;
}

void PopupMenu::SetItemChecked(uint32_t uIndex, bool bChecked)
{
    if (Item* pItem = ItemAt(uIndex))
        pItem->bChecked = bChecked;
}

void PopupMenu::SetItemShortcut(uint32_t uIndex, bool bControl, bool bShift, bool bOption, bool bCommand, uint16_t uKey,
                                const String& strText)
{
    Item* pItem = ItemAt(uIndex);
    if (!pItem)
        return;
    pItem->bShortcutControl = bControl;
    pItem->bShortcutShift = bShift;
    pItem->bShortcutOption = bOption;
    pItem->bShortcutCommand = bCommand;
    pItem->uShortcutKey = uKey;
    pItem->bHasShortcut = true;
    pItem->strShortcutText = strText;
    // Reads the fields just stored, so it must come after them.
    ApplyItemShortcut(uIndex);
}

void PopupMenu::ClearItemShortcut(uint32_t uIndex)
{
    Item* pItem = ItemAt(uIndex);
    if (!pItem)
        return;
    pItem->bShortcutControl = pItem->bShortcutShift = pItem->bShortcutOption = pItem->bShortcutCommand = false;
    pItem->uShortcutKey = 0;
    pItem->bHasShortcut = false;
    pItem->strShortcutText = String();
    ApplyItemShortcut(uIndex);
}

// Works from the stored virtual-key fields alone and overwrites the command character that
// InsertItem may have derived from its uKeyChar.
void PopupMenu::ApplyItemShortcut(uint32_t uIndex)
{
    Item* pItem = ItemAt(uIndex);
    if (!pItem)
        return;
    if (!pItem->bHasShortcut)
    {
        pItem->uCommandChar = 0;
        return;
    }
    const uint16_t uChar = UI::VirtualKeyToMenuKeyChar(pItem->uShortcutKey);
    // A key with no menu character of its own falls back to its key code, so uCommandChar stays
    // non-zero for any non-zero key.
    pItem->uCommandChar = uChar != 0 ? uChar : pItem->uShortcutKey;
    pItem->uMenuModifiers = 0;
    if (pItem->bShortcutShift)
        pItem->uMenuModifiers |= kMenuShift;
    if (pItem->bShortcutOption)
        pItem->uMenuModifiers |= kMenuOption;
    if (pItem->bShortcutControl)
        pItem->uMenuModifiers |= kMenuControl;
    if (!pItem->bShortcutCommand)
        pItem->uMenuModifiers |= kMenuNoCommand;
    // Key 113 gives glyph 0x70, which MenuGlyphText draws as "F2"; a key without a glyph gets 0,
    // and then the character is shown.
    pItem->uGlyph = KeyToMenuGlyph(pItem->uShortcutKey).value_or(0);
}

SharedPtr<PopupMenu> PopupMenu::GetItemSubmenu(uint32_t uIndex) const
{
    return uIndex < m_items.size() ? m_items[uIndex].submenu : SharedPtr<PopupMenu>();
}

std::optional<uint32_t> PopupMenu::GetItemData(uint32_t uIndex) const
{
    // An empty answer means either that the index is out of range or that the entry has no data.
    return uIndex < m_items.size() ? m_items[uIndex].itemData : std::nullopt;
}

void PopupMenu::SetItemData(uint32_t uIndex, std::optional<uint32_t> itemData)
{
    if (Item* pItem = ItemAt(uIndex))
        pItem->itemData = itemData;
}

// Each submenu takes a run of ids and hands back the next free one. Starting at 1, a menu with
// submenus A (holding one submenu B) and C gets 1, A 2, B 3 and C 4, and the call returns 5.
int16_t PopupMenu::AssignMenuIds(int16_t iNext)
{
    m_iMenuId = iNext++;
    m_bMenuIdSet = true;
    for (Item& item : m_items)
    {
        if (item.submenu)
            iNext = item.submenu->AssignMenuIds(iNext);
    }
    return iNext;
}

const PopupMenu* PopupMenu::FindMenuById(int16_t iMenuId) const
{
    // The flag is needed because m_iMenuId starts as 1: a menu never numbered would otherwise
    // match a search for id 1.
    if (m_bMenuIdSet && m_iMenuId == iMenuId)
        return this;
    for (const Item& item : m_items)
    {
        if (!item.submenu)
            continue;
        if (const PopupMenu* pFound = item.submenu->FindMenuById(iMenuId))
            return pFound;
    }
    return nullptr;
}

PopupMenu::Choice PopupMenu::ChoiceOf(int16_t iMenuId, uint32_t uItem) const
{
    const PopupMenu* pMenu = FindMenuById(iMenuId);
    // Items count from 1, so 0 names no entry and the item equal to the size is the last valid
    // one.
    if (!pMenu || uItem == 0 || uItem > pMenu->m_items.size())
        return {};
    const Item& item = pMenu->m_items[uItem - 1];
    if (item.bSeparator || item.uCommand == 0)
        return {};
    // Undoes the one added by InsertItem, so an entry inserted with id 7 and command number 8
    // reports 7 again, unless a menu bar has renumbered it.
    return {true, item.uCommand - 1};
}

namespace
{
// The entries a script may choose, as "Parent/Entry" paths; with them the (menu id, item).
void CollectChoices(const PopupMenu& menu, const String& strPrefix, std::vector<String>& paths,
                    std::vector<std::pair<int16_t, uint32_t>>& places)
{
    // Both output vectors grow in step, so a path and its place share an index; Pick depends on
    // this.
    const std::vector<PopupMenu::Item>& items = menu.GetItems();
    for (uint32_t u = 0; u < items.size(); ++u)
    {
        const PopupMenu::Item& item = items[u];
        if (item.bSeparator)
            continue;
        const String strPath = strPrefix.IsEmpty() ? item.strText : String("%1/%2").Arg(strPrefix).Arg(item.strText);
        // An entry that opens a submenu is no choice itself; its text only becomes the prefix, as
        // in "File/Open".
        if (item.submenu)
        {
            CollectChoices(*item.submenu, strPath, paths, places);
            continue;
        }
        if (!item.bEnabled)
            continue;
        paths.push_back(strPath);
        // The item number counts separators and disabled entries too, since ChoiceOf indexes the
        // full entry list with it.
        places.emplace_back(menu.GetMenuId(), u + 1);
    }
}
} // namespace

std::optional<MenuPick> PopupMenu::Pick(const Point& globalPoint)
{
    // Numbered afresh on every call, because entries and submenus may have changed since the last
    // one; both the screen path and the script path identify menus by these ids.
    AssignMenuIds(1);
    ModalScript* pScript = ModalScript::GetActive();
    if (!pScript)
        return ShowMenuOnScreen(*this, globalPoint);
    ModalQuestion question{ModalKind::Menu, m_strTitle, {}};
    std::vector<std::pair<int16_t, uint32_t>> places;
    CollectChoices(*this, String(), question.choices, places);
    const ModalAnswer answer = pScript->Answer(question);
    if (answer.eGesture != ModalAnswer::Gesture::Choose)
        return std::nullopt;
    // When two entries have the same path, the first in depth-first order is picked. A text that
    // matches no path ends as no pick.
    for (size_t u = 0; u < places.size(); ++u)
    {
        if (question.choices[u] == answer.strText)
            return MenuPick{FindMenuById(places[u].first), places[u].first, places[u].second};
    }
    return std::nullopt;
}

PopupMenu::Choice PopupMenu::Popup(const Point& globalPoint)
{
    const std::optional<MenuPick> pick = Pick(globalPoint);
    if (!pick)
        return {};
    // The ids assigned inside Pick still stand here, so the lookup starts from this same root
    // menu.
    return ChoiceOf(pick->iMenuId, pick->uItem);
}

// The glyph values must stay in step with MenuGlyphText, which turns them back into words.
std::optional<uint8_t> KeyToMenuGlyph(uint32_t uKey) noexcept
{
    switch (uKey)
    {
    case 8:
        return 0x17;
    case 9:
        return 0x02;
    case 13:
        return 0x0B;
    case 27:
        return 0x1B;
    case 32:
        return 0x09;
    case 33:
        return 0x62;
    case 34:
        return 0x6B;
    case 37:
        return 0x64;
    case 38:
        return 0x68;
    case 39:
        return 0x65;
    case 40:
        return 0x6A;
    case 46:
        return 0x0A;
    case 124:
        return 0x87;
    case 125:
        return 0x88;
    case 126:
        return 0x89;
    case 4096:
        return 0x04;
    default:
        break;
    }
    // Keys 112 to 123 map to the unbroken run 0x6F to 0x7A. Keys 124 to 126 have their own cases
    // above because their glyphs start at 0x87 instead of continuing at 0x7B.
    if (uKey >= 112 && uKey <= 123)
        return uint8_t(0x6F + (uKey - 112));
    return std::nullopt;
}

String MenuGlyphText(uint8_t uGlyph)
{
    switch (uGlyph)
    {
    case 0x17:
        return "Backspace";
    case 0x02:
        return "Tab";
    case 0x0B:
        return "Return";
    case 0x1B:
        return "Esc";
    case 0x09:
        return "Space";
    case 0x62:
        return "PgUp";
    case 0x6B:
        return "PgDn";
    case 0x64:
        return "Left";
    case 0x68:
        return "Up";
    case 0x65:
        return "Right";
    case 0x6A:
        return "Down";
    case 0x0A:
        return "Del";
    case 0x87:
        return "F13";
    case 0x88:
        return "F14";
    case 0x89:
        return "F15";
    case 0x04:
        return "Enter";
    default:
        break;
    }
    if (uGlyph >= 0x6F && uGlyph <= 0x7A)
        return String("F%1").Arg(uint32_t(uGlyph - 0x6F + 1));
    return String();
}
} // namespace UI::Native
