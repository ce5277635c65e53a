// The host window's own logic (geometry, visibility, saved places, the translation of
// events) on a fake window backend and the headless window system; the X11 side has its
// own tests under tests/x11.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/KeyboardMessageHandler.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/WindowBackend.h"
#include "UI/Native/WindowSystem.h"
#include "UI/Window.h"
#include "FakeWindowBackend.h"
#include "Util/Preferences.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"

using UI::Native::HostWindow;
using UI::Native::NativeEvent;
using UI::Native::PlatformWindow;
using UI::Native::WindowStyle;

namespace
{
using HeadlessUI::FakeBackend;

// Records the frame's calls as "Type(x,y) mMODIFIERS".
class Recorder : public UI::Window
{
public:
    // Passing no parent makes this a top-level window of the frame. A test hands it to
    // SetMainWindow, since the keys a test sends reach the main window without any focus being
    // set.
    explicit Recorder(UI::Frame* pFrame) : UI::Window(pFrame, nullptr, "Recorder") {}
    std::vector<std::string> calls;
    bool OnMouseDown(const Point& pt, uint32_t u) override { return Log("Down", pt, u); }
    bool OnMouseUp(const Point& pt, uint32_t u) override { return Log("Up", pt, u); }
    bool OnMouseDoubleClick(const Point& pt, uint32_t u) override { return Log("DoubleClick", pt, u); }
    bool OnRightMouseDown(const Point& pt, uint32_t u) override { return Log("RightDown", pt, u); }
    bool OnRightMouseUp(const Point& pt, uint32_t u) override { return Log("RightUp", pt, u); }
    bool OnRightMouseDoubleClick(const Point& pt, uint32_t u) override { return Log("RightDoubleClick", pt, u); }
    bool OnMouseMove(const Point& pt, uint32_t u) override { return Log("Move", pt, u); }
    bool OnKeyDown(uint32_t uKey, uint32_t, bool bRepeat) override
    {
        // The key is written in decimal and a held key adds a suffix, as in "KeyDown 4096 repeat".
        calls.push_back("KeyDown " + std::to_string(uKey) + (bRepeat ? " repeat" : ""));
        return true;
    }

private:
    // Drops the point, so an entry is only the event name and the modifier word in decimal, such
    // as "RightDown m12". Returning true marks the event as taken, which HandleEvent then reports
    // to the test.
    bool Log(const char* psz, const Point&, uint32_t u)
    {
        calls.push_back(std::string(psz) + " m" + std::to_string(u));
        return true;
    }
};

// Stands in for the key handler before or after the frame. It records what it is shown and gives
// the same answer to each key, so a test decides at construction whether keys stop here.
class KeyLog : public UI::KeyboardMessageHandler
{
public:
    explicit KeyLog(bool bConsume) : m_bConsume(bConsume) {}
    std::vector<std::string> calls;
    bool HandleKeyboardMessage(bool bKeyUp, uint32_t uKey, char cChar, uint32_t, bool) override
    {
        // The character is written as a number because it may be unprintable: Return reads "down
        // 13 char 13", and a key without a character ends in "char 0".
        calls.push_back(std::string(bKeyUp ? "up " : "down ") + std::to_string(uKey) + " char " +
                        std::to_string(int(cChar)));
        return m_bConsume;
    }

private:
    bool m_bConsume;
};

// Counts signals in an int that belongs to the test. That int must outlive the counter, which only
// keeps a pointer to it.
class Counter : public Object
{
    // The slot has to be listed here because the tests connect to it by text, as "1slotCount()".
    TAMBORO_OBJECT(Counter, Object, SLOTS((slotCount)))

public:
    explicit Counter(int* p) : Object("Counter"), pCount(p) {}
    void slotCount() { ++*pCount; }
    int* pCount;
};

// Gives each test a fake backend, a headless window system and a context. Members are destroyed in
// reverse order: the context goes before the backend and the window system, and the environment
// guard goes before the temporary directory its variable points to.
class HostWindowLogic : public ::testing::Test
{
protected:
    HostWindowLogic() : context("Test", 1, 0, "", "UI/Layout")
    {
        // Points the per-user configuration directory at the temporary one before a test creates
        // its preferences, to keep test entries apart from the user's own.
        env.Set("XDG_CONFIG_HOME", config.Str());
        UI::Native::SetWindowBackend(&backend);
    }
    // The destructor body runs before the members are destroyed, so the global backend pointer is
    // cleared while the fake still exists.
    ~HostWindowLogic() override { UI::Native::SetWindowBackend(nullptr); }

