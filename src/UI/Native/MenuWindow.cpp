/*
 * Works out where menus go on the screen and runs one there until an entry is chosen or the menu
 * is dismissed. ShowMenuOnScreen creates a MenuSession, whose Run opens the first level and then
 * waits in ModalWindow::RunUntil while the handlers react to input. The levels form a stack, each
 * with its window and MenuView, and a level above the first is the submenu of the highlighted
 * entry below it. Finish stores the result, sets the flag that ends the wait and hides the
 * windows; Run destroys them once the wait is over.
 */
#include "UI/Native/MenuWindow.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "UI/Font.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/MenuView.h"
#include "UI/Native/ModalWindow.h"
#include "UI/Native/PopupMenu.h"
#include "UI/Native/WindowSystem.h"
#include "platform/EventLoop.h"

namespace UI::Native
{
namespace
{
// An entry with a submenu counts as choosable too; the callers open its submenu instead of
// returning it as the pick.
bool IsChoosable(const PopupMenu::Item& item)
{
    return !item.bSeparator && item.bEnabled;
}
} // namespace

// ---------------------------------------------------------------- layout

int32_t MenuLayout::Height(const PopupMenu& menu)
{
    int32_t iHeight = 2 * kBorder;
    for (const PopupMenu::Item& item : menu.GetItems())
        iHeight += EntryHeight(item.bSeparator);
    // A menu without entries gets the height of one separator, so that its window is not just two
    // borders.
    return std::max(iHeight, 2 * kBorder + kSeparatorHeight);
}

// A result below Height(menu) is what makes MenuView scroll.
int32_t MenuLayout::WindowHeight(const PopupMenu& menu, int32_t iScreenHeight)
{
    // A screen too low for the arrows and one entry still gets them.
    return std::min(Height(menu), std::max(iScreenHeight, 2 * kScrollArrowHeight + kRowHeight));
}

// The widest text and the widest shortcut are taken separately, even from different entries. Texts
// of 90 and 60 with a shortcut of 30 on the shorter one need 90 + kTextGap + 30 between the outer
// columns, so the shortcut column stays clear of every text. Without any shortcut the gap goes
// too, while the check and arrow columns are kept in any case.
int32_t MenuLayout::Width(const PopupMenu& menu)
{
    Font* pFont = ModalWindow::GetFont();
    int32_t iText = 0;
    int32_t iShortcut = 0;
    for (const PopupMenu::Item& item : menu.GetItems())
    {
        if (item.bSeparator)
            continue;
        iText = std::max(iText, pFont->GetTextWidth(item.strText));
        const String strShortcut = MenuView::ShortcutText(item);
        if (!strShortcut.IsEmpty())
            iShortcut = std::max(iShortcut, pFont->GetTextWidth(strShortcut));
    }
    const int32_t iWidth = 2 * kBorder + kCheckColumn + iText + (iShortcut ? kTextGap + iShortcut : 0) + kArrowColumn;
    return std::max(iWidth, kMinWidth);
}

// Gives the row in a menu that is not scrolled, by summing the heights before it; MenuView::RowOf
// is the one that takes scrolling into account.
Rect MenuLayout::RowRect(const PopupMenu& menu, uint32_t uIndex, int32_t iWidth)
{
    int32_t y = kBorder;
    const std::vector<PopupMenu::Item>& items = menu.GetItems();
    for (uint32_t u = 0; u < items.size() && u < uIndex; ++u)
        y += EntryHeight(items[u].bSeparator);
    if (uIndex >= items.size())
        return Rect();
    return Rect(Point(kBorder, y), Size(iWidth - 2 * kBorder, EntryHeight(items[uIndex].bSeparator)));
}

// Moves the menu back onto the screen when it sticks out. With a right edge of 1919, a menu 200
// wide asked for at x 1800 would end at 1999, so it starts at 1720. Left and top are enforced
// last, so a menu larger than the screen keeps its top left corner in sight.
Rect MenuLayout::PlaceAt(const Point& pt, const Size& size, const Rect& rcScreen)
{
    Point topLeft = pt;
    if (topLeft.x + size.width - 1 > rcScreen.right)
        topLeft.x = rcScreen.right - size.width + 1;
    if (topLeft.y + size.height - 1 > rcScreen.bottom)
        topLeft.y = rcScreen.bottom - size.height + 1;
    topLeft.x = std::max(topLeft.x, rcScreen.left);
    topLeft.y = std::max(topLeft.y, rcScreen.top);
    return Rect(topLeft, size);
}

Rect MenuLayout::PlaceBeside(const Rect& rcParent, const Rect& rcRow, const Size& size, const Rect& rcScreen)
{
    // Raised by the border so that the submenu's first row lines up with the row that opened it.
    Point topLeft(rcParent.right + 1, rcRow.top - kBorder);
    // No room on the right: the submenu goes to the parent's left. With the parent at x 1700 and a
    // width of 200 it covers 1500 to 1699. PlaceAt then corrects whatever still sticks out.
    if (topLeft.x + size.width - 1 > rcScreen.right)
        topLeft.x = rcParent.left - size.width;
    return PlaceAt(topLeft, size, rcScreen);
}

// ---------------------------------------------------------------- the menu on screen

namespace
{
// One run of a menu on screen: the open levels (the menu, then each open submenu), the
// highlighted entry of each, and the outcome.
class MenuSession : public ModalWindow::Handler
{
public:
    explicit MenuSession(const PopupMenu& menu) : m_rcScreen(ModalWindow::GetScreenBounds()) { (void)menu; }
    // The timer was given a bare pointer to this object, so it must not outlive it.
    ~MenuSession() override { StopAutoScroll(); }
    // The windows and the timer point back at this object, so a copy would not be known to them.
    MenuSession(const MenuSession&) = delete;
    MenuSession& operator=(const MenuSession&) = delete;

