// The channel strip on a real drum instance with the built-in skin: what it draws of its
// channel, and what its cells and controls do to the drum state.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "EditorBench.h"
#include "UI/Native/ModalScript.h"
#include "UI/Native/WindowSystem.h"
#include "drum/UI/BangButton.h"
#include "drum/UI/Channel.h"
#include "drum/UI/PanKnob.h"
#include "drum/engine/StepWord.h"
#include "drum/state/ChannelState.h"

namespace
{
namespace StepWord = DSP::Drum::StepWord;
using DSP::Drum::ChannelState;

// Gives each test a strip over one channel that holds kick.wav. The tests call the strip's mouse
// handlers directly, in the strip's own coordinates, and then read the result from the channel's
// state.
class ChannelStripTest : public EditorBench::EditorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(State().AddChannel(FilePath(Sample("kick.wav").c_str()), false, checked_uint(0)));
        channel = State().GetChannelAt(0);
        strip =
            new UI::Channel(State(), channel, frame.get(), nullptr, channel->m_SamplePath.GetString(), Skin().get(), 3);
        // Positions come from the skin, so the tests follow its layout. O is relative to F, which
        // is why Cell adds the two, and each cell lies s pixels to the right of the one before.
        F = Skin()->GetRect("ChannelFirstStepRect");
        O = Skin()->GetRect("ChannelStepOverlayRect");
        s = Skin()->GetInt("ChannelStepStride");
    }
    // GoogleTest also calls this when the ASSERT in SetUp has failed. The strip is then still
    // null, and deleting null does nothing.
    void TearDown() override { delete strip; }

    // The point of cell c at the bar area's row counted from its bottom (0 the bottom row).
    Point Cell(int32_t c, int32_t iRow) const { return Point(F.left + O.left + c * s + 1, F.top + O.bottom - iRow); }
    // Reads the step from the current pattern's part in the channel, so a check sees what was
    // stored and not what the strip shows.
    uint32_t Word(uint32_t uStep) const { return channel->m_Parts[size_t(State().GetCurrentPattern())][uStep]; }

    ChannelState* channel = nullptr;
    UI::Channel* strip = nullptr;
    Rect F, O;
    int32_t s = 0;
};

TEST_F(ChannelStripTest, ANewStripShowsTheSampleNameAndSixteenFullInactiveBars)
{
    EXPECT_STREQ(strip->GetName().GetCString(), ("Channel " + Sample("kick.wav")).c_str());
    EXPECT_EQ(strip->GetSampleName(), String("kick.wav"));
    const WidgetShot::Picture shot = Paint();
    ASSERT_TRUE(WidgetShot::Write(WidgetShot::Folder("drum") / "channel-strip.png", shot));

    const UI::Image inactive = Skin()->GetImage("ChannelStepInactiveOverlayImage");
    const UI::Image active = Skin()->GetImage("ChannelStepActiveOverlayImage");
    const UI::Image background = Skin()->GetImage("ChannelBackgroundUnselectedImage");
    // Each cell's lowest and highest bar rows are the inactive image laid over the background.
    for (int32_t c = 0; c < 16; ++c)
        for (int32_t y : {O.top, O.bottom})
        {
            const int32_t x = O.left + c * s + O.Width() / 2;
            // The blend is repeated for a single pixel. The background is addressed in strip
            // coordinates, so F is added, while the overlay image starts at F and takes x and y as
            // they are.
            WidgetShot::Picture expected(Size(1, 1), background->Row(F.top + y)[F.left + x] & 0xFFFFFF);
            UI::Image pixel(Size(1, 1), 0);
            pixel->Row(0)[0] = inactive->Row(y)[x];
            // The flag has to go along with the pixel, so that the one-pixel copy is laid like the
            // image it came from.
            pixel->hasTransparency = inactive->hasTransparency;
            expected.Lay(pixel, Point(0, 0), 0);
            EXPECT_EQ(shot.At(F.left + x, F.top + y), expected.At(0, 0)) << "cell " << c << " row " << y;
        }
    // The name's colour appears inside its rectangle.
    const Rect name = Skin()->GetRect("ChannelSampleNameRect");
    const uint32_t uColour = Skin()->GetColor("ChannelSampleNameColor") & 0xFFFFFF;
    const uint32_t uInvalid = Skin()->GetColor("ChannelInvalidSampleNameColor") & 0xFFFFFF;
    int iText = 0;
    // Counts the pixels in either of the name's two colours. A low threshold is enough to show
    // that text was drawn without tying the test to the shapes of a font.
    for (int32_t y = name.top; y <= name.bottom; ++y)
        for (int32_t x = name.left; x <= name.right; ++x)
            iText += shot.At(x, y) == uColour || shot.At(x, y) == uInvalid;
    EXPECT_GT(iText, 10);
    (void)active;
}