    // Makes a 200 x 100 window at (10, 10). The test body owns it, so it is destroyed before the
    // fixture clears the backend. Without preferences the window has nowhere to save its place.
    std::unique_ptr<HostWindow> MakeWindow(Util::Preferences* pPreferences = nullptr)
    {
        auto pWindow = std::make_unique<HostWindow>(&context, "Main", nullptr, pPreferences);
        pWindow->Create(nullptr, "Main", Rect(Point(10, 10), Size(200, 100)), false, false, nullptr, false);
        return pWindow;
    }
    // Fills in only the kind, a fixed point, the button and the click count. Held buttons and
    // modifier keys are not part of the event: a test sets them on the window system before it
    // sends one.
    static NativeEvent Mouse(NativeEvent::Kind eKind, uint32_t uButton = 1, uint32_t uClicks = 0)
    {
        NativeEvent event;
        event.eKind = eKind;
        event.ptContent = Point(20, 30);
        event.uButton = uButton;
        event.uClickCount = uClicks;
        return event;
    }

    TestSupport::TempDir config;
    TestSupport::EnvironmentGuard env;
    UI::Native::HeadlessWindowSystem system;
    FakeBackend backend;
    UI::Context context;
};
} // namespace

// Odd click counts are plain presses and even ones double clicks, so four quick presses give
// press, double, press, double. Button 3 lands on the right-button handlers just as button 2 does.
TEST_F(HostWindowLogic, PressesBecomeClicksAndDoubleClicksByTheirCount)
{
    const struct
    {
        uint32_t uButton;
        uint32_t uClicks;
        const char* pszExpected;
    } cases[] = {
        {1, 1, "Down"},      {1, 2, "DoubleClick"},      {1, 3, "Down"},      {1, 4, "DoubleClick"},
        {2, 1, "RightDown"}, {2, 2, "RightDoubleClick"}, {2, 3, "RightDown"}, {3, 1, "RightDown"},
    };
    std::unique_ptr<HostWindow> pWindow = MakeWindow();
    auto* pRecorder = new Recorder(pWindow->GetFrame());
    pWindow->GetFrame()->SetMainWindow(pRecorder);
    for (const auto& c : cases)
    {
        // Emptied for each case, so that the size check proves one press makes exactly one call,
        // not a press plus a double click.
        pRecorder->calls.clear();
        EXPECT_TRUE(pWindow->HandleEvent(Mouse(NativeEvent::Kind::MouseDown, c.uButton, c.uClicks)));
        ASSERT_EQ(pRecorder->calls.size(), 1u);
        // Cuts the entry at its first space and compares only the event name; the modifiers are
        // left to the next test.
        EXPECT_EQ(pRecorder->calls[0].substr(0, pRecorder->calls[0].find(' ')), c.pszExpected)
            << "button " << c.uButton << ", " << c.uClicks << " clicks";
    }
}