    std::optional<MenuPick> Run(const PopupMenu& menu, const Point& pt)
    {
        // If the first window cannot be created there is nothing to wait for, and the result is
        // the same as for a dismissed menu.
        if (!OpenLevel(menu, MenuLayout::PlaceAt(pt, SizeOf(menu), m_rcScreen), ModalWindow::Kind::Popup))
            return std::nullopt;
        m_ptOpened = pt;
        ModalWindow::RunUntil([&] { return m_bDone; });
        StopAutoScroll();
        // The pick stays valid after this, because it points at the menu itself and not at the
        // view or the level.
        m_levels.clear();
        return m_pick;
    }

    void PaintModal(ModalWindow& window, DrawContext& dc) override
    {
        // OpenLevel shows a window before it adds the level, so a window may not be found here
        // yet; it then paints nothing.
        if (const Level* pLevel = LevelOf(window))
            pLevel->view.Paint(dc, pLevel->iHighlight);
    }

    void OnModalMotion(ModalWindow&, const Point& ptScreen) override
    {
        // More than 4 pixels along either axis counts as a drag: 5 to the right does, 4 does not.
        // The flag is not reset during the session, so going back to the start does not undo it.
        if (std::abs(ptScreen.x - m_ptOpened.x) > 4 || std::abs(ptScreen.y - m_ptOpened.y) > 4)
            m_bMoved = true;
        size_t uLevel = 0;
        int32_t iRow = -1;
        // Resting on an arrow scrolls its level until the pointer leaves it.
        int32_t iDirection = 0;
        if (LevelAt(ptScreen, uLevel))
            iDirection = m_levels[uLevel].view.ArrowAt(LocalPoint(m_levels[uLevel], ptScreen));
        if (iDirection != 0)
            StartAutoScroll(uLevel, iDirection);
        else
            StopAutoScroll();
        // Off the rows, on a border, an arrow or outside, the highlight and any open submenu stay
        // as they are.
        if (!RowAt(ptScreen, uLevel, iRow))
            return;
        // Pointing into a level closes the levels opened from elsewhere.
        if (uLevel + 1 < m_levels.size() && m_levels[uLevel].iHighlight != iRow)
            CloseLevelsAbove(uLevel);
        SetHighlight(uLevel, iRow);
        // Opens from the deepest level only. When the pointer comes back to the entry whose
        // submenu is already open, that submenu stays and is not opened again.
        const PopupMenu::Item* pItem = ItemOf(uLevel, iRow);
        if (pItem && pItem->submenu && pItem->bEnabled && uLevel + 1 == m_levels.size())
            OpenSubmenu(uLevel);
    }

