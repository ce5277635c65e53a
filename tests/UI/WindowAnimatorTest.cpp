// The window animator on the headless clock: interpolation tables, ids, chains, completion
// slots that change the animator while it works, and the clock's wrap.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HeadlessUI.h"
#include "UI/WindowAnimator.h"

namespace
{
using HeadlessUI::HeadlessTest;
using UI::WindowAnimator;

// A window that shows a text, as text widgets do.
class TextWindow : public UI::Window
{
public:
    // The third constructor argument is a name; the null second argument stands where the other
    // windows in these tests pass their parent, so this window has none.
    TextWindow(UI::Frame* pFrame, const char* szName) : UI::Window(pFrame, nullptr, szName) {}
    // Returning true reports that the text was taken. A plain window lacks this override, and its
    // text animation then never ends by itself, as a later test checks.
    bool SetShownText(const String& strText) override
    {
        m_strText = strText;
        return true;
    }
    std::string Text() const { return m_strText.GetCString(); }
    // Keeps the value of each notification, so that a test can read the latest one with
    // values.back().
    void OnAnimatedValueChanged() override { values.push_back(GetAnimatedValue()); }
    std::vector<float> values;

private:
    String m_strText;
};

// Records completions and runs an optional action inside the slot.
class Completion : public Object
{
    TAMBORO_OBJECT(Completion, Object, SLOTS((slotAnimationComplete)))

public:
    // The log is borrowed, not owned, so the vector must outlive the object. Several completions
    // may share one log, and the names then tell which slot ran and in what order.
    explicit Completion(std::vector<std::string>* pLog, const char* szName = "completion")
        : Object(szName)
        , m_pLog(pLog)
    {
    }
    // Runs after the name is logged, so the log already holds this completion when the action
    // changes the animator.
    std::function<void()> action;
    void slotAnimationComplete()
    {
        m_pLog->push_back(GetName().GetCString());
        if (action)
            action();
    }

private:
    std::vector<std::string>* m_pLog;
};

// The leading 1 marks a slot in the connection syntax, as a leading 2 marks a signal. The rest
// must agree with the signature declared in SLOTS.
constexpr const char* kSlot = "1slotAnimationComplete()";

// The clock starts at 1000 ms and moves when a test sets it, so an animation started first thing
// with a duration of 100 is half done at 1050 and due at 1100.
class Animator : public HeadlessTest
{
protected:
    Animator() { system.SetTimeMs(1000); }
    WindowAnimator& A() { return *Frame()->GetAnimator(); }
    // Takes an absolute time, not a step. The clock must be set before OnTimer is called, because
    // the tick works from the time it finds there.
    void At(uint32_t uMs)
    {
        system.SetTimeMs(uMs);
        Frame()->OnTimer();
    }
    std::vector<std::string> done;
};

TEST_F(Animator, AGeometryAnimationFollowsTheTableAndEndsExactlyOnTarget)
{
    auto* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    Completion c(&done);
    const uint32_t uId = A().StartMove(std::nullopt, p, 125, Rect(Point(10, 10), Size(20, 20)),
                                       Rect(Point(100, 50), Size(40, 30)), std::nullopt, &c, kSlot);
    EXPECT_EQ(uId, 1u);
    EXPECT_EQ(p->GetRect(), Rect(Point(10, 10), Size(20, 20))); // start state at once

    // 62 of 125 ms is a fraction of 0.496: left is 10 + 90 * 0.496 = 54.64, so 55; top 29.84 gives
    // 30, width 29.92 gives 30 and height 24.96 gives 25.
    At(1062);
    EXPECT_EQ(p->GetRect(), Rect(Point(55, 30), Size(30, 25)));
    EXPECT_TRUE(done.empty());
    // One millisecond short of the duration the completion must still be silent; it is due when
    // the elapsed time reaches 125.
    At(1124);
    EXPECT_TRUE(done.empty());
    At(1125);
    EXPECT_EQ(p->GetRect(), Rect(Point(100, 50), Size(40, 30)));
    EXPECT_EQ(done, std::vector<std::string>{"completion"});
    EXPECT_TRUE(A().GetAnimations().empty());
}

TEST_F(Animator, AMoveKeepsTheSizeAndAResizeKeepsTheCorner)
{
    auto* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    A().StartMove(std::nullopt, p, 100, Rect(Point(0, 0), Size(20, 10)), Rect(Point(40, 20), Size(20, 10)));
    At(1050);
    EXPECT_EQ(p->GetRect(), Rect(Point(20, 10), Size(20, 10)));
    // Drops the first move, which is only half done. Left in place, it would also set the geometry
    // at the next tick and disturb the resize.
    A().RemoveWindow(p);
    A().StartMove(std::nullopt, p, 100, Rect(Point(5, 6), Size(20, 10)), Rect(Point(5, 6), Size(60, 30)));
    // The resize began at 1050, so half its time has passed: 20 + 40 / 2 = 40 wide and 10 + 20 / 2
    // = 20 high, with the corner still at (5, 6).
    At(1100);
    EXPECT_EQ(p->GetRect(), Rect(Point(5, 6), Size(40, 20)));
}

TEST_F(Animator, FadeTextAndValueInterpolateWithHalfAwayRounding)
{
    TextWindow w(Frame(), "text");
    A().StartFade(std::nullopt, &w, 100, 0, 255);
    A().StartText(std::nullopt, &w, 100, "", "0123456789");
    A().StartFloat(std::nullopt, &w, 100, 1.0f, 3.0f);
    EXPECT_EQ(w.GetTransparency(), 0);
    EXPECT_EQ(w.Text(), "");
    At(1025);
    EXPECT_EQ(w.Text(), "012"); // 2.5 rounds up
    At(1050);
    EXPECT_EQ(w.GetTransparency(), 128); // 127.5 rounds away from zero
    EXPECT_FLOAT_EQ(w.values.back(), 2.0f);
    At(1100);
    EXPECT_EQ(w.Text(), "0123456789");
    EXPECT_EQ(w.GetTransparency(), 255);
    EXPECT_FLOAT_EQ(w.values.back(), 3.0f);
    EXPECT_TRUE(A().GetAnimations().empty());

    // Starts at 1100, where the last tick left the clock. At 1150 the text length is halfway from
    // 10 to 2, so 6 characters. The level is 127.5 and gives 128 here too: rounding is judged on
    // the level itself, since rounding the step of -127.5 away from zero would give 127.
    A().StartFadeText(std::nullopt, &w, 100, 255, 0, "0123456789", "01");
    At(1150);
    EXPECT_EQ(w.Text(), "012345");
    EXPECT_EQ(w.GetTransparency(), 128);
}

TEST_F(Animator, ATextAnimationOnAWindowWithoutTextNeverEndsByItself)
{
    auto* p = Make(nullptr, "plain", Rect(0, 9, 0, 9));
    Completion c(&done);
    const uint32_t uId = A().StartText(std::nullopt, p, 100, "", "abc", std::nullopt, &c, kSlot);
    // Far beyond the due time of 1100. The window does not take the text, so the record stays and
    // the slot does not run.
    At(5000);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(A().GetAnimations().count(uId), 1u);
    // Ending it by hand still runs the slot once.
    A().Finish(uId, false);
    EXPECT_EQ(done.size(), 1u);
}

TEST_F(Animator, ZeroDurationOrDisabledAppliesTheEndAtOnceUnlessForced)
{
    auto* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    Completion c(&done);
    // An id of 0 means that no record was made. The end state is applied and the slot has run
    // before the call returns.
    EXPECT_EQ(A().StartFade(std::nullopt, p, 0, 0, 200, std::nullopt, &c, kSlot), 0u);
    EXPECT_EQ(p->GetTransparency(), 200);
    EXPECT_EQ(done.size(), 1u);

    A().SetAnimationsEnabled(false);
    EXPECT_EQ(A().StartFade(std::nullopt, p, 100, 0, 50, std::nullopt, &c, kSlot), 0u);
    EXPECT_EQ(p->GetTransparency(), 50);
    EXPECT_EQ(done.size(), 2u);
    const Rect from(Point(0, 0), Size(10, 10)), to(Point(30, 0), Size(10, 10));
    EXPECT_EQ(A().StartMove(std::nullopt, p, 100, from, to, std::nullopt, nullptr, nullptr, false), 0u);
    EXPECT_EQ(p->GetRect(), to);
    // The last argument forces the animation although animations are disabled: a record with a
    // real id is made, and the window goes back to the start rectangle.
    EXPECT_NE(A().StartMove(std::nullopt, p, 100, from, to, std::nullopt, nullptr, nullptr, true), 0u);
    EXPECT_EQ(p->GetRect(), from);
    EXPECT_NE(A().StartFloat(std::nullopt, p, 100, 0.0f, 1.0f, std::nullopt, nullptr, nullptr, true), 0u);
}

TEST_F(Animator, IdsAreTheLowestFreeOnes)
{
    auto* p = Make(nullptr, "w", Rect(0, 9, 0, 9));
    // Keys 0 to 3 receive ids 1 to 4. Keys are chosen by the caller, ids by the animator, so the
    // two differ by one here.
    for (int i = 0; i < 4; ++i)
        A().StartFade(i, p, 100, 0, 10);
    A().RemoveByKey(2); // id 3
    EXPECT_EQ(A().StartFade(std::nullopt, p, 100, 0, 10), 3u);
    A().RemoveByKey(0); // id 1
    A().RemoveByKey(3); // id 4
    // Ids 1 and 4 are free and 2 and 3 are taken, so the next three starts get 1, 4 and then 5.
    EXPECT_EQ(A().StartFade(7, p, 100, 0, 10), 1u);
    EXPECT_EQ(A().StartFade(std::nullopt, p, 100, 0, 10), 4u);
    EXPECT_EQ(A().StartFade(std::nullopt, p, 100, 0, 10), 5u);

    // Unset keys equal each other, set keys by value.
    const auto [bFound, entry] = A().FindByKey(7);
    EXPECT_TRUE(bFound);
    EXPECT_EQ(entry.key, 7);
    // Removes the three records started without a key, ids 3, 4 and 5. Id 1 with key 7 and id 2
    // with key 1 remain.
    A().RemoveByKey(std::nullopt);
    std::vector<uint32_t> ids;
    for (const auto& [uId, a] : A().GetAnimations())
        ids.push_back(uId);
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2}));
    EXPECT_FALSE(A().FindByKey(99).first);
}

