// The master view's digit display and stepper, driven on the headless frame with a digit
// strip made here: every glyph cell is one flat colour, so the pixels name the glyph drawn.

#include <clocale>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "UI/MemoryDrawContext.h"
#include "UI/PixelBuffer.h"
#include "drum/UI/LCD.h"
#include "drum/UI/Stepper.h"

namespace
{
using HeadlessUI::HeadlessTest;
using Glyphs = std::vector<std::optional<uint32_t>>;

// No glyph colour equals this, so a pixel of this value can only mean that nothing was drawn
// there.
constexpr Color kBackground = 0x101820;
constexpr Size kCell{8, 12};
// The strip's last cell, after the digits 0 to 9. Drawing it differs from drawing nothing: a blank
// cell shows its own colour, while an undrawn one shows the background.
constexpr uint32_t kBlank = 10;

// Glyph g's colour in the strip: distinct and far from the background.
constexpr uint32_t GlyphColour(uint32_t g)
{
    // Adding 0x101010 raises all three channels by 16 per glyph, so 0 gives 0x40000F and 10 gives
    // 0xE0A0AF. No channel overflows in that range, which keeps the eleven colours distinct.
    return 0x400000 + g * 0x101010 + 0x0F;
}

UI::Image MakeStrip()
{
    // Eleven cells side by side, 88 by 12 pixels. Integer division of x by the cell width picks
    // the glyph, so columns 56 to 63 take the colour of 7.
    UI::Image strip = UI::Image::Create(Size(kCell.width * 11, kCell.height));
    for (int32_t y = 0; y < kCell.height; ++y)
        for (int32_t x = 0; x < kCell.width * 11; ++x)
            strip->Row(y)[x] = GlyphColour(uint32_t(x / kCell.width));
    return strip;
}

std::vector<Rect> MakeCells(uint32_t uCount)
{
    // The cells start at x 4, 14, 24, 34 and 44, each 8 wide with a 2 pixel gap. Five of them end
    // at 52 and so fit the 60 by 20 background; a sixth would not.
    std::vector<Rect> cells;
    for (uint32_t i = 0; i < uCount; ++i)
        cells.push_back(Rect(Point(4 + int32_t(i) * 10, 4), kCell));
    return cells;
}

// Receives both widgets' signals.
class StepLog : public Object
{
    // The Connect calls in the fixtures name these slots by signature text, so a changed parameter
    // list has to be changed in those strings too.
    TAMBORO_OBJECT(StepLog, Object, SLOTS((slotValueChanged), (slotStep, (bool, bUp), (uint, uCount))))

public:
    StepLog() : Object("StepLog") {}
    void slotValueChanged() { events.push_back("ValueChanged"); }
    void slotStep(bool bUp, uint32_t uCount)
    {
        events.push_back(std::string(bUp ? "Up " : "Down ") + std::to_string(uCount));
    }
    // Empties the log as it returns it, so each check sees only the signals since the previous
    // call.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
};

class DigitDisplayTest : public HeadlessTest
{
protected:
    DigitDisplayTest() : background(Size(60, 20), kBackground), strip(MakeStrip())
    {
        panel = Make(nullptr, "panel", Rect(Point(0, 0), Size(400, 300)));
    }

    // A display at (100, 100) of frame coordinates; the tempo display has five cells, three
    // before the point.
    UI::LCD* MakeLCD(uint32_t uDigits, const checked_uint& uIntegerDigits, const std::optional<float>& value)
    {
        auto* pLCD = new UI::LCD(Frame(), panel, "Tempo LCD", background, strip, MakeCells(uDigits), uIntegerDigits,
                                 Point(100, 100));
        // The value is set before the signal is connected, so the log starts empty whatever
        // setting it does.
        pLCD->SetValue(value);
        EXPECT_TRUE(Object::Connect(pLCD, "2sigValueChanged()", &signals, "1slotValueChanged()"));
        return pLCD;
    }
    UI::LCD* MakeTempo(float fValue) { return MakeLCD(5, 3, fValue); }

