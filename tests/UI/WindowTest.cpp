/*
 * Checks windows in a frame on the headless host: geometry, repaint areas, transparency, sibling
 * order, deletion, metrics, cursors, and signals and slots called by index. Make builds a
 * LogWindow that writes its events to a shared log, and TakeLog returns and empties that log, so a
 * test calls it first to drop the events of its own setup. DirtyAfter runs an action and gives the
 * rectangles it reported for repainting. Rectangles are written left, right, top, bottom with both
 * edges included, so Rect(0, 9, 0, 9) is 10 by 10. One test works without the fixture, because it
 * checks which window system is current as headless ones come and go.
 */
#include "HeadlessUI.h"

#include "UI/Native/WindowSystem.h"

namespace
{
using HeadlessUI::HeadlessTest;
using HeadlessUI::LogWindow;
using WindowTree = HeadlessTest;

TEST_F(WindowTree, ANewWindowIsOnePixelAtTheOriginWithColourTwoAndReportsNothing)
{
    // Set before the window is made, which is when it picks up its colour.
    Frame()->m_Colors[2] = 0x123456;
    // Lets the frame work off what is already pending, so that the check at the end sees just what
    // the new window reports.
    host->Pump();
    auto* p = new LogWindow(Frame(), nullptr, "w", &log);
    EXPECT_EQ(p->GetRect(), Rect(0, 0, 0, 0));
    EXPECT_EQ(p->GetSize(), Size(1, 1));
    EXPECT_EQ(p->GetColor(), 0x123456u);
    EXPECT_TRUE(p->IsVisible());
    EXPECT_TRUE(p->IsEnabled());
    EXPECT_TRUE(Frame()->GetDirtyRects().empty());
}

TEST_F(WindowTree, AnOverlappingMoveReportsTheUnionAndAJumpReportsTwoRectangles)
{
    LogWindow* p = Make(nullptr, "w", Rect(10, 19, 10, 19));
    // Setting the geometry the window already has reports nothing.
    EXPECT_TRUE(DirtyAfter([&] { p->SetGeometry(10, 10, 10, 10); }).empty());
    // Columns 10 to 19 and 15 to 24 overlap, so one rectangle from 10 to 24 covers the old and new
    // place.
    EXPECT_EQ(DirtyAfter([&] { p->SetGeometry(15, 10, 10, 10); }), (std::vector<Rect>{Rect(10, 24, 10, 19)}));
    // Old and new place are far apart here; a union would repaint the large area between them.
    EXPECT_EQ(DirtyAfter([&] { p->SetGeometry(200, 100, 10, 10); }),
              (std::vector<Rect>{Rect(15, 24, 10, 19), Rect(200, 209, 100, 109)}));
}

TEST_F(WindowTree, SizeLocksKeepTheSizeAcrossLaterGeometryChanges)
{
    LogWindow* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    // Locks width and height at 100 by 20. The SetGeometry below therefore moves the window but
    // its 50 by 50 is ignored: 10 to 109 across, 10 to 29 down.
    p->SetSize(100, 20);
    p->SetGeometry(10, 10, 50, 50);
    EXPECT_EQ(p->GetRect(), Rect(10, 109, 10, 29));
    // An explicit width replaces the locked one, and the height lock of 20 stays in force, which
    // gives 0 to 29 by 0 to 19 afterwards.
    p->SetWidth(30);
    EXPECT_TRUE(p->IsWidthLocked());
    p->SetGeometry(0, 0, 70, 70);
    EXPECT_EQ(p->GetRect(), Rect(0, 29, 0, 19));
}

TEST_F(WindowTree, HiddenWindowsStoreGeometryButReportNothingWhileShowAndHideReportTheirArea)
{
    LogWindow* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    EXPECT_EQ(DirtyAfter([&] { p->Hide(); }), (std::vector<Rect>{Rect(0, 9, 0, 9)}));
    TakeLog();
    EXPECT_TRUE(DirtyAfter([&] {
                    p->SetGeometry(20, 20, 5, 5);
                    p->Invalidate();
                }).empty());
    EXPECT_EQ(p->GetRect(), Rect(20, 24, 20, 24));
    // Show reports the place the window was given while hidden, not the one where it was last
    // seen.
    EXPECT_EQ(DirtyAfter([&] { p->Show(); }), (std::vector<Rect>{Rect(20, 24, 20, 24)}));
    p->Hide();
    // The geometry event is sent even to a hidden window; only the repaint report is held back.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"w:Geometry", "w:Show(visible)", "w:Hide(visible)"}));
}

// One row of the table: the levels set on parent and child, then the levels expected of child and
// grandchild. 0 is opaque and 255 fully transparent.
struct TransparencyCase
{
    uint8_t uParentPropagated;
    uint8_t uChildPropagated;
    // Counts for the child alone and is not handed down, unlike the propagated level.
    uint8_t uChildOwn;
    // Includes the child's own propagated level as well as the parent's: 200 + 100 is capped at
    // 255.
    uint8_t uChildInherited;
    uint8_t uChildEffective;
    // Takes in the propagated levels above it but not the child's own level, so a child at 255 can
    // have a grandchild at 0.
    uint8_t uGrandchildEffective;
};

class Transparency : public HeadlessTest, public ::testing::WithParamInterface<TransparencyCase>
{
};

TEST_P(Transparency, LevelsAddWithSaturationDownTheTree)
{
    const TransparencyCase& c = GetParam();
    LogWindow* pParent = Make(nullptr, "parent", Rect(0, 99, 0, 99));
    LogWindow* pChild = Make(pParent, "child", Rect(0, 49, 0, 49));
    LogWindow* pGrandchild = Make(pChild, "grandchild", Rect(0, 9, 0, 9));
    // The levels are set after the tree is built, so each change has to reach windows that already
    // exist.
    pParent->SetPropagatedTransparency(c.uParentPropagated);
    pChild->SetPropagatedTransparency(c.uChildPropagated);
    pChild->SetTransparency(c.uChildOwn);
    EXPECT_EQ(pChild->GetInheritedTransparency(), c.uChildInherited);
    EXPECT_EQ(pChild->GetEffectiveTransparency(), c.uChildEffective);
    EXPECT_EQ(pGrandchild->GetEffectiveTransparency(), c.uGrandchildEffective);
}

// The rows cover a plain sum (100 + 120 = 220), saturation of two propagated levels, a level
// passed through unchanged, and an own level that stays with the child.
INSTANTIATE_TEST_SUITE_P(WindowTree, Transparency,
                         ::testing::Values(TransparencyCase{100, 0, 120, 100, 220, 100},
                                           TransparencyCase{200, 100, 0, 255, 255, 255},
                                           TransparencyCase{200, 0, 0, 200, 200, 200},
                                           TransparencyCase{0, 0, 255, 0, 255, 0}));

TEST_F(WindowTree, AFullyTransparentParentHidesItsSubtreeWhichStillTakesTheMouse)
{
    LogWindow* pParent = Make(nullptr, "parent", Rect(0, 99, 0, 99));
    LogWindow* pChild = Make(pParent, "child", Rect(0, 49, 0, 49));
    pParent->fill = 0x0000FF;
    pChild->fill = 0x00FF00;
    pChild->bHandleMouse = true;
    pParent->SetTransparency(255);
    // Marks the whole frame for repainting, so that the pixel read after Pump comes from a fresh
    // drawing. Neither fill colour may show there.
    Frame()->InvalidateRect(Frame()->GetRect(), true);
    host->Pump();
    EXPECT_EQ(system.GetWindowPixel(host->GetNativeWindow(), Point(10, 10)), 0u); // background only
    // The child's own level is still 0: it is left undrawn because of its parent, not because the
    // level was copied to it.
    EXPECT_EQ(pChild->GetTransparency(), 0);
    EXPECT_TRUE(host->Click(Point(10, 10)));
    EXPECT_EQ(TakeLog().back(), "child:Up (10,10)");
}

TEST_F(WindowTree, RaiseAndLowerReorderSiblings)
{
    LogWindow* pParent = Make(nullptr, "parent", Rect(0, 99, 0, 99));
    LogWindow* a = Make(pParent, "a", Rect(0, 9, 0, 9));
    LogWindow* b = Make(pParent, "b", Rect(0, 9, 0, 9));
    LogWindow* c = Make(pParent, "c", Rect(0, 9, 0, 9));
    // Joins the children's names from first to last, so "bca" means that a is at the end of the
    // list.
    auto order = [&] {
        std::string s;
        for (UI::Window* w : pParent->GetChildren())
            s += w->GetName().GetCString();
        return s;
    };
    // Without a sibling, Raise moves the window to the end of the list; with one, it goes directly
    // behind that sibling.
    a->Raise(nullptr);
    EXPECT_EQ(order(), "bca");
    a->Raise(b);
    EXPECT_EQ(order(), "bac");
    UI::Window stranger(Frame(), nullptr, "stranger");
    // A window that is not a sibling counts as no sibling at all, so b goes to the end.
    b->Raise(&stranger);
    EXPECT_EQ(order(), "acb");
    // Lower mirrors Raise: to the front without a sibling, otherwise directly before the one
    // given.
    c->Lower(nullptr);
    EXPECT_EQ(order(), "cab");
    b->Lower(a);
    EXPECT_EQ(order(), "cba");
    EXPECT_EQ(pParent->GetChild(3), nullptr);
    EXPECT_EQ(pParent->FindChild("b"), b);
}

TEST_F(WindowTree, DeletingAParentDeletesItsChildrenWithoutItsOwnChildRemoved)
{
    LogWindow* pGrand = Make(nullptr, "grand", Rect(0, 99, 0, 99));
    LogWindow* pParent = Make(pGrand, "parent", Rect(0, 49, 0, 49));
    Make(pParent, "a", Rect(0, 9, 0, 9));
    Make(pParent, "b", Rect(10, 19, 0, 9));
    TakeLog();
    // The parent reports first, then its own parent is told, and then the children go. No
    // "parent:ChildRemoved" appears for a and b, since the parent is already being deleted.
    delete pParent;
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"parent:Deleted", "grand:ChildRemoved parent", "a:Deleted", "b:Deleted"}));
    EXPECT_EQ(pGrand->GetChildCount(), 0u);
}