TEST_F(ChannelStripTest, AClickSwitchesAStepOnWithItsVelocityAndASecondClickSwitchesItOff)
{
    // The press is only two rows above the bottom, yet the step gets 127: a plain click does not
    // take its velocity from the height, as a drag does.
    const Point cell3 = Cell(3, 2);
    EXPECT_TRUE(strip->OnMouseDown(cell3, 0));
    EXPECT_TRUE(strip->OnMouseUp(cell3, 0));
    EXPECT_TRUE(StepWord::IsOn(Word(3)));
    EXPECT_EQ(StepWord::Velocity(Word(3)), 127);
    EXPECT_TRUE(channel->m_bSelected);

    // A release elsewhere leaves it on; one at the press point switches it off.
    strip->OnMouseDown(cell3, 0);
    // One pixel beside the press point is already enough for the release not to count as a second
    // click.
    strip->OnMouseUp(Point(cell3.x + 1, cell3.y), 0);
    EXPECT_TRUE(StepWord::IsOn(Word(3)));
    strip->OnMouseDown(cell3, 0);
    strip->OnMouseUp(cell3, 0);
    EXPECT_FALSE(StepWord::IsOn(Word(3)));
    EXPECT_EQ(frame->GetMouseCapture(), nullptr);
}

// From the bottom of cell 0 to the top of cell 7 in one move: the first steps of the cells
// between get velocities rising linearly from 0 to the top row's, the steps inside cells keep
// their words.
class ChannelStripDragTest : public ChannelStripTest, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(ChannelStripDragTest, ADragPaintsRisingVelocitiesOverTheCellsItCrosses)
{
    strip->SetStepMode(GetParam());
    const int32_t H = O.Height();
    ASSERT_GT(H, 1);
    const Point from = Cell(0, 0);
    const Point to(Cell(7, 0).x, F.top + O.top);
    strip->OnMouseDown(from, 0);
    EXPECT_TRUE(strip->OnMouseMove(to, 0));
    strip->OnMouseUp(to, 0);

    // With cells 4, 2 and 1 steps wide, column 7 starts at step 28, 14 and 7 in the three modes.
    const uint32_t uLast = strip->ColumnToStep(7);
    // The top row lies H - 1 rows above the bottom one, so the drag ends a little below 127.
    const float fTop = std::round(127.0f * float(H - 1) / float(H)); // 121 for a 20-pixel area
    for (uint32_t e = 0; e < 64; ++e)
    {
        const uint32_t w = strip->GetStepCellWidth();
        // Steps after the last cell and steps that do not begin a cell must still hold the word of
        // a cleared step.
        if (e > uLast || e % w != 0)
        {
            EXPECT_EQ(Word(e), ChannelState::ClearedStepWord(e)) << "step " << e;
            continue;
        }
        // For a 20-pixel area in mode 0, step 4 gets 4 / 28 * 121 = 17.3, so 17, and step 28 gets
        // the full 121. Step 0 gets 0, which means it stays off.
        const int v = int(std::lround(float(e) / float(uLast) * fTop));
        EXPECT_EQ(StepWord::IsOn(Word(e)), v > 0) << "step " << e;
        if (v > 0)
        {
            EXPECT_EQ(StepWord::Velocity(Word(e)), v) << "step " << e;
        }
    }
}

// These modes have cells of 4, 2 and 1 steps and show the pattern from step 0 on, as the expected
// line presumes; modes 2, 4, 5 and 6 start further in.
INSTANTIATE_TEST_SUITE_P(Modes, ChannelStripDragTest, ::testing::Values(0u, 1u, 3u));

TEST_F(ChannelStripTest, AnOptionDragErasesTheCellsOnItsPath)
{
    // All eight steps are on at first. The cells are one step wide here, so the path from cell 1
    // to cell 5 switches off steps 1 to 5 and leaves 0, 6 and 7 on.
    for (uint32_t e = 0; e < 8; ++e)
        State().SetStep(channel->m_ID, e, 100);
    system.SetKeyModifiers(UI::Native::kOptionKeyBit);
    strip->OnMouseDown(Cell(1, 5), 0);
    strip->OnMouseMove(Cell(5, 5), 0);
    strip->OnMouseUp(Cell(5, 5), 0);
    system.SetKeyModifiers(0);
    for (uint32_t e = 0; e < 8; ++e)
        EXPECT_EQ(StepWord::IsOn(Word(e)), e == 0 || e > 5) << "step " << e;
    // Erasing takes away only the on state; the step still holds its velocity of 100.
    EXPECT_EQ(StepWord::Velocity(Word(3)), 100);
}

