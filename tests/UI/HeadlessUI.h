#pragma once

// Shared fixture of the window, frame and input tests: a headless window system, a UI
// context and one host (frame on a native window record), plus a window that records what
// reaches it.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Window.h"

namespace HeadlessUI
{
// A window that writes every notification and handled event into a log as "name:Event"
// and answers mouse and key events with the configured results. Optional hooks run inside
// the handlers, so a test can delete windows or move the focus from there.
class LogWindow : public UI::Window
{
public:
    LogWindow(UI::Frame* pFrame, UI::Window* pParent, const std::string& strName, std::vector<std::string>* pLog)
        : UI::Window(pFrame, pParent, strName.c_str())
        , m_strName(strName)
        , m_pLog(pLog)
    {
    }
    ~LogWindow() override { Log("Deleted"); }

    bool bHandleMouse = false;
    bool bHandleKeys = false;
    Color fill = 0x808080;
    std::function<void()> onMouseDown;
    std::function<void()> onKeyDown;
    std::function<void(uint32_t)> onTimer;
    UI::Window* pProxy = nullptr;

    UI::Window* GetFocusProxy() const override { return pProxy; }
    void OnChildAdded(UI::Window*) override { Log("ChildAdded"); }
    void OnChildRemoved(UI::Window* pChild) override
    {
        Log("ChildRemoved " + std::string(pChild->GetName().GetCString()));
    }
    void OnShow() override { Log(IsVisible() ? "Show(visible)" : "Show(hidden)"); }
    void OnHide() override { Log(IsVisible() ? "Hide(visible)" : "Hide(hidden)"); }
    void OnGeometryChanged() override { Log("Geometry"); }
    void OnFocusIn() override { Log("FocusIn"); }
    void OnFocusOut() override { Log("FocusOut"); }
    void OnFocusIndicatorChanged() override { Log("FocusIndicatorChanged"); }
    void OnMetricChanged(uint32_t uIndex, int32_t iValue) override
    {
        Log("Metric " + std::to_string(uIndex) + "=" + std::to_string(iValue));
    }
    void OnTimer(uint32_t uId) override
    {
        Log("Timer " + std::to_string(uId));
        if (onTimer)
            onTimer(uId);
    }
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override
    {
        Log("Down " + Where(pt, uModifiers));
        const bool bHandled = bHandleMouse; // the hook may delete this window
        if (onMouseDown)
            onMouseDown();
        return bHandled;
    }
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override { return Mouse("Up", pt, uModifiers); }
    bool OnRightMouseDown(const Point& pt, uint32_t uModifiers) override { return Mouse("RightDown", pt, uModifiers); }
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override { return Mouse("Move", pt, uModifiers); }
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers) override
    {
        return Mouse("Wheel" + std::to_string(iDelta), pt, uModifiers);
    }
    bool OnKeyDown(uint32_t uKey, uint32_t, bool) override
    {
        Log("KeyDown " + std::to_string(uKey));
        const bool bHandled = bHandleKeys; // the hook may delete this window
        if (onKeyDown)
            onKeyDown();
        return bHandled;
    }
    bool OnKeyUp(uint32_t uKey, uint32_t) override
    {
        Log("KeyUp " + std::to_string(uKey));
        return bHandleKeys;
    }
    bool OnChar(char c, uint32_t, bool) override
    {
        Log(std::string("Char ") + c);
        return bHandleKeys;
    }
    void Paint(UI::DrawContext* pDC) override
    {
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), UI::DrawContext::Fill, fill, GetEffectiveTransparency());
        UI::Window::Paint(pDC);
    }

private:
    void Log(const std::string& strEvent)
    {
        if (m_pLog)
            m_pLog->push_back(m_strName + ":" + strEvent);
    }
    static std::string Where(const Point& pt, uint32_t uModifiers)
    {
        std::string s = "(";
        s += std::to_string(pt.x);
        s += ',';
        s += std::to_string(pt.y);
        s += ')';
        if (uModifiers)
        {
            s += " m";
            s += std::to_string(uModifiers);
        }
        return s;
    }
    bool Mouse(const std::string& strWhat, const Point& pt, uint32_t uModifiers)
    {
        Log(strWhat + " " + Where(pt, uModifiers));
        return bHandleMouse;
    }

    std::string m_strName;
    std::vector<std::string>* m_pLog;
};

// Signals or events recorded as texts, handed out and cleared in one go.
class EventList
{
public:
    void Add(std::string strEvent) { m_events.push_back(std::move(strEvent)); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(m_events);
        return taken;
    }

private:
    std::vector<std::string> m_events;
};

// A headless screen with one 400 x 300 frame at (50, 40) whose first paint is done.
class HeadlessTest : public ::testing::Test
{
protected:
    HeadlessTest()
        : context("Test", 1, 0, "", "UI/Layout")
        , host(std::make_unique<UI::Native::HeadlessHost>(system, &context, Rect(Point(50, 40), Size(400, 300))))
    {
        host->Pump();
        system.TakeBlits();
    }

    UI::Frame* Frame() const { return host->GetFrame(); }
    LogWindow* Make(UI::Window* pParent, const std::string& strName, const Rect& rect)
    {
        auto* p = new LogWindow(Frame(), pParent, strName, &log);
        p->SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        return p;
    }
    // The dirty list after clearing it, running the action.
    std::vector<Rect> DirtyAfter(const std::function<void()>& action)
    {
        host->Pump();
        action();
        return Frame()->GetDirtyRects();
    }
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    std::vector<std::string> log; // first: windows still log while the host goes
    UI::Native::HeadlessWindowSystem system;
    UI::Context context;
    std::unique_ptr<UI::Native::HeadlessHost> host;
};
} // namespace HeadlessUI
