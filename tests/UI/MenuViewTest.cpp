// An open menu's view finds rows from the tops it summed once; the plain layout walks the
// entries above each row (MenuLayout::RowRect). The two must agree wherever the menu stands.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "UI/Native/MenuView.h"
#include "UI/Native/MenuWindow.h"
#include "UI/Native/PopupMenu.h"

using UI::Native::MenuLayout;
using UI::Native::MenuView;
using UI::Native::PopupMenu;

namespace
{
// Forty entries with a separator after every seventh: rows of two heights.
void FillMenu(PopupMenu& menu)
{
    for (int i = 0; i < 40; ++i)
    {
        menu.AddItem(String(("kit " + std::to_string(i)).c_str()));
        if (i % 7 == 6)
            menu.AddSeparator();
    }
}

// Every row of the plain layout as the view's window shows it at the view's scroll.
std::vector<Rect> PlainRows(const PopupMenu& menu, const MenuView& view)
{
    const int32_t iShift = view.Scrolls() ? MenuLayout::kScrollArrowHeight - MenuLayout::kBorder - view.GetScroll() : 0;
    std::vector<Rect> rows;
    for (uint32_t u = 0; u < menu.GetItemCount(); ++u)
        rows.push_back(MenuLayout::RowRect(menu, u, view.GetSize().width).Offset(Point(0, iShift)));
    return rows;
}

// The menu whole and in a window too low for it, at scrolls from the top to the end.
struct Standing
{
    int32_t iHeight;
    int32_t iScroll;
};
std::vector<Standing> Standings(const PopupMenu& menu)
{
    std::vector<Standing> standings{{MenuLayout::Height(menu), 0}};
    for (const int32_t iScroll : {0, 1, 19, 20, 137, 100000})
        standings.push_back({300, iScroll});
    return standings;
}
} // namespace

// The entry under every point of the window is the one whose plain row holds it; none on the
// border, under an arrow strip or outside the window.
TEST(MenuView, TheEntryUnderEveryPointIsTheOneWhosePlainRowHoldsIt)
{
    PopupMenu menu;
    FillMenu(menu);
    const int32_t iWidth = MenuLayout::Width(menu);
    for (const Standing& standing : Standings(menu))
    {
        MenuView view(menu, Size(iWidth, standing.iHeight));
        view.ScrollTo(standing.iScroll);
        SCOPED_TRACE("height " + std::to_string(standing.iHeight) + ", scrolled " + std::to_string(view.GetScroll()));
        EXPECT_EQ(view.Scrolls(), standing.iHeight < MenuLayout::Height(menu));
        EXPECT_LE(view.GetScroll(), view.GetMaxScroll());
        const std::vector<Rect> rows = PlainRows(menu, view);
        for (uint32_t u = 0; u < rows.size(); ++u)
            EXPECT_EQ(view.RowOf(u), rows[u]) << "entry " << u;
        EXPECT_TRUE(view.RowOf(uint32_t(rows.size())).IsEmpty());
        const Rect rcView = view.GetViewRect();
        for (int32_t y = -2; y < standing.iHeight + 2; ++y)
        {
            for (const int32_t x : {-1, 0, 1, iWidth / 2, iWidth - 2, iWidth - 1, iWidth})
            {
                const Point pt(x, y);
                std::optional<uint32_t> expected;
                for (uint32_t u = 0; u < rows.size() && rcView.Contains(pt); ++u)
                    if (rows[u].Contains(pt))
                        expected = u;
                EXPECT_EQ(view.EntryAt(pt), expected) << "at " << x << ", " << y;
            }
        }
    }
}

// Showing an entry scrolls the least that brings its whole row into view, and not at all when
// it shows already.
TEST(MenuView, ShowingAnEntryScrollsTheLeastThatBringsItsRowIntoView)
{
    PopupMenu menu;
    FillMenu(menu);
    for (const Standing& standing : Standings(menu))
    {
        MenuView view(menu, Size(MenuLayout::Width(menu), standing.iHeight));
        view.ScrollTo(standing.iScroll);
        const int32_t iFrom = view.GetScroll();
        for (uint32_t u = 0; u < menu.GetItemCount(); ++u)
        {
            SCOPED_TRACE("scrolled " + std::to_string(iFrom) + ", entry " + std::to_string(u));
            const Rect rcView = view.GetViewRect();
            const Rect rcBefore = view.RowOf(u);
            const bool bShown = rcBefore.top >= rcView.top && rcBefore.bottom <= rcView.bottom;
            MenuView moved = view;
            moved.ScrollTo(view.ScrollShowing(u));
            const Rect rcAfter = moved.RowOf(u);
            EXPECT_GE(rcAfter.top, rcView.top);
            EXPECT_LE(rcAfter.bottom, rcView.bottom);
            if (bShown)
            {
                EXPECT_EQ(moved.GetScroll(), iFrom);
            }
            else
            {
                EXPECT_TRUE(rcAfter.top == rcView.top || rcAfter.bottom == rcView.bottom) << "the least scroll";
            }
        }
    }
}