    void OnModalWheel(ModalWindow&, const Point& ptScreen, int32_t iNotches) override
    {
        // The level under the pointer, else the deepest one.
        size_t uLevel = m_levels.size() - 1;
        // A miss leaves uLevel unchanged, which is how the deepest level remains the default.
        LevelAt(ptScreen, uLevel);
        const MenuView& view = m_levels[uLevel].view;
        if (!view.Scrolls())
            return;
        // Positive notches scroll towards the start: one notch takes three row heights off the
        // scroll. This may close deeper levels but not uLevel itself, so the view reference
        // remains valid.
        ScrollTo(uLevel, view.GetScroll() - iNotches * kWheelRows * MenuLayout::kRowHeight);
        // The entry now under the pointer is the highlighted one.
        int32_t iRow = -1;
        size_t uRowLevel = 0;
        if (RowAt(ptScreen, uRowLevel, iRow) && uRowLevel == uLevel)
            SetHighlight(uLevel, iRow);
    }

    void OnModalPress(ModalWindow&, const Point& ptScreen, uint32_t) override
    {
        size_t uLevel = 0;
        int32_t iRow = -1;
        if (!LevelAt(ptScreen, uLevel))
        {
            // A press outside every level dismisses the menu without a pick.
            Finish(std::nullopt);
            return;
        }
        // From now on a release counts as a choice, even if the pointer has not moved.
        m_bPressedInside = true;
        if (RowAt(ptScreen, uLevel, iRow))
            SetHighlight(uLevel, iRow);
    }

    void OnModalRelease(ModalWindow&, const Point& ptScreen, uint32_t) override
    {
        // The release of the press that opened the menu chooses nothing, unless the
        // pointer was dragged onto an entry.
        if (!m_bPressedInside && !m_bMoved)
            return;
        size_t uLevel = 0;
        int32_t iRow = -1;
        if (!RowAt(ptScreen, uLevel, iRow))
            return;
        const PopupMenu::Item* pItem = ItemOf(uLevel, iRow);
        // Releasing on a separator or a disabled entry leaves the menu open.
        if (!pItem || !IsChoosable(*pItem))
            return;
        if (pItem->submenu)
        {
            if (uLevel + 1 == m_levels.size())
                OpenSubmenu(uLevel);
            return;
        }
        Choose(uLevel, iRow);
    }

    void OnModalKey(ModalWindow&, uint32_t uKey, const String&, uint32_t, bool) override
    {
        // Keys go to the deepest level. There is one as long as the wait runs, because
        // CloseLevelsAbove keeps at least the first.
        const size_t uLevel = m_levels.size() - 1;
        Level& level = m_levels[uLevel];
        switch (uKey)
        {
        case kKeyEscape:
            Finish(std::nullopt);
            return;
        case kKeyDown:
        case kKeyUp:
            MoveHighlight(uLevel, uKey == kKeyDown ? 1 : -1);
            return;
        case kKeyPageDown:
        case kKeyPageUp:
        {
            // A screenful of entries on, stopping at either end.
            const int32_t iRows = std::max(1, level.view.GetViewRect().Height() / MenuLayout::kRowHeight - 1);
            const int32_t iCount = int32_t(level.view.GetMenu().GetItemCount());
            if (iCount == 0)
                return;
            const int32_t iFrom = level.iHighlight < 0 ? 0 : level.iHighlight;
            const int32_t iTarget = std::clamp(iFrom + (uKey == kKeyPageDown ? iRows : -iRows), 0, iCount - 1);
            HighlightNearest(uLevel, iTarget, uKey == kKeyPageDown ? 1 : -1);
            return;
        }
        case kKeyHome:
            HighlightNearest(uLevel, 0, 1);
            return;
        case kKeyEnd:
            // In an empty menu this passes -1, for which HighlightNearest does nothing.
            HighlightNearest(uLevel, int32_t(level.view.GetMenu().GetItemCount()) - 1, -1);
            return;
        case kKeyLeft:
            // Closes the deepest level and returns to its parent; in the first level the key has
            // no effect.
            if (uLevel > 0)
                CloseLevelsAbove(uLevel - 1);
            return;
        case kKeyRight:
        case kKeyReturn:
        case kKeyKeypadEnter:
        {
            const PopupMenu::Item* pItem = ItemOf(uLevel, level.iHighlight);
            if (!pItem || !IsChoosable(*pItem))
                return;
            if (pItem->submenu)
            {
                // Adding a level can move the vector's elements, so the level reference above must
                // not be used after this call; the code goes on by index.
                OpenSubmenu(uLevel);
                // The submenu's window may have failed to open. If it is there, its first
                // choosable entry is highlighted, as the keyboard has no pointer to do so.
                if (m_levels.size() > uLevel + 1)
                    MoveHighlight(uLevel + 1, 1);
            }
            else if (uKey != kKeyRight)
                Choose(uLevel, level.iHighlight);
            return;
        }
        default:
            return;
        }
    }

private:
    // Owns its window, so removing a level from the vector also destroys the window. The view only
    // points at the menu.
    struct Level
    {
        Level(const PopupMenu& menu, const Size& size) : view(menu, size) {}
        MenuView view;
        std::unique_ptr<ModalWindow> pWindow;
        int32_t iHighlight = -1;
    };

