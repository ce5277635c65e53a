#pragma once

// The program's menus from outside: the command menu's map (its entries in order, where each
// row lies) and one picker that opens a menu with a click, waits for it to show its rows, and
// chooses a row with the mouse or with the keys. A fixture holds one beside its screen
// (MenuDriver menus(m_screen)).

#include "ProgramDriver.h"

#include <algorithm>
#include <string>
#include <vector>

namespace E2E
{
// A menu window's rows (UI::Native::MenuLayout): a one-pixel border above the first, rows of
// 20 pixels, separators of 7.
inline constexpr int kMenuBorder = 1;
inline constexpr int kMenuRow = 20;
inline constexpr int kMenuSeparator = 7;

// The centre of item i of a menu without separators (a pop-up button's), below its top edge.
constexpr int MenuItemCentre(int iItem)
{
    return kMenuBorder + iItem * kMenuRow + kMenuRow / 2;
}

// The command menu's entries from the top, "" for a separator (src/drum/UI/CommandMenu.cpp
// builds it in this order).
inline const std::vector<std::string>& CommandMenuEntries()
{
    static const std::vector<std::string> kEntries = {"Help",
                                                      "",
                                                      "Insert New Channel...",
                                                      "Delete Selected Channel",
                                                      "",
                                                      "New",
                                                      "Open...",
                                                      "Save",
                                                      "Save As...",
                                                      "",
                                                      "Bounce Pattern...",
                                                      "Bounce Song...",
                                                      "Save Pattern As MIDI...",
                                                      "Save Part Preset...",
                                                      "Load Part Preset",
                                                      "",
                                                      "Copy Entire Pattern",
                                                      "Copy Part",
                                                      "Paste Entire Pattern",
                                                      "Paste Part",
                                                      "",
                                                      "Clear Entire Pattern",
                                                      "Clear Part",
                                                      "",
                                                      "Skins",
                                                      "",
                                                      "About..."};
    return kEntries;
}

// The centre of an entry's row below the command menu window's top edge.
inline int CommandMenuRowCentre(const std::string& strEntry)
{
    int y = kMenuBorder;
    for (const std::string& strName : CommandMenuEntries())
    {
        if (strName == strEntry)
            return y + kMenuRow / 2;
        y += strName.empty() ? kMenuSeparator : kMenuRow;
    }
    ADD_FAILURE() << "no command menu entry " << strEntry;
    return -1;
}

// How the keys reach an entry of a menu just opened, where no row is chosen yet: Down from
// the top (the first press chooses the first entry) or Up from the bottom, whichever is
// shorter; separators are passed over. Negative for Up.
inline int CommandMenuKeySteps(const std::string& strEntry)
{
    const std::vector<std::string>& entries = CommandMenuEntries();
    const auto it = std::find(entries.begin(), entries.end(), strEntry);
    if (strEntry.empty() || it == entries.end())
    {
        ADD_FAILURE() << "no command menu entry " << strEntry;
        return 0;
    }
    const int iDown = int(std::count_if(entries.begin(), it + 1, [](const std::string& s) { return !s.empty(); }));
    const int iUp = int(std::count_if(it, entries.end(), [](const std::string& s) { return !s.empty(); }));
    return iDown <= iUp ? iDown : -iUp;
}

class MenuDriver
{
public:
    explicit MenuDriver(const Screen& screen) : m_screen(screen) {}

    // Clicks at the point of the screen (a right click with button 3) and waits for the menu
    // that opens to show its rows (its window starts blank); 0 when none came.
    ::Window OpenAt(int x, int y, unsigned uButton = 1) const
    {
        const ::Window menu = m_screen.WaitForWindowAfter([&] { m_screen.Click(x, y, uButton); });
        if (menu && !m_screen.WaitForPainted(menu, 5000ms))
            ADD_FAILURE() << "the menu never showed its rows";
        return menu;
    }
    // The same for a key that opens a menu (a pop-up button that has the keys).
    ::Window OpenByKey(KeySym key) const
    {
        const ::Window menu = m_screen.WaitForWindowAfter([&] { m_screen.Key(key); });
        if (menu && !m_screen.WaitForPainted(menu, 5000ms))
            ADD_FAILURE() << "the menu never showed its rows";
        return menu;
    }
    // The command menu of an editor whose content lies at the rectangle: a click on the
    // channel view's folder icon.
    ::Window OpenCommandMenu(const ScreenRect& editor) const
    {
        const DefaultSkin::RectEntry folder = SkinRect("FolderIconRect");
        return OpenAt(editor.x + folder.x + folder.width / 2, editor.y + folder.y + folder.height / 2);
    }
    // The command menu through a right click on the first strip's sample name.
    ::Window OpenCommandMenuOnStrip(const ScreenRect& editor) const
    {
        const EditorPoint name = StripControl(0, "ChannelSampleNameRect");
        return OpenAt(editor.x + name.x, editor.y + name.y, 3);
    }

