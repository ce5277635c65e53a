// The tooltip service of the UI context on the headless window system, with its host window
// on a fake backend: the hover delay, the place below the mouse, the follow-up rule, hiding,
// and what happens when windows go away.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "FakeWindowBackend.h"
#include "HeadlessUI.h"
#include "UI/Dialog/Base.h"

namespace
{
using HeadlessUI::FakeBackend;
using HeadlessUI::HeadlessTest;

// The widget: takes the text and sizes itself 7 pixels per character by 16.
class ToolTipLabel : public UI::Window
{
public:
    explicit ToolTipLabel(UI::Frame* pFrame) : UI::Window(pFrame, nullptr, "ToolTip") {}
    bool SetShownText(const String& strText) override
    {
        strShown = strText.GetCString();
        SetGeometry(0, 0, int32_t(7 * strShown.size() + 4), 16);
        return true;
    }
    std::string strShown;
};

class ToolTips : public HeadlessTest
{
protected:
    ToolTips()
    {
        UI::Native::SetWindowBackend(&backend);
        system.SetTimeMs(10000);
        a = Make(nullptr, "a", Rect(Point(10, 10), Size(100, 50)));
        b = Make(nullptr, "b", Rect(Point(200, 10), Size(100, 50)));
        plain = Make(nullptr, "plain", Rect(Point(10, 100), Size(100, 50)));
        a->SetToolTip("Tempo");
        b->SetToolTip("Swing amount");
    }
    ~ToolTips() override
    {
        host.reset();                 // the frame's windows before the context's tooltip host
        context.DestroyToolTipHost(); // while its backend lives
        UI::Native::SetWindowBackend(nullptr);
    }
    void Install()
    {
        UI::Frame* pTipFrame = context.CreateToolTipHost();
        ASSERT_NE(pTipFrame, nullptr);
        widget = new ToolTipLabel(pTipFrame);
        context.SetToolTipWidget(widget);
    }
    // The mouse moves to a frame point and the clock goes on by uMs with one tick.
    void MoveAndWait(const Point& pt, uint32_t uMs)
    {
        host->MouseMove(pt);
        host->Tick(uMs);
    }
    bool Shown() const { return context.GetToolTipHost() && context.GetToolTipHost()->IsShown(); }
    Rect TipBounds() const { return context.GetToolTipHost()->GetBounds(); }