// The choice between left and right is made at the press and kept until the release. The modifier
// word shows it: 12 while Control is down, 4 once Control is let go but the button is still held,
// 0 at the release, and 1 for the plain left press that follows.
TEST_F(HostWindowLogic, AControlClickStaysARightButtonGestureUntilItsRelease)
{
    std::unique_ptr<HostWindow> pWindow = MakeWindow();
    auto* pRecorder = new Recorder(pWindow->GetFrame());
    pWindow->GetFrame()->SetMainWindow(pRecorder);
    system.SetKeyModifiers(UI::Native::kControlKeyBit);
    system.SetMouseButtons(UI::Native::kLeftButtonBit);
    pWindow->HandleEvent(Mouse(NativeEvent::Kind::MouseDown));
    system.SetKeyModifiers(0); // Control let go during the drag
    pWindow->HandleEvent(Mouse(NativeEvent::Kind::MouseDragged));
    // Cleared before the release is sent, because the release reports the buttons still held
    // afterwards: "RightUp m0".
    system.SetMouseButtons(0);
    pWindow->HandleEvent(Mouse(NativeEvent::Kind::MouseUp));
    system.SetMouseButtons(UI::Native::kLeftButtonBit);
    pWindow->HandleEvent(Mouse(NativeEvent::Kind::MouseDown)); // the gesture is over
    EXPECT_EQ(pRecorder->calls, (std::vector<std::string>{"RightDown m12", "Move m4", "RightUp m0", "Down m1"}));
    EXPECT_EQ(backend.calls.back(), "Select") << "a press a window took selects the window";
}

// Keys pass the pre-handler first, then the frame, then the post-handler. Here the first one
// consumes everything, so the recorder and the post-handler must both stay empty.
TEST_F(HostWindowLogic, APreHandlerThatTakesAKeyKeepsItFromTheFrameAndThePostHandler)
{
    std::unique_ptr<HostWindow> pWindow = MakeWindow();
    auto* pRecorder = new Recorder(pWindow->GetFrame());
    pWindow->GetFrame()->SetMainWindow(pRecorder);
    KeyLog pre(true);
    KeyLog post(false);
    pWindow->SetPreKeyHandler(&pre);
    pWindow->SetPostKeyHandler(&post);
    NativeEvent key;
    key.eKind = NativeEvent::Kind::KeyDown;
    key.uKeySym = 0xFF0D; // Return
    EXPECT_TRUE(pWindow->HandleEvent(key));
    // The keypad's Enter is kept apart from Return: it arrives as key 4096 with character 0, while
    // Return arrives as 13 with character 13.
    key.uKeySym = 0xFF8D; // KP_Enter
    EXPECT_TRUE(pWindow->HandleEvent(key));
    EXPECT_EQ(pre.calls, (std::vector<std::string>{"down 13 char 13", "down 4096 char 0"}));
    EXPECT_TRUE(pRecorder->calls.empty());
    EXPECT_TRUE(post.calls.empty());

    // With the pre-handler gone the same KP_Enter reaches the main window. A repeat arrives as an
    // ordinary KeyDown with its repeat flag set.
    pWindow->SetPreKeyHandler(nullptr);
    key.eKind = NativeEvent::Kind::KeyRepeat;
    EXPECT_TRUE(pWindow->HandleEvent(key));
    EXPECT_EQ(pRecorder->calls, std::vector<std::string>{"KeyDown 4096 repeat"});
    key.bHasKey = false;
    EXPECT_FALSE(pWindow->HandleEvent(key)) << "an event without a readable key is not handled";
}

// The dirty list is the evidence in this test: it keeps its rectangles until a paint empties it,
// so it tells whether a redraw was carried out.
TEST_F(HostWindowLogic, ARedrawMeantForAnotherWindowIsNotHandled)
{
    std::unique_ptr<HostWindow> pWindow = MakeWindow();
    pWindow->GetFrame()->SetPaintingEnabled(true);
    NativeEvent redraw;
    redraw.eKind = NativeEvent::Kind::Framework;
    redraw.uFrameworkKind = UI::Native::kRedrawEventKind;
    // Any address other than the window's own will do here; the backend's is merely at hand.
    redraw.pAddressee = &backend;
    EXPECT_FALSE(pWindow->HandleEvent(redraw));
    EXPECT_FALSE(pWindow->GetFrame()->GetDirtyRects().empty()) << "nothing was painted";
    redraw.pAddressee = pWindow.get();
    EXPECT_TRUE(pWindow->HandleEvent(redraw));
    EXPECT_TRUE(pWindow->GetFrame()->GetDirtyRects().empty());
}

