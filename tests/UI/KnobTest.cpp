// The abstract knob: angle and position mapping, the one-percent-per-pixel drag, Option
// presses and range changes.

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "UI/Knob.h"

namespace
{
using HeadlessUI::HeadlessTest;
using Events = std::vector<std::string>;
constexpr float kPi = std::numbers::pi_v<float>;

// The smallest concrete knob: it inherits the constructors and supplies an empty Paint, so that
// the tests can create one and look at its behaviour without any drawing.
class PlainKnob : public UI::Knob
{
public:
    using UI::Knob::Knob;
    void Paint(UI::DrawContext*) override {}
};

// Writes each signal of a knob down as text in order of arrival, so one comparison covers which
// signals came, their values and their order.
class KnobLog : public Object
{
    TAMBORO_OBJECT(KnobLog, Object, SLOTS((slotPosition, (int, i)), (slotUserPosition, (int, i)), (slotAltClicked)))

public:
    explicit KnobLog(UI::Knob* p) : Object("KnobLog")
    {
        // Signal strings start with "2" and slot strings with "1", followed by the signature. The
        // expectation makes a failed connection show up here, not later as a puzzling empty log.
        EXPECT_TRUE(Connect(p, "2sigPositionChanged(int)", this, "1slotPosition(int)"));
        EXPECT_TRUE(Connect(p, "2sigUserPositionChanged(int)", this, "1slotUserPosition(int)"));
        EXPECT_TRUE(Connect(p, "2sigAltClicked()", this, "1slotAltClicked()"));
    }
    void slotPosition(int i) { m_events.Add("Position " + std::to_string(i)); }
    void slotUserPosition(int i) { m_events.Add("User " + std::to_string(i)); }
    void slotAltClicked() { m_events.Add("AltClicked"); }
    // Hands over the events so far and empties the log, so a test can discard what its own setup
    // caused and then check the next step alone.
    Events Take() { return m_events.Take(); }

private:
    HeadlessUI::EventList m_events;
};

class KnobTest : public HeadlessTest
{
protected:
    KnobTest()
    {
        knob = new PlainKnob(Frame(), nullptr, "Knob");
        // The knob's corner is at 100,100, so the presses at 110,110 fall inside its 30 by 30
        // area.
        knob->SetGeometry(100, 100, 30, 30);
        signals = std::make_unique<KnobLog>(knob);
    }
    // The Option test leaves its key held; releasing the modifiers here spares each test from
    // doing so itself.
    ~KnobTest() override { system.SetKeyModifiers(0); }

    PlainKnob* knob;
    std::unique_ptr<KnobLog> signals;
};

TEST_F(KnobTest, AnglesMapToPositionsAcrossTheDefaultRangeAndClampBeyondIt)
{
    struct Case
    {
        float fAngle;
        int32_t iPosition;
    };
    // Positions fall as angles grow, over three quarters of a turn from 5π/4 to -π/4. π lies two
    // thirds of the way from the centre to the low end, and -6666.67 is cut to -6666. Angles are
    // clamped, not wrapped: 2π gives -10000, although as angle 0 it would lie in the upper half.
    for (const Case& c : {Case{kPi / 2, 0}, Case{5 * kPi / 4, -10000}, Case{-kPi / 4, 10000}, Case{2 * kPi, -10000},
                          Case{-kPi, 10000}, Case{kPi, -6666}})
        EXPECT_EQ(knob->AngleToPosition(c.fAngle), c.iPosition) << c.fAngle;
    EXPECT_FLOAT_EQ(knob->PositionToAngle(0), 1.5707965f);
    // The "min" angle belongs to the lowest position and is numerically the larger end.
    EXPECT_EQ(knob->PositionToAngle(-10000), knob->GetMinAngle());
    // A range without width leaves nothing to divide by; the answer is then the lowest position.
    knob->SetAngleRange({1.0f, 1.0f});
    EXPECT_EQ(knob->AngleToPosition(0.3f), -10000);
}

TEST_F(KnobTest, EachPixelOfADragMovesTwoHundredAndRightPlusDownCancels)
{
    host->MouseDown(Point(110, 110));
    host->MouseMove(Point(111, 110));
    EXPECT_EQ(knob->GetPosition(), 200);
    // One pixel right adds 200 and one pixel down takes 200 away. The position stays the same, so
    // this move leaves no entry in the list below.
    host->MouseMove(Point(112, 111)); // right and down in one move
    EXPECT_EQ(knob->GetPosition(), 200);
    host->MouseMove(Point(112, 110)); // up
    EXPECT_EQ(knob->GetPosition(), 400);
    // For a drag, the general signal comes before the user one.
    EXPECT_EQ(signals->Take(), (Events{"Position 200", "User 200", "Position 400", "User 400"}));
    host->MouseUp(Point(112, 110));
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
}

TEST_F(KnobTest, AtTheMaximumAFurtherDragEmitsNothing)
{
    knob->SetPosition(10000);
    // Drops the "Position 10000" of the setup, so that the log holds just what the drag causes.
    signals->Take();
    host->MouseDown(Point(110, 110));
    // Five pixels would add 1000, but the clamped value equals the stored one, so not even the
    // user signal is sent.
    host->MouseMove(Point(115, 110));
    EXPECT_EQ(knob->GetPosition(), 10000);
    EXPECT_TRUE(signals->Take().empty());
    host->MouseUp(Point(115, 110));
}

TEST_F(KnobTest, AnOptionPressOnlyEmitsAltClickedAndCapturesNothing)
{
    system.SetKeyModifiers(UI::Native::kOptionKeyBit);
    EXPECT_TRUE(host->MouseDown(Point(110, 110)));
    EXPECT_EQ(signals->Take(), Events{"AltClicked"});
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
    // The handlers are called directly because the press captured nothing. False shows that no
    // drag was started.
    EXPECT_FALSE(knob->OnMouseMove(Point(20, 10), 0));
    EXPECT_FALSE(knob->OnMouseUp(Point(20, 10), 0));
}

TEST_F(KnobTest, SetPositionAndSetRangeClampAndSignalTheStoredPosition)
{
    knob->SetPosition(-5000);
    knob->SetRange({0, 100});
    EXPECT_EQ(knob->GetPosition(), 0);
    knob->SetRange({0, 100});
    knob->SetPosition(500); // clamped: the equality test comes first
    knob->SetPosition(100);
    // The repeated range and the final 100 change nothing and stay silent, while 500 differs from
    // the stored 0 and is signalled as the clamped 100. Positions set by code send no "User"
    // event.
    EXPECT_EQ(signals->Take(), (Events{"Position -5000", "Position 0", "Position 100"}));
}
} // namespace