    // Notches of the wheel scroll three entries each; an arrow scrolls one entry a tick.
    static constexpr int32_t kWheelRows = 3;
    static constexpr uint32_t kAutoScrollMs = 40;

    Size SizeOf(const PopupMenu& menu) const
    {
        return Size(MenuLayout::Width(menu), MenuLayout::WindowHeight(menu, m_rcScreen.Height()));
    }

    static Point LocalPoint(const Level& level, const Point& ptScreen)
    {
        // With the window at (300, 200), the screen point (310, 225) becomes (10, 25), the
        // coordinates MenuView works in.
        return ptScreen - level.pWindow->GetScreenRect().TopLeft();
    }

    void ScrollTo(size_t uLevel, int32_t iScroll)
    {
        Level& level = m_levels[uLevel];
        // At either end nothing moves, and then open submenus are left alone and no repaint is
        // asked for.
        if (!level.view.ScrollTo(iScroll))
            return;
        // A submenu stays beside the entry that opened it: it closes when that entry moves.
        CloseLevelsAbove(uLevel);
        level.pWindow->Repaint();
    }
    // Scrolls the least that shows the whole entry.
    void ScrollIntoView(size_t uLevel, int32_t iRow)
    {
        // -1 means no entry and must not reach the unsigned index.
        if (iRow >= 0)
            ScrollTo(uLevel, m_levels[uLevel].view.ScrollShowing(uint32_t(iRow)));
    }

    void StartAutoScroll(size_t uLevel, int32_t iDirection)
    {
        m_uAutoScrollLevel = uLevel;
        m_iAutoScroll = iDirection;
        // Called on every motion over an arrow, so a running timer is kept and only its level and
        // direction change. A new timer each time would start the wait over with each movement.
        if (!m_uAutoScrollTimer)
            m_uAutoScrollTimer =
                Platform::EventLoop::Instance().AddTimer(kAutoScrollMs, &MenuSession::OnAutoScroll, this, nullptr);
    }
    // May be called when no timer runs; clearing the number afterwards keeps the same timer from
    // being removed twice.
    void StopAutoScroll()
    {
        m_iAutoScroll = 0;
        if (m_uAutoScrollTimer)
            Platform::EventLoop::Instance().RemoveTimer(m_uAutoScrollTimer);
        m_uAutoScrollTimer = 0;
    }
    static void OnAutoScroll(void* pData)
    {
        auto* pSession = static_cast<MenuSession*>(pData);
        // The level the timer was started for may have been closed since, so its index is checked
        // before use. At the end of the menu the timer goes on ticking, and ScrollTo simply finds
        // nothing to move.
        if (pSession->m_bDone || pSession->m_iAutoScroll == 0 ||
            pSession->m_uAutoScrollLevel >= pSession->m_levels.size())
            return;
        const MenuView& view = pSession->m_levels[pSession->m_uAutoScrollLevel].view;
        pSession->ScrollTo(pSession->m_uAutoScrollLevel,
                           view.GetScroll() + pSession->m_iAutoScroll * MenuLayout::kRowHeight);
    }

