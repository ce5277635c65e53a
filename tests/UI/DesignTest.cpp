// The runtime layout designer on the headless window system: activation, selection by mouse
// and keys, moving and resizing, align and space, prompts, the readout, the overlay and
// screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "UI/Box.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/FileDialog.h"
#include "UI/Native/WindowBackend.h"
#include "UI/Native/WindowSystem.h"
#include "UI/PngEncoder.h"
#include "UI/PushButton.h"
#include "UI/ImageData.h"
#include "UI/Text.h"
#include "UI/Window.h"
#include "UI/design/Design.h"
#include "FakeWindowBackend.h"
#include "HeadlessUI.h"
#include "Util/Preferences.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"
#include "BuildPaths.h"

namespace
{
using UI::Design;
using UI::Native::HostWindow;
using UI::Native::kCapsLockBit;
using UI::Native::kControlKeyBit;
using UI::Native::kOptionKeyBit;
using UI::Native::kShiftKeyBit;

// A push button subclass: its class name is not one the designer takes as a unit.
class FancyButton : public UI::PushButton
{
    TAMBORO_OBJECT(FancyButton, UI::PushButton)

public:
    FancyButton(UI::Frame* pFrame, UI::Window* pParent) : UI::PushButton(pFrame, pParent, "fancy", "Fancy") {}
};

// These bits travel with a single key or mouse event. The polled keyboard state that Hold sets
// uses the separate kShiftKeyBit family, so the two sets can't be swapped: a test may need Option
// held and Shift in the event at once.
constexpr uint32_t kShift = 0x10;
constexpr uint32_t kCommand = 0x20;

// Each test starts with a 400 by 300 frame holding root, a panel at (20, 30) and three ten-pixel
// children of the panel. Tests drive the designer through two inputs: the polled modifier state,
// noticed on a timer tick, and events passed straight to the frame.
class Designer : public ::testing::Test
{
protected:
    Designer() : context("Test", 1, 0, "", "UI/Layout")
    {
        // The configuration directory is redirected before the first preference is written, so the
        // designer switch lands in the temporary directory and not in the user's own settings.
        env.Set("XDG_CONFIG_HOME", config.Str());
        env.Unset("VIDARA");
        EnableDesigner(true);
        // The fake backend has to be in place before Create, which makes the native side of the
        // host window.
        UI::Native::SetWindowBackend(&backend);
        host = std::make_unique<HostWindow>(&context, "Main");
        host->Create(nullptr, "Main", Rect(Point(100, 50), Size(400, 300)), false, true, nullptr, false);
        Frame()->SetPaintingEnabled(true);
        root = Make(nullptr, "root", Rect(Point(0, 0), Size(400, 300)));
        panel = Make(root, "panel", Rect(Point(20, 30), Size(100, 80)));
        a = Make(panel, "a", Rect(Point(0, 0), Size(10, 10)));
        b = Make(panel, "b", Rect(Point(14, 5), Size(10, 10)));
        c = Make(panel, "c", Rect(Point(50, 20), Size(10, 10)));
    }
    ~Designer() override
    {
        // The host window goes first, while the backend it was created on is still installed. Left
        // to the member destructors, it would be destroyed after the backend had been cleared.
        host.reset();
        UI::Native::SetWindowBackend(nullptr);
    }

    static void EnableDesigner(bool bEnable)
    {
        Util::Preferences preferences(Design::kPreferencesDomain);
        preferences.SetBool("RuntimeDesignEnable", bEnable);
        // The value is flushed here because the frame reads it through a Preferences object of its
        // own, not through this local one.
        preferences.Synchronize();
    }
    UI::Frame* Frame() const { return host->GetFrame(); }
    Design* Designer_() const { return Frame()->GetDesign(); }
    // The rectangle is in the parent's coordinates, or the frame's for a null parent. The new
    // window is a plain pointer that the fixture never deletes itself.
    UI::Window* Make(UI::Window* pParent, const char* pszName, const Rect& rc)
    {
        auto* p = new UI::Window(Frame(), pParent, pszName);
        p->SetGeometry(rc.left, rc.top, rc.Width(), rc.Height());
        return p;
    }
    // Caps Lock is part of every call, so Hold(0) means "designer on, no other key" and not "all
    // keys up". The timer tick is what makes the designer look at the new state; to release Caps
    // Lock a test calls SetKeyModifiers itself.
    void Hold(uint32_t uBits)
    {
        system.SetKeyModifiers(kCapsLockBit | uBits);
        Frame()->OnTimer();
    }
    // The character argument stays 0, so text typed into a prompt has to come from the key code
    // and the Shift bit: 'G' gives g, and 'O' with kShift gives O.
    void Key(uint32_t uKey, uint32_t uModifiers = 0, bool bRepeat = false)
    {
        Frame()->HandleKey(UI::Frame::kKeyDown, uKey, 0, uModifiers, bRepeat);
    }
    void Mouse(int iType, const Point& pt, uint32_t uModifiers = 0) { Frame()->HandleMouse(iType, pt, uModifiers, 0); }
    // A missing readout yields "(none)", so a failed comparison prints a message in place of
    // crashing on a null pointer.
    std::string Readout() const
    {
        UI::Text* pText = Designer_()->GetReadoutText();
        return pText ? pText->GetText().GetCString() : std::string("(none)");
    }
    static std::vector<std::string> Names(const std::vector<UI::Window*>& windows)
    {
        std::vector<std::string> names;
        for (const UI::Window* p : windows)
            names.push_back(p->GetName().GetCString());
        return names;
    }
    // The top byte is masked off so that colours compare as plain 0xRRGGBB. Coordinates are the
    // frame's and are not range checked, and each call copies the whole image.
    uint32_t Pixel(int32_t x, int32_t y) const
    {
        return Frame()->GetDrawContext()->CopyToImage()->Row(y)[x] & 0xFFFFFF;
    }