    // The glyph read back from each cell's pixels after a paint into a memory context, or
    // nothing where the background shows; bLevel receives the first drawn cell's mix.
    Glyphs PaintedGlyphs(UI::LCD* pLCD)
    {
        UI::MemoryDrawContext dc(SharedPtr<String>(new String("LCD Test DrawContext")));
        dc.SetSize(pLCD->GetSize());
        // With a zero origin, the cell rectangles, which are relative to the display, index the
        // buffer directly.
        dc.SetOrigin(Point(0, 0));
        pLCD->Paint(&dc);
        const UI::PixelBuffer& buffer = *dc.GetBuffer();
        Glyphs glyphs;
        for (const Rect& cell : MakeCells(uint32_t(pLCD->GetCellGlyphs().size())))
        {
            // Samples one pixel three in from the cell's corner and drops the top byte, leaving
            // only the colour. For cell 1 that is row 7, column 17.
            const uint32_t uPixel = buffer.GetData()[(cell.top + 3) * buffer.GetStride() + cell.left + 3] & 0xFFFFFF;
            // Overwritten for each cell, so after the loop it holds the last cell's colour. A
            // dimmed digit matches no glyph colour exactly, and this is then the only way to see
            // what was drawn.
            lastPixel = uPixel;
            std::optional<uint32_t> found;
            for (uint32_t g = 0; g <= kBlank; ++g)
                if (uPixel == GlyphColour(g))
                    found = g;
            glyphs.push_back(found);
        }
        return glyphs;
    }

    UI::Image background, strip;
    HeadlessUI::LogWindow* panel;
    StepLog signals;
    uint32_t lastPixel = 0;
};

// ---- Digits

struct DigitCase
{
    const char* pszName;
    uint32_t uDigits;
    // Cells before the decimal point; empty for a display of whole numbers.
    checked_uint uIntegerDigits;
    std::optional<float> value;
    Glyphs expected;
};

class DigitCells : public DigitDisplayTest, public ::testing::WithParamInterface<DigitCase>
{
};

TEST_P(DigitCells, TheValueIsDrawnRightAlignedFromTheStripCells)
{
    const DigitCase& c = GetParam();
    UI::LCD* pLCD = MakeLCD(c.uDigits, c.uIntegerDigits, c.value);
    // Checked twice: first the glyphs the display reports, then the ones its pixels show, so a
    // fault in either the layout or the painting is caught.
    EXPECT_EQ(pLCD->GetCellGlyphs(), c.expected);
    EXPECT_EQ(PaintedGlyphs(pLCD), c.expected);
}

const std::optional<uint32_t> kNone;

// With three of five cells before the point, 95.5 reads as 095.50 and fills the cells with 0 9 5 5
// 0; the point takes none. A minus sign leaves its cell undrawn, a number too long for its cells
// leaves them all undrawn, and a missing value draws blanks.
INSTANTIATE_TEST_SUITE_P(
    Drum, DigitCells,
    ::testing::Values(DigitCase{"WholeFive", 2, {}, 5.0f, {0u, 5u}},
                      DigitCase{"WholeNoValue", 2, {}, std::nullopt, {kBlank, kBlank}},
                      DigitCase{"WholeNegativeLosesItsSign", 2, {}, -5.0f, {kNone, 5u}},
                      DigitCase{"WholeTooLong", 2, {}, 123.0f, {kNone, kNone}},
                      DigitCase{"TempoFraction", 5, 3, 95.5f, {0u, 9u, 5u, 5u, 0u}},
                      DigitCase{"TempoWhole", 5, 3, 120.0f, {1u, 2u, 0u, 0u, 0u}},
                      DigitCase{"TempoThousandHasNoCells", 5, 3, 1000.0f, {kNone, kNone, kNone, kNone, kNone}},
                      DigitCase{"TempoNoValue", 5, 3, std::nullopt, {kBlank, kBlank, kBlank, kBlank, kBlank}}),
    [](const auto& testCase) { return std::string(testCase.param.pszName); });

TEST_F(DigitDisplayTest, TheLocaleDecimalSeparatorNeverTakesACell)
{
    // Copied at once, because a later setlocale call may overwrite the string that the returned
    // pointer refers to.
    const std::string strOld = std::setlocale(LC_ALL, nullptr);
    const char* pszComma = nullptr;
    for (const char* pszName : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_ALL, pszName))
        {
            pszComma = pszName;
            break;
        }
    // With or without a comma locale installed the cells must read the same.
    UI::LCD* pLCD = MakeTempo(95.5f);
    EXPECT_EQ(PaintedGlyphs(pLCD), (Glyphs{0u, 9u, 5u, 5u, 0u})) << (pszComma ? pszComma : "C locale only");
    // The locale belongs to the whole process, so it must be put back before other tests run.
    // EXPECT does not leave the function on failure, so this line is reached even when the check
    // above fails.
    std::setlocale(LC_ALL, strOld.c_str());
}