TEST_F(ChannelStripTest, AnOptionClickOnThePanKnobSendsPanZero)
{
    State().SetChannelPan(channel->m_ID, 0.75f);
    // The pan was set in the state behind the strip's back, so the knob is brought up to date
    // before it is clicked.
    strip->Refresh();
    system.SetKeyModifiers(UI::Native::kOptionKeyBit);
    UI::PanKnob* knob = strip->GetPanKnob();
    knob->OnMouseDown(Point(knob->GetWidth() / 2, knob->GetHeight() / 2), 0);
    knob->OnMouseUp(Point(knob->GetWidth() / 2, knob->GetHeight() / 2), 0);
    system.SetKeyModifiers(0);
    EXPECT_NEAR(channel->m_fPan, 0.0f, 1e-3f);
}

TEST_F(ChannelStripTest, MuteAndSoloButtonsToggleTheChannelAndRefreshFollowsTheState)
{
    UI::PixmapButton* mute = strip->GetMuteButton();
    mute->OnMouseDown(Point(1, 1), 0);
    mute->OnMouseUp(Point(1, 1), 0);
    EXPECT_TRUE(channel->m_bMute);
    UI::PixmapButton* solo = strip->GetSoloButton();
    solo->OnMouseDown(Point(1, 1), 0);
    solo->OnMouseUp(Point(1, 1), 0);
    EXPECT_TRUE(channel->m_bSolo);
    // Mute is taken back in the state and not through its button. Refresh has to bring that button
    // up and leave the solo button down.
    State().SetChannelMute(channel->m_ID, false);
    strip->Refresh();
    EXPECT_FALSE(mute->IsDown());
    EXPECT_TRUE(solo->IsDown());
}

TEST_F(ChannelStripTest, TheActivityLevelSetsTheBangButtonsFlash)
{
    struct Case
    {
        int iLevel;
        std::optional<uint8_t> flash;
    };
    // For levels from 1 to 127 the expected flash is 2 * (127 - level): 127 gives 0, 64 gives 126
    // and 1 gives 252. Level 0 means no flash at all, and negative levels give 0 like the loudest
    // one.
    for (const Case& c : {Case{0, std::nullopt}, Case{127, uint8_t(0)}, Case{64, uint8_t(126)}, Case{1, uint8_t(252)},
                          Case{-1, uint8_t(0)}, Case{-128, uint8_t(0)}})
    {
        strip->SetActivityLevel(int8_t(c.iLevel));
        EXPECT_EQ(strip->GetBangButton()->GetFlashLevel(), c.flash) << "level " << c.iLevel;
    }
}

TEST_F(ChannelStripTest, StepModesMapColumnsToSteps)
{
    struct Case
    {
        uint32_t uMode, uColumn, uStep, uWidth;
    };
    // A step is the mode's first step plus column times width. Mode 0 gives 15 * 4 = 60 and mode 1
    // gives 15 * 2 = 30, while modes 2, 4, 5 and 6 start at steps 32, 16, 32 and 48, so column 15
    // in mode 5 is step 47.
    for (const Case& c : {Case{0, 15, 60, 4}, Case{1, 15, 30, 2}, Case{2, 0, 32, 2}, Case{3, 5, 5, 1},
                          Case{4, 0, 16, 1}, Case{5, 15, 47, 1}, Case{6, 15, 63, 1}})
    {
        strip->SetStepMode(c.uMode);
        EXPECT_EQ(strip->ColumnToStep(c.uColumn), c.uStep) << "mode " << c.uMode;
        EXPECT_EQ(strip->GetStepCellWidth(), c.uWidth) << "mode " << c.uMode;
    }
}
} // namespace

namespace
{
TEST_F(ChannelStripTest, ARightClickSelectsTheChannelAloneAndRunsTheMenusChoiceOnIt)
{
    // Puts something into the part, so that clearing it makes a visible difference.
    State().SetStep(channel->m_ID, 9, 90);
    // The script answers the menu in place of a user, so it has to be in place before the right
    // click opens the menu.
    UI::Native::ModalScript script{UI::Native::ModalAnswer::Choose("Clear Part")};
    EXPECT_TRUE(strip->OnRightMouseDown(Point(1, 1), 0));
    EXPECT_TRUE(channel->m_bSelected);
    EXPECT_EQ(Word(9), ChannelState::ClearedStepWord(9));
}
} // namespace