TEST_F(WindowTree, ReparentingAtTheSamePositionReportsNothingAndKeepsTimers)
{
    LogWindow* a = Make(nullptr, "a", Rect(0, 99, 0, 99));
    LogWindow* b = Make(nullptr, "b", Rect(100, 199, 0, 99));
    LogWindow* p = Make(a, "p", Rect(5, 14, 5, 14));
    const uint32_t uTimer = Frame()->StartTimer(p, 100, false);
    // Set before the move, so that p has to pick up the level of 50 from its new parent.
    b->SetPropagatedTransparency(50);
    // The point is relative to the parent: p keeps (5, 5) while its absolute position goes from
    // (5, 5) to (105, 5). No rectangle is reported for this.
    EXPECT_TRUE(DirtyAfter([&] { p->Reparent(b, Point(5, 5)); }).empty());
    EXPECT_EQ(p->GetParent(), b);
    EXPECT_EQ(p->GetAbsolutePosition(), Point(105, 5));
    EXPECT_EQ(p->GetEffectiveTransparency(), 50);
    ASSERT_EQ(Frame()->GetTimers().size(), 1u);
    EXPECT_EQ(Frame()->GetTimers()[0].uId, uTimer);
}

TEST_F(WindowTree, MetricsGrowOnDemandAndNotifyEvenWhenUnchanged)
{
    LogWindow* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    TakeLog();
    // Index 5 makes the table six entries long, with the unset ones reading 0. The last argument
    // asks for a notification, which is sent even when the value stays the same; the call with
    // false leaves no log entry.
    p->SetMetric(5, 7, true);
    p->SetMetric(5, 7, true);
    p->SetMetric(2, 1, false);
    EXPECT_EQ(p->GetMetricCount(), 6u);
    EXPECT_EQ(p->GetMetric(5), 7);
    EXPECT_EQ(p->GetMetric(0), 0);
    // An index beyond the table reads as 0 rather than failing.
    EXPECT_EQ(p->GetMetric(99), 0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"w:Metric 5=7", "w:Metric 5=7"}));
    p->SetMetricNamed(1, "Gap", 4);
    EXPECT_EQ(p->GetMetricName(1), "Gap");
    EXPECT_EQ(p->GetMetric(1), 4);
    EXPECT_EQ(p->GetMetricName(7), "");
}