TEST_F(Animator, AChainShowsItsStartAtOnceAndRunsFromItsPredecessorsFinish)
{
    auto* p = Make(nullptr, "p", Rect(0, 9, 0, 9));
    auto* q = Make(nullptr, "q", Rect(0, 9, 0, 9));
    const uint32_t uFirst = A().StartFade(std::nullopt, p, 100, 0, 100);
    const uint32_t uSecond = A().StartFade(std::nullopt, q, 100, 0, 200, uFirst);
    const uint32_t uThird = A().StartFade(std::nullopt, q, 100, 50, 60, uSecond);
    EXPECT_EQ(q->GetTransparency(), 50); // the last start state applied
    At(1050);
    EXPECT_EQ(q->GetTransparency(), 50); // waiting ones are not advanced
    At(1100);                            // the first ends: the second starts now
    EXPECT_EQ(A().GetAnimations().count(uFirst), 0u);
    // The second began at 1100, so it is half done: 100 of 200.
    At(1150);
    EXPECT_EQ(q->GetTransparency(), 100);
    A().Finish(uSecond, true); // cancels the third without its slot
    EXPECT_TRUE(A().GetAnimations().empty());
    (void)uThird;

    // A zero wait-for id does not wait.
    const uint32_t uFree = A().StartFade(std::nullopt, p, 100, 0, 10, 0u);
    EXPECT_FALSE(A().GetAnimations().at(uFree).IsWaiting());
}