    // Declaration order matters: the directory, environment, window system, backend and context
    // are built before the host window and outlive it.
    TestSupport::TempDir config;
    TestSupport::EnvironmentGuard env;
    UI::Native::HeadlessWindowSystem system;
    HeadlessUI::FakeBackend backend;
    UI::Context context;
    std::unique_ptr<HostWindow> host;
    // In frame coordinates a covers (20, 30) to (29, 39), b (34, 35) to (43, 44) and c (70, 50) to
    // (79, 59). The mouse positions in the tests are picked from these ranges.
    UI::Window* root = nullptr;
    UI::Window* panel = nullptr;
    UI::Window* a = nullptr;
    UI::Window* b = nullptr;
    UI::Window* c = nullptr;
};

TEST_F(Designer, IsActiveOnlyWithThePreferenceCapsLockAndAShownHostWindow)
{
    // No timer tick has run with Caps Lock down yet, so the preference alone does not activate the
    // designer.
    EXPECT_FALSE(Designer_()->IsActive());
    Hold(0);
    ASSERT_TRUE(Designer_()->IsActive());
    HostWindow* pReadout = Designer_()->GetHostWindow();
    ASSERT_NE(pReadout, nullptr);
    EXPECT_EQ(pReadout->GetName(), String("Runtime Design Host Window"));
    EXPECT_EQ(pReadout->GetTitle(), String("Dynamic Layout"));
    const Point origin = Frame()->GetScreenOrigin();
    EXPECT_EQ(pReadout->GetBounds().left, origin.x);
    EXPECT_EQ(pReadout->GetBounds().top, origin.y + 300) << "just below the frame";
    EXPECT_EQ(Readout(), "no objects selected");
    EXPECT_FALSE(pReadout->GetFrame()->GetDesign()->IsActive()) << "the readout's own frame never designs";
    // Keys and clicks go to the designer while it is active.
    Mouse(UI::Frame::kMouseDown, Point(25, 35));
    EXPECT_EQ(Names(Designer_()->GetSelection()), std::vector<std::string>{"a"});

    // Hold can't be used here, since it would press Caps Lock again. Deactivation must drop both
    // the readout window and the selection.
    system.SetKeyModifiers(0);
    Frame()->OnTimer();
    EXPECT_FALSE(Designer_()->IsActive());
    EXPECT_EQ(Designer_()->GetHostWindow(), nullptr);
    EXPECT_TRUE(Designer_()->GetSelection().empty());

    Hold(0);
    // Suppression shows in IsActive without a timer tick, and lifting it brings the designer back
    // while Caps Lock is still held.
    Frame()->SetDesignerSuppressed(true);
    EXPECT_FALSE(Designer_()->IsActive()) << "suppressed";
    Frame()->SetDesignerSuppressed(false);
    EXPECT_TRUE(Designer_()->IsActive());
    host->Hide();
    Frame()->OnTimer();
    EXPECT_FALSE(Designer_()->IsActive()) << "hidden host window";
}

TEST_F(Designer, StaysDormantWithoutThePreference)
{
    // The fixture's own window was created with the preference on, so this test turns it off and
    // then builds a second window to look at.
    EnableDesigner(false);
    HostWindow other(&context, "Other");
    other.Create(nullptr, "Other", Rect(Point(0, 0), Size(50, 50)), false, true, nullptr, false);
    system.SetKeyModifiers(kCapsLockBit);
    other.GetFrame()->OnTimer();
    EXPECT_FALSE(other.GetFrame()->GetDesign()->IsActive());
    // False means the key was not consumed, so it stays available to the ordinary windows.
    EXPECT_FALSE(other.GetFrame()->GetDesign()->OnKey(0, 'A', 'a', 0, false));
}

TEST_F(Designer, FindsTheWindowAClickDesigns)
{
    auto* pUnit = Make(root, "unit", Rect(Point(200, 10), Size(50, 50)));
    // Role 1 makes the window a unit: the point (205, 15) lies in its child, yet the unit itself
    // is found.
    pUnit->SetDesignRole(1);
    Make(pUnit, "inside unit", Rect(Point(0, 0), Size(20, 20)));
    auto* pShell = Make(root, "shell", Rect(Point(200, 100), Size(50, 50)));
    // Role 3 takes the window itself out of reach but leaves its children selectable: (202, 102)
    // finds the child, while (240, 140) on the bare shell falls through to root.
    pShell->SetDesignRole(3);
    Make(pShell, "in shell", Rect(Point(0, 0), Size(10, 10)));
    auto* pButton = new UI::PushButton(Frame(), root, "push", "Push");
    pButton->SetGeometry(300, 10, 60, 20);
    auto* pFancy = new FancyButton(Frame(), root);
    pFancy->SetGeometry(300, 100, 60, 20);

    const struct
    {
        Point pt;
        const char* pszExpected;
    } cases[] = {
        {{25, 35}, "a"},      {{60, 60}, "panel"}, {{205, 15}, "unit"},   {{202, 102}, "in shell"},
        {{240, 140}, "root"}, {{305, 15}, "push"}, {{305, 105}, "fancy"}, {{500, 500}, nullptr},
    };
    for (const auto& t : cases)
    {
        // The search starts at root, so (500, 500), outside its 400 by 300 area, gives null. Null
        // is turned into a string to keep the comparison and the failure text uniform.
        UI::Window* pFound = Design::FindDesignableWindow(t.pt, root);
        const std::string strFound = pFound ? pFound->GetName().GetCString() : "(null)";
        EXPECT_EQ(strFound, t.pszExpected ? t.pszExpected : "(null)") << t.pt.x << "," << t.pt.y;
    }
}

TEST_F(Designer, SetWindowRectKeepsWindowsInsideTheirParentAndAtLeastOnePixel)
{
    Hold(0);
    // p1 and p2 are the wanted corners in the panel's coordinates. In the first move the right
    // edge is held at 100, the panel's width, so a ten-pixel window gets left 91. With Option the
    // lower limit is the frame's origin, which seen from a panel at (20, 30) is (-20, -30). When
    // an edge is dragged across its opposite, the dragged one stops there: left 30 against right
    // 20 gives left 20 and width 1.
    const struct
    {
        Point p1, p2;
        uint32_t uPart;
        bool bOption;
        Rect expected; // in the parent's coordinates
    } cases[] = {
        {{200, 0}, {209, 9}, Design::kMove, false, Rect(Point(91, 0), Size(10, 10))},
        {{-5, -5}, {4, 4}, Design::kMove, false, Rect(Point(0, 0), Size(10, 10))},
        {{500, 0}, {509, 9}, Design::kMove, true, Rect(Point(391, 0), Size(10, 10))},
        {{-50, -50}, {-41, -41}, Design::kMove, true, Rect(Point(-20, -30), Size(10, 10))},
        {{30, 0}, {20, 9}, Design::kLeft, false, Rect(Point(20, 0), Size(1, 10))},
        {{30, 0}, {20, 9}, Design::kRight, false, Rect(Point(30, 0), Size(1, 10))},
        {{0, 0}, {300, 9}, Design::kRight, false, Rect(Point(0, 0), Size(101, 10))},
    };
    for (const auto& t : cases)
    {
        // SetWindowRect takes no modifier argument; it follows the held Option state, which must
        // therefore be set before each call.
        Hold(t.bOption ? uint32_t(kOptionKeyBit) : 0u);
        Designer_()->SetWindowRect(a, t.p1, t.p2, t.uPart);
        EXPECT_EQ(a->GetRect(), t.expected) << t.p1.x << "," << t.p1.y << " part " << t.uPart;
    }
}

TEST_F(Designer, MouseSelectsByClickShiftCommandAndOptionBand)
{
    Hold(0);
    Mouse(UI::Frame::kMouseDown, Point(25, 35)); // a
    Mouse(UI::Frame::kMouseUp, Point(25, 35));
    Mouse(UI::Frame::kMouseDown, Point(36, 37), kShift); // b
    Mouse(UI::Frame::kMouseUp, Point(36, 37), kShift);
    EXPECT_EQ(Names(Designer_()->GetSelection()), (std::vector<std::string>{"a", "b"}));
    Mouse(UI::Frame::kMouseDown, Point(25, 35), kCommand); // toggles a off
    Mouse(UI::Frame::kMouseUp, Point(25, 35), kCommand);
    EXPECT_EQ(Names(Designer_()->GetSelection()), std::vector<std::string>{"b"});
    // The point lies beyond the panel, which ends at (119, 109), so root is the window hit.
    Mouse(UI::Frame::kMouseDown, Point(390, 290), kShift); // the root: added
    Mouse(UI::Frame::kMouseUp, Point(390, 290), kShift);
    EXPECT_EQ(Designer_()->GetSelection().size(), 2u);

    // A band over a and b inside the panel; a window of role 3 there is never taken.
    auto* pFixed = Make(panel, "fixed", Rect(Point(2, 2), Size(5, 5)));
    pFixed->SetDesignRole(3);
    // Option turns a drag into a selection band, even though the press lands on the panel. The
    // band is drawn backwards, from (100, 100) to (22, 32), and so covers only part of a, which
    // begins at (20, 30): touching is enough. The result replaces the earlier selection, so root
    // is gone.
    Hold(kOptionKeyBit);
    Mouse(UI::Frame::kMouseDown, Point(100, 100));
    Mouse(UI::Frame::kMouseMove, Point(22, 32));
    Mouse(UI::Frame::kMouseUp, Point(22, 32));
    EXPECT_EQ(Names(Designer_()->GetSelection()), (std::vector<std::string>{"a", "b", "c"}));

    Hold(0);
    Designer_()->SetSelection({});
    // Even with Shift, a press outside all windows adds nothing.
    Mouse(UI::Frame::kMouseDown, Point(500, 500), kShift);
    EXPECT_TRUE(Designer_()->GetSelection().empty());
}

TEST_F(Designer, DragMovesTheSelectionAndShiftKeepsTheLargerAxis)
{
    Hold(0);
    // One press both selects c and starts the drag. Offsets are measured from this point and not
    // from the last move: (85, 58) is 10 right and 3 down, which takes c from (50, 20) to (60,
    // 23).
    Mouse(UI::Frame::kMouseDown, Point(75, 55)); // c at (70, 50) in the frame
    Mouse(UI::Frame::kMouseMove, Point(85, 58));
    EXPECT_EQ(c->GetRect(), Rect(Point(60, 23), Size(10, 10)));
    // Measured from the press the offset is (5, 5). Shift keeps one axis, so the vertical part is
    // dropped and top returns to 20.
    Mouse(UI::Frame::kMouseMove, Point(80, 60), kShift); // a tie: horizontal stays
    EXPECT_EQ(c->GetRect(), Rect(Point(55, 20), Size(10, 10)));
    Mouse(UI::Frame::kMouseUp, Point(80, 60));

    // A press in the bottom-right zone of a selected window resizes it.
    Mouse(UI::Frame::kMouseDown, Point(82, 57)); // c is at (75, 50) in the frame now
    EXPECT_EQ(Designer_()->GetDragPart(), Design::kBottomRight);
    Mouse(UI::Frame::kMouseMove, Point(87, 59));
    Mouse(UI::Frame::kMouseUp, Point(87, 59));
    // The drag from (82, 57) to (87, 59) adds 5 to the width and 2 to the height, while the
    // top-left corner stays.
    EXPECT_EQ(c->GetRect(), Rect(Point(55, 20), Size(15, 12)));
}

TEST_F(Designer, HitZonesFollowTheSizeLocks)
{
    // The four numbers are left, right, top and bottom, both ends included, so this is 50 by 30
    // pixels. Edge zones are five pixels deep: 10 to 14 counts as left and 55 to 59 as right.
    const Rect rc(10, 59, 10, 39);
    // A corner still resizes while one of its two directions is free, so it takes both locks to
    // turn it into a move. A plain edge turns into a move as soon as its own direction is locked.
    const struct
    {
        Point pt;
        bool bWidthLocked, bHeightLocked;
        uint32_t uExpected;
    } cases[] = {
        {{10, 10}, false, false, Design::kTopLeft}, {{14, 14}, false, false, Design::kTopLeft},
        {{15, 15}, false, false, Design::kMove},    {{59, 39}, false, false, Design::kBottomRight},
        {{10, 25}, false, false, Design::kLeft},    {{30, 39}, false, false, Design::kBottom},
        {{14, 14}, true, true, Design::kMove},      {{14, 14}, true, false, Design::kTopLeft},
        {{10, 25}, true, false, Design::kMove},     {{30, 10}, false, true, Design::kMove},
        {{55, 25}, false, false, Design::kRight},   {{30, 12}, false, false, Design::kTop},
    };
    for (const auto& t : cases)
        EXPECT_EQ(Design::HitTestRect(t.pt, rc, t.bWidthLocked, t.bHeightLocked), t.uExpected)
            << t.pt.x << "," << t.pt.y << " locks " << t.bWidthLocked << t.bHeightLocked;
}

TEST_F(Designer, AlignTakesTheMinimumOrWithShiftTheMaximum)
{
    Hold(0);
    b->SetGeometry(14, 5, 20, 15);
    // Expected rectangles are left, right, top, bottom. Edge alignment moves windows and keeps
    // their sizes: for 'R' with Shift the largest right edge is 59, so b, 20 wide, goes to 40 to
    // 59. 'W' and 'H' keep the top-left corner and change the size instead.
    const struct
    {
        uint32_t uKey;
        uint32_t uModifiers;
        const char* pszMessage;
        Rect a, b, c; // in the panel's coordinates
    } cases[] = {
        {'L', 0, "Aligned left", {0, 9, 0, 9}, {0, 19, 5, 19}, {0, 9, 20, 29}},
        {'L', kShift, "Aligned left", {50, 59, 0, 9}, {50, 69, 5, 19}, {50, 59, 20, 29}},
        {'R', kShift, "Aligned right", {50, 59, 0, 9}, {40, 59, 5, 19}, {50, 59, 20, 29}},
        {'T', 0, "Aligned top", {0, 9, 0, 9}, {14, 33, 0, 14}, {50, 59, 0, 9}},
        {'B', kShift, "Aligned bottom", {0, 9, 20, 29}, {14, 33, 15, 29}, {50, 59, 20, 29}},
        {'W', kShift, "Set widths", {0, 19, 0, 9}, {14, 33, 5, 19}, {50, 69, 20, 29}},
        {'H', 0, "Set heights", {0, 9, 0, 9}, {14, 33, 5, 14}, {50, 59, 20, 29}},
    };
    for (const auto& t : cases)
    {
        // The previous case moved or resized the windows, so each one starts from the same layout
        // again.
        a->SetGeometry(0, 0, 10, 10);
        b->SetGeometry(14, 5, 20, 15);
        c->SetGeometry(50, 20, 10, 10);
        Designer_()->SetSelection({a, b, c});
        // Shift counts on the first key, the one that opens the question; the answering key is
        // sent without it.
        Key('A', t.uModifiers);
        EXPECT_EQ(Readout(), "Align (L)eft, (R)ight, (T)op, (B)ottom, (W)idth, (H)eight?");
        Key(t.uKey);
        EXPECT_EQ(Readout(), t.pszMessage);
        EXPECT_EQ(a->GetRect(), t.a) << char(t.uKey) << t.uModifiers;
        EXPECT_EQ(b->GetRect(), t.b) << char(t.uKey) << t.uModifiers;
        EXPECT_EQ(c->GetRect(), t.c) << char(t.uKey) << t.uModifiers;
    }

    Key('A');
    // A wrong answer ends the command instead of asking again, so the next key is read as a fresh
    // one.
    Key('Q');
    EXPECT_EQ(Readout(), "Unknown key");
    EXPECT_FALSE(Designer_()->IsCommandPending());
    Designer_()->SetSelection({a});
    Key('A');
    EXPECT_EQ(Readout(), "Must select 2 or more objects");
    EXPECT_FALSE(Designer_()->IsCommandPending());
}

TEST_F(Designer, SpacingSpreadsTheRemainderOnlyWithoutShift)
{
    // The windows are ten wide. With lefts 0, 13 and 51, the space between the outer two is 41,
    // less 10 for the middle one: 31 for two gaps. Without Shift the odd pixel goes to the first
    // gap, giving 16 and 15, so b lands at 26 and c stays. With Shift both gaps are 15, b lands at
    // 25 and c moves in to 50.
    const struct
    {
        int32_t x0, x1, x2;
        uint32_t uModifiers;
        int32_t e0, e1, e2;
    } cases[] = {
        {0, 14, 50, 0, 0, 25, 50},
        {0, 13, 51, 0, 0, 26, 51},
        {0, 13, 51, kShift, 0, 25, 50},
    };
    for (const auto& t : cases)
    {
        Hold(0);
        a->SetGeometry(t.x0, 0, 10, 10);
        b->SetGeometry(t.x1, 0, 10, 10);
        c->SetGeometry(t.x2, 0, 10, 10);
        // The selection order differs from the order on screen on purpose: spacing has to go by
        // position.
        Designer_()->SetSelection({c, a, b});
        // Option selects the spacing command and is read from the held state, while Shift comes
        // with the event. Shift+S without Option saves a layout.
        Hold(kOptionKeyBit);
        Key('S', t.uModifiers);
        EXPECT_EQ(Readout(), "Space (H)orizontally, (V)ertically?");
        Key('H');
        EXPECT_EQ(std::vector<int32_t>({a->GetRect().left, b->GetRect().left, c->GetRect().left}),
                  std::vector<int32_t>({t.e0, t.e1, t.e2}))
            << t.x1 << " " << t.x2 << " mod " << t.uModifiers;
    }
}

TEST_F(Designer, KeysWalkTheTreeAndStepMetrics)
{
    Hold(0);
    Key('C'); // nothing selected: the first top-level window
    ASSERT_EQ(Designer_()->GetSelection().size(), 1u);
    Designer_()->SetSelection({a});
    // Key 9 is Tab, which goes to the next sibling.
    Key(9);
    EXPECT_EQ(Names(Designer_()->GetSelection()), std::vector<std::string>{"b"});
    // From b the first step back reaches a, and the second wraps round to c, the last sibling.
    Key('N', kShift);
    Key('N', kShift);
    EXPECT_EQ(Names(Designer_()->GetSelection()), std::vector<std::string>{"c"}) << "backward wraps";
    Key('P');
    EXPECT_EQ(Names(Designer_()->GetSelection()), std::vector<std::string>{"panel"});
    Key('C');
    EXPECT_EQ(Names(Designer_()->GetSelection()), std::vector<std::string>{"a"});

    a->SetMetricNamed(0, "gap", 4);
    a->SetMetricNamed(1, "pad", 2);
    a->SetMetricNamed(2, "row", 7);
    std::vector<std::string> steps;
    // Records the metric index after each press, or "off" outside metric mode. Three metrics make
    // a cycle of four states, because "off" sits between the last and the first in both
    // directions.
    auto step = [&](uint32_t uModifiers) {
        Key('M', uModifiers);
        steps.push_back(Designer_()->IsMetricMode() ? std::to_string(Designer_()->GetMetricIndex()) : "off");
    };
    for (int i = 0; i < 4; ++i)
        step(0);
    for (int i = 0; i < 4; ++i)
        step(kShift);
    EXPECT_EQ(steps, (std::vector<std::string>{"0", "1", "2", "off", "2", "1", "0", "off"}));

    Key('M');
    Key('M'); // metric 1, "pad" = 2
    Key(38);  // Up adds one
    EXPECT_EQ(a->GetMetric(1), 3);
    EXPECT_EQ(Readout(), "Class: UI::Window Name: a: [0,0 10x10] [pad 3]");
    // Control (0x08) makes the arrows move the window even while a metric is being edited.
    Key(38, 0x08); // Control+Up moves instead
    EXPECT_EQ(a->GetRect().top, 0) << "already at the top of its parent";
    Key(40, 0x08);
    EXPECT_EQ(a->GetRect().top, 1);
}

TEST_F(Designer, ArrowsMoveAndResizeTheSelectionWithinItsParent)
{
    Hold(0);
    Designer_()->SetSelection({b});
    Key(37, kShift); // 10 left from 14
    EXPECT_EQ(b->GetRect().left, 4);
    // A step of ten from 4 would give -6; the move is cut at the parent's left edge.
    Key(37, kShift);
    EXPECT_EQ(b->GetRect().left, 0);
    // Command makes the arrows resize. Going from width 10 to 1 takes nine steps, so the
    // auto-repeated presses have to count as well; the last three find the width already at its
    // minimum.
    for (int i = 0; i < 12; ++i)
        Key(37, kCommand, i > 0);
    EXPECT_EQ(b->GetWidth(), 1);
}

TEST_F(Designer, F2RenamesOnlyAPlainPushButton)
{
    auto* pButton = new UI::PushButton(Frame(), root, "ok", "OK");
    pButton->SetGeometry(300, 10, 60, 20);
    Hold(0);
    Designer_()->SetSelection({pButton});
    // Key 113 is F2. The prompt opens with the current name in it, so typing continues from "ok".
    Key(113);
    EXPECT_EQ(Readout(), "Enter Button name: ok");
    Key(8);
    Key('G');
    Key('O', kShift);
    Key(13); // Return types nothing and commits nothing
    EXPECT_EQ(Readout(), "Enter Button name: ogO") << "Backspace removed the k";
    // Key 4096 confirms a field. The first one moves on to the caption, the second applies both
    // and closes the prompt.
    Key(4096);
    EXPECT_EQ(Readout(), "Enter Button caption: OK");
    Key(8);
    Key(8);
    Key('G', kShift);
    Key('O');
    Key(4096);
    EXPECT_EQ(pButton->GetName(), String("ogO"));
    EXPECT_EQ(pButton->GetCaption(), String("Go"));
    EXPECT_FALSE(Designer_()->IsPromptOpen());

    auto* pFancy = new FancyButton(Frame(), root);
    pFancy->SetGeometry(300, 100, 60, 20);
    Designer_()->SetSelection({pFancy});
    Key(113);
    EXPECT_EQ(Readout(), "Enter Button name: fancy");
    Key(4096);
    Key('X', kShift);
    // Confirming is refused for the subclass and leaves the prompt open, so it takes Escape (27)
    // to close it.
    Key(4096);
    EXPECT_EQ(pFancy->GetCaption(), String("Fancy")) << "a subclass is not renamed";
    EXPECT_TRUE(Designer_()->IsPromptOpen());
    Key(27);
    EXPECT_FALSE(Designer_()->IsPromptOpen());
}

TEST_F(Designer, ReadoutReportsParentCoordinatesAndUnionsRelativeToTheCommonAncestor)
{
    Hold(0);
    Designer_()->SetSelection({b});
    Designer_()->UpdateReadout();
    EXPECT_EQ(Readout(), "Class: UI::Window Name: b: [14,5 10x10]");
    Designer_()->SetSelection({a, c});
    Designer_()->UpdateReadout();
    // In the panel's coordinates a starts at (0, 0) and c ends at (59, 29), which makes the union
    // 60 by 30.
    EXPECT_EQ(Readout(), "2 objects [0,0 60x30]");
    auto* pTop = Make(nullptr, "top", Rect(Point(300, 200), Size(20, 20)));
    Designer_()->SetSelection({pTop, a});
    Designer_()->UpdateReadout();
    // In the frame a starts at (20, 30) and the new window ends at (319, 219), so the union is 300
    // by 190.
    EXPECT_EQ(Readout(), "2 objects [20,30 300x190]") << "no common ancestor: frame coordinates";

    Designer_()->SetSelection({a});
    Key('M'); // a has no metrics: metric mode stays off
    EXPECT_FALSE(Designer_()->IsMetricMode());
    Key('A', 0); // one window only
    // Trim mode takes over the readout although a is still selected. The rectangle runs from 10 to
    // 109 and 20 to 69, hence 100 by 50.
    Designer_()->SetTrim(true, false, Rect(10, 109, 20, 69));
    Designer_()->UpdateReadout();
    EXPECT_EQ(Readout(), "ScreenShot trim mode: [10,20 100x50]");
}

TEST_F(Designer, OverlayDrawsSelectionBandAndTrimInTheirColours)
{
    Hold(0);
    Designer_()->SetSelection({c}); // frame rectangle (70, 50) to (79, 59)
    Frame()->Paint(true);
    // The outline lies one pixel outside the window, so its corner is (69, 49) for a window that
    // starts at (70, 50).
    EXPECT_EQ(Pixel(69, 49), 0xFF0000u) << "outline corner";
    EXPECT_EQ(Pixel(73, 49), 0xFF0000u) << "top-middle handle";
    EXPECT_EQ(Pixel(72, 52), 0xFF0000u) << "handle reaches four pixels in";
    EXPECT_NE(Pixel(75, 55), 0xFF0000u) << "the middle stays the window's";

    Key(220); // backslash hides the frames
    Frame()->Paint(true);
    EXPECT_NE(Pixel(69, 49), 0xFF0000u);

    Hold(kOptionKeyBit);
    Mouse(UI::Frame::kMouseDown, Point(200, 200));
    Mouse(UI::Frame::kMouseMove, Point(250, 240));
    Frame()->Paint(true);
    // The band is drawn while the selection frames are hidden; the pixel lies on its left edge.
    EXPECT_EQ(Pixel(200, 220), 0xC8C8C8u);
    Key(220); // frames back on, for the picture
    Designer_()->SetSelection({b, c, panel});
    Frame()->Paint(true);
    const UI::Image image = Frame()->GetDrawContext()->CopyToImage();
    // The picture goes to the build directory for people to look at and is not compared with
    // anything. It is taken before the mouse is released, so that the band is still in it.
    const std::filesystem::path folder = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots" / "UI";
    std::filesystem::create_directories(folder);
    UI::WritePngFile((folder / "designer-overlay.png").c_str(), image->Data(), image->stride, image.GetSize(), false);
    Mouse(UI::Frame::kMouseUp, Point(250, 240));

    Hold(0);
    Designer_()->SetTrim(true, false, Rect(10, 109, 20, 69));
    Frame()->Paint(true);
    EXPECT_EQ(Pixel(60, 20), 0x0032C8u);
    // Two pixels in from both edges, this point belongs to the corner handle and not to the thin
    // outline.
    EXPECT_EQ(Pixel(12, 22), 0x0032C8u);
}

TEST_F(Designer, TrimRectangleIsDrawnMovedAndClippedWithMouseAndArrows)
{
    Hold(kOptionKeyBit);
    Key(119); // Option+F8
    EXPECT_TRUE(Designer_()->IsTrimMode());
    Hold(0);
    // The first double click gives a 100 by 100 rectangle at the frame's origin, wherever the
    // click was; the second switches to the whole frame.
    Mouse(UI::Frame::kMouseDoubleClick, Point(5, 5));
    EXPECT_EQ(Designer_()->GetOwnTrimRect(), Rect(0, 99, 0, 99));
    Mouse(UI::Frame::kMouseDoubleClick, Point(5, 5));
    EXPECT_TRUE(Designer_()->IsTrimWholeFrame());
    Mouse(UI::Frame::kMouseDown, Point(300, 200));
    Mouse(UI::Frame::kMouseMove, Point(450, 250)); // past the right edge: not clipped while drawn
    Mouse(UI::Frame::kMouseUp, Point(450, 250));
    EXPECT_EQ(Designer_()->GetOwnTrimRect(), Rect(300, 450, 200, 250));

    Designer_()->SetSelection({a});
    Key(39, kShift);
    // Shift+Right moves by ten, to 310 to 460, and the right edge is then cut to 399, the frame's
    // last column.
    EXPECT_EQ(Designer_()->GetOwnTrimRect(), Rect(310, 399, 200, 250)) << "moved, then cut at the frame";
    Mouse(UI::Frame::kMouseDown, Point(311, 225)); // left edge zone
    Mouse(UI::Frame::kMouseMove, Point(450, 225)); // across the right edge: flips
    Mouse(UI::Frame::kMouseUp, Point(450, 225));
    // The dragged left edge passes 399, so the old right edge becomes the left one. The new right
    // edge is cut at 399 as well, which leaves one column.
    EXPECT_EQ(Designer_()->GetOwnTrimRect(), Rect(399, 399, 200, 250));
}

TEST_F(Designer, SavesLayoutsOnlyUnderVidara)
{
    const std::filesystem::path old = std::filesystem::current_path();
    TestSupport::TempDir dir;
    // Layout files are written relative to the working directory, so the test works in a temporary
    // one and goes back at the end.
    std::filesystem::current_path(dir.Path());
    std::filesystem::create_directories("UI/Layout");
    panel->SetLayoutName("panel");
    Hold(0);
    // The layout name is on the panel but its child is selected: the save goes to the named window
    // above the selection.
    Designer_()->SetSelection({a});
    Key('S', kShift);
    EXPECT_EQ(Readout(), "SaveLayout failed");
    env.Set("VIDARA", "");
    Key('S', kShift);
    EXPECT_EQ(Readout(), "Saved layout to panel.layout");
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile("UI/Layout/panel.layout"));
    ASSERT_NE(document.RootElement(), nullptr);
    EXPECT_STREQ(document.RootElement()->Value(), "KvCanvasLayout-1");

