#pragma once
// What the lifecycle tests add to the shared harness: the program's questions found from
// outside, close requests of another client, whether someone holds the pointer, whether the
// program still renders, and its address space for the tests that limit it.

#include "AlertDriver.h"
#include "MenuDriver.h"
#include "ProgramDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace E2E
{
// A skin's about panel is this wide.
inline constexpr int kAboutSkinPanelWidth = 296;

class LifecycleTest : public ProgramTest
{
protected:
    // The program's main window (the editor fills it), once it shows and its render log has
    // begun; 0 when it does not come.
    ::Window WaitForMainWindow(int iRun)
    {
        const ::Window found = m_screen.WaitForWindow(
            [&](::Window window) {
                return m_screen.Title(window) == kProductTitle &&
                       m_screen.Rect(window).width == DefaultSkin::kEditorWidth;
            },
            20000ms);
        if (!found || !WaitFor([&] { return !ReadRenderLog(RenderLog(iRun)).empty(); }, 20000ms))
            return 0;
        return found;
    }
    // The program's open questions (AlertDriver).
    std::vector<::Window> Questions() const { return AlertDriver(m_screen).Alerts(kProductTitle); }
    ::Window WaitForQuestion(std::chrono::milliseconds limit = 8000ms) const
    {
        return AlertDriver(m_screen).WaitForAlert(kProductTitle, limit);
    }
    // The top-level windows titled so.
    std::vector<::Window> WindowsTitled(const std::string& strTitle) const { return m_screen.WindowsTitled(strTitle); }
    // The question once it has painted itself, saved under the name.
    Shot ShootQuestion(::Window question, const std::string& strName) const
    {
        return AlertDriver(m_screen).Shoot(question, strName);
    }
    // A question's default button (rightmost) and its third button ("No" of a save
    // question, at its left edge).
    void AnswerYes(::Window question) const { AlertDriver(m_screen).ClickDefaultButton(question); }
    void AnswerNo(::Window question) const { AlertDriver(m_screen).ClickThirdButton(question); }
    // A save question's "Cancel", left of its default button (both at least 84 wide, 10 apart).
    void AnswerCancel(::Window question) const
    {
        m_screen.WaitForPainted(question);
        const ScreenRect rect = m_screen.Rect(question);
        m_screen.Click(rect.x + rect.width - kAlertMargin - 84 - 10 - 20, rect.y + rect.height - kAlertMargin - 13);
    }

    // What another client sends when it asks the window to close.
    void SendDeleteWindow(::Window window, bool bFlush = true) const { m_screen.SendDeleteWindow(window, bFlush); }
    // True when another client holds the pointer (a menu open, a drag going on).
    bool PointerIsGrabbedElsewhere() const { return m_screen.PointerIsGrabbed(); }
    // Waits until run iRun's render log moved on by two seconds and the core processed more
    // blocks meanwhile: the program is not frozen.
    bool KeepsRendering(int iRun, std::chrono::milliseconds limit = 8000ms) const
    {
        auto last = [&] {
            const std::vector<RenderLine> lines = ReadRenderLog(RenderLog(iRun));
            return lines.empty() ? RenderLine{} : lines.back();
        };
        const RenderLine start = last();
        return WaitFor(
            [&] {
                const RenderLine now = last();
                return now.uTimeMs >= start.uTimeMs + 2000 && now.lCoreBlocks > start.lCoreBlocks;
            },
            limit);
    }
    // The mean lightness (0 to 765) of the velocity bar of a step of strip 0: bright when on.
    double StepLightness(::Window window, int iStep) const
    {
        const Shot shot = m_screen.Grab(window);
        if (shot.IsEmpty())
            return -1;
        const EditorPoint cell = StepCell(0, iStep);
        const int x0 = cell.x - DefaultSkin::kStepWidth / 2 + DefaultSkin::kBarX;
        const int y0 = cell.y - DefaultSkin::kStepHeight / 2 + DefaultSkin::kBarY;
        double dSum = 0;
        for (int y = y0; y < y0 + DefaultSkin::kBarHeight; ++y)
            for (int x = x0; x < x0 + DefaultSkin::kBarWidth; ++x)
            {
                const uint32_t c = shot.At(x, y);
                dSum += double(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
            }
        return dSum / double(DefaultSkin::kBarWidth * DefaultSkin::kBarHeight);
    }
    // Clicks a point of the editor shown in the window.
    void ClickIn(::Window window, EditorPoint pt) const
    {
        const ScreenRect rect = m_screen.Rect(window);
        m_screen.Click(rect.x + pt.x, rect.y + pt.y);
    }
    // Chooses entry iEntry of the skins submenu (the built-in skin first, then the user's
    // skins by name) through the command menu of the folder icon, by keys, and waits until the
    // menus have closed at the choice; the program's main window then, 0 when none comes. The
    // editor is built again with the skin in the program's next idle moment, in the same
    // window: what the skin brings (its about panel, an alert) is the caller's to wait for.
    ::Window ChooseSkin(::Window window, int iEntry, int iRun = 1)
    {
        const MenuDriver menus(m_screen);
        const ::Window menu = menus.OpenCommandMenu(m_screen.Rect(window));
        if (!menu)
            return 0;
        menus.KeyToSubmenuItem("Skins", iEntry);
        if (!m_screen.WaitUntilGone(menu))
            ADD_FAILURE() << "the command menu stays after the skin's choice";
        return WaitForMainWindow(iRun);
    }

    // The address space the process has now ("VmSize:") or at most so far ("VmPeak:"), in KiB;
    // 0 when it cannot be read.
    static long AddressSpaceKiB(pid_t pid, const char* pszField)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string strLine;
        while (std::getline(status, strLine))
            if (strLine.rfind(pszField, 0) == 0)
                return std::stol(strLine.substr(std::strlen(pszField)));
        return 0;
    }
    // A run of the program with the allocator in one arena: its address space is then what it
    // uses, the same from start to start, and not the 64 MB reservations of further arenas,
    // which come and go with the order in which threads first allocate.
    Environment OneArena(int iRun) const
    {
        Environment environment = RunEnvironment(iRun);
        environment.emplace_back("MALLOC_ARENA_MAX", "1");
        return environment;
    }
};
} // namespace E2E