TEST_F(Animator, RemovingAWindowCancelsChainsWithoutCompletions)
{
    auto* p = Make(nullptr, "p", Rect(0, 9, 0, 9));
    auto* q = Make(nullptr, "q", Rect(0, 9, 0, 9));
    Completion c(&done);
    const uint32_t uFirst = A().StartFade(std::nullopt, p, 100, 0, 100, std::nullopt, &c, kSlot);
    const uint32_t uSecond = A().StartFade(std::nullopt, q, 100, 0, 200, uFirst, &c, kSlot);
    A().StartFade(std::nullopt, q, 100, 0, 200, uSecond, &c, kSlot);
    const uint32_t uOther = A().StartFade(std::nullopt, q, 100, 0, 30, std::nullopt, &c, kSlot);
    // The second and third run on q, but they wait directly or through each other for the fade on
    // p, so they go with it. The last fade on q waits for nothing and stays.
    delete p; // the frame tells the animator
    ASSERT_EQ(A().GetAnimations().size(), 1u);
    EXPECT_EQ(A().GetAnimations().begin()->first, uOther);
    EXPECT_TRUE(done.empty());
}

TEST_F(Animator, CompletionSlotsThatStartAndRemoveAnimationsDuringATickAreSafe)
{
    auto* p = Make(nullptr, "p", Rect(0, 9, 0, 9));
    auto* q = Make(nullptr, "q", Rect(0, 9, 0, 9));
    Completion first(&done, "first"), second(&done, "second"), third(&done, "third");
    uint32_t uNew = 0;
    // The first slot removes the second animation (also due now) and starts a new one, which
    // takes the lowest free id; the second's slot must not run and the new one must survive.
    first.action = [&] {
        A().RemoveWindow(q);
        uNew = A().StartFade(std::nullopt, p, 100, 0, 100, std::nullopt, &third, kSlot);
    };
    A().StartFade(std::nullopt, p, 100, 0, 10, std::nullopt, &first, kSlot);
    A().StartFade(std::nullopt, q, 100, 0, 10, std::nullopt, &second, kSlot);
    // Both fades were due at 1010, so this one tick finds the two of them ready to finish.
    At(1100);
    EXPECT_EQ(done, std::vector<std::string>{"first"});
    EXPECT_EQ(uNew, 2u); // 1 is still being finished while the slot runs
    ASSERT_EQ(A().GetAnimations().count(uNew), 1u);
    // The new fade counts from 1100, when the slot started it, so it is at 50 of 100 now.
    At(1150);
    EXPECT_EQ(p->GetTransparency(), 50);

    // A slot that removes its own record and reuses its id keeps the new record.
    done.clear();
    A().RemoveByKey(std::nullopt);
    uint32_t uReused = 0;
    first.action = [&] {
        A().RemoveWindow(p);
        uReused = A().StartFade(std::nullopt, q, 100, 0, 100);
    };
    // Due at 1160. Its slot frees this id by removing p's records and takes it again for q, so
    // cleaning up by id alone after the slot would delete the new record.
    const uint32_t uOwn = A().StartFade(std::nullopt, p, 100, 0, 10, std::nullopt, &first, kSlot);
    At(1250);
    EXPECT_EQ(uReused, uOwn);
    EXPECT_EQ(A().GetAnimations().count(uReused), 1u);
}

TEST_F(Animator, AnimationsRunAcrossTheClockWrap)
{
    auto* p = Make(nullptr, "p", Rect(0, 9, 0, 9));
    system.SetTimeMs(0xFFFFFFCEu); // 50 ms before the wrap
    Completion c(&done);
    A().StartFade(std::nullopt, p, 100, 0, 100, std::nullopt, &c, kSlot);
    // Elapsed time is a difference modulo 2^32: 0xFFFFFFFF - 0xFFFFFFCE = 49, and at clock 0 it is
    // 50. Comparing the clock with an end time, which wraps to 50, would finish the fade at this
    // tick.
    At(0xFFFFFFFFu);
    EXPECT_EQ(p->GetTransparency(), 49);
    At(0);
    EXPECT_EQ(p->GetTransparency(), 50);
    EXPECT_TRUE(done.empty());
    At(50);
    EXPECT_EQ(p->GetTransparency(), 100);
    EXPECT_EQ(done.size(), 1u);
}
} // namespace
