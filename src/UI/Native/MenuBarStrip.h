#pragma once

#include <cstdint>

#include "UI/Window.h"

namespace UI::Native
{
class MenuBar;

// The menu bar as Linux shows it: a strip across the top of the host window's frame
// (MenuBar::kStripHeight pixels high, a top-level window above the others) with the titles
// of the bar's shown menus; a press on a title opens that menu below it, and the entry
// chosen there runs through MenuBar::HandleCommand, as its shortcut does.
//
// Made and deleted by its menu bar. UI thread only.
class MenuBarStrip : public Window
{
public:
    MenuBarStrip(Frame* pFrame, MenuBar* pBar);
    // Tells the bar (the frame may delete the strip first).
    ~MenuBarStrip() override;

    // The menus or their titles changed: lays the titles out again and repaints.
    void OnMenusChanged();
    // The title area of the bar's menu uIndex in window coordinates; empty for a menu that
    // is not shown.
    Rect GetTitleRect(uint32_t uIndex) const;

    void Paint(DrawContext* pDC) override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;

private:
    MenuBar* m_pBar;
    int32_t m_iOpenMenu = -1; // painted highlighted while its menu is open
};
} // namespace UI::Native