TEST_F(HostWindowLogic, AFrameThatTakesOverAWindowOnScreenPaintsOnItsFirstRedraw)
{
    // An editor rebuilt in the window it had (for another skin) gets no expose: its first
    // redraw must reach this host window, or the old picture stays.
    std::unique_ptr<HostWindow> pWindow = MakeWindow();
    // Rect takes left, right, top, bottom with inclusive edges, so this is 200 x 100, the size the
    // window already has. No resize can therefore trigger the paint.
    auto* pFrame = new UI::Frame(&context, nullptr, nullptr, Point(0, 0), "Next Frame", Rect(0, 199, 0, 99));
    pFrame->SetPaintingEnabled(true);
    pWindow->SetFrame(pFrame);
    // An assertion that stops the test, since back() on an empty queue is undefined.
    ASSERT_FALSE(system.GetQueuedEvents().empty());
    const UI::Native::PostedEvent& posted = system.GetQueuedEvents().back();
    EXPECT_EQ(posted.uKind, UI::Native::kRedrawEventKind);
    EXPECT_EQ(posted.pHostWindow, pWindow.get());

    // The headless system only queues the event, so the test delivers it by hand with the kind and
    // addressee it was posted with. A wrong addressee would make HandleEvent return false.
    NativeEvent redraw;
    redraw.eKind = NativeEvent::Kind::Framework;
    redraw.uFrameworkKind = posted.uKind;
    redraw.pAddressee = posted.pHostWindow;
    EXPECT_TRUE(pWindow->HandleEvent(redraw));
    EXPECT_TRUE(pFrame->GetDirtyRects().empty()) << "the whole frame was painted";
}

// Repeated and empty requests must not reach the backend. The first call gives right edge 10 + 300
// - 1 = 309 and bottom edge 20 + 200 - 1 = 219; the second changes nothing and the third has no
// width, so one SetBounds is recorded for all three.
TEST_F(HostWindowLogic, GeometryShowAndHideActOnlyOnChange)
{
    std::unique_ptr<HostWindow> pWindow = MakeWindow();
    backend.calls.clear();
    pWindow->SetGeometry(10, 20, 300, 200);
    EXPECT_EQ(pWindow->GetBounds(), Rect(10, 309, 20, 219));
    EXPECT_EQ(pWindow->GetFrame()->GetSize(), Size(300, 200));
    pWindow->SetGeometry(10, 20, 300, 200);
    pWindow->SetGeometry(10, 20, 0, 200);
    EXPECT_EQ(backend.calls, std::vector<std::string>{"SetBounds"});

    // Starts a fresh list for the visibility calls. The second Show adds nothing to it, and
    // neither do the two calls that hide the window.
    backend.calls.clear();
    pWindow->Show();
    pWindow->Show();
    pWindow->SetVisible(false, true);
    pWindow->Hide();
    EXPECT_EQ(backend.calls, std::vector<std::string>{"Show"});

    // X carries sizes up to 32767; sums stay in range.
    pWindow->SetGeometry(2147483000, 0, 2147483000, 100);
    // Position and width are each limited to 32767, so the right edge is 32767 + 32767 - 1 =
    // 65533, far inside the 32-bit range that the unlimited sum would leave.
    EXPECT_EQ(pWindow->GetBounds().Width(), 32767);
    EXPECT_EQ(pWindow->GetBounds().left, 32767);
}