    FakeBackend backend;
    HeadlessUI::LogWindow* a = nullptr;
    HeadlessUI::LogWindow* b = nullptr;
    HeadlessUI::LogWindow* plain = nullptr;
    ToolTipLabel* widget = nullptr;
};

TEST_F(ToolTips, WithoutHostAndWidgetNothingHappens)
{
    MoveAndWait(Point(20, 20), 2000);
    host->Tick(2000);
    context.HideToolTip();
    EXPECT_EQ(context.GetToolTipHost(), nullptr);
    EXPECT_EQ(context.GetToolTipOwner(), nullptr);
    context.CreateToolTipHost(); // a host alone shows nothing either
    MoveAndWait(Point(21, 20), 2000);
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTips, ATooltipAppearsTwentyPixelsBelowTheMouseAfterTheDelay)
{
    Install();
    MoveAndWait(Point(20, 20), 749);
    EXPECT_FALSE(Shown());
    host->Tick(1);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(context.GetToolTipOwner(), a);
    EXPECT_EQ(widget->strShown, "Tempo");
    const Point mouse = host->GetContentOrigin() + Point(20, 20);
    EXPECT_EQ(TipBounds(), Rect(Point(mouse.x, mouse.y + 20), Size(7 * 5 + 4, 16)));
}

TEST_F(ToolTips, AMoveInsideTheOwnerKeepsItAndAClickHidesIt)
{
    Install();
    MoveAndWait(Point(20, 20), 750);
    ASSERT_TRUE(Shown());
    MoveAndWait(Point(30, 25), 10);
    EXPECT_TRUE(Shown());
    host->MouseDown(Point(30, 25));
    EXPECT_FALSE(Shown());
    EXPECT_EQ(context.GetToolTipOwner(), nullptr);
}

TEST_F(ToolTips, FollowUpWithinASecondShowsAtOnceAndAClickRestoresTheDelay)
{
    Install();
    MoveAndWait(Point(20, 20), 750);
    ASSERT_TRUE(Shown());
    host->MouseMove(Point(210, 20)); // leaves the owner: hidden, the hide time set
    EXPECT_FALSE(Shown());
    host->Tick(1); // the next tick shows the new window's tooltip without delay
    ASSERT_TRUE(Shown());
    EXPECT_EQ(widget->strShown, "Swing amount");

    // A click clears the follow-up: the next tooltip waits the whole delay again.
    host->MouseDown(Point(210, 20));
    host->MouseUp(Point(210, 20));
    MoveAndWait(Point(20, 20), 100);
    EXPECT_FALSE(Shown());
    host->Tick(649);
    EXPECT_FALSE(Shown());
    host->Tick(1);
    EXPECT_TRUE(Shown());

    // After the follow-up time has passed, the delay is back.
    MoveAndWait(Point(150, 200), 0); // leaves a for a place without tooltips
    EXPECT_FALSE(Shown());
    host->Tick(1001);
    host->MouseMove(Point(20, 21));
    host->Tick(100);
    EXPECT_FALSE(Shown());
    host->Tick(650);
    EXPECT_TRUE(Shown());
}

TEST_F(ToolTips, TheLastWindowShowsNoTooltipAgainUntilTheMouseLeftIt)
{
    Install();
    MoveAndWait(Point(20, 20), 750);
    ASSERT_TRUE(Shown());
    host->MouseDown(Point(20, 20)); // hides
    host->MouseUp(Point(20, 20));
    MoveAndWait(Point(25, 20), 2000);
    EXPECT_FALSE(Shown());
    MoveAndWait(Point(150, 200), 10); // out of a
    MoveAndWait(Point(25, 20), 750);
    EXPECT_TRUE(Shown());
}

TEST_F(ToolTips, TheOwnerCheckHidesAtMostOncePerSecondWhenTheMouseLeftUnseen)
{
    Install();
    MoveAndWait(Point(20, 20), 750); // the first check runs here and finds the mouse inside
    ASSERT_TRUE(Shown());
    // The mouse leaves without an event reaching the frame.
    system.SetMousePosition(host->GetContentOrigin() + Point(150, 200));
    host->Tick(999);
    EXPECT_TRUE(Shown());
    host->Tick(1);
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTips, ASourceWindowSuppliesTheTextAndTheSignalComesFirst)
{
    Install();
    plain->SetToolTipSource(b);
    MoveAndWait(Point(20, 120), 750);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(context.GetToolTipOwner(), plain);
    EXPECT_EQ(widget->strShown, "Swing amount");
}

TEST_F(ToolTips, ADialogAboveCoversTheWindowBelow)
{
    Install();
    auto* pDialog = new UI::Dialog::Base(Frame(), nullptr, "dialog", "", UI::Dialog::Base::SlideUp, false, true);
    pDialog->SetGeometry(0, 0, 150, 80);
    pDialog->Show();
    MoveAndWait(Point(20, 20), 750);
    EXPECT_FALSE(Shown());
    delete pDialog;
}

TEST_F(ToolTips, ForgettingTheOwnerHidesAndForgettingTheWidgetRemovesIt)
{
    Install();
    MoveAndWait(Point(20, 20), 750);
    ASSERT_TRUE(Shown());
    delete a;
    EXPECT_FALSE(Shown());
    EXPECT_EQ(context.GetToolTipOwner(), nullptr);
    delete widget;
    EXPECT_EQ(context.GetToolTipWidget(), nullptr);
    MoveAndWait(Point(210, 20), 2000);
    EXPECT_FALSE(Shown());
}

TEST_F(ToolTips, ShowingATooltipCopiesOnlyItsOwnWindow)
{
    backend.pScreen = &system; // the tooltip's window on the headless screen
    Install();
    host->Pump();
    system.TakeBlits();
    MoveAndWait(Point(20, 20), 750);
    ASSERT_TRUE(Shown());
    while (host->Pump() > 0)
    {
    }
    UI::Native::PlatformWindow* tip = context.GetToolTipHost()->GetNativeWindow();
    const Rect tipContent(Point(0, 0), system.GetContentBounds(tip).GetSize());
    uint64_t uPixels = 0;
    for (const auto& blit : system.TakeBlits())
    {
        EXPECT_EQ(blit.pWindow, tip) << "the editor under the tooltip was copied again";
        EXPECT_EQ(Rect::Intersect(blit.rect, tipContent), blit.rect);
        uPixels += uint64_t(blit.rect.Width()) * uint64_t(blit.rect.Height());
    }
    EXPECT_EQ(uPixels, uint64_t(tipContent.Width()) * uint64_t(tipContent.Height()));
    context.HideToolTip();
    host->Pump();
    EXPECT_TRUE(system.TakeBlits().empty());
    context.DestroyToolTipHost(); // before the screen's windows go
}
} // namespace
