/*
 * Sends XTest mouse and keyboard events to a shown host window and checks the calls they become.
 * The host window turns what the server delivers into calls on the frame's main window, and the
 * RecordingWindow there appends them to its list. A test sends its input, pumps the event loop
 * until the expected calls are there, and compares their names, points, modifiers or values.
 * Positions differ by the window's corner: screen (150, 130) is content (50, 50).
 */
#include "X11Fixture.h"

#include <X11/keysym.h>

#include <optional>

#include "UI/Native/HostWindow.h"
#include "UI/Native/KeyCodes.h"
#include "platform/X11Connection.h"

using UI::Native::HostWindow;
using X11Testing::RecordingWindow;

namespace
{
// A shown 320 x 240 window at (100, 80) whose frame's main window records every call.
class InputX11 : public X11Testing::X11Test
{
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here; otherwise a window would be made without a working fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pWindow = std::make_unique<HostWindow>(m_pContext.get(), "Input");
        m_pWindow->Create(nullptr, "Input", Rect(Point(100, 80), Size(320, 240)), false, true, nullptr, false);
        m_pWindow->GetFrame()->SetPaintingEnabled(true);
        m_pRecorder = new RecordingWindow(m_pWindow->GetFrame(), "Recorder", 0x406080);
        m_pWindow->GetFrame()->SetMainWindow(m_pRecorder);
        ASSERT_TRUE(PumpUntil([&] { return m_pWindow->GetFrame()->GetDirtyRects().empty(); }));
        MoveTo(150, 130); // content (50, 50)
        PumpFor(50);
        // Drops what the setup's own pointer move caused, so that a test can count calls from
        // zero.
        m_pRecorder->calls.clear();
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what it was built on.
        m_pWindow.reset();
        X11Test::TearDown();
    }
    bool WaitForCalls(size_t uCount)
    {
        return PumpUntil([&] { return m_pRecorder->calls.size() >= uCount; });
    }
    std::string Sequence() const
    {
        std::string str;
        for (const RecordingWindow::Call& call : m_pRecorder->calls)
            str += (str.empty() ? "" : " ") + call.strWhat;
        return str;
    }

    std::unique_ptr<HostWindow> m_pWindow;
    RecordingWindow* m_pRecorder = nullptr; // owned by the frame
};
} // namespace

TEST_F(InputX11, AControlClickIsARightButtonGestureUntilTheRelease)
{
    Key(XK_Control_L, true);
    Button(1, true);
    Key(XK_Control_L, false); // Control let go before the button
    Button(1, false);
    ASSERT_TRUE(PumpUntil([&] { return !m_pRecorder->Of("RightUp").empty(); })) << Sequence();
    EXPECT_TRUE(m_pRecorder->Of("Down").empty() && m_pRecorder->Of("Up").empty()) << Sequence();
    ASSERT_EQ(m_pRecorder->Of("RightDown").size(), 1u) << Sequence();
    const RecordingWindow::Call down = m_pRecorder->Of("RightDown")[0];
    EXPECT_EQ(down.pt, Point(50, 50));
    // The mask includes the left button, so equality also demands that its bit is clear although
    // button 1 was pressed.
    EXPECT_EQ(down.uModifiers & (UI::kModLeftButton | UI::kModRightButton | UI::kModControl),
              uint32_t(UI::kModRightButton | UI::kModControl));
}

TEST_F(InputX11, TwoQuickPressesAtOnePlaceAreADoubleClickAndTheMiddleButtonIsNotTheRight)
{
    for (int i = 0; i < 2; ++i)
    {
        Button(1, true);
        Button(1, false);
    }
    ASSERT_TRUE(WaitForCalls(4)) << Sequence();
    // The second press arrives as DoubleClick in place of a Down, not in addition to one; both
    // releases stay Up.
    EXPECT_EQ(Sequence(), "Down Up DoubleClick Up");

    m_pRecorder->calls.clear();
    Button(2, true);
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(m_pRecorder->calls[0].strWhat, "RightDown");
    EXPECT_TRUE(m_pRecorder->calls[0].uModifiers & UI::kModMiddleButton);
    EXPECT_FALSE(m_pRecorder->calls[0].uModifiers & UI::kModRightButton);
    Button(2, false);
    PumpFor(50);
}