TEST_F(WindowTree, ACursorIsAppliedOnlyWhenTheMouseIsOverTheWindow)
{
    LogWindow* p = Make(nullptr, "w", Rect(10, 19, 10, 19));
    // The mouse position is in screen coordinates, hence the content origin. The point (15, 15)
    // lies inside the window's 10 to 19.
    system.SetMousePosition(host->GetContentOrigin() + Point(15, 15));
    const uint32_t uBefore = system.GetCursorApplyCount();
    p->SetCursor(UI::Cursor(UI::Cursor::IBeam));
    EXPECT_TRUE(p->HasOwnCursor());
    EXPECT_EQ(system.GetCurrentCursor().GetType(), uint32_t(UI::Cursor::IBeam));
    p->SetCursor(UI::Cursor(UI::Cursor::IBeam)); // equal, not forced
    EXPECT_EQ(system.GetCursorApplyCount(), uBefore + 1);
    p->SetCursor(UI::Cursor(UI::Cursor::IBeam), true);
    EXPECT_EQ(system.GetCursorApplyCount(), uBefore + 2);
    // Now outside the window: the Cross cursor is set on the window but the apply count does not
    // move.
    system.SetMousePosition(host->GetContentOrigin() + Point(30, 30));
    p->SetCursor(UI::Cursor(UI::Cursor::Cross));
    EXPECT_EQ(system.GetCursorApplyCount(), uBefore + 2);
    p->ResetCursor();
    EXPECT_FALSE(p->HasOwnCursor());
    EXPECT_EQ(p->GetCursor(), UI::Cursor());
    // A type number that is not known gives the default cursor.
    EXPECT_EQ(UI::Cursor(100), UI::Cursor());
}

