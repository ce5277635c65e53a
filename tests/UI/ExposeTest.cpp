// What a host window puts on the screen when the window system reports exposed areas or the
// focus moves: only the areas concerned, counted as the copies that reach the headless
// window system's screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeWindowBackend.h"
#include "UI/Context.h"
#include "UI/DrawContext.h"
#include "UI/FocusIndicator.h"
#include "UI/Frame.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/WindowBackend.h"
#include "UI/Window.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

using UI::Native::HostWindow;
using UI::Native::NativeEvent;

namespace
{
constexpr Color kBackground = 0x204060;
constexpr Color kFocusedFill = 0xE0C040;

// A box that paints itself brighter while it has the focus.
class Box : public UI::Window
{
public:
    Box(UI::Frame* pFrame, const char* pszName, const Rect& rect, Color fill)
        : UI::Window(pFrame, nullptr, pszName)
        , m_fill(fill)
    {
        // SetGeometry takes a position and a size, not the four edges that Rect stores.
        SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    }
    // The colour is chosen at paint time, so a focus change reaches the screen only if the box is
    // painted again. That lets the tests tell a missing redraw from a correct one by reading a
    // pixel. The rectangle starts at 0, 0 because drawing is relative to the box.
    void Paint(UI::DrawContext* pDC) override
    {
        pDC->DrawRect(Rect(Point(0, 0), GetSize()), UI::DrawContext::Fill, IsFocused() ? kFocusedFill : m_fill, 0);
    }

private:
    Color m_fill;
};

class Presenting : public ::testing::Test
{
protected:
    Presenting() : context("Test", 1, 0, "", "UI/Layout")
    {
        env.Set("XDG_CONFIG_HOME", config.Str());
        // The screen has to be set before Create: the fake backend looks at pScreen to decide
        // whether a window also exists in the headless system, and without it no copies would be
        // recorded.
        backend.pScreen = &system;
        UI::Native::SetWindowBackend(&backend);
        pWindow = std::make_unique<HostWindow>(&context, "Main");
        pWindow->Create(nullptr, "Main", Rect(Point(20, 30), Size(400, 300)), false, true, nullptr, false);
        UI::Frame* pFrame = pWindow->GetFrame();
        pFrame->SetBackgroundColor(kBackground);
        pFrame->SetPaintingEnabled(true);
        a = new Box(pFrame, "a", Rect(Point(20, 20), Size(60, 20)), 0x808080);
        b = new Box(pFrame, "b", Rect(Point(200, 150), Size(80, 30)), 0x606060);
        system.SetUserFocusWindow(pWindow->GetNativeWindow());
        // Uses up the copies of the first painting, so that each test counts only what it causes
        // itself.
        Settle();
    }
    ~Presenting() override
    {
        // The host window goes while the fake backend is still installed, so that calls made
        // during its teardown still find it.
        pWindow.reset();
        UI::Native::SetWindowBackend(nullptr);
    }

    // Delivers the posted redraws until none is left; the rectangles copied meanwhile.
    std::vector<Rect> Settle()
    {
        // Handling a redraw may post another, hence the loop. The limit of 10 rounds keeps a
        // window that reposts forever from hanging the test.
        for (int i = 0; i < 10 && system.DispatchPostedEvents() > 0; ++i)
        {
        }
        std::vector<Rect> rects;
        for (const auto& blit : system.TakeBlits())
        {
            EXPECT_EQ(blit.pWindow, pWindow->GetNativeWindow());
            rects.push_back(blit.rect);
        }
        return rects;
    }
    // Hands the event straight to the host window, past the headless system's queue; only the
    // redraws it posts wait for Settle. The defaults describe a single exposure without an area,
    // which stands for the whole window.
    void Deliver(NativeEvent::Kind eKind, const Rect& exposed = Rect(), bool bMore = false)
    {
        NativeEvent event;
        event.eKind = eKind;
        event.rcExposed = exposed;
        event.bMoreExposed = bMore;
        pWindow->HandleEvent(event);
    }
    uint32_t ScreenPixel(const Point& content) { return system.GetWindowPixel(pWindow->GetNativeWindow(), content); }

    TestSupport::TempDir config;
    TestSupport::EnvironmentGuard env;
    // Members are destroyed in reverse order, so the system outlives the backend that points to
    // it, and both outlive the context and the window.
    UI::Native::HeadlessWindowSystem system;
    HeadlessUI::FakeBackend backend;
    UI::Context context;
    std::unique_ptr<HostWindow> pWindow;
    Box* a = nullptr;
    Box* b = nullptr;
};

// Edges are inclusive and may coincide: a rectangle lies inside itself.
bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}
} // namespace