// A fixed-size window takes only the saved position: at (300, 400) the default 100 x 50 gives
// right edge 399 and bottom edge 449. Otherwise the saved rectangle is used whole. A negative size
// or unreadable text leaves the default rectangle.
TEST_F(HostWindowLogic, ASavedPlaceIsRestoredWholeOrByPositionAndBadTextsAreIgnored)
{
    Util::Preferences preferences("com.test.hostwindow");
    const struct
    {
        const char* pszSaved;
        bool bFixedSize;
        Rect expected;
    } cases[] = {
        {"[(300,400)-(749,699) 450x300]", true, Rect(300, 399, 400, 449)},
        {"[(300,400)-(749,699) 450x300]", false, Rect(300, 749, 400, 699)},
        {"[(10,10)-(5,5) -4x-4]", false, Rect(0, 99, 0, 49)},
        {"not a rectangle", false, Rect(0, 99, 0, 49)},
    };
    for (const auto& c : cases)
    {
        // Written anew for each case, because the window of the previous case saves its own place
        // under the same key when it is destroyed.
        preferences.SetString("HostWindowGeometry/Main.Geometry", c.pszSaved);
        HostWindow window(&context, "Main", nullptr, &preferences);
        window.CreateWithSavedGeometry(nullptr, "Main", Rect(0, 99, 0, 49), false, false, nullptr, c.bFixedSize, false);
        EXPECT_EQ(window.GetBounds(), c.expected) << c.pszSaved << (c.bFixedSize ? ", fixed size" : "");
    }
}

// The inner scope ends the window while the preferences and the counter are still alive, so the
// checks after it see what the destructor left behind.
TEST_F(HostWindowLogic, DestroyingAWindowEndsItsNativeWindowAndSavesItsPlace)
{
    Util::Preferences preferences("com.test.hostwindow");
    int iPreDestroys = 0;
    Counter counter(&iPreDestroys);
    {
        HostWindow window(&context, "Main", nullptr, &preferences);
        window.CreateWithSavedGeometry(nullptr, "Main", Rect(Point(5, 6), Size(70, 80)), false, false, nullptr, false,
                                       false);
        // The signal is emitted in two forms, without and with the window as argument. One slot is
        // connected to both, hence the expected count of 2.
        Object::Connect(&window, "2sigPreDestroy()", &counter, "1slotCount()");
        Object::Connect(&window, "2sigPreDestroy(Native::HostWindow*)", &counter, "1slotCount()");
    }
    EXPECT_EQ(iPreDestroys, 2);
    // The saved text holds the first and last pixel and then the size: 5 + 70 - 1 = 74 and 6 + 80
    // - 1 = 85.
    EXPECT_EQ(preferences.GetString("HostWindowGeometry/Main.Geometry", ""), String("[(5,6)-(74,85) 70x80]"));
    EXPECT_TRUE(backend.windows.empty()) << "the owned native window was disposed";
}

TEST_F(HostWindowLogic, AWindowWithoutAFrameHandlesNothingAndEmitsNothing)
{
    std::unique_ptr<HostWindow> pWindow = MakeWindow();
    // Taking the frame away leaves the native window in place, so the close event still arrives
    // but must neither be handled nor start closing the window.
    pWindow->SetFrame(nullptr);
    NativeEvent close;
    close.eKind = NativeEvent::Kind::Close;
    EXPECT_FALSE(pWindow->HandleEvent(close));
    EXPECT_FALSE(pWindow->IsClosing());
}

// Setting the handler before Create does not register kind 7, so the event is ignored. The same
// call has to be made again once the native window exists.
TEST_F(HostWindowLogic, CustomEventKindsAreRegisteredOnlyWithANativeWindow)
{
    int iCalls = 0;
    // Adds the event's value to the int behind the user pointer, so a count of 1 proves that both
    // the pointer and the value came through.
    const auto pfnCount = [](void* p, uint32_t uValue) { *static_cast<int*>(p) += int(uValue); };
    HostWindow early(&context, "Early");
    early.SetCustomEventHandler(pfnCount, &iCalls, {7});
    early.Create(nullptr, "Early", Rect(0, 99, 0, 49), false, false, nullptr, false);
    NativeEvent custom;
    custom.eKind = NativeEvent::Kind::Framework;
    custom.uFrameworkKind = 7;
    custom.uValue = 1;
    custom.pAddressee = &early;
    EXPECT_FALSE(early.HandleEvent(custom));
    EXPECT_EQ(iCalls, 0);

    early.SetCustomEventHandler(pfnCount, &iCalls, {7});
    EXPECT_FALSE(early.HandleEvent(custom)) << "custom events are reported not handled";
    EXPECT_EQ(iCalls, 1);
}