TEST_F(DigitDisplayTest, SettingTheValueRepaintsOnlyWhenItChangesAndNeverEmits)
{
    UI::LCD* pLCD = MakeTempo(95.5f);
    EXPECT_TRUE(DirtyAfter([&] { pLCD->SetValue(95.5f); }).empty());
    // A real change marks the whole display for repainting, not just the cells that differ.
    EXPECT_EQ(DirtyAfter([&] { pLCD->SetValue(std::nullopt); }), std::vector<Rect>{pLCD->GetAbsoluteRect()});
    EXPECT_TRUE(signals.Take().empty());
}

// ---- Flashing

TEST_F(DigitDisplayTest, FlashLevelsPulseFromOpaqueToAlmostInvisibleAndBack)
{
    // Level 0 is opaque and higher levels let more background through. The peak of 254 comes at
    // counter 4, and the next low is 21 at counter 8, so the pulse does not return exactly to 0
    // here.
    const std::vector<uint8_t> expected{0, 95, 176, 232, 254, 240, 191, 114, 21, 74, 160, 222};
    for (uint32_t c = 0; c < expected.size(); ++c)
        EXPECT_EQ(UI::LCD::GetFlashLevel(c), expected[c]) << "counter " << c;
}

TEST_F(DigitDisplayTest, FlashTicksEvery50msDimTheDigitsButNotTheBlanks)
{
    // The value fills the cells with 0 and 7, so the last cell, whose colour lastPixel keeps, is
    // the 7.
    UI::LCD* pLCD = MakeLCD(2, {}, 7.0f);
    pLCD->SetFlashing(true);
    EXPECT_EQ(PaintedGlyphs(pLCD), (Glyphs{0u, 7u})); // counter 0: opaque
    for (int i = 0; i < 4; ++i)
        host->Tick(UI::LCD::kFlashIntervalMs);
    // Called only to refresh lastPixel; the returned glyphs are of no use for a dimmed digit.
    PaintedGlyphs(pLCD); // counter 4: level 254, the background shows almost unchanged
    const uint32_t uSeven = GlyphColour(7);
    for (int shift : {0, 8, 16})
    {
        const int iDrawn = int((lastPixel >> shift) & 0xFF);
        const int iBack = int((kBackground >> shift) & 0xFF);
        const int iGlyph = int((uSeven >> shift) & 0xFF);
        // Allows a fiftieth of the distance between glyph and background, plus one for rounding.
        // In red the 7 is 0xB0 against 0x10, a distance of 160, so the drawn value may be at most
        // 4 away from the background.
        EXPECT_LE(std::abs(iDrawn - iBack), std::abs(iGlyph - iBack) / 50 + 1) << "channel " << shift;
    }
    pLCD->SetValue(std::nullopt);
    // Flashing is still on and no tick has passed since the dimmed paint, so an exact colour match
    // shows that blanks skip the dimming.
    EXPECT_EQ(PaintedGlyphs(pLCD), (Glyphs{kBlank, kBlank})); // blanks stay opaque
    pLCD->SetFlashing(false);
    pLCD->SetValue(7.0f);
    EXPECT_EQ(PaintedGlyphs(pLCD), (Glyphs{0u, 7u}));
}

// ---- Editing with the mouse

struct DragCase
{
    const char* pszName;
    uint32_t uDigit; // the cell pressed
    int32_t iUp;     // pixels moved up (negative: down)
    float fStart;
    float fExpected;
};