    bool OpenLevel(const PopupMenu& menu, const Rect& rc, ModalWindow::Kind eKind)
    {
        auto pWindow = std::make_unique<ModalWindow>(this, eKind);
        // On failure the window is destroyed here and m_levels is unchanged.
        if (!pWindow->Create(rc, menu.GetTitle()))
            return false;
        // The view takes the size the window got.
        Level level(menu, pWindow->GetScreenRect().GetSize());
        level.pWindow = std::move(pWindow);
        level.pWindow->Show();
        // Moving the level leaves the window at its address, which LevelOf compares.
        m_levels.push_back(std::move(level));
        return true;
    }

    // Opens the submenu of the level's highlighted entry, so callers must have highlighted the row
    // first. Any deeper level is closed before, which keeps the stack a single chain.
    void OpenSubmenu(size_t uLevel)
    {
        CloseLevelsAbove(uLevel);
        const Level& level = m_levels[uLevel];
        const PopupMenu::Item* pItem = ItemOf(uLevel, level.iHighlight);
        if (!pItem || !pItem->submenu)
            return;
        const PopupMenu& submenu = *pItem->submenu;
        const Rect rcParent = level.pWindow->GetScreenRect();
        // The row is in window coordinates and is shifted to the screen's, because placement works
        // there.
        const Rect rcRow = level.view.RowOf(uint32_t(level.iHighlight)).Offset(rcParent.TopLeft());
        // The arguments are worked out before OpenLevel adds to m_levels; the level reference is
        // not used after the call.
        OpenLevel(submenu, MenuLayout::PlaceBeside(rcParent, rcRow, SizeOf(submenu), m_rcScreen),
                  ModalWindow::Kind::SubPopup);
    }

    void CloseLevelsAbove(size_t uLevel)
    {
        while (m_levels.size() > uLevel + 1)
            m_levels.pop_back();
    }

    const Level* LevelOf(const ModalWindow& window) const
    {
        for (const Level& level : m_levels)
            if (level.pWindow.get() == &window)
                return &level;
        return nullptr;
    }

    // Returns null for -1, for a row past the end and for a closed level, so callers can pass a
    // highlight unchecked. The pointer leads into the menu's own entries and holds only while
    // these do not change.
    const PopupMenu::Item* ItemOf(size_t uLevel, int32_t iRow) const
    {
        if (uLevel >= m_levels.size() || iRow < 0)
            return nullptr;
        const PopupMenu& menu = m_levels[uLevel].view.GetMenu();
        if (uint32_t(iRow) >= menu.GetItemCount())
            return nullptr;
        return &menu.GetItems()[size_t(iRow)];
    }

    // The deepest open level under the point.
    bool LevelAt(const Point& pt, size_t& uLevel) const
    {
        // Searched from the top of the stack down, since a submenu moved back onto the screen may
        // cover part of its parent. uLevel is written only on a hit.
        for (size_t u = m_levels.size(); u-- > 0;)
        {
            if (m_levels[u].pWindow->GetScreenRect().Contains(pt))
            {
                uLevel = u;
                return true;
            }
        }
        return false;
    }

    // When the point is inside a level but on no row, the result is false although uLevel has been
    // set; iRow is left as it was.
    bool RowAt(const Point& pt, size_t& uLevel, int32_t& iRow) const
    {
        if (!LevelAt(pt, uLevel))
            return false;
        const Level& level = m_levels[uLevel];
        const std::optional<uint32_t> entry = level.view.EntryAt(LocalPoint(level, pt));
        if (!entry)
            return false;
        iRow = int32_t(*entry);
        return true;
    }

    void SetHighlight(size_t uLevel, int32_t iRow)
    {
        Level& level = m_levels[uLevel];
        if (level.iHighlight == iRow)
            return;
        level.iHighlight = iRow;
        level.pWindow->Repaint();
    }

