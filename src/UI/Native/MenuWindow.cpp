#include "UI/Native/MenuWindow.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/ModalWindow.h"
#include "UI/Native/PopupMenu.h"
#include "UI/Native/WindowSystem.h"
#include "platform/EventLoop.h"

namespace UI::Native
{
namespace
{
constexpr Color kMenuBackground = 0xF4F4F4;
constexpr Color kMenuBorder = 0x7A7A7A;
constexpr Color kMenuText = ModalWindow::kText;
constexpr Color kMenuDisabledText = 0xA0A0A0;
constexpr Color kMenuHighlight = ModalWindow::kAccent;
constexpr Color kMenuHighlightText = ModalWindow::kAccentText;
constexpr Color kMenuSeparator = 0xC8C8C8;
constexpr int32_t kTextGap = 24;     // between the text and the shortcut
constexpr int32_t kArrowColumn = 18; // the submenu arrow's column at the right

// The shortcut as the entry shows it: "Ctrl+Shift+O", "Ctrl+F2".
String ShortcutText(const PopupMenu::Item& item)
{
    if (item.uCommandChar == 0)
        return String();
    std::string str;
    const uint32_t m = item.uMenuModifiers;
    if ((m & PopupMenu::kMenuControl) || !(m & PopupMenu::kMenuNoCommand))
        str += "Ctrl+";
    if (m & PopupMenu::kMenuOption)
        str += "Alt+";
    if (m & PopupMenu::kMenuShift)
        str += "Shift+";
    const String strGlyph = item.uGlyph ? MenuGlyphText(item.uGlyph) : String();
    if (!strGlyph.IsEmpty())
        str += strGlyph.GetCString();
    else if (item.uCommandChar >= 0x20 && item.uCommandChar < 0x7F)
        str += char(item.uCommandChar);
    else
        return String();
    return String(str.c_str());
}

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
        iHeight += item.bSeparator ? kSeparatorHeight : kRowHeight;
    return std::max(iHeight, 2 * kBorder + kSeparatorHeight);
}

int32_t MenuLayout::WindowHeight(const PopupMenu& menu, int32_t iScreenHeight)
{
    // A screen too low for the arrows and one entry still gets them.
    return std::min(Height(menu), std::max(iScreenHeight, 2 * kScrollArrowHeight + kRowHeight));
}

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
        const String strShortcut = ShortcutText(item);
        if (!strShortcut.IsEmpty())
            iShortcut = std::max(iShortcut, pFont->GetTextWidth(strShortcut));
    }
    const int32_t iWidth = 2 * kBorder + kCheckColumn + iText + (iShortcut ? kTextGap + iShortcut : 0) + kArrowColumn;
    return std::max(iWidth, kMinWidth);
}