class DigitDrag : public DigitDisplayTest, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(DigitDrag, EveryTwentyPixelsStepThePressedDigitAndEveryMoveEmits)
{
    const DragCase& c = GetParam();
    UI::LCD* pLCD = MakeTempo(c.fStart);
    const Rect cell = MakeCells(5)[c.uDigit];
    const Point press = pLCD->GetAbsolutePosition() + Point(cell.left + 2, cell.top + 2);
    EXPECT_TRUE(host->MouseDown(press));
    // Screen y grows downwards, so subtracting a positive iUp moves the mouse up.
    EXPECT_TRUE(host->MouseMove(press - Point(0, c.iUp)));
    // One signal for the move, even in the cases where the value stays the same.
    EXPECT_EQ(signals.Take(), std::vector<std::string>{"ValueChanged"});
    EXPECT_FLOAT_EQ(*pLCD->GetValue(), c.fExpected);
    EXPECT_TRUE(host->MouseUp(press - Point(0, c.iUp)));
    EXPECT_FLOAT_EQ(*pLCD->GetValue(), c.fExpected);
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
}

// Only full 20 pixel stretches count: 19 gives no step, and 40 down gives two, from 95.5 to 93.5.
// The hundreds cell steps by one, not by a hundred. A step that would pass below zero is refused
// rather than cut to zero, so 0.5 stays 0.5.
INSTANTIATE_TEST_SUITE_P(Drum, DigitDrag,
                         ::testing::Values(DragCase{"NineteenUpIsNothing", 1, 19, 95.5f, 95.5f},
                                           DragCase{"TwentyUpIsOneStep", 1, 20, 95.5f, 96.5f},
                                           DragCase{"FortyDownIsTwoSteps", 1, -40, 95.5f, 93.5f},
                                           DragCase{"TenthsStepByATenth", 3, 20, 95.5f, 95.6f},
                                           DragCase{"HundredthsStepByAHundredth", 4, 20, 95.5f, 95.51f},
                                           DragCase{"HundredsStepByOne", 0, 20, 95.5f, 96.5f},
                                           DragCase{"NeverBelowZero", 2, -20, 0.5f, 0.5f}),
                         [](const auto& testCase) { return std::string(testCase.param.pszName); });

TEST_F(DigitDisplayTest, TheWheelStepsTheDigitUnderTheMouseByRoundedNotches)
{
    const struct
    {
        int32_t iDelta;
        // A notch is 120 and halves round away from zero: 59 gives no step, 60 gives one and -60
        // one down. -1200 is ten notches of a tenth, so 95.5 becomes 94.5.
        float fExpected;
    } cases[] = {{59, 95.5f}, {60, 95.6f}, {-60, 95.4f}, {240, 95.7f}, {-1200, 94.5f}};
    UI::LCD* pLCD = MakeTempo(95.5f);
    const Rect tenths = MakeCells(5)[3];
    for (const auto& c : cases)
    {
        // Every case starts from the same value. Setting it emits nothing, so the log below holds
        // only the wheel's signal.
        pLCD->SetValue(95.5f);
        EXPECT_TRUE(pLCD->OnMouseWheel(Point(tenths.left + 1, tenths.top + 1), c.iDelta, 0));
        // Compared with a tolerance because a tenth has no exact float form, and repeated steps
        // may add up the error.
        EXPECT_NEAR(*pLCD->GetValue(), c.fExpected, 1e-4f) << c.iDelta;
        EXPECT_EQ(signals.Take(), std::vector<std::string>{"ValueChanged"}) << c.iDelta;
    }
}

