// The dialog base on the headless clock: its decoration layout, the staged show and hide on
// the window animator, Escape, a show without a fading control, and the bracket animations.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HeadlessUI.h"
#include "UI/Box.h"
#include "UI/BracketSet.h"
#include "UI/Dialog/Base.h"
#include "UI/Line.h"
#include "UI/Native/KeyCodes.h"
#include "UI/PushButton.h"
#include "UI/Text.h"

namespace
{
using HeadlessUI::HeadlessTest;
using UI::Dialog::Base;

// Writes each hook to a shared log, so that tests can check the order of calls as well as the
// calls themselves. The log belongs to the fixture and is only pointed to. Focus placement serves
// as the mark for a completed show.
class LoggingDialog : public Base
{
public:
    LoggingDialog(UI::Frame* pFrame, UI::Window* pParent, int32_t iStyle, std::vector<std::string>* pLog)
        : Base(pFrame, pParent, "Test", "Settings", iStyle, false, false)
        , m_pLog(pLog)
    {
    }
    void OnShowDialog() override { m_pLog->push_back("shown"); }
    void OnDialogHidden() override { m_pLog->push_back("hidden"); }
    bool PlaceInitialFocus() override
    {
        m_pLog->push_back("fully visible");
        return true;
    }

private:
    std::vector<std::string>* m_pLog;
};

class DialogBase : public HeadlessTest
{
protected:
    DialogBase()
    {
        // The clock starts at 1000, so the times in the tests are 1000 plus the elapsed
        // milliseconds.
        system.SetTimeMs(1000);
        main = Make(nullptr, "main", Rect(0, 399, 0, 299));
        Frame()->SetMainWindow(main);
    }
    // Takes an absolute time, not a step. Animations advance on the tick, so setting the clock
    // alone would change nothing.
    void At(uint32_t uMs)
    {
        system.SetTimeMs(uMs);
        Frame()->OnTimer();
    }
    // The push button is the control that fades in during the last stage. Without it the show has
    // nothing to wait for and completes inside the call.
    LoggingDialog* MakeDialog(int32_t iStyle, bool bControl = true)
    {
        auto* pDialog = new LoggingDialog(Frame(), main, iStyle, &log);
        if (bControl)
            new UI::PushButton(Frame(), pDialog, "OK", "OK");
        return pDialog;
    }
    UI::Window* main;
    std::vector<std::string> log;
};

TEST_F(DialogBase, TheDecorationIsLaidOutByStyle)
{
    struct Case
    {
        int32_t iStyle;
        Rect bar, interior;
        bool bCaption;
    };
    // SlideUp puts the six-pixel bar above the interior (bar from 1, interior from 7), SlideDown
    // puts it below (interior from 1, bar from 93), and Zoom has none, which leaves the interior
    // 98 high inside the one-pixel border.
    const Case cases[] = {
        {Base::SlideUp, Rect(Point(1, 1), Size(298, 6)), Rect(Point(1, 7), Size(298, 93)), true},
        {Base::SlideDown, Rect(Point(1, 93), Size(298, 6)), Rect(Point(1, 1), Size(298, 92)), false},
        {Base::Zoom, Rect(Point(0, 0), Size(0, 0)), Rect(Point(1, 1), Size(298, 98)), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iStyle);
        LoggingDialog* p = MakeDialog(c.iStyle);
        EXPECT_EQ(p->GetName(), String("Dialog Test"));
        EXPECT_FALSE(p->IsVisible());
        EXPECT_EQ(p->GetRect(), Rect(Point(50, 50), Size(300, 100)));
        EXPECT_EQ(p->GetBorderBox()->GetRect(), Rect(Point(0, 0), Size(300, 100)));
        EXPECT_EQ(p->GetBarBox()->GetRect().GetSize(), c.bar.GetSize());
        // For an empty bar only the size is compared, as its position has no meaning.
        if (c.bar.Width() > 0)
        {
            EXPECT_EQ(p->GetBarBox()->GetRect(), c.bar);
        }
        EXPECT_EQ(p->GetInteriorBox()->GetRect(), c.interior);
        EXPECT_EQ(p->GetCaptionText()->IsVisible(), c.bCaption);
        const Rect caption = p->GetCaptionText()->GetRect();
        EXPECT_EQ(caption.left, 13);
        EXPECT_EQ(caption.top, 18);
        // The caption's height depends on its text, so the line is checked relative to the
        // caption's bottom. Its width is 300 less 13 on either side.
        EXPECT_EQ(p->GetCaptionLine()->GetRect(), Rect(Point(13, caption.bottom + 1), Size(274, 1)));
        delete p;
    }
}

TEST_F(DialogBase, ASlideUpShowRunsThreeStagesAndEscapeHidesItInThreeMore)
{
    LoggingDialog* p = MakeDialog(Base::SlideUp);
    const Rect interior = p->GetInteriorBox()->GetRect();
    p->slotShowDialog();
    EXPECT_EQ(log, std::vector<std::string>{"shown"});
    EXPECT_EQ(p->GetDialogState(), Base::Showing);
    // Sliding up starts with the interior moved down by the dialog's full height of 100.
    EXPECT_EQ(p->GetInteriorBox()->GetRect(), interior.Offset(Point(0, 100))); // one height below
    // Transparency runs from 0, opaque, to 255, invisible.
    EXPECT_EQ(p->GetCaptionText()->GetTransparency(), 255);

    // Each stage lasts 155 ms: the slide ends at 1155, the caption at 1310 and the controls at
    // 1465. Every boundary gets a tick of its own, because the end of one stage starts the next.
    At(1155);
    EXPECT_EQ(p->GetInteriorBox()->GetRect(), interior);
    At(1310);
    EXPECT_EQ(p->GetCaptionText()->GetTransparency(), 0);
    EXPECT_EQ(p->GetDialogState(), Base::Showing);
    At(1464);
    EXPECT_EQ(p->GetDialogState(), Base::Showing);
    At(1465);
    EXPECT_EQ(p->GetDialogState(), Base::Shown);
    EXPECT_EQ(log, (std::vector<std::string>{"shown", "fully visible"}));

    // A second show while shown changes nothing.
    p->slotShowDialog();
    EXPECT_EQ(log.size(), 2u);

    EXPECT_TRUE(p->HandleDialogKey(UI::Native::kKeyEscape, 0, false));
    EXPECT_EQ(p->GetDialogState(), Base::Hiding);
    // The hide starts at 1465 and has three stages of the same length, ending at 1620, 1775 and
    // 1930. The check at 1929 shows that the hook does not run a millisecond early.
    At(1620);
    At(1775);
    EXPECT_TRUE(p->IsVisible());
    At(1929);
    EXPECT_EQ(log.back(), "fully visible");
    At(1930);
    EXPECT_EQ(log.back(), "hidden");
    EXPECT_FALSE(p->IsVisible());
    EXPECT_EQ(p->GetInteriorBox()->GetRect(), interior); // back in place for the next show
    EXPECT_EQ(Frame()->GetActiveDialog(), nullptr);
}

TEST_F(DialogBase, AZoomGrowsOutOfTheMouseInsideTheZoomAreaAndOutOfItsCentreOtherwise)
{
    struct Case
    {
        Point mouse;
        Point origin;
    };
    // The dialog sits at (50, 50), so a mouse at (100, 100) in the frame is (50, 50) inside it.
    // The second position is outside, so the origin is the centre, (150, 50).
    const Case cases[] = {{Point(100, 100), Point(50, 50)}, {Point(500, 10), Point(150, 50)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mouse.x);
        system.SetMousePosition(Point(50 + c.mouse.x, 40 + c.mouse.y)); // the frame's window at (50, 40)
        ASSERT_EQ(Frame()->GetMousePosition(), c.mouse);
        LoggingDialog* p = MakeDialog(Base::Zoom);
        p->slotShowDialog();
        // Both ends of a rectangle are included, so a right edge one less than the left means zero
        // width.
        EXPECT_EQ(p->GetBorderBox()->GetRect(), Rect(c.origin.x, c.origin.x - 1, c.origin.y, c.origin.y - 1));
        p->HideDialog(false);
        delete p;
    }
}

TEST_F(DialogBase, HidingDuringTheShowDropsItsAnimationsAndHidesAtOnce)
{
    LoggingDialog* p = MakeDialog(Base::SlideUp);
    p->slotShowDialog();
    // At 1100 the first stage, which runs to 1155, is still under way.
    At(1100);
    p->HideDialog(true);
    // No hide stages run even though animation was asked for: the state goes straight to Hidden.
    EXPECT_EQ(p->GetDialogState(), Base::Hidden);
    EXPECT_EQ(log, (std::vector<std::string>{"shown", "hidden"}));
    EXPECT_TRUE(Frame()->GetAnimator()->GetAnimations().empty());
    p->HideDialog(true); // already hidden: nothing
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(DialogBase, AShowWithoutAFadingControlCompletesAtOnceSoTheDialogGetsKeys)
{
    LoggingDialog* p = MakeDialog(Base::SlideUp, false);
    p->slotShowDialog();
    EXPECT_EQ(p->GetDialogState(), Base::Shown);
    // The order is the reverse of an animated show: completion happens inside slotShowDialog,
    // before it reaches OnShowDialog.
    EXPECT_EQ(log, (std::vector<std::string>{"fully visible", "shown"}));
    // The key goes in through the host window and not straight to the dialog, which shows that it
    // really is the one receiving keys.
    EXPECT_TRUE(host->KeyDown(UI::Native::kKeyEscape));
    EXPECT_EQ(p->GetDialogState(), Base::Hiding);
}

TEST_F(DialogBase, WithAnimationsOffTheShowAndHideCompleteInsideTheCalls)
{
    Frame()->GetAnimator()->SetAnimationsEnabled(false);
    LoggingDialog* p = MakeDialog(Base::Zoom);
    p->slotShowDialog();
    EXPECT_EQ(log, (std::vector<std::string>{"fully visible", "shown"}));
    // True asks for an animated hide, but with the animator disabled it finishes within the call,
    // so no tick is needed.
    p->HideDialog(true);
    EXPECT_EQ(log.back(), "hidden");
    EXPECT_FALSE(p->IsVisible());
}

TEST_F(DialogBase, BracketSetsOpenWithTheCaptionStageAndCloseWithTheHide)
{
    LoggingDialog* p = MakeDialog(Base::SlideUp);
    auto* pSet = new UI::BracketSet(Frame(), p, "brackets", "Group");
    pSet->SetGeometry(10, 40, 200, 50);
    UI::Window* pBrackets = pSet->GetBracketWindow();
    p->slotShowDialog();
    At(1155); // the caption stage starts: the brackets stand at the centre column, unseen
    // The set is 200 wide, so the closed brackets share column 100 and cover the full height of
    // 50.
    EXPECT_EQ(pBrackets->GetRect(), Rect(100, 100, 0, 49));
    EXPECT_EQ(pBrackets->GetTransparency(), 255);
    At(1310);
    EXPECT_EQ(pBrackets->GetRect(), Rect(0, 199, 0, 49));
    EXPECT_EQ(pBrackets->GetTransparency(), 0);
    At(1465);
    p->HideDialog(true);
    At(1620);
    At(1775);
    // The hide began at 1465, so the brackets are closed again by the end of its second stage,
    // before the dialog itself is gone.
    EXPECT_EQ(pBrackets->GetRect(), Rect(100, 100, 0, 49));
}

TEST_F(DialogBase, ABracketOpenStandsHalfwayAtHalfTimeAndAtOnceWithoutDuration)
{
    auto* pSet = new UI::BracketSet(Frame(), main, "brackets", "Group");
    pSet->SetGeometry(10, 40, 200, 100);
    UI::Window* pBrackets = pSet->GetBracketWindow();
    // A running animation returns a non-zero number; with a duration of 0 the end state is set at
    // once and 0 comes back.
    EXPECT_NE(pSet->AnimateOpen(1, 100, std::nullopt), 0u);
    EXPECT_EQ(pBrackets->GetRect(), Rect(100, 100, 0, 99));
    At(1050);
    // Halfway through the 100 ms, the left edge has gone from 100 to 50 on its way to 0. The other
    // two values allow for one unit of rounding.
    EXPECT_EQ(pBrackets->GetRect().left, 50);
    EXPECT_NEAR(pBrackets->GetRect().right, 149, 1);
    EXPECT_NEAR(pBrackets->GetTransparency(), 128, 1);
    // The half-finished opening is removed first, so that it can't overwrite the state set by the
    // immediate one.
    Frame()->GetAnimator()->RemoveByKey(1);
    EXPECT_EQ(pSet->AnimateOpen(1, 0, std::nullopt), 0u);
    EXPECT_EQ(pBrackets->GetRect(), Rect(0, 199, 0, 99));
    EXPECT_EQ(pBrackets->GetTransparency(), 0);
    EXPECT_EQ(pSet->FadeOutCaption(1, 0, std::nullopt), 0u);
    EXPECT_EQ(pSet->GetCaptionText()->GetTransparency(), 255);
}
} // namespace