    // Steps to the next choosable entry and wraps at the ends. If none can be chosen, the loop
    // gives up after one round and changes nothing.
    void MoveHighlight(size_t uLevel, int32_t iStep)
    {
        const Level& level = m_levels[uLevel];
        const int32_t iCount = int32_t(level.view.GetMenu().GetItemCount());
        int32_t iRow = level.iHighlight;
        for (int32_t i = 0; i < iCount; ++i)
        {
            // With no highlight, going down starts at the first entry and going up at the last.
            // Adding iCount keeps the remainder from being negative: of 5 entries, -1 from row 0
            // gives (0 - 1 + 5) % 5 = 4, and +1 from row 4 gives 0.
            iRow = iRow < 0 ? (iStep > 0 ? 0 : iCount - 1) : (iRow + iStep + iCount) % iCount;
            if (IsChoosable(level.view.GetMenu().GetItems()[size_t(iRow)]))
            {
                CloseLevelsAbove(uLevel);
                SetHighlight(uLevel, iRow);
                ScrollIntoView(uLevel, iRow);
                return;
            }
        }
    }

    // Highlights the choosable entry nearest to iRow in the direction (or, when none is left
    // that way, the other), and shows it.
    void HighlightNearest(size_t uLevel, int32_t iRow, int32_t iDirection)
    {
        const Level& level = m_levels[uLevel];
        const int32_t iCount = int32_t(level.view.GetMenu().GetItemCount());
        // Both searches start at iRow. If it is 7 of 10 with direction 1 and entries 7 to 9 are
        // disabled, the second pass goes 7, 6, 5 and so on. An iRow out of range ends both passes
        // at once.
        for (int32_t iWay : {iDirection, -iDirection})
        {
            for (int32_t i = iRow; i >= 0 && i < iCount; i += iWay)
            {
                if (IsChoosable(level.view.GetMenu().GetItems()[size_t(i)]))
                {
                    CloseLevelsAbove(uLevel);
                    SetHighlight(uLevel, i);
                    ScrollIntoView(uLevel, i);
                    return;
                }
            }
        }
    }

    void Choose(size_t uLevel, int32_t iRow)
    {
        const Level& level = m_levels[uLevel];
        // The pick names the menu of this level, which may be a submenu, and counts entries from
        // 1: row 0 becomes 1.
        Finish(MenuPick{&level.view.GetMenu(), level.view.GetMenu().GetMenuId(), uint32_t(iRow) + 1});
    }

    // Usually runs inside a handler call that came from one of these windows, so they are hidden
    // here and not destroyed. The timer is stopped at once, so that no tick scrolls a finished
    // menu.
    void Finish(std::optional<MenuPick> pick)
    {
        m_pick = pick;
        m_bDone = true;
        StopAutoScroll();
        for (Level& level : m_levels)
            level.pWindow->Hide();
    }

    Rect m_rcScreen;
    // Index 0 is the menu itself and the last one is the deepest open submenu.
    std::vector<Level> m_levels;
    Point m_ptOpened;
    // Together with m_bPressedInside this tells a deliberate release from that of the press which
    // opened the menu.
    bool m_bMoved = false;
    bool m_bPressedInside = false;
    bool m_bDone = false;
    std::optional<MenuPick> m_pick;
    // The arrow the pointer rests on: its level, the direction (0 for none) and the timer
    // that scrolls (0 when none runs).
    size_t m_uAutoScrollLevel = 0;
    int32_t m_iAutoScroll = 0;
    uint64_t m_uAutoScrollTimer = 0;
};
} // namespace

// Blocks until the menu is closed. The menu must stay alive and unchanged for that time, as the
// levels point at it and its entries, and the pick points at it or one of its submenus afterwards.
// An empty menu, or no window system to show it, gives no pick straight away.
std::optional<MenuPick> ShowMenuOnScreen(const PopupMenu& menu, const Point& ptScreen)
{
    if (menu.GetItemCount() == 0 || !ModalWindow::IsAvailable())
        return std::nullopt;
    MenuSession session(menu);
    return session.Run(menu, ptScreen);
}
} // namespace UI::Native