TEST_F(DigitDisplayTest, ADisplayThatIsNotEditableOrShowsNothingConsumesTheMouseAndIgnoresIt)
{
    UI::LCD* pLocked = MakeTempo(95.5f);
    pLocked->SetEditable(false);
    const Point at = pLocked->GetAbsolutePosition() + Point(30, 10);
    EXPECT_TRUE(host->MouseDown(at));
    EXPECT_TRUE(host->MouseMove(at - Point(0, 5)));
    EXPECT_TRUE(host->MouseUp(at - Point(0, 5)));
    EXPECT_TRUE(host->Wheel(at, 2));
    EXPECT_FLOAT_EQ(*pLocked->GetValue(), 95.5f);
    // The press was consumed without capturing the mouse, so other widgets are not cut off from
    // it.
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);

    pLocked->SetEditable(true);
    pLocked->SetValue(std::nullopt);
    EXPECT_TRUE(host->MouseDown(at));
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
    EXPECT_TRUE(host->Wheel(at, 2));
    EXPECT_FALSE(pLocked->GetValue());
    // Nothing has emptied the log since the start, so this covers both the locked and the
    // valueless part.
    EXPECT_TRUE(signals.Take().empty());
}

TEST_F(DigitDisplayTest, HoldingAboveTheDisplayRepeatsAfterSixTicksEmitsEachStepAndKeepsItOnRelease)
{
    UI::LCD* pLCD = MakeTempo(95.5f);
    const Point press = pLCD->GetAbsolutePosition() + Point(MakeCells(5)[2].left + 2, 8);
    host->MouseDown(press);
    host->MouseMove(press - Point(0, 15)); // above the display, short of a drag step
    // Drops the signal emitted by the move itself, leaving only those of the repeats to be
    // counted.
    signals.Take();
    for (int i = 0; i < 5; ++i)
        host->Tick(UI::LCD::kPressIntervalMs);
    EXPECT_FLOAT_EQ(*pLCD->GetValue(), 95.5f);
    // The sixth tick makes the first step, and from then on each tick makes another.
    host->Tick(UI::LCD::kPressIntervalMs);
    EXPECT_FLOAT_EQ(*pLCD->GetValue(), 96.5f);
    host->Tick(UI::LCD::kPressIntervalMs);
    EXPECT_FLOAT_EQ(*pLCD->GetValue(), 97.5f);
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"ValueChanged", "ValueChanged"}));
    // A later drag continues from the repeated value.
    host->MouseMove(press - Point(0, 20));
    // The drag is now 20 pixels from the press, which is one step. Added to the repeated 97.5 it
    // gives 98.5; counted from the value at the press it would have given 96.5.
    EXPECT_FLOAT_EQ(*pLCD->GetValue(), 98.5f);
    host->MouseUp(press - Point(0, 20));
    EXPECT_FLOAT_EQ(*pLCD->GetValue(), 98.5f);
    host->Tick(UI::LCD::kPressIntervalMs * 8);
    EXPECT_FLOAT_EQ(*pLCD->GetValue(), 98.5f);
}

TEST_F(DigitDisplayTest, HoldingBelowTheDisplayStopsAtZero)
{
    UI::LCD* pLCD = MakeLCD(2, {}, 1.0f);
    const Point press = pLCD->GetAbsolutePosition() + Point(MakeCells(2)[1].left + 2, 15);
    host->MouseDown(press);
    host->MouseMove(pLCD->GetAbsolutePosition() + Point(20, pLCD->GetSize().height + 1)); // short of a step
    signals.Take();
    for (int i = 0; i < 12; ++i)
        host->Tick(UI::LCD::kPressIntervalMs);
    EXPECT_FLOAT_EQ(*pLCD->GetValue(), 0.0f);
    // The first repeat takes 1 to 0 and the later ones are refused. A refused repeat emits
    // nothing, unlike a mouse move, which emits even without a change.
    EXPECT_EQ(signals.Take(), std::vector<std::string>{"ValueChanged"});
    host->MouseUp(press);
}

