/*
 * Draws the titles of a menu bar's menus in a strip along the frame's top edge and opens the one
 * that is pressed. GetTitleRect is the one place that lays the titles out, and both painting and
 * hit testing ask it, so what is drawn and what reacts agree. A press sets the open index,
 * repaints, waits in Pick for the choice, clears the index again and hands the chosen command to
 * the bar.
 */
#include "UI/Native/MenuBarStrip.h"

#include "UI/DrawContext.h"
#include "UI/Font.h"
#include "UI/Frame.h"
#include "UI/Native/MenuBar.h"
#include "UI/Native/ModalWindow.h"

namespace UI::Native
{
namespace
{
constexpr Color kStripBackground = 0xE8E8E8;
constexpr Color kStripLine = 0xB4B4B4;
constexpr Color kStripText = ModalWindow::kText;
constexpr Color kStripOpen = ModalWindow::kAccent;
constexpr Color kStripOpenText = ModalWindow::kAccentText;
constexpr int32_t kTitleLeft = 4;
constexpr int32_t kTitlePadding = 8; // each side of a title
// Wider than any frame: the frame clips it to its own width, whatever that becomes.
constexpr int32_t kStripWidth = 32767;
} // namespace

MenuBarStrip::MenuBarStrip(Frame* pFrame, MenuBar* pBar) : Window(pFrame, nullptr, "Menu Bar"), m_pBar(pBar)
{
    SetGeometry(0, 0, kStripWidth, MenuBar::kStripHeight);
}

MenuBarStrip::~MenuBarStrip()
{
    // This calls through m_pBar, so the bar must still exist whenever a strip is destroyed.
    m_pBar->ForgetStrip(this);
}

void MenuBarStrip::OnMenusChanged()
{
    GetFrame()->RaiseTopLevel(this, nullptr);
    Invalidate();
}

// Adds up the widths of the shown menus before uIndex. Text widths of 30 and 40 give titles at x 4
// (46 wide) and x 50 (56 wide). A hidden menu takes no room, and it gets the empty rectangle, as
// does an index past the end. The height leaves out the bottom pixel row, where Paint draws the
// line.
Rect MenuBarStrip::GetTitleRect(uint32_t uIndex) const
{
    Font* pFont = ModalWindow::GetFont();
    int32_t x = kTitleLeft;
    for (uint32_t u = 0; u < m_pBar->GetMenuCount(); ++u)
    {
        const SharedPtr<PopupMenu> menu = m_pBar->GetMenu(u);
        if (!menu->IsInMenuBar())
            continue;
        const int32_t iWidth = pFont->GetTextWidth(menu->GetTitle()) + 2 * kTitlePadding;
        if (u == uIndex)
            return Rect(Point(x, 0), Size(iWidth, MenuBar::kStripHeight - 1));
        x += iWidth;
    }
    return Rect();
}

void MenuBarStrip::Paint(DrawContext* pDC)
{
    const Rect rcAll(Point(0, 0), GetSize());
    pDC->DrawRect(rcAll, DrawContext::Fill, kStripBackground, 0);
    pDC->DrawRect(Rect(0, rcAll.right, rcAll.bottom, rcAll.bottom), DrawContext::Fill, kStripLine, 0);
    Font* pFont = ModalWindow::GetFont();
    const int32_t yText = (MenuBar::kStripHeight - 1 - pFont->GetLineHeight()) / 2;
    for (uint32_t u = 0; u < m_pBar->GetMenuCount(); ++u)
    {
        const Rect rcTitle = GetTitleRect(u);
        if (rcTitle.IsEmpty())
            continue;
        // With no menu open the index is -1, which matches no title.
        const bool bOpen = int32_t(u) == m_iOpenMenu;
        if (bOpen)
            pDC->DrawRect(rcTitle, DrawContext::Fill, kStripOpen, 0);
        pDC->DrawText(pFont, Point(rcTitle.left + kTitlePadding, yText), m_pBar->GetMenu(u)->GetTitle(),
                      bOpen ? kStripOpenText : kStripText, 0);
    }
    Window::Paint(pDC);
}

bool MenuBarStrip::OnMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    for (uint32_t u = 0; u < m_pBar->GetMenuCount(); ++u)
    {
        const Rect rcTitle = GetTitleRect(u);
        if (!rcTitle.Contains(pt))
            continue;
        const SharedPtr<PopupMenu> menu = m_pBar->GetMenu(u);
        // Held in a local so that the last call needs no member; nothing of this object is touched
        // after HandleCommand.
        MenuBar* pBar = m_pBar;
        m_iOpenMenu = int32_t(u);
        // The highlight has to be on screen before Pick starts to wait for the choice.
        RepaintNow();
        const Point below =
            GetFrame()->GetScreenOrigin() + GetAbsolutePosition() + Point(rcTitle.left, rcTitle.bottom + 1);
        const std::optional<MenuPick> pick = menu->Pick(below);
        m_iOpenMenu = -1;
        Invalidate();
        // The command may change the menus, the bar or this strip: take its number first.
        if (pick && pick->pMenu && pick->uItem >= 1 && pick->uItem <= pick->pMenu->GetItemCount())
        {
            // uItem counts from 1, hence the range check above and the subtraction here.
            const uint32_t uCommand = pick->pMenu->GetItems()[pick->uItem - 1].uCommand;
            pBar->HandleCommand(uCommand);
        }
        return true;
    }
    return true;
}
} // namespace UI::Native