    Key('L', kCommand);
    EXPECT_EQ(Readout(), "No top-level window");
    // Loading works on the main window, so the error changes once there is one: first no window is
    // found, then no layout for it.
    Frame()->SetMainWindow(root);
    root->SetLayoutName("root");
    Key('L', kCommand);
    EXPECT_EQ(Readout(), "LoadLayout failed") << "no such layout in the archive";
    Key('G', kCommand);
    EXPECT_EQ(Readout(), "No active dialog");
    std::filesystem::current_path(old);
}

TEST_F(Designer, ForgetsASelectedWindowThatIsDestroyed)
{
    Hold(0);
    Designer_()->SetSelection({a, b});
    // The designer keeps plain window pointers, so destruction itself must take the window out of
    // the selection. Painting and the arrow key afterwards would otherwise use freed memory.
    delete a;
    a = nullptr;
    EXPECT_EQ(Names(Designer_()->GetSelection()), std::vector<std::string>{"b"});
    Frame()->Paint(true); // the overlay walks the selection
    Key(39);
    EXPECT_EQ(b->GetRect().left, 15);
}

TEST_F(Designer, ScreenshotIsTheTrimmedFrameWithoutOverlay)
{
    // A marked pixel at (10, 20) and a selection whose red frame crosses the trim area.
    auto* pMark = new UI::Box(Frame(), root, "mark", false, 0, Color(0x123456), Rect(10, 10, 20, 20));
    (void)pMark;
    TestSupport::TempDir dir;
    const std::string strPath = dir.Str() + "/shot";
    Hold(0);
    Designer_()->SetTrim(false, false, Rect(10, 109, 20, 69));
    Designer_()->SetSelection({a});
    UI::Native::FileDialogAnswer answer;
    int iAsked = 0;
    // The script stands in for the file dialog and captures the answer by reference, so changing
    // it later changes what the next call returns.
    context.m_fileDialogScript = [&](const UI::Native::FileDialogRequest&) {
        ++iAsked;
        return answer;
    };
    answer.paths = {strPath.c_str()};
    // Shift is set in the polled state as well as in the event, and no timer tick follows.
    system.SetKeyModifiers(kCapsLockBit | kShiftKeyBit);
    Key(119, kShift);
    EXPECT_EQ(iAsked, 1);
    EXPECT_EQ(Readout(), "Saved screenshot to file");
    ASSERT_TRUE(std::filesystem::exists(strPath + ".png"));
    Util::Preferences preferences(Design::kPreferencesDomain);
    // The remembered name includes the extension that was added to the chosen path, and the folder
    // keeps its trailing slash.
    EXPECT_EQ(preferences.GetString("LastScreenShotFilename", ""), String("shot.png"));
    EXPECT_EQ(preferences.GetString("LastScreenShotFolder", ""), String((dir.Str() + "/").c_str()));

    // An independent reader: python3's zlib and struct.
    const std::string strScript = std::string(TAMBORO_SOURCE_DIR) + "/tests/UI/fixtures/read_png.py";
    const std::string strOut = dir.Str() + "/read.txt";
    ASSERT_EQ(TestSupport::RunCommand("python3 '" + strScript + "' '" + strPath + ".png' > '" + strOut + "'"), 0);
    std::ifstream in(strOut);
    std::stringstream text;
    text << in.rdbuf();
    // Width, height and colour type; the first pixel; how many pixels have an overlay colour.
    EXPECT_EQ(text.str(), "100 50 6\n18 52 86 255\noverlay 0\n");

    // A cancelled dialog writes nothing and says nothing of a file.
    answer.paths.clear();
    Key(119, kShift);
    EXPECT_NE(Readout(), "Saved screenshot to file");
    // The script refers to local variables of this test, and the context outlives them.
    context.m_fileDialogScript = nullptr;
}
} // namespace