    // Points at the entry of the open command menu that has a submenu ("Load Part Preset"),
    // which opens the submenu beside it; the submenu once painted, 0 when none came.
    ::Window OpenSubmenu(::Window menu, const std::string& strEntry) const
    {
        const ScreenRect rect = m_screen.Rect(menu);
        const int y = rect.y + CommandMenuRowCentre(strEntry);
        const ::Window submenu = m_screen.WaitForWindowAfter([&] {
            m_screen.MoveTo(rect.x + 30, y);
            m_screen.MoveTo(rect.x + 40, y);
        });
        if (submenu && !m_screen.WaitForPainted(submenu, 5000ms))
            ADD_FAILURE() << "the submenu never showed its rows";
        return submenu;
    }
    // Clicks item iItem (0 the first) of an open submenu; true once the submenu has gone.
    bool ChooseSubmenuItem(::Window submenu, int iItem) const
    {
        const ScreenRect rect = m_screen.Rect(submenu);
        m_screen.MoveTo(rect.x + 30, rect.y + MenuItemCentre(iItem));
        m_screen.Click(rect.x + 40, rect.y + MenuItemCentre(iItem));
        return m_screen.WaitUntilGone(submenu);
    }

    // Clicks the row whose centre lies yRow pixels below the menu's top edge.
    void ClickRow(::Window menu, int yRow) const
    {
        const ScreenRect rect = m_screen.Rect(menu);
        m_screen.Click(rect.x + 40, rect.y + yRow);
    }
    void ClickEntry(::Window menu, const std::string& strEntry) const
    {
        ClickRow(menu, CommandMenuRowCentre(strEntry));
    }
    // Clicks the row and waits for the window that this opens (not the menu); 0 when none came.
    ::Window ClickRowForWindow(::Window menu, int yRow, std::chrono::milliseconds limit = 5000ms) const
    {
        return m_screen.WaitForWindowAfter([&] { ClickRow(menu, yRow); }, limit, {menu});
    }
    ::Window ClickEntryForWindow(::Window menu, const std::string& strEntry,
                                 std::chrono::milliseconds limit = 5000ms) const
    {
        return ClickRowForWindow(menu, CommandMenuRowCentre(strEntry), limit);
    }
    // Opens the command menu of the editor at the rectangle (a right click on the first strip),
    // clicks the entry and waits for the window that opens; the time from the click on the
    // entry to the window goes to the test's output. 0 (with the test failed) when no menu or
    // no window came.
    ::Window ChooseCommandForWindow(const ScreenRect& editor, const std::string& strEntry) const
    {
        const ::Window menu = OpenCommandMenuOnStrip(editor);
        if (!menu)
        {
            ADD_FAILURE() << "no command menu";
            return 0;
        }
        const auto start = std::chrono::steady_clock::now();
        const ::Window window = ClickEntryForWindow(menu, strEntry);
        ReportLatency(strEntry, start, window);
        if (!window)
            ADD_FAILURE() << strEntry << " opened no window";
        return window;
    }
    // Chooses the entry of the command menu just opened with the keys, then Return.
    void KeyToEntry(const std::string& strEntry) const
    {
        const int iSteps = CommandMenuKeySteps(strEntry);
        for (int i = 0; i < std::abs(iSteps); ++i)
            m_screen.Key(iSteps > 0 ? XK_Down : XK_Up);
        m_screen.Key(XK_Return);
    }
    // Opens the submenu of the entry with the keys and chooses its item (0 the first) there.
    void KeyToSubmenuItem(const std::string& strEntry, int iItem) const
    {
        const int iSteps = CommandMenuKeySteps(strEntry);
        for (int i = 0; i < std::abs(iSteps); ++i)
            m_screen.Key(iSteps > 0 ? XK_Down : XK_Up);
        m_screen.Key(XK_Right);
        for (int i = 0; i < iItem; ++i)
            m_screen.Key(XK_Down);
        m_screen.Key(XK_Return);
    }

private:
    const Screen& m_screen;
};
} // namespace E2E
