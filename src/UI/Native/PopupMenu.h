#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "UI/Native/MenuWindow.h"
#include "UI/Point.h"
#include "Util/SharedPtr.h"
#include "Util/String.h"

class Object;

namespace UI::Native
{
class MenuBar;

// One menu: its entries, their submenus, and what the menu looks like on screen (texts,
// check marks, enabled states, shortcut characters and glyphs). It is popped up as a
// context menu at a point of the screen (Popup reports the chosen entry's id), or installed
// in a host window's menu bar (MenuBar), which numbers the entries of all its menus and
// calls the slot an entry names when the user chooses it.
//
// Ids: an entry inserted with an id keeps id + 1 as its command number, one inserted without
// takes its 0-based position at insertion + 1 (a separator counts as a position); Popup
// reports command number - 1. A menu bar overwrites the command numbers of its menus'
// entries with bar-wide numbers (MenuBar).
//
// Menus are shared through SharedPtr (a submenu lives as long as an entry refers to it).
// Every index is a 0-based entry position; an index beyond the entries does nothing, and
// getters then answer an empty value. UI thread only.
class PopupMenu
{
public:
    // Shortcut modifier flags of InsertItem: the modifier word's bits and 0x40 for Option.
    enum ShortcutFlag : uint32_t
    {
        kShortcutControl = 0x08,
        kShortcutShift = 0x10,
        kShortcutCommand = 0x20,
        kShortcutOption = 0x40,
    };
    // The modifier set an entry's command character is shown and matched with.
    enum MenuModifier : uint32_t
    {
        kMenuShift = 0x01,
        kMenuOption = 0x02,
        kMenuControl = 0x04,
        kMenuNoCommand = 0x08, // the Command key is not part of the shortcut
    };

    struct Item
    {
        bool bSeparator = false;
        uint32_t uCommand = 0;
        String strText;
        Object* pTarget = nullptr;
        std::optional<uint32_t> slotArgument;
        String strSlot;
        uint32_t uModifierFlags = 0;
        uint32_t uKeyChar = 0;
        SharedPtr<PopupMenu> submenu;
        std::optional<uint32_t> itemData;
        // The virtual-key shortcut of SetItemShortcut.
        bool bShortcutControl = false;
        bool bShortcutShift = false;
        bool bShortcutOption = false;
        bool bShortcutCommand = false;
        uint16_t uShortcutKey = 0;
        bool bHasShortcut = false;
        String strShortcutText;
        // What the entry shows.
        bool bEnabled = true;
        bool bChecked = false;
        uint32_t uCommandChar = 0; // 0: no shortcut shown
        uint32_t uMenuModifiers = kMenuNoCommand;
        uint8_t uGlyph = 0; // 0: the character is shown
    };

    // The result of Popup.
    struct Choice
    {
        bool bChosen = false;
        uint32_t uId = 0;
        bool operator==(const Choice&) const noexcept = default;
    };

    PopupMenu() = default;
    ~PopupMenu() = default;
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Every "&" removed: "Save &As..." is "Save As...", "&&" is empty.
    static String CleanText(const String& strText);

    void InsertItem(bool bSeparator, const String& strText, bool bChecked, Object* pTarget,
                    std::optional<uint32_t> slotArgument, const String& strSlot, uint32_t uModifierFlags,
                    uint32_t uKeyChar, const SharedPtr<PopupMenu>& submenu, std::optional<uint32_t> itemData,
                    std::optional<uint32_t> id);
    void AddItem(const String& strText, bool bChecked = false, std::optional<uint32_t> itemData = std::nullopt,
                 std::optional<uint32_t> id = std::nullopt);
    void AddSeparator();
    void AddSubmenu(const String& strText, const SharedPtr<PopupMenu>& submenu,
                    std::optional<uint32_t> id = std::nullopt);
    // Removes every entry; renumbers the owning bar.
    void Clear();

    void SetItemText(uint32_t uIndex, const String& strText);
    void SetItemEnabled(uint32_t uIndex, bool bEnabled);
    void SetItemChecked(uint32_t uIndex, bool bChecked);
    void SetItemShortcut(uint32_t uIndex, bool bControl, bool bShift, bool bOption, bool bCommand, uint16_t uKey,
                         const String& strText);
    void ClearItemShortcut(uint32_t uIndex);
    // Shows the stored virtual-key shortcut (or none): its menu character, modifiers, glyph.
    void ApplyItemShortcut(uint32_t uIndex);
    SharedPtr<PopupMenu> GetItemSubmenu(uint32_t uIndex) const;
    std::optional<uint32_t> GetItemData(uint32_t uIndex) const;
    void SetItemData(uint32_t uIndex, std::optional<uint32_t> itemData);

    // Shows the menu as a context menu with its top-left corner at the global point (moved
    // to stay on the screen) and waits for a choice: {true, id} of the chosen entry (for an
    // entry of a submenu its own id), {false, 0} when the menu was dismissed (Escape, a
    // click outside), could not be shown, or the choice matches no entry. Under a
    // ModalScript the script chooses instead.
    Choice Popup(const Point& globalPoint);
    // The same, answering the chosen entry itself (what the menu bar's strip uses).
    std::optional<MenuPick> Pick(const Point& globalPoint);

    // ---- What the menu bar and the menu's window read

    const std::vector<Item>& GetItems() const noexcept { return m_items; }
    uint32_t GetItemCount() const noexcept { return uint32_t(m_items.size()); }
    const String& GetTitle() const noexcept { return m_strTitle; }
    int16_t GetMenuId() const noexcept { return m_iMenuId; }
    bool HasMenuId() const noexcept { return m_bMenuIdSet; }
    PopupMenu* GetParentMenu() const noexcept { return m_pParent; }
    MenuBar* GetMenuBar() const noexcept { return m_pMenuBar; }
    bool IsInMenuBar() const noexcept { return m_bInMenuBar; }

    // The menu of the id that Popup assigned (this one or a submenu, depth first), or null.
    const PopupMenu* FindMenuById(int16_t iMenuId) const;
    // The {true, command - 1} of entry uItem (1-based) of the menu with that id; {false, 0}
    // when there is none, it is a separator or its command number is 0.
    Choice ChoiceOf(int16_t iMenuId, uint32_t uItem) const;
    // Numbers this menu and its submenus depth first from iNext on; answers the next free id.
    int16_t AssignMenuIds(int16_t iNext);

    // Depth first, an entry before its submenu: true when fn answered true for an entry.
    template <class Fn>
    bool VisitItems(Fn&& fn)
    {
        for (Item& item : m_items)
        {
            if (fn(item))
                return true;
            if (item.submenu && item.submenu->VisitItems(fn))
                return true;
        }
        return false;
    }

private:
    friend class MenuBar;

    Item* ItemAt(uint32_t uIndex) noexcept { return uIndex < m_items.size() ? &m_items[uIndex] : nullptr; }
    void Renumber();

    std::vector<Item> m_items;
    bool m_bInMenuBar = true;
    MenuBar* m_pMenuBar = nullptr;
    PopupMenu* m_pParent = nullptr;
    String m_strTitle;
    int16_t m_iMenuId = 1;
    bool m_bMenuIdSet = false;
};

// The glyph a menu shows for a program key code (Backspace, Tab, Return, Escape, Space,
// Page Up and Down, the arrows, Delete, F1 to F15, keypad Enter); none for other codes.
std::optional<uint8_t> KeyToMenuGlyph(uint32_t uKey) noexcept;
// The short text the menus draw for a glyph ("F2", "Esc", "Return", "Left"...).
String MenuGlyphText(uint8_t uGlyph);
} // namespace UI::Native