TEST_F(WindowTree, NamedCursorsAreBuiltByTheWindowSystemOncePerName)
{
    // 128 bytes are one bit for each pixel of a 32 by 32 shape, the largest one used here.
    const uint8_t planes[128] = {};
    const UI::Cursor first("Knob Grip", Size(32, 32), Point(8, 8), planes, planes);
    EXPECT_EQ(first.GetType(), uint32_t(UI::Cursor::Named));
    // Named cursors compare by name alone; the other size and hot spot make no difference.
    EXPECT_EQ(first, UI::Cursor("Knob Grip", Size(16, 16), Point(0, 0), planes, planes));
    EXPECT_EQ(system.GetNamedCursorSize("Knob Grip"), Size(32, 32)); // the first shape stays
    EXPECT_NE(first, UI::Cursor("Other", Size(16, 16), Point(0, 0), planes, planes));
    // A missing plane gives the default cursor instead of a named one.
    EXPECT_EQ(UI::Cursor("Broken", Size(16, 16), Point(0, 0), nullptr, planes), UI::Cursor());
    EXPECT_TRUE(UI::Native::IsWindowSystemSet());
}

TEST(WindowSystem, AHeadlessSystemIsCurrentWhileItLivesAndTheStandInAfterwards)
{
    // Needs TEST rather than the fixture, whose own headless system would already be current.
    ASSERT_FALSE(UI::Native::IsWindowSystemSet());
    UI::Native::WindowSystem* pStandIn = UI::Native::GetWindowSystem();
    EXPECT_FALSE(pStandIn->PostEvent(UI::Native::PostedEvent()));
    {
        // The scopes nest, so the systems are destroyed in reverse order and each one hands back
        // to the one before it.
        UI::Native::HeadlessWindowSystem outer;
        {
            UI::Native::HeadlessWindowSystem inner;
            EXPECT_EQ(UI::Native::GetWindowSystem(), &inner);
        }
        EXPECT_EQ(UI::Native::GetWindowSystem(), &outer);
        outer.SetKeyModifiers(UI::Native::kShiftKeyBit | UI::Native::kCapsLockBit);
        outer.SetMouseButtons(UI::Native::kRightButtonBit);
        EXPECT_TRUE(UI::IsShiftKeyDown());
        EXPECT_TRUE(UI::IsCapsLockDown());
        EXPECT_FALSE(UI::IsControlKeyDown());
        // Caps lock has its own query and does not enter the modifier word, which holds just the
        // right button and shift.
        EXPECT_EQ(UI::Native::GetModifierWord(), uint32_t(UI::kModRightButton | UI::kModShift));
    }
    EXPECT_FALSE(UI::Native::IsWindowSystemSet());
    EXPECT_EQ(UI::Native::GetWindowSystem(), pStandIn);
}

