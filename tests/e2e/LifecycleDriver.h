#pragma once
// What the lifecycle tests add to the shared harness: the program's questions found from
// outside, close requests of another client, whether someone holds the pointer, and whether
// the program still renders.

#include "ProgramDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace E2E
{
// The program's windows and its questions carry the product's name as their title.
inline constexpr const char* kProductTitle = "Korvane Tamboro";
// The program's alerts (its questions among them) are this wide, with this margin.
inline constexpr int kAlertWidth = 380;
inline constexpr int kAlertMargin = 20;
inline constexpr uint32_t kAlertBackground = 0xF0F0F0;
// A skin's about panel is this wide.
inline constexpr int kAboutSkinPanelWidth = 296;

class LifecycleTest : public ProgramTest
{
protected:
    // The program's main window (the editor fills it), once it shows and its render log has
    // begun; 0 when it does not come.
    ::Window WaitForMainWindow(int iRun)
    {
        ::Window found = 0;
        WaitFor(
            [&] {
                found = 0;
                for (::Window window : m_screen.TopLevels())
                    if (m_screen.Title(window) == kProductTitle &&
                        m_screen.Rect(window).width == DefaultSkin::kEditorWidth)
                        found = window;
                return found != 0 && !ReadRenderLog(RenderLog(iRun)).empty();
            },
            20000ms);
        return found;
    }
    // The program's open questions.
    std::vector<::Window> Questions() const
    {
        std::vector<::Window> questions;
        for (::Window window : m_screen.TopLevels())
            if (m_screen.Title(window) == kProductTitle && m_screen.Rect(window).width == kAlertWidth)
                questions.push_back(window);
        return questions;
    }
    ::Window WaitForQuestion(std::chrono::milliseconds limit = 8000ms) const
    {
        ::Window found = 0;
        WaitFor(
            [&] {
                const std::vector<::Window> questions = Questions();
                found = questions.empty() ? 0 : questions.front();
                return found != 0;
            },
            limit);
        return found;
    }
    // The top-level windows titled so.
    std::vector<::Window> WindowsTitled(const std::string& strTitle) const
    {
        std::vector<::Window> windows;
        for (::Window window : m_screen.TopLevels())
            if (m_screen.Title(window) == strTitle)
                windows.push_back(window);
        return windows;
    }
    // The question once it has painted itself, saved under the name.
    Shot ShootQuestion(::Window question, const std::string& strName) const
    {
        Shot shot;
        WaitFor([&] {
            std::this_thread::sleep_for(100ms);
            shot = m_screen.Grab(question);
            return !shot.IsEmpty() &&
                   shot.CountUnlike(0, 0, shot.iWidth, shot.iHeight, 0xFFFFFF, 8) > shot.iWidth * shot.iHeight / 2;
        });
        shot.Save(strName);
        return shot;
    }
    // A question's default button (rightmost) and its third button ("No" of a save
    // question, at its left edge).
    void AnswerYes(::Window question) const
    {
        const ScreenRect rect = m_screen.Rect(question);
        m_screen.Click(rect.x + rect.width - kAlertMargin - 20, rect.y + rect.height - kAlertMargin - 13);
    }
    void AnswerNo(::Window question) const
    {
        const ScreenRect rect = m_screen.Rect(question);
        m_screen.Click(rect.x + kAlertMargin + 20, rect.y + rect.height - kAlertMargin - 13);
    }

    // What another client sends when it asks the window to close.
    void SendDeleteWindow(::Window window, bool bFlush = true) const { m_screen.SendDeleteWindow(window, bFlush); }
    // True when another client holds the pointer (a menu open, a drag going on).
    bool PointerIsGrabbedElsewhere() const
    {
        Display* pDisplay = m_screen.X();
        const int iResult = XGrabPointer(pDisplay, DefaultRootWindow(pDisplay), False, ButtonPressMask, GrabModeAsync,
                                         GrabModeAsync, None, None, CurrentTime);
        if (iResult == GrabSuccess)
            XUngrabPointer(pDisplay, CurrentTime);
        XSync(pDisplay, False);
        return iResult == AlreadyGrabbed;
    }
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
    // skins by name) through the command menu of the folder icon, by keys, and waits for the
    // editor that the program builds with it; 0 when none comes.
    ::Window ChooseSkin(::Window window, int iEntry, int iRun = 1)
    {
        const DefaultSkin::RectEntry folder = SkinRect("FolderIconRect");
        const std::vector<::Window> before = m_screen.TopLevels();
        ClickIn(window, {folder.x + folder.width / 2, folder.y + folder.height / 2});
        const ::Window menu = m_screen.WaitForNewWindow(before);
        if (menu)
            WaitForPainted(menu);
        // Skins is the entry above the last.
        m_screen.Key(XK_Up);
        m_screen.Key(XK_Up);
        m_screen.Key(XK_Right);
        for (int i = 0; i < iEntry; ++i)
            m_screen.Key(XK_Down);
        m_screen.Key(XK_Return);
        std::this_thread::sleep_for(500ms);
        return WaitForMainWindow(iRun);
    }
};
} // namespace E2E