Rect MenuLayout::RowRect(const PopupMenu& menu, uint32_t uIndex, int32_t iWidth)
{
    int32_t y = kBorder;
    const std::vector<PopupMenu::Item>& items = menu.GetItems();
    for (uint32_t u = 0; u < items.size() && u < uIndex; ++u)
        y += items[u].bSeparator ? kSeparatorHeight : kRowHeight;
    if (uIndex >= items.size())
        return Rect();
    const int32_t iHeight = items[uIndex].bSeparator ? kSeparatorHeight : kRowHeight;
    return Rect(Point(kBorder, y), Size(iWidth - 2 * kBorder, iHeight));
}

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
    Point topLeft(rcParent.right + 1, rcRow.top - kBorder);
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
    ~MenuSession() override { StopAutoScroll(); }
    MenuSession(const MenuSession&) = delete;
    MenuSession& operator=(const MenuSession&) = delete;

    std::optional<MenuPick> Run(const PopupMenu& menu, const Point& pt)
    {
        if (!OpenLevel(menu, MenuLayout::PlaceAt(pt, SizeOf(menu), m_rcScreen), ModalWindow::Kind::Popup))
            return std::nullopt;
        m_ptOpened = pt;
        ModalWindow::RunUntil([&] { return m_bDone; });
        StopAutoScroll();
        m_levels.clear();
        return m_pick;
    }

    void PaintModal(ModalWindow& window, DrawContext& dc) override
    {
        const Level* pLevel = LevelOf(window);
        if (!pLevel)
            return;
        const PopupMenu& menu = *pLevel->pMenu;
        const Rect rcAll(Point(0, 0), window.GetScreenRect().GetSize());
        dc.DrawRect(rcAll, DrawContext::Fill, kMenuBackground, 0);
        Font* pFont = ModalWindow::GetFont();
        const int32_t iTextTop = (MenuLayout::kRowHeight - pFont->GetLineHeight()) / 2;
        const Rect rcView = ViewOf(*pLevel);
        for (uint32_t u = 0; u < menu.GetItemCount(); ++u)
        {
            const PopupMenu::Item& item = menu.GetItems()[u];
            const Rect rcRow = RowOf(*pLevel, u);
            if (rcRow.bottom < rcView.top || rcRow.top > rcView.bottom)
                continue;
            if (item.bSeparator)
            {
                const int32_t y = rcRow.top + rcRow.Height() / 2;
                dc.DrawRect(Rect(rcRow.left + 4, rcRow.right - 4, y, y), DrawContext::Fill, kMenuSeparator, 0);
                continue;
            }
            const bool bHighlighted = int32_t(u) == pLevel->iHighlight && item.bEnabled;
            if (bHighlighted)
                dc.DrawRect(rcRow, DrawContext::Fill, kMenuHighlight, 0);
            const Color text = !item.bEnabled ? kMenuDisabledText : bHighlighted ? kMenuHighlightText : kMenuText;
            const int32_t yText = rcRow.top + iTextTop;
            if (item.bChecked)
                DrawCheckMark(dc, Point(rcRow.left + 6, rcRow.top + 5), text);
            dc.DrawText(pFont, Point(rcRow.left + MenuLayout::kCheckColumn, yText), item.strText, text, 0);
            const String strShortcut = ShortcutText(item);
            if (!strShortcut.IsEmpty())
            {
                const int32_t iShortcutWidth = pFont->GetTextWidth(strShortcut);
                dc.DrawText(pFont, Point(rcRow.right - kArrowColumn - iShortcutWidth, yText), strShortcut, text, 0);
            }
            if (item.submenu)
                DrawArrow(dc, Point(rcRow.right - 11, rcRow.top + 6), text);
        }
        if (pLevel->bScrolls)
        {
            // The strips cover the entries that scroll under them; an arrow is grey at its end.
            const int32_t iArrow = MenuLayout::kScrollArrowHeight;
            const Rect rcUp(Point(0, 0), Size(rcAll.Width(), iArrow));
            const Rect rcDown(Point(0, rcAll.Height() - iArrow), Size(rcAll.Width(), iArrow));
            dc.DrawRect(rcUp, DrawContext::Fill, kMenuBackground, 0);
            dc.DrawRect(rcDown, DrawContext::Fill, kMenuBackground, 0);
            const int32_t xMiddle = rcAll.Width() / 2;
            DrawScrollArrow(dc, Point(xMiddle, 5), true, pLevel->iScroll > 0 ? kMenuText : kMenuDisabledText);
            DrawScrollArrow(dc, Point(xMiddle, rcAll.Height() - 6), false,
                            pLevel->iScroll < MaxScroll(*pLevel) ? kMenuText : kMenuDisabledText);
        }
        dc.DrawRect(rcAll, DrawContext::Outline, kMenuBorder, 0);
    }

    void OnModalMotion(ModalWindow&, const Point& ptScreen) override
    {
        if (std::abs(ptScreen.x - m_ptOpened.x) > 4 || std::abs(ptScreen.y - m_ptOpened.y) > 4)
            m_bMoved = true;
        size_t uLevel = 0;
        int32_t iRow = -1;
        // Resting on an arrow scrolls its level until the pointer leaves it.
        int32_t iDirection = 0;
        if (LevelAt(ptScreen, uLevel))
            iDirection = ArrowAt(m_levels[uLevel], ptScreen);
        if (iDirection != 0)
            StartAutoScroll(uLevel, iDirection);
        else
            StopAutoScroll();
        if (!RowAt(ptScreen, uLevel, iRow))
            return;
        // Pointing into a level closes the levels opened from elsewhere.
        if (uLevel + 1 < m_levels.size() && m_levels[uLevel].iHighlight != iRow)
            CloseLevelsAbove(uLevel);
        SetHighlight(uLevel, iRow);
        const PopupMenu::Item* pItem = ItemOf(uLevel, iRow);
        if (pItem && pItem->submenu && pItem->bEnabled && uLevel + 1 == m_levels.size())
            OpenSubmenu(uLevel);
    }

    void OnModalWheel(ModalWindow&, const Point& ptScreen, int32_t iNotches) override
    {
        // The level under the pointer, else the deepest one.
        size_t uLevel = m_levels.size() - 1;
        LevelAt(ptScreen, uLevel);
        if (!m_levels[uLevel].bScrolls)
            return;
        ScrollTo(uLevel, m_levels[uLevel].iScroll - iNotches * kWheelRows * MenuLayout::kRowHeight);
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
            Finish(std::nullopt);
            return;
        }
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
            const int32_t iRows = std::max(1, ViewOf(level).Height() / MenuLayout::kRowHeight - 1);
            const int32_t iCount = int32_t(level.pMenu->GetItemCount());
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
            HighlightNearest(uLevel, int32_t(level.pMenu->GetItemCount()) - 1, -1);
            return;
        case kKeyLeft:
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
                OpenSubmenu(uLevel);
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
    struct Level
    {
        const PopupMenu* pMenu = nullptr;
        std::unique_ptr<ModalWindow> pWindow;
        int32_t iHighlight = -1;
        // Taller than the screen: shown between the arrow strips, iScroll pixels of the
        // entries scrolled out at the top.
        bool bScrolls = false;
        int32_t iScroll = 0;
    };

    // Notches of the wheel scroll three entries each; an arrow scrolls one entry a tick.
    static constexpr int32_t kWheelRows = 3;
    static constexpr uint32_t kAutoScrollMs = 40;

    Size SizeOf(const PopupMenu& menu) const
    {
        return Size(MenuLayout::Width(menu), MenuLayout::WindowHeight(menu, m_rcScreen.Height()));
    }

    // The part of the window that shows entries, in window coordinates.
    static Rect ViewOf(const Level& level)
    {
        const Size size = level.pWindow->GetScreenRect().GetSize();
        const int32_t iInset = level.bScrolls ? MenuLayout::kScrollArrowHeight : MenuLayout::kBorder;
        return Rect(0, size.width - 1, iInset, size.height - 1 - iInset);
    }
    static int32_t MaxScroll(const Level& level)
    {
        if (!level.bScrolls)
            return 0;
        const int32_t iEntries = MenuLayout::Height(*level.pMenu) - 2 * MenuLayout::kBorder;
        return std::max(0, iEntries - ViewOf(level).Height());
    }
    // Entry uIndex's row in window coordinates.
    static Rect RowOf(const Level& level, uint32_t uIndex)
    {
        const Rect rc = MenuLayout::RowRect(*level.pMenu, uIndex, level.pWindow->GetScreenRect().Width());
        if (!level.bScrolls)
            return rc;
        return rc.Offset(Point(0, MenuLayout::kScrollArrowHeight - MenuLayout::kBorder - level.iScroll));
    }
    // +1 on the lower arrow (scrolls towards the end), -1 on the upper one, else 0.
    static int32_t ArrowAt(const Level& level, const Point& ptScreen)
    {
        if (!level.bScrolls)
            return 0;
        const Rect rc = level.pWindow->GetScreenRect();
        if (!rc.Contains(ptScreen))
            return 0;
        if (ptScreen.y < rc.top + MenuLayout::kScrollArrowHeight)
            return -1;
        if (ptScreen.y > rc.bottom - MenuLayout::kScrollArrowHeight)
            return 1;
        return 0;
    }

    void ScrollTo(size_t uLevel, int32_t iScroll)
    {
        Level& level = m_levels[uLevel];
        iScroll = std::clamp(iScroll, 0, MaxScroll(level));
        if (iScroll == level.iScroll)
            return;
        // A submenu stays beside the entry that opened it: it closes when that entry moves.
        CloseLevelsAbove(uLevel);
        level.iScroll = iScroll;
        level.pWindow->Repaint();
    }
    // Scrolls the least that shows the whole entry.
    void ScrollIntoView(size_t uLevel, int32_t iRow)
    {
        const Level& level = m_levels[uLevel];
        if (!level.bScrolls || iRow < 0)
            return;
        const Rect rcRow = RowOf(level, uint32_t(iRow));
        const Rect rcView = ViewOf(level);
        if (rcRow.top < rcView.top)
            ScrollTo(uLevel, level.iScroll - (rcView.top - rcRow.top));
        else if (rcRow.bottom > rcView.bottom)
            ScrollTo(uLevel, level.iScroll + (rcRow.bottom - rcView.bottom));
    }

    void StartAutoScroll(size_t uLevel, int32_t iDirection)
    {
        m_uAutoScrollLevel = uLevel;
        m_iAutoScroll = iDirection;
        if (!m_uAutoScrollTimer)
            m_uAutoScrollTimer =
                Platform::EventLoop::Instance().AddTimer(kAutoScrollMs, &MenuSession::OnAutoScroll, this, nullptr);
    }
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
        if (pSession->m_bDone || pSession->m_iAutoScroll == 0 ||
            pSession->m_uAutoScrollLevel >= pSession->m_levels.size())
            return;
        Level& level = pSession->m_levels[pSession->m_uAutoScrollLevel];
        pSession->ScrollTo(pSession->m_uAutoScrollLevel,
                           level.iScroll + pSession->m_iAutoScroll * MenuLayout::kRowHeight);
    }

    static void DrawScrollArrow(DrawContext& dc, const Point& tip, bool bUp, Color colour)
    {
        for (int32_t i = 0; i < 5; ++i)
        {
            const int32_t y = bUp ? tip.y + i : tip.y - i;
            dc.DrawRect(Rect(tip.x - i, tip.x + i, y, y), DrawContext::Fill, colour, 0);
        }
    }

    static void DrawCheckMark(DrawContext& dc, const Point& at, Color colour)
    {
        dc.DrawLine(Point(at.x, at.y + 5), Point(at.x + 3, at.y + 8), colour, true, 0);
        dc.DrawLine(Point(at.x + 3, at.y + 8), Point(at.x + 9, at.y + 1), colour, true, 0);
        dc.DrawLine(Point(at.x, at.y + 6), Point(at.x + 3, at.y + 9), colour, true, 0);
        dc.DrawLine(Point(at.x + 3, at.y + 9), Point(at.x + 9, at.y + 2), colour, true, 0);
    }
    static void DrawArrow(DrawContext& dc, const Point& at, Color colour)
    {
        for (int32_t i = 0; i < 4; ++i)
            dc.DrawRect(Rect(at.x + i, at.x + i, at.y + i, at.y + 8 - i), DrawContext::Fill, colour, 0);
    }

    bool OpenLevel(const PopupMenu& menu, const Rect& rc, ModalWindow::Kind eKind)
    {
        Level level;
        level.pMenu = &menu;
        level.pWindow = std::make_unique<ModalWindow>(this, eKind);
        level.bScrolls = rc.Height() < MenuLayout::Height(menu);
        if (!level.pWindow->Create(rc, menu.GetTitle()))
            return false;
        level.pWindow->Show();
        m_levels.push_back(std::move(level));
        return true;
    }

    void OpenSubmenu(size_t uLevel)
    {
        CloseLevelsAbove(uLevel);
        const Level& level = m_levels[uLevel];
        const PopupMenu::Item* pItem = ItemOf(uLevel, level.iHighlight);
        if (!pItem || !pItem->submenu)
            return;
        const PopupMenu& submenu = *pItem->submenu;
        const Rect rcParent = level.pWindow->GetScreenRect();
        const Rect rcRow = RowOf(level, uint32_t(level.iHighlight)).Offset(rcParent.TopLeft());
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

    const PopupMenu::Item* ItemOf(size_t uLevel, int32_t iRow) const
    {
        if (uLevel >= m_levels.size() || iRow < 0 || uint32_t(iRow) >= m_levels[uLevel].pMenu->GetItemCount())
            return nullptr;
        return &m_levels[uLevel].pMenu->GetItems()[size_t(iRow)];
    }

    // The deepest open level under the point.
    bool LevelAt(const Point& pt, size_t& uLevel) const
    {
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

    bool RowAt(const Point& pt, size_t& uLevel, int32_t& iRow) const
    {
        if (!LevelAt(pt, uLevel))
            return false;
        const Level& level = m_levels[uLevel];
        const Point local = pt - level.pWindow->GetScreenRect().TopLeft();
        // Entries scrolled under an arrow strip are out of reach.
        if (!ViewOf(level).Contains(local))
            return false;
        const PopupMenu& menu = *level.pMenu;
        for (uint32_t u = 0; u < menu.GetItemCount(); ++u)
        {
            if (RowOf(level, u).Contains(local))
            {
                iRow = int32_t(u);
                return true;
            }
        }
        return false;
    }

    void SetHighlight(size_t uLevel, int32_t iRow)
    {
        Level& level = m_levels[uLevel];
        if (level.iHighlight == iRow)
            return;
        level.iHighlight = iRow;
        level.pWindow->Repaint();
    }

    void MoveHighlight(size_t uLevel, int32_t iStep)
    {
        const Level& level = m_levels[uLevel];
        const int32_t iCount = int32_t(level.pMenu->GetItemCount());
        int32_t iRow = level.iHighlight;
        for (int32_t i = 0; i < iCount; ++i)
        {
            iRow = iRow < 0 ? (iStep > 0 ? 0 : iCount - 1) : (iRow + iStep + iCount) % iCount;
            if (IsChoosable(level.pMenu->GetItems()[size_t(iRow)]))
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
        const int32_t iCount = int32_t(level.pMenu->GetItemCount());
        for (int32_t iWay : {iDirection, -iDirection})
        {
            for (int32_t i = iRow; i >= 0 && i < iCount; i += iWay)
            {
                if (IsChoosable(level.pMenu->GetItems()[size_t(i)]))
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
        Finish(MenuPick{level.pMenu, level.pMenu->GetMenuId(), uint32_t(iRow) + 1});
    }

    void Finish(std::optional<MenuPick> pick)
    {
        m_pick = pick;
        m_bDone = true;
        StopAutoScroll();
        for (Level& level : m_levels)
            level.pWindow->Hide();
    }

    Rect m_rcScreen;
    std::vector<Level> m_levels;
    Point m_ptOpened;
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

std::optional<MenuPick> ShowMenuOnScreen(const PopupMenu& menu, const Point& ptScreen)
{
    if (menu.GetItemCount() == 0 || !ModalWindow::IsAvailable())
        return std::nullopt;
    MenuSession session(menu);
    return session.Run(menu, ptScreen);
}
} // namespace UI::Native