TEST_F(InputX11, OneWheelNotchIs120AwayFromTheUserAndMinus120Towards)
{
    // In the core protocol the wheel is buttons 4 and 5. A notch is a press and a release, yet
    // only one call may come of it.
    Button(4, true);
    Button(4, false);
    Button(5, true);
    Button(5, false);
    ASSERT_TRUE(WaitForCalls(2)) << Sequence();
    EXPECT_EQ(Sequence(), "Wheel Wheel");
    EXPECT_EQ(m_pRecorder->calls[0].iValue, 120);
    EXPECT_EQ(m_pRecorder->calls[1].iValue, -120);
    EXPECT_EQ(m_pRecorder->calls[0].pt, Point(50, 50));
}

TEST_F(InputX11, KeysArriveAsProgramKeyCodes)
{
    const struct
    {
        unsigned long keysym;
        uint32_t uKey;
    } keys[] = {{XK_Return, 13}, {XK_KP_Enter, UI::Native::kKeyKeypadEnter}, {XK_a, 65}, {XK_Escape, 27}, {XK_F1, 112}};
    for (const auto& key : keys)
    {
        Key(key.keysym, true);
        Key(key.keysym, false);
    }
    ASSERT_TRUE(WaitForCalls(2 * std::size(keys))) << Sequence();
    // Each key gives two calls, so key i stands at 2 * i and 2 * i + 1.
    for (size_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(m_pRecorder->calls[2 * i].strWhat, "KeyDown");
        EXPECT_EQ(m_pRecorder->calls[2 * i].iValue, int32_t(keys[i].uKey)) << "keysym " << keys[i].keysym;
        EXPECT_FALSE(m_pRecorder->calls[2 * i].bRepeat);
        EXPECT_EQ(m_pRecorder->calls[2 * i + 1].strWhat, "KeyUp");
    }
}

TEST_F(InputX11, AHeldKeyRepeatsWithoutReleasesBetween)
{
    // Without detectable repeat the server reports each repeat of a held key as a release and a
    // press, and KeyUp would be called between the repeats.
    ASSERT_TRUE(Platform::X11::HasDetectableKeyRepeat());
    Key(XK_a, true);
    // The server repeats a held key after its delay (660 ms by default).
    const bool bRepeated = PumpUntil(
        [&] {
            for (const auto& call : m_pRecorder->calls)
                if (call.bRepeat)
                    return true;
            return false;
        },
        3000);
    Key(XK_a, false);
    ASSERT_TRUE(PumpUntil([&] { return !m_pRecorder->Of("KeyUp").empty(); }));
    // Checked only after the key is released, so that a failure does not leave it held down.
    EXPECT_TRUE(bRepeated) << Sequence();
    EXPECT_EQ(m_pRecorder->Of("KeyUp").size(), 1u) << "no release between the repeats";
    EXPECT_FALSE(m_pRecorder->calls.front().bRepeat) << "the first press is no repeat";
}

// Moves queued behind one another are handled as their last, but never one from beyond a
// release: a drag whose moves, release and next move all wait in the queue still ends where
// the button went up (a drag across the steps paints up to the last one).
TEST_F(InputX11, AMoveIsNeverTakenFromBeyondARelease)
{
    m_pRecorder->bRecordMoves = true;
    // All sent before the program reads any: press at (50, 50), drag to (70, 50) and (90, 50),
    // release there, move on to (150, 120).
    Button(1, true);
    MoveTo(170, 130);
    MoveTo(190, 130);
    Button(1, false);
    MoveTo(250, 200);
    SyncWithServer();
    ASSERT_TRUE(PumpUntil([&] { return !m_pRecorder->Of("Up").empty(); })) << Sequence();
    PumpFor(100); // the move after the release has its chance

    std::optional<Point> lastBeforeUp;
    bool bUp = false;
    // Keeps the last move seen before Up. If the move beyond the release had been taken, it would
    // be (150, 120) instead of (90, 50).
    for (const RecordingWindow::Call& call : m_pRecorder->calls)
    {
        if (call.strWhat == "Up")
            bUp = true;
        else if (call.strWhat == "Move" && !bUp)
            lastBeforeUp = call.pt;
    }
    ASSERT_TRUE(bUp) << Sequence();
    ASSERT_TRUE(lastBeforeUp.has_value()) << "no move while the button was down: " << Sequence();
    EXPECT_EQ(*lastBeforeUp, Point(90, 50)) << "the drag did not end where the button went up: " << Sequence();
}