using Window = UI::Window;

class ToolTipReceiver : public Object
{
    // The parameter type is spelled Window*, through the alias above, to agree with the signature
    // texts passed to Connect.
    TAMBORO_OBJECT(ToolTipReceiver, Object, SLOTS((slotShowing, (Window*, pWindow))))
public:
    ToolTipReceiver() : Object("receiver") {}
    void slotShowing(Window* pWindow) { pSeen = pWindow; }
    Window* pSeen = nullptr;
};

TEST_F(WindowTree, SignalAndSlotIndicesFollowTheMetaObject)
{
    LogWindow* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    const MetaObject* pMeta = UI::Window::StaticMetaObject();
    EXPECT_STREQ(p->GetClassName(), "UI::Window");
    // The signal takes a window, so calling it with an empty argument list is refused.
    EXPECT_FALSE(p->InvokeSignal(pMeta->GetSignalOffset(), {}));
    p->Hide();
    // True says that the index belongs to a slot, not that the slot had an effect: a hidden window
    // does not get the focus.
    EXPECT_TRUE(p->InvokeSlot(pMeta->GetSlotOffset(), {}));
    EXPECT_EQ(Frame()->GetFocusWindow(), nullptr);
    p->Show();
    EXPECT_TRUE(p->InvokeSlot(pMeta->GetSlotOffset(), {}));
    EXPECT_EQ(Frame()->GetFocusWindow(), p);
    EXPECT_FALSE(p->InvokeSlot(pMeta->GetSlotOffset() + 2, {}));

    ToolTipReceiver receiver;
    ASSERT_TRUE(Object::Connect(p, "2sigToolTipShowing(Window*)", &receiver, "1slotShowing(Window*)"));
    UI::Window* pArgument = p;
    // Arguments are passed as pointers to their values, so a Window* argument is given as the
    // address of a pointer variable.
    EXPECT_TRUE(p->InvokeSignal(pMeta->GetSignalOffset(), {&pArgument}));
    EXPECT_EQ(receiver.pSeen, p);
}

TEST_F(WindowTree, ShownUpToIgnoresTheAncestorItself)
{
    LogWindow* a = Make(nullptr, "a", Rect(0, 99, 0, 99));
    LogWindow* b = Make(a, "b", Rect(0, 49, 0, 49));
    LogWindow* c = Make(b, "c", Rect(0, 9, 0, 9));
    a->Hide();
    // The walk looks at c and b and stops before a, so a being hidden does not count. With a null
    // ancestor it goes up to the top and meets a.
    EXPECT_TRUE(c->IsShownUpTo(a));
    EXPECT_FALSE(c->IsShownUpTo(nullptr));
    b->SetEnabled(false);
    // The same rule for enabling: b is the limit and is left out, while the call without an
    // argument includes it.
    EXPECT_TRUE(c->IsEnabledUpTo(b));
    EXPECT_FALSE(c->IsEnabledUpTo());
}
} // namespace