TEST_F(DigitDisplayTest, TheNearestCellDecidesTheDigitAndTheFirstOfEqualsWins)
{
    UI::LCD* pLCD = MakeTempo(1.0f);
    const std::vector<Rect> cells = MakeCells(5);
    EXPECT_EQ(pLCD->FindNearestDigit(Point(0, 0)), 0u);
    EXPECT_EQ(pLCD->FindNearestDigit(Point(59, 10)), 4u);
    // Points outside the display still find a cell: x 38 is the centre of cell 3, however far
    // below it the point lies.
    EXPECT_EQ(pLCD->FindNearestDigit(Point(cells[3].left + 4, 200)), 3u);
    // Halfway between the centres of cells 1 and 2 (x 18 and 28): cell 1.
    EXPECT_EQ(pLCD->FindNearestDigit(Point(23, 10)), 1u);
    const std::vector<float> steps{1.0f, 1.0f, 1.0f, 0.1f, 0.01f};
    for (uint32_t i = 0; i < steps.size(); ++i)
        EXPECT_FLOAT_EQ(pLCD->GetDigitStep(i), steps[i]) << i;
    // Without a decimal part even the last cell steps by one.
    EXPECT_FLOAT_EQ(MakeLCD(3, {}, 1.0f)->GetDigitStep(2), 1.0f);
}

// ---- Stepper

class StepperTest : public DigitDisplayTest
{
protected:
    StepperTest() : image(Size(12, 15), 0x808890)
    {
        stepper = new UI::Stepper(Frame(), panel, "Pattern Stepper", image, Point(200, 50));
        EXPECT_TRUE(Object::Connect(stepper, "2sigStep(bool,uint)", &signals, "1slotStep(bool,uint)"));
    }
    // Takes a row relative to the stepper; it may lie outside, as the holding test does with -40.
    Point At(int32_t y) const { return stepper->GetAbsolutePosition() + Point(5, y); }

    UI::Image image;
    UI::Stepper* stepper;
};

TEST_F(StepperTest, TheUpperHalfWithAnOddMiddleRowStepsUpAndTheRestDown)
{
    EXPECT_EQ(stepper->GetSize(), Size(12, 15));
    for (int32_t y = 0; y < 15; ++y)
    {
        host->MouseDown(At(y));
        host->MouseUp(At(y));
        // Of 15 rows, 0 to 7 step up and 8 to 14 down. The single entry also shows that a quick
        // release adds no step.
        EXPECT_EQ(signals.Take(), std::vector<std::string>{y <= 7 ? "Up 1" : "Down 1"}) << "row " << y;
    }
}

TEST_F(StepperTest, HoldingStepsAtThePressAfter500msAndEvery150msInThePressDirection)
{
    host->MouseDown(At(12));
    host->MouseMove(At(-40)); // wherever the mouse goes, the direction stays
    // 49 ticks bring the time to 490 ms, just short of the first repeat, so only the step of the
    // press is logged.
    for (int t = 10; t < 500; t += 10)
        host->Tick(10);
    EXPECT_EQ(signals.Take(), std::vector<std::string>{"Down 1"});
    // These ticks cover 500 to 790 ms. Repeats fall at 500 and 650, and the next would be due at
    // 800.
    for (int t = 500; t < 800; t += 10)
        host->Tick(10);
    EXPECT_EQ(signals.Take(), (std::vector<std::string>{"Down 1", "Down 1"}));
    host->MouseUp(At(-40));
    host->Tick(1000);
    EXPECT_TRUE(signals.Take().empty());
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
    EXPECT_TRUE(Frame()->GetTimers().empty());
}

TEST_F(StepperTest, TheWheelStepsWholeNotchesAndReportsEvenNone)
{
    const struct
    {
        int32_t iDelta;
        const char* pszExpected;
    } cases[] = {{-240, "Down 2"}, {60, "Up 0"}, {120, "Up 1"}, {-119, "Down 0"}, {0, "Up 0"}};
    for (const auto& c : cases)
    {
        EXPECT_TRUE(stepper->OnMouseWheel(Point(2, 2), c.iDelta, 0));
        EXPECT_EQ(signals.Take(), std::vector<std::string>{c.pszExpected}) << c.iDelta;
    }
}

TEST_F(StepperTest, DestroyingAHeldStepperLeavesNoTimerOrCaptureBehind)
{
    host->MouseDown(At(2));
    delete stepper;
    // Long enough for several repeats, so a timer that outlived the stepper would fire here and
    // act on a deleted object.
    host->Tick(1000);
    EXPECT_EQ(signals.Take(), std::vector<std::string>{"Up 1"});
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
    EXPECT_TRUE(Frame()->GetTimers().empty());
}
} // namespace
