#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "UI/Native/PopupMenu.h"
#include "UI/Point.h"
#include "UI/Rect.h"
#include "Util/String.h"

namespace UI
{
class DrawContext;
}

namespace UI::Native
{
// One open menu as its window shows it (MenuLayout): the entries' rows, the window's size, and,
// for a menu taller than its window, how far the entries are scrolled between the two arrow
// strips. It paints the menu and tells the entry and the arrow under a point, all in window
// coordinates, without a window of its own (so that it runs without a display too).
//
// A menu may list tens of thousands of entries (every kit of a folder) of which a screenful
// shows, so the rows are laid out once, when the view is made: the top of every row, summed
// from the first. A row's place is then one look-up, the entry under a point a binary search,
// and a paint visits only the rows in view: the cost of a key or a pointer move grows with
// the rows shown, not with the menu. A menu changed since needs a new view. UI thread only.
class MenuView
{
public:
    // The menu must outlive the view.
    MenuView(const PopupMenu& menu, const Size& windowSize);

    const PopupMenu& GetMenu() const { return *m_pMenu; }
    const Size& GetSize() const { return m_size; }
    // Taller than the window: the entries scroll between the arrow strips.
    bool Scrolls() const { return m_bScrolls; }
    // Pixels of the entries scrolled out at the top; 0 for a menu that does not scroll.
    int32_t GetScroll() const { return m_iScroll; }
    int32_t GetMaxScroll() const;
    // Scrolls to iScroll, kept between 0 and GetMaxScroll; false when nothing moved.
    bool ScrollTo(int32_t iScroll);
    // The scroll that shows the whole entry and moves the least: the one now when it shows.
    int32_t ScrollShowing(uint32_t uIndex) const;

    // The part of the window that shows entries.
    Rect GetViewRect() const;
    // Entry uIndex's row; empty beyond the entries.
    Rect RowOf(uint32_t uIndex) const;
    // The entry whose row holds the point; none on the border, under an arrow strip or below
    // the last entry.
    std::optional<uint32_t> EntryAt(const Point& pt) const;
    // +1 on the lower arrow strip (it scrolls towards the end), -1 on the upper one, else 0.
    int32_t ArrowAt(const Point& pt) const;

    // The whole window: the rows in view (entry iHighlight highlighted when enabled; -1 for
    // none), the arrow strips of a menu that scrolls (an arrow grey at its end), the border.
    void Paint(DrawContext& dc, int32_t iHighlight) const;

    // The shortcut as an entry shows it ("Ctrl+Shift+O", "Ctrl+F2"); empty for none.
    static String ShortcutText(const PopupMenu::Item& item);

private:
    // Where the first entry's top lies in the window now (scrolled).
    int32_t EntriesTop() const;
    // The entry whose row holds y, counted from the first entry's top; none outside them.
    std::optional<uint32_t> EntryAtHeight(int32_t y) const;

    const PopupMenu* m_pMenu;
    Size m_size;
    bool m_bScrolls = false;
    int32_t m_iScroll = 0;
    // The top of each entry's row from the first entry's top, and then the height of them all.
    std::vector<int32_t> m_tops;
};
} // namespace UI::Native
