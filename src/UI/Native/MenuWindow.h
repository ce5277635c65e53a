#pragma once

#include <cstdint>
#include <optional>

#include "UI/Point.h"
#include "UI/Rect.h"

namespace UI::Native
{
class PopupMenu;

// The entry the user chose on screen: entry uItem (1-based) of pMenu, whose Popup id was
// iMenuId.
struct MenuPick
{
    const PopupMenu* pMenu = nullptr;
    int16_t iMenuId = 0;
    uint32_t uItem = 0;
};

// How a menu is laid out on screen, in pixels: a one-pixel border, entries one row each,
// separators a thin row; text after a column for the check mark, the shortcut right-aligned,
// an arrow for a submenu.
struct MenuLayout
{
    static constexpr int32_t kBorder = 1;
    static constexpr int32_t kRowHeight = 20;
    static constexpr int32_t kSeparatorHeight = 7;
    static constexpr int32_t kCheckColumn = 20;
    static constexpr int32_t kMinWidth = 120;
    static constexpr int32_t kTextGap = 24;     // between the text and the shortcut
    static constexpr int32_t kArrowColumn = 18; // the submenu arrow's column at the right
    // A menu taller than the screen shows as much as the screen holds, between two strips
    // with the arrows that scroll it.
    static constexpr int32_t kScrollArrowHeight = 16;

    // The height of an entry's row: a separator's or an entry's.
    static constexpr int32_t EntryHeight(bool bSeparator) { return bSeparator ? kSeparatorHeight : kRowHeight; }
    // The row of entry uIndex (0-based) relative to the menu's top-left corner, when the menu
    // does not scroll (an open menu's rows: MenuView).
    static Rect RowRect(const PopupMenu& menu, uint32_t uIndex, int32_t iWidth);
    // The height of all the entries with the border.
    static int32_t Height(const PopupMenu& menu);
    // The height of the menu's window on a screen of that height: all of it, or the screen's
    // height when it is taller (it then scrolls).
    static int32_t WindowHeight(const PopupMenu& menu, int32_t iScreenHeight);
    static int32_t Width(const PopupMenu& menu);
    // The menu's place: its top-left corner at pt, moved to lie on the screen (bounds).
    static Rect PlaceAt(const Point& pt, const Size& size, const Rect& rcScreen);
    // A submenu's place beside the row rcRow (screen coordinates) of its parent rcParent:
    // right of the parent when it fits, else left of it; moved up to stay on the screen.
    static Rect PlaceBeside(const Rect& rcParent, const Rect& rcRow, const Size& size, const Rect& rcScreen);
};

// Shows the menu with its top-left corner at ptScreen (kept on the screen) in our own
// popup windows, and runs the event loop until the user chooses an entry (a click or
// Return) or dismisses the menu (Escape, a click outside every open menu). Submenus open
// beside their entry when the pointer rests on it or the Right key is pressed. A menu taller
// than the screen scrolls: while the pointer rests on one of its arrows, by the wheel, and
// with the keys (the highlighted entry stays in view; Page Up, Page Down, Home and End move it
// by a screenful or to either end). Nothing when no display can be opened. The menu's ids
// must be assigned (PopupMenu::AssignMenuIds).
std::optional<MenuPick> ShowMenuOnScreen(const PopupMenu& menu, const Point& ptScreen);
} // namespace UI::Native