TEST_F(Presenting, ExposedAreasArePaintedAndCopiedAloneOnceTheSeriesEnds)
{
    struct Area
    {
        Rect rect;
        bool bMore;
    };
    struct Case
    {
        const char* pszName;
        std::vector<Area> series;
        std::vector<Rect> copied;
    };
    // Areas are given as point and size, the expected copies as inclusive edges: 100 pixels from
    // 50 end at 149. Rows 0..49 and 50..99 touch, so one copy covers 0..99. The area from 390, 290
    // would reach 439, 339 and is cut at 399, 299, the last pixel of the 400 x 300 frame.
    const std::vector<Case> cases = {
        {"one area", {{Rect(Point(50, 40), Size(100, 100)), false}}, {Rect(50, 149, 40, 139)}},
        {"neighbours merge into one copy",
         {{Rect(Point(0, 0), Size(100, 50)), true}, {Rect(Point(0, 50), Size(100, 50)), false}},
         {Rect(0, 99, 0, 99)}},
        {"distant areas are copied apart",
         {{Rect(Point(0, 0), Size(10, 10)), true}, {Rect(Point(300, 200), Size(20, 20)), false}},
         {Rect(0, 9, 0, 9), Rect(300, 319, 200, 219)}},
        {"an area across the edge is cut to the frame",
         {{Rect(Point(390, 290), Size(50, 50)), false}},
         {Rect(390, 399, 290, 299)}},
        {"no area given: the whole window", {{Rect(), false}}, {Rect(0, 399, 0, 299)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<Rect> copied;
        for (const Area& area : c.series)
        {
            Deliver(NativeEvent::Kind::DrawContent, area.rect, area.bMore);
            // Settling after each area, not just after the last, exposes a window that paints too
            // early: its copies would turn up while bMore is still set.
            const std::vector<Rect> now = Settle();
            if (area.bMore)
            {
                EXPECT_TRUE(now.empty()) << "painted before the last area of the series";
            }
            copied.insert(copied.end(), now.begin(), now.end());
        }
        // Compares the order of the copies as well as their edges.
        EXPECT_EQ(copied, c.copied);
    }
    // What was copied is the frame's picture: the box and the background around it.
    EXPECT_EQ(ScreenPixel(Point(30, 30)), 0x808080u);
    EXPECT_EQ(ScreenPixel(Point(395, 295)), kBackground);
}

TEST_F(Presenting, AFocusChangeCopiesOnlyTheWidgetsAndTheIndicatorItTouches)
{
    // The window becomes active, as the X11 system reports it: nothing to draw again.
    Deliver(NativeEvent::Kind::Activated);
    Deliver(NativeEvent::Kind::FocusAcquired);
    EXPECT_TRUE(Settle().empty());

    UI::Frame* pFrame = pWindow->GetFrame();
    pFrame->SetFocus(a);
    // Nothing had the focus before, so only the box that gains it is copied.
    EXPECT_EQ(Settle(), std::vector<Rect>{a->GetAbsoluteRect()});
    EXPECT_EQ(ScreenPixel(Point(30, 30)), kFocusedFill);

    pFrame->SetFocus(b);
    const std::vector<Rect> moved = Settle();
    // Both boxes change colour: a loses the focus fill and b gains it. They lie far apart, a at
    // 20..79 and b at 200..279 across, so the copies stay separate instead of merging.
    EXPECT_EQ(moved, (std::vector<Rect>{a->GetAbsoluteRect(), b->GetAbsoluteRect()}));
    EXPECT_EQ(ScreenPixel(Point(30, 30)), 0x808080u);
    EXPECT_EQ(ScreenPixel(Point(210, 160)), kFocusedFill);

    // With the focus display on, the indicator's own area joins: still a small part of the
    // 400 x 300 window.
    pFrame->ShowFocusIndicator();
    const Rect indicator = pFrame->GetFocusIndicator()->GetAbsoluteRect();
    uint64_t uPixels = 0;
    for (const Rect& r : Settle())
    {
        // A copy of the whole window, or one still touching box a, fails here.
        EXPECT_TRUE(Inside(r, indicator) || Inside(r, b->GetAbsoluteRect()))
            << r.left << "," << r.top << " " << r.Width() << "x" << r.Height();
        uPixels += uint64_t(r.Width()) * uint64_t(r.Height());
    }
    // Without this check the loop above would pass even if nothing had been copied.
    EXPECT_GT(uPixels, 0u);
    // The sum counts overlapping copies twice, so it also catches the same pixels being copied
    // again, which the Inside check alone would let through.
    EXPECT_LE(uPixels, uint64_t(indicator.Width()) * uint64_t(indicator.Height()));

    // Leaving the window and coming back draws nothing again by itself.
    Deliver(NativeEvent::Kind::FocusRelinquish);
    Deliver(NativeEvent::Kind::Deactivated);
    Deliver(NativeEvent::Kind::Activated);
    Deliver(NativeEvent::Kind::FocusAcquired);
    // Box b keeps the focus throughout, so its picture is still right when the window returns.
    EXPECT_TRUE(Settle().empty());
}
