// Under a real X server: a window of another client that comes and goes over ours, and the
// keyboard focus moving in and out, make the program copy only what the server reports as
// exposed. Counted by the window system's copies into our window and judged by the pixels
// the server holds afterwards.
#include "X11Fixture.h"

#include "UI/Native/ExposedAreas.h"
#include "UI/Native/HostWindow.h"

using UI::Native::HostWindow;
using UI::Native::X11WindowSystem;
using X11Testing::RecordingWindow;

namespace
{
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr Color kFill = 0x3366CC;

class ExposeX11 : public X11Testing::X11Test
{
protected:
    // A shown 320 x 240 window at (100, 80) filled by one widget, painted.
    void Open()
    {
        pWindow = std::make_unique<HostWindow>(m_pContext.get(), "Main");
        pWindow->Create(nullptr, "Main", Rect(Point(100, 80), Size(kWidth, kHeight)), false, true, nullptr, false);
        UI::Frame* pFrame = pWindow->GetFrame();
        pFrame->SetPaintingEnabled(true);
        pFrame->SetMainWindow(new RecordingWindow(pFrame, "Fill", kFill));
        ASSERT_TRUE(PumpUntil([&] { return Grab(Xid(), kWidth, kHeight).at(0) == kFill && Idle(); }));
        PumpFor(200); // late exposures of the first map
    }
    void TearDown() override
    {
        pWindow.reset();
        X11Test::TearDown();
    }
    // A black 100 x 100 window of the second client over content (50, 40), not managed.
    ::Window Cover()
    {
        const Point origin = ContentOrigin();
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(m_pClient, DefaultScreen(m_pClient));
        const ::Window cover =
            XCreateWindow(m_pClient, DefaultRootWindow(m_pClient), origin.x + 50, origin.y + 40, 100, 100, 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(m_pClient, cover);
        SyncWithServer();
        return cover;
    }
    unsigned long Xid() const { return X11WindowSystem::ToXWindow(pWindow->GetNativeWindow()); }
    bool Idle() const
    {
        UI::Frame* pFrame = pWindow->GetFrame();
        return pFrame->GetDirtyRects().empty() && !pFrame->IsRedrawPending();
    }
    X11WindowSystem::PresentCount Presented() { return m_pSystem->GetPresentCount(pWindow->GetNativeWindow()); }
    // Where the window's content lies on the root window.
    Point ContentOrigin()
    {
        int x = 0;
        int y = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_pClient, Xid(), DefaultRootWindow(m_pClient), 0, 0, &x, &y, &child);
        return Point(x, y);
    }

    std::unique_ptr<HostWindow> pWindow;
};
} // namespace

TEST_F(ExposeX11, AnotherClientsWindowGoingAwayIsRepaintedAloneAndInFull)
{
    Open();
    const ::Window cover = Cover();
    PumpFor(100);
    ASSERT_EQ(Grab(Xid(), kWidth, kHeight).at(size_t(90) * kWidth + 100), 0u) << "the cover is not over the window";

    const X11WindowSystem::PresentCount before = Presented();
    XUnmapWindow(m_pClient, cover);
    SyncWithServer();
    ASSERT_TRUE(PumpUntil([&] { return Presented().uCopies > before.uCopies && Idle(); }));
    PumpFor(200);
    const X11WindowSystem::PresentCount after = Presented();
    EXPECT_EQ(after.uPixels - before.uPixels, 100u * 100u) << "only the uncovered area is copied";
    EXPECT_EQ(after.uCopies - before.uCopies, 1u);

    const std::vector<uint32_t> pixels = Grab(Xid(), kWidth, kHeight);
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
    size_t uWrong = 0;
    for (uint32_t u : pixels)
        uWrong += u != kFill;
    EXPECT_EQ(uWrong, 0u) << Screenshot("ExposeX11-uncovered", pixels, kWidth, kHeight);
    XDestroyWindow(m_pClient, cover);
}

TEST_F(ExposeX11, TheKeyboardFocusComingAndGoingCopiesNothing)
{
    Open();
    const X11WindowSystem::PresentCount before = Presented();
    XSetInputFocus(m_pClient, Xid(), RevertToPointerRoot, CurrentTime);
    SyncWithServer();
    ASSERT_TRUE(PumpUntil([&] { return m_pSystem->GetUserFocusWindow() == pWindow->GetNativeWindow(); }));
    PumpFor(200);
    XSetInputFocus(m_pClient, PointerRoot, RevertToPointerRoot, CurrentTime);
    SyncWithServer();
    PumpFor(200);
    const X11WindowSystem::PresentCount after = Presented();
    EXPECT_EQ(after.uPixels - before.uPixels, 0u);
    EXPECT_EQ(Grab(Xid(), kWidth, kHeight).at(size_t(100) * kWidth + 100), kFill);
}

// Work that holds the UI thread (a bounce renders on it) paints what the server exposed
// meanwhile, and serves nothing else: a click that came before the exposure waits for the loop.
TEST_F(ExposeX11, ExposedAreasArePaintedWhileTheInputBeforeThemWaitsForTheLoop)
{
    Open();
    auto* pFill = static_cast<RecordingWindow*>(pWindow->GetFrame()->GetMainWindow());
    const ::Window cover = Cover();
    PumpFor(100);
    ASSERT_EQ(Grab(Xid(), kWidth, kHeight).at(size_t(90) * kWidth + 100), 0u) << "the cover is not over the window";

    // The loop does not run from here: a click in the window, then the cover goes.
    const Point origin = ContentOrigin();
    MoveTo(origin.x + 10, origin.y + 10);
    Button(1, true);
    Button(1, false);
    XUnmapWindow(m_pClient, cover);
    SyncWithServer();
    pFill->calls.clear();
    UI::Native::PaintExposedAreas(true);
    const std::vector<uint32_t> pixels = Grab(Xid(), kWidth, kHeight);
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
    size_t uWrong = 0;
    for (uint32_t u : pixels)
        uWrong += u != kFill;
    EXPECT_EQ(uWrong, 0u) << Screenshot("ExposeX11-painted-while-held", pixels, kWidth, kHeight);
    EXPECT_TRUE(pFill->calls.empty()) << "input was served: " << pFill->calls.front().strWhat;

    // The loop serves the click afterwards.
    ASSERT_TRUE(PumpUntil([&] { return !pFill->calls.empty(); }));
    EXPECT_EQ(pFill->calls.front().strWhat, "Down");
    XDestroyWindow(m_pClient, cover);
}
