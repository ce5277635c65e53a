/*
 * Builds time, amplitude, frequency and magnitude rulers on a headless display and checks how they
 * lay out labels, react to the mouse and paint. A test sets up a scale, puts a ruler on it, then
 * changes the scale or calls the ruler's mouse handlers directly. Results are read back from both
 * sides: the range from the scale, and the labels, ticks and child windows from the ruler. The
 * scales belong to the fixture, so a range left by one ruler is still there for the next until a
 * helper sets it again. Checks on painted pixels must pump the host first, because a layout alone
 * draws nothing to the screen.
 */
#include "DisplayFixture.h"
#include "SignalCounter.h"

#include "UI/Application.h"
#include "support/ContextApplication.h"
#include "UI/PngEncoder.h"
#include "Util/Preferences.h"
#include "support/ProgramLoopGuard.h"
#include "support/EnvironmentGuard.h"
#include "support/TestSupport.h"
#include "UI/Text.h"
#include "host/display/AmpRuler.h"
#include "host/display/AudioDisplayFrame.h"
#include "host/display/FreqRuler.h"
#include "host/display/MagRuler.h"
#include "host/display/TimeRuler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "BuildPaths.h"

namespace
{
using DisplayTest::HeadlessDisplay;

// Includes hidden labels, so a test can tell a label that was never made from one that was made
// and then hidden.
std::vector<std::string> Texts(const UI::RulerWindow& ruler)
{
    std::vector<std::string> texts;
    for (const UI::RulerWindow::Label& label : ruler.GetLabels())
        texts.push_back(label.text.GetCString());
    return texts;
}

// The same walk in the same order, leaving out labels whose text window is hidden.
std::vector<std::string> ShownTexts(const UI::RulerWindow& ruler)
{
    std::vector<std::string> texts;
    for (const UI::RulerWindow::Label& label : ruler.GetLabels())
        if (label.pLabel->IsVisible())
            texts.push_back(label.text.GetCString());
    return texts;
}

// Gives the place of a window in its parent's child list, which decides painting order: a later
// child covers an earlier one. UINT32_MAX means the window is not a child of this parent.
uint32_t ChildIndex(const UI::Window& parent, const UI::Window* pChild)
{
    for (uint32_t i = 0; i < parent.GetChildCount(); ++i)
        if (parent.GetChild(i) == pChild)
            return i;
    return UINT32_MAX;
}

// The helpers bring a scale into a known state before building a ruler on it, so the ruler's first
// layout already sees the final range. Rulers are plain heap windows under Frame(); a test that
// builds a second one on the same scale deletes the first itself.
struct Rulers : HeadlessDisplay
{
    void SetUp() override { Open(Size(700, 500)); }

    // The time ruler over a clip of nTotal samples showing first .. last on iWidth pixels.
    UI::TimeRuler* MakeTimeRuler(uint64_t nTotal, uint64_t first, uint64_t last, int32_t iWidth, int32_t nUnit = 0)
    {
        // The clip length and the width go in before the view, which is expressed in terms of
        // both. The last sample is inclusive: 0 .. 440999 is a view of 441000 samples.
        timeScale.SetTotalSamples(nTotal);
        timeScale.SetPixelCount(iWidth);
        timeScale.SetVisibleRange(Travik::SampleRange{first, last}, false);
        auto* pRuler = new UI::TimeRuler(&canvas, Frame(), nullptr, "Time", &timeScale, nUnit);
        // The ruler must be as wide as the scale's pixel count, or label positions and pointer
        // columns would not match the scale's pixels.
        pRuler->SetGeometry(0, 0, iWidth, 19);
        return pRuler;
    }

    // The full range stays at -1 .. 1 whatever view is asked for. The view may reach outside it,
    // which one test uses to get a range the wheel has to clamp.
    UI::AmpRuler* MakeAmpRuler(uint32_t uChannels, int32_t iHeight, float_range visible)
    {
        ampScale.SetChannelCount(uChannels);
        ampScale.SetPixelCount(iHeight);
        ampScale.SetRange(float_range{-1.0f, 1.0f});
        ampScale.SetVisibleRange(visible, false);
        auto* pRuler = new UI::AmpRuler(&canvas, Frame(), nullptr, "Amp", &ampScale);
        pRuler->SetGeometry(0, 0, 41, iHeight);
        return pRuler;
    }

    // The mode comes first, as it decides how frequencies spread over the rows. The full range is
    // fixed at 0 .. 22050 Hz and the caller picks just the view.
    UI::FreqRuler* MakeFreqRuler(uint32_t uChannels, int32_t iHeight, int32_t iMode, float_range visible)
    {
        freqScale.SetMode(iMode);
        freqScale.SetChannelCount(uChannels);
        freqScale.SetPixelCount(iHeight);
        freqScale.SetRange(float_range{0.0f, 22050.0f});
        freqScale.SetVisibleRange(visible, false);
        auto* pRuler = new UI::FreqRuler(&canvas, Frame(), nullptr, "Freq", &freqScale, UI::FreqRuler::kVertical, 41);
        pRuler->SetGeometry(0, 0, 41, iHeight);
        return pRuler;
    }

    // This scale has one range, the one shown, and no separate view. What stops it are the scale's
    // own limits, which the drag and wheel tests meet at -200 and 10 dB.
    UI::MagRuler* MakeMagRuler(int32_t iHeight, float_range range, bool bColorBar = true)
    {
        magScale.SetPixelCount(iHeight);
        magScale.SetRange(range, false);
        auto* pRuler = new UI::MagRuler(&canvas, Frame(), nullptr, "Mag", &magScale, bColorBar, 41);
        pRuler->SetGeometry(0, 0, 41, iHeight);
        return pRuler;
    }

    // Measures with a default font reference, so an expected label rectangle holds only while the
    // rulers draw their labels in that same font.
    Size Measure(const char* szText) const { return UI::Text::MeasureText(Frame(), szText, UI::FontRef()); }
};

TEST_F(Rulers, TenSecondsOnFiveHundredPixelsAreLabelledEveryFiftyPixelsWithTheEndsHidden)
{
    // 441000 samples at 44100 per second are 10 seconds, and 500 / 10 gives 50 pixels per second.
    UI::TimeRuler* pRuler = MakeTimeRuler(441000, 0, 440999, 500);
    EXPECT_EQ(pRuler->GetUnitLabel()->GetText(), "s");
    EXPECT_EQ(pRuler->GetUnitLabel()->GetRect().TopLeft(), (Point{2, 4}));
    EXPECT_EQ(pRuler->GetHeight(), 19);
    ASSERT_EQ(Texts(*pRuler), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // Labels are centred on their positions, so "0" at column 0 would start left of the ruler and
    // "10" at column 500 would run past its right end.
    EXPECT_EQ(ShownTexts(*pRuler), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    for (uint32_t i = 0; i < pRuler->GetLabels().size(); ++i)
    {
        const UI::RulerWindow::Label& label = pRuler->GetLabels()[i];
        EXPECT_EQ(label.iPosition, int32_t(50 * i));
        const Size size = Measure(label.text.GetCString());
        // Half the text width is taken off the position in whole pixels, so a text 7 pixels wide
        // at position 50 starts at 47.
        EXPECT_EQ(label.pLabel->GetRect(), Rect(Point{label.iPosition - size.width / 2, 4}, size));
        // The number in a name is the label's index in the list, hidden labels counted too.
        EXPECT_EQ(label.pLabel->GetName(), String(("TimeRuler Label " + std::to_string(i)).c_str()));
        EXPECT_EQ(label.pShadow->GetName(), String(("TimeRuler Label " + std::to_string(i) + " Shadow").c_str()));
        // The shadow is the same text one pixel to the right and one down, and it must be hidden
        // along with its label or it would be left standing alone.
        EXPECT_EQ(label.pShadow->GetRect().TopLeft(), label.pLabel->GetRect().TopLeft() + Point(1, 1));
        EXPECT_EQ(label.pShadow->IsVisible(), label.pLabel->IsVisible());
        EXPECT_EQ(label.pLabel->GetColor(), UI::RulerWindow::kLabel);
        EXPECT_EQ(label.pShadow->GetColor(), UI::RulerWindow::kShadow);
        // The text paints over its shadow.
        EXPECT_GT(ChildIndex(*pRuler, label.pLabel.Get()), ChildIndex(*pRuler, label.pShadow.Get()));
    }
    // Column 500 lies beyond the ruler: no tick for the last label; minors 10 pixels apart.
    EXPECT_EQ(pRuler->GetMajorTicks().size(), 10u);
    // A label step of 50 pixels is cut into five. The list starts at 10 and not at 0, since column
    // 0 already has a major tick.
    const std::vector<int32_t>& minors = pRuler->GetMinorTicks();
    ASSERT_GE(minors.size(), 4u);
    EXPECT_EQ((std::vector<int32_t>(minors.begin(), minors.begin() + 4)), (std::vector<int32_t>{10, 20, 30, 40}));
    // 11 labels and their shadows, and the unit label.
    EXPECT_EQ(pRuler->GetChildCount(), 23u);
}

TEST_F(Rulers, ALabelRunningIntoTheUnitLabelIsHiddenButKeepsItsTick)
{
    // A 10-second view on 120 pixels (step 5, labels 60 pixels apart): label "5" would sit at 60.
    UI::TimeRuler* pRuler = MakeTimeRuler(441000, 0, 440999, 120);
    ASSERT_FALSE(pRuler->GetLabels().empty());
    const Rect unit = pRuler->GetUnitLabel()->GetRect();
    for (const UI::RulerWindow::Label& label : pRuler->GetLabels())
    {
        const Rect r = label.pLabel->GetRect();
        // A label shows if it begins inside the ruler, ends before the last column (119 of 120)
        // and leaves at least one free pixel after the unit label.
        const bool bFits = r.left >= 0 && r.right < 119 && r.left >= unit.right + 1;
        EXPECT_EQ(label.pLabel->IsVisible(), bFits) << label.text.GetCString();
    }
    // Widening the unit label's strip by resizing the ruler across its axis keeps the labels.
    const UI::Text* pFirst = pRuler->GetLabels()[0].pLabel.Get();
    pRuler->SetGeometry(0, 30, 120, 40);
    // The height of 40 asked for is not taken over: the time ruler keeps its own 19 rows.
    EXPECT_EQ(pRuler->GetHeight(), 19);
    // An unchanged window pointer shows that the labels were kept and not rebuilt with equal
    // texts.
    EXPECT_EQ(pRuler->GetLabels()[0].pLabel.Get(), pFirst);
}

TEST_F(Rulers, TheTimeRulerFollowsItsUnitAndScale)
{
    // Samples 0 .. 9 on 500 pixels are 50 pixels each. The eleventh label, "10", marks the far
    // edge of the last sample.
    UI::TimeRuler* pRuler = MakeTimeRuler(1000, 0, 9, 500, UI::TimeRuler::kSamples);
    EXPECT_EQ(pRuler->GetUnitLabel()->GetText(), "smp");
    EXPECT_EQ(pRuler->GetLabels().size(), 11u); // 0 .. 10, one per sample
    // The label step is already a single sample, which leaves nothing to subdivide.
    EXPECT_TRUE(pRuler->GetMinorTicks().empty());
    // Over an hour the seconds read as hours, minutes and seconds.
    timeScale.SetTotalSamples(uint64_t(44100) * 3700);
    pRuler->SetUnit(UI::TimeRuler::kSeconds);
    // The view runs from 3550 s to 3600 s. Second 3570 is 59 minutes and 30 seconds, hence the
    // "0:59:30" looked for below.
    timeScale.SetVisibleRange(Travik::SampleRange{uint64_t(44100) * 3550, uint64_t(44100) * 3600 - 1}, false);
    EXPECT_EQ(pRuler->GetUnitLabel()->GetText(), "hms");
    const std::vector<std::string> texts = Texts(*pRuler);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "0:59:30"), texts.end());
    // An unset range: no labels, the arrow.
    timeScale.SetTotalSamples(0);
    // Asking for the layout here keeps the check independent of whether the change of length
    // brought one about.
    pRuler->LayoutLabels();
    EXPECT_TRUE(pRuler->GetLabels().empty());
    // What remains is the unit label's window; the label and shadow windows went with their
    // labels.
    EXPECT_EQ(pRuler->GetChildCount(), 1u);
}

TEST_F(Rulers, TimeCodeLabelsEveryWholeSecondWithATickPerFrame)
{
    // The inclusive end 88200 puts second 2 itself in view, so there are three labels. The first
    // and last sit at the ruler's ends and are hidden.
    UI::TimeRuler* pRuler = MakeTimeRuler(441000, 0, 88200, 1000, UI::TimeRuler::kTimeCode);
    EXPECT_EQ(pRuler->GetUnitLabel()->GetText(), "fr");
    EXPECT_EQ(Texts(*pRuler), (std::vector<std::string>{"0:0:0:0", "0:0:1:0", "0:0:2:0"}));
    EXPECT_EQ(ShownTexts(*pRuler), (std::vector<std::string>{"0:0:1:0"}));
    // 29 frames after each of the first two seconds.
    EXPECT_EQ(pRuler->GetMinorTicks().size(), 58u);

    // Drop-frame numbering skips frames 0 and 1 at the start of minute 1.
    pRuler->SetFrameRate(29.97f);
    // Setting the flag does not lay out the ruler again. It has to be in place before the view
    // changes below, since that change brings the layout that reads it.
    pRuler->m_bDropFrame = true;
    timeScale.SetTotalSamples(uint64_t(44100) * 100);
    // Seconds 59 to 61 take in the start of minute 1, whose first existing frame number is 2, so
    // its label reads "0:1:0:2".
    timeScale.SetVisibleRange(Travik::SampleRange{uint64_t(44100) * 59, uint64_t(44100) * 61}, false);
    const std::vector<std::string> texts = Texts(*pRuler);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "0:1:0:2"), texts.end());
    // A view of a single sample is measured as one sample wide: a bounded layout.
    timeScale.SetVisibleRange(Travik::SampleRange{1000, 1000}, false);
    EXPECT_TRUE(pRuler->IsLaidOut());
    EXPECT_LE(pRuler->GetLabels().size(), 2u);
}

TEST_F(Rulers, ATimeDragKeepsTheGrabbedSampleUnderThePointerAndStopsAtTheEnds)
{
    // 44100 visible samples on 500 pixels are 88.2 samples per pixel, with 4410 samples, or 50
    // pixels, of room before the view.
    UI::TimeRuler* pRuler = MakeTimeRuler(441000, 4410, 48509, 500);
    ASSERT_TRUE(pRuler->OnMouseDown(Point{250, 5}, 0));
    ASSERT_TRUE(pRuler->IsDragging());
    // Taken before the first move, while the view is still the one that was grabbed.
    const uint64_t anchor = timeScale.PixelToSample(250, false, true);
    // The columns stay short of the clip's start: at 290 the view has moved 40 pixels, or 3528
    // samples, back from 4410, which leaves it at 882.
    for (const int32_t x : {150, 200, 290})
    {
        EXPECT_TRUE(pRuler->OnMouseMove(Point{x, 5}, 0));
        EXPECT_EQ(timeScale.PositionToPixel(double(anchor), false), x);
        // A drag shifts the view without resizing it, so the count of visible samples must not
        // drift by even one through rounding.
        EXPECT_EQ(timeScale.GetVisibleRange().last - timeScale.GetVisibleRange().first + 1, 44100u);
    }
    // Far enough to the right the view stops at the start of the clip, and to the left at its end.
    EXPECT_TRUE(pRuler->OnMouseMove(Point{499, 5}, 0));
    // From 250 to 499 is 249 pixels, about 21962 samples, far more than the 4410 available, so the
    // view comes to rest at 0.
    EXPECT_EQ(timeScale.GetVisibleRange().first, 0u);
    EXPECT_TRUE(pRuler->OnMouseUp(Point{499, 5}, 0));
    EXPECT_FALSE(pRuler->IsDragging());
    // Leaves 4410 samples after the view, 50 pixels' worth. The 400-pixel drag to the left that
    // follows therefore has to run into the end.
    timeScale.SetVisibleRange(Travik::SampleRange{441000 - 44100 - 4410, 441000 - 4411}, false);
    ASSERT_TRUE(pRuler->OnMouseDown(Point{400, 5}, 0));
    EXPECT_TRUE(pRuler->OnMouseMove(Point{0, 5}, 0));
    EXPECT_EQ(timeScale.GetVisibleRange().last, 440999u);
    // Ends the drag, so the two moves below reach a ruler that holds no grab.
    pRuler->OnMouseUp(Point{0, 5}, 0);
    // Without a drag a move is not the ruler's, on it or beside it.
    EXPECT_FALSE(pRuler->OnMouseMove(Point{100, 5}, 0));
    EXPECT_FALSE(pRuler->OnMouseMove(Point{600, 5}, 0));
}

TEST_F(Rulers, TheTimeWheelZoomsBySixFifthsAndADoubleClickShowsTheWholeClip)
{
    // Samples 1000 .. 2199 are 1200. One wheel step in shows 5/6 of them, 1000, and one step out
    // takes 6/5 of that, back to 1200.
    UI::TimeRuler* pRuler = MakeTimeRuler(100000, 1000, 2199, 500);
    const auto Count = [this] { return timeScale.GetVisibleRange().last - timeScale.GetVisibleRange().first + 1; };
    EXPECT_TRUE(pRuler->OnMouseWheel(Point{250, 5}, 120, 0));
    EXPECT_EQ(Count(), 1000u);
    EXPECT_TRUE(pRuler->OnMouseWheel(Point{250, 5}, -120, 0));
    EXPECT_EQ(Count(), 1200u);
    EXPECT_TRUE(pRuler->OnMouseDoubleClick(Point{3, 5}, 0));
    EXPECT_EQ(timeScale.GetVisibleRange().first, 0u);
    EXPECT_EQ(timeScale.GetVisibleRange().last, 99999u);
    // A double click must not leave a drag behind, or the next move would shift the view.
    EXPECT_FALSE(pRuler->IsDragging());
}

TEST_F(Rulers, AHeldDragScrollsFasterWithDistanceUpToFullSpeedTwoHundredPixelsPastTheEnd)
{
    struct Case
    {
        int32_t x;
        int64_t iShift; // of the first visible sample, per tick
    };
    // Right of the ruler the view moves toward earlier samples, a tenth of its length at most.
    for (const Case& c : {Case{600, -500}, Case{700, -1000}, Case{900, -1000}, Case{250, 0}})
    {
        // The helper puts the view back to 50000 .. 59999, so the shift of one case does not add
        // to the next.
        UI::TimeRuler* pRuler = MakeTimeRuler(100000, 50000, 59999, 500);
        ASSERT_TRUE(pRuler->OnMouseDown(Point{250, 5}, 0));
        pRuler->AutoScroll(Point{c.x, 5});
        EXPECT_EQ(int64_t(timeScale.GetVisibleRange().first) - 50000, c.iShift) << c.x;
        pRuler->OnMouseUp(Point{c.x, 5}, 0);
        // Without the capture nothing scrolls.
        pRuler->AutoScroll(Point{c.x, 5});
        EXPECT_EQ(int64_t(timeScale.GetVisibleRange().first) - 50000, c.iShift) << c.x;
        // Removed before the next pass builds another ruler at the same place on the same scale.
        delete pRuler;
    }
}

TEST_F(Rulers, AmplitudeLabelsInEveryUnit)
{
    struct Case
    {
        uint32_t uMode;
        const char* szUnit;
        std::vector<std::string> texts;
    };
    // Texts run from the lowest value to the highest. In dB both signs give the same level: 0.5 is
    // 20 * log10(0.5), about -6.0, and zero is minus infinity. In 16-bit units half of 32767 is
    // 16383.5, which rounds away from zero to 16384.
    const std::vector<Case> cases{
        {0, "dB", {"0.0", "-6.0", "-oo", "-6.0", "0.0"}},
        {1, "samp", {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
        {2, "16-bit", {"-32767", "-16384", "0", "16384", "32767"}},
        {3, "%", {"-100", "-50", "0", "50", "100"}},
        {4, "", {"", "", "", "", ""}},
    };
    UI::AmpRuler* pRuler = MakeAmpRuler(1, 200, float_range{-1.0f, 1.0f});
    EXPECT_EQ(pRuler->GetWidth(), 41);
    for (const Case& c : cases)
    {
        pRuler->SetMode(c.uMode);
        EXPECT_EQ(pRuler->GetUnitLabel()->GetText(), c.szUnit);
        EXPECT_EQ(Texts(*pRuler), c.texts) << c.uMode;
        // Five labels, five shadows and the unit label. A constant count across the units shows
        // that changing the unit leaves no old windows behind, and that unit 4 still makes its
        // windows with empty texts.
        EXPECT_EQ(pRuler->GetChildCount(), 11u);
    }
}

TEST_F(Rulers, TheAmplitudeUnitComesFromThePreferencesAndGoesBackToThem)
{
    TestSupport::TempDir config;
    TestSupport::EnvironmentGuard env;
    // Must come before the Application is constructed, so that its preferences are kept in the
    // temporary directory and not in the user's own configuration. Being declared earlier, the
    // directory and the guard also outlive the application.
    env.Set("XDG_CONFIG_HOME", config.Str());
    TestSupport::ProgramLoopGuard loop;
    Application application("Korvane", "Tamboro");
    const TestSupport::ContextApplication inContext(context, application);
    // Written before the ruler is built, because a new ruler takes its starting unit from here.
    application.GetPreferences()->SetUInt(UI::AmpRuler::kModePreference, 2);
    UI::AmpRuler* pRuler = MakeAmpRuler(1, 200, float_range{-1.0f, 1.0f});
    EXPECT_EQ(pRuler->GetMode(), 2u);
    EXPECT_EQ(pRuler->GetUnitLabel()->GetText(), "16-bit");
    pRuler->SetMode(3);
    // SetMode also stores the unit, so a ruler built later starts with the one chosen last. The
    // default of 0 passed here would show up as a failure if nothing had been stored.
    EXPECT_EQ(application.GetPreferences()->GetUInt(UI::AmpRuler::kModePreference, 0), 3u);
    delete pRuler;
    // An unknown unit: empty texts, while the ticks and label windows are still made.
    application.GetPreferences()->SetUInt(UI::AmpRuler::kModePreference, 7);
    // 7 lies outside the units 0 .. 4 used above. The ruler treats it like a unit without texts
    // and lays out the same five labels.
    pRuler = MakeAmpRuler(1, 200, float_range{-1.0f, 1.0f});
    EXPECT_EQ(pRuler->GetUnitLabel()->GetText(), "");
    EXPECT_EQ(Texts(*pRuler), (std::vector<std::string>{"", "", "", "", ""}));
    EXPECT_FALSE(pRuler->GetMajorTicks().empty());
}

TEST_F(Rulers, TwoLanesEachNameTheirLabelsFromZeroAndHideThoseInTheUnitStrip)
{
    UI::AmpRuler* pRuler = MakeAmpRuler(2, 401, float_range{-1.0f, 1.0f});
    const UI::PixelRange lane1 = ampScale.GetLanePixels(1);
    const int32_t iUnitBottom = pRuler->GetUnitLabel()->GetRect().bottom;
    uint32_t nNamedZero = 0;
    for (const UI::RulerWindow::Label& label : pRuler->GetLabels())
    {
        // Adds 1 for a match and 0 otherwise.
        nNamedZero += label.pLabel->GetName() == "AmpRuler Label 0";
        const Rect r = label.pLabel->GetRect();
        // Positions are rows of the whole ruler, not of a lane, so a row at or past the second
        // lane's first one belongs to that lane.
        const UI::PixelRange lane = label.iPosition >= lane1.first ? lane1 : ampScale.GetLanePixels(0);
        // The strip as tall as the unit label is kept free at the top of both lanes, so the two
        // show the same set of labels although the unit text stands in just one place.
        const bool bFits = r.top >= lane.first && r.bottom < lane.last && r.top >= lane.first + iUnitBottom + 1;
        EXPECT_EQ(label.pLabel->IsVisible(), bFits) << label.text.GetCString() << " at " << label.iPosition;
    }
    // Numbering starts again in the second lane, so a label's name does not identify it within the
    // ruler.
    EXPECT_EQ(nNamedZero, 2u);
    // The lane separator, 3 rows above the second lane.
    host->Pump();
    EXPECT_EQ(ScreenPixel(20, lane1.first - 3), UI::RulerWindow::kLaneSeparator);
    EXPECT_EQ(ScreenPixel(20, lane1.first + 20), UI::RulerWindow::kBackground);
}

TEST_F(Rulers, ARangeOfNoWidthMakesNoLabels)
{
    // The wheel clamps a range dragged wholly above the full range to one value at its top.
    UI::AmpRuler* pRuler = MakeAmpRuler(1, 200, float_range{2.0f, 3.0f});
    // A view outside the full range is still labelled as long as it has some width.
    EXPECT_FALSE(pRuler->GetLabels().empty());
    // Zooming in on 2 .. 3 gives a range that is still above 1, so clamping to -1 .. 1 moves both
    // ends to 1. With no span left there is no step to compute, and the layout has to stop before
    // it needs one.
    EXPECT_TRUE(pRuler->OnMouseWheel(Point{20, 10}, 120, 0));
    EXPECT_EQ(ampScale.GetVisibleRange().lo, 1.0f);
    EXPECT_EQ(ampScale.GetVisibleRange().hi, 1.0f);
    EXPECT_TRUE(pRuler->GetLabels().empty());
    EXPECT_EQ(pRuler->GetChildCount(), 1u);
}

TEST_F(Rulers, TheAmplitudeWheelZoomsAboutTheZeroLineNearItAndTheDragFollowsThePointer)
{
    UI::AmpRuler* pRuler = MakeAmpRuler(1, 200, float_range{-1.0f, 1.0f});
    // Near the zero line (row 100 of 200, within 25 rows) the zoom keeps it centred.
    EXPECT_TRUE(pRuler->OnMouseWheel(Point{20, 110}, 120, 0));
    // Equal distances from zero show that the zoom was made about the zero line; made about row
    // 110 it would have left the two ends uneven.
    EXPECT_FLOAT_EQ(ampScale.GetVisibleRange().hi, -ampScale.GetVisibleRange().lo);
    EXPECT_NEAR(ampScale.GetVisibleRange().hi, 1.0f / 1.1f, 0.01f);
    EXPECT_TRUE(pRuler->OnMouseDoubleClick(Point{20, 110}, 0));
    EXPECT_EQ(ampScale.GetVisibleRange().hi, 1.0f);
    // Dragging 10 rows down shows values 10 rows' worth higher.
    ASSERT_TRUE(pRuler->OnMouseDown(Point{20, 50}, 0));
    // A span of 2 on 200 rows is 0.01 per row, so 10 rows are 0.1 and the top becomes 1.1. Unlike
    // the wheel, a drag may carry the view past the full range.
    EXPECT_TRUE(pRuler->OnMouseMove(Point{20, 60}, 0));
    EXPECT_NEAR(ampScale.GetVisibleRange().hi, 1.1f, 0.01f);
    // Sideways off the ruler the pan pauses, and resumes without a jump.
    EXPECT_TRUE(pRuler->OnMouseMove(Point{80, 90}, 0));
    const float_range paused = ampScale.GetVisibleRange();
    EXPECT_TRUE(pRuler->OnMouseMove(Point{20, 120}, 0));
    // The first move back on the ruler only sets a new reference row, so the rows covered outside
    // are not made up for.
    EXPECT_EQ(ampScale.GetVisibleRange().hi, paused.hi);
    pRuler->OnMouseUp(Point{20, 120}, 0);
}

TEST_F(Rulers, MagnitudesFromMinus120To0ReadWithoutSignAndTheColourMapRepaintsOnly)
{
    // 120 dB on 300 rows is 2.5 rows per dB, which puts the 13 labels 25 rows apart.
    UI::MagRuler* pRuler = MakeMagRuler(300, float_range{-120.0f, 0.0f});
    EXPECT_EQ(pRuler->GetUnitLabel()->GetText(), "dB");
    EXPECT_EQ(pRuler->GetUnitLabel()->GetRect().TopLeft(), (Point{14, 2}));
    EXPECT_EQ(Texts(*pRuler), (std::vector<std::string>{"120", "110", "100", "90", "80", "70", "60", "50", "40", "30",
                                                        "20", "10", "0"}));
    // The first and last labels are centred on the ruler's two ends, where their text would be cut
    // off.
    EXPECT_FALSE(pRuler->GetLabels().front().pLabel->IsVisible());
    EXPECT_FALSE(pRuler->GetLabels().back().pLabel->IsVisible());
    EXPECT_EQ(pRuler->GetLabels()[6].pLabel->GetRect().left, 14);
    host->Pump();
    // Column 4 is in the colour bar, left of the labels that start at column 14. Reading it needs
    // the pump above, and a second one after the map changes.
    const uint32_t before = ScreenPixel(4, 150);
    const UI::Text* pLabel = pRuler->GetLabels()[6].pLabel.Get();
    magScale.SetColorMap(magScale.GetColorMap() + 1);
    host->Pump();
    // The same window as before: a new colour map changes the bar's colours but no label, so the
    // layout must be left alone.
    EXPECT_EQ(pRuler->GetLabels()[6].pLabel.Get(), pLabel);
    EXPECT_NE(ScreenPixel(4, 150), before);
    // The mask drops the top byte of the scale's colour, so just the three colour channels are
    // compared.
    EXPECT_EQ(ScreenPixel(4, 150), magScale.ValueToColor(magScale.PixelToValue(150.0f, false)) & 0xFFFFFFu);
}

TEST_F(Rulers, AMagnitudeDragStopsAtTheLimitsKeepingItsSpan)
{
    UI::MagRuler* pRuler = MakeMagRuler(300, float_range{-190.0f, -70.0f});
    ASSERT_TRUE(pRuler->OnMouseDown(Point{30, 100}, 0));
    EXPECT_TRUE(pRuler->OnMouseMove(Point{30, 0}, 0)); // 100 rows up: 40 dB lower
    // The full 40 dB would give -230 .. -110. The lower end stops at -200 and the upper one with
    // it at -80, so the drag never squeezes the range.
    EXPECT_EQ(magScale.GetRange().lo, -200.0f);
    EXPECT_NEAR(magScale.GetRange().hi - magScale.GetRange().lo, 120.0f, 0.01f);
    pRuler->OnMouseUp(Point{30, 0}, 0);
    // A double click leaves the range.
    EXPECT_TRUE(pRuler->OnMouseDoubleClick(Point{30, 0}, 0));
    EXPECT_EQ(magScale.GetRange().lo, -200.0f);
}

TEST_F(Rulers, AStronglyWarpedAxisIsLabelledFromTheListsAndALinearOneEvenly)
{
    UI::FreqRuler* pRuler = MakeFreqRuler(1, 300, UI::FreqScale::kMel, float_range{0.0f, 22050.0f});
    // The order is that of placing, not of frequency: powers of ten come first, so they win the
    // room when a later label would overlap them.
    EXPECT_EQ(Texts(*pRuler), (std::vector<std::string>{"100", "1000", "10000", "500", "2000", "5000", "20000"}));
    // Labels dropped for overlap leave no windows behind.
    EXPECT_EQ(pRuler->GetChildCount(), 1 + 2 * pRuler->GetLabels().size());
    EXPECT_EQ(pRuler->GetUnitLabel()->GetRect().TopLeft(), (Point{26, freqScale.GetLanePixels(0).last - 12}));
    // Zoomed in, the axis is nearly linear: even steps.
    freqScale.SetVisibleRange(float_range{1000.0f, 1500.0f}, false);
    EXPECT_EQ(pRuler->GetUnitLabel()->GetRect().TopLeft(), (Point{6, 2}));
    const std::vector<std::string> texts = Texts(*pRuler);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(std::stof(texts[1]) - std::stof(texts[0]), 50.0f);
    // Linear 0 .. 22050 Hz: every 2000 Hz, the ends hidden.
    freqScale.SetMode(UI::FreqScale::kLinear);
    freqScale.SetVisibleRange(float_range{0.0f, 22050.0f}, false);
    // 0, 2000 and so on up to 22000 make 12 labels; 22050 itself falls on no step.
    ASSERT_EQ(pRuler->GetLabels().size(), 12u);
    EXPECT_EQ(pRuler->GetLabels()[1].text, "2000");
    EXPECT_FALSE(pRuler->GetLabels().front().pLabel->IsVisible());
    EXPECT_FALSE(pRuler->GetLabels().back().pLabel->IsVisible());
    EXPECT_TRUE(pRuler->GetLabels()[5].pLabel->IsVisible());
}

TEST_F(Rulers, APressBetweenFrequencyLanesStartsNoDragAndTheWheelZoomsAboutThePointer)
{
    UI::FreqRuler* pRuler = MakeFreqRuler(2, 301, UI::FreqScale::kLinear, float_range{0.0f, 22050.0f});
    // The row just after the first lane's last one belongs to neither lane.
    const int32_t iGap = freqScale.GetLanePixels(0).last + 1;
    // The press is still reported as handled, so the return value does not tell whether a drag
    // began.
    EXPECT_TRUE(pRuler->OnMouseDown(Point{20, iGap}, 0));
    EXPECT_FALSE(pRuler->IsDragging());
    EXPECT_TRUE(pRuler->OnMouseDown(Point{20, 50}, 0));
    EXPECT_TRUE(pRuler->IsDragging());
    pRuler->OnMouseUp(Point{20, 50}, 0);

    const double fBefore = freqScale.LanePixelToFrequency(0, 50.0, false);
    EXPECT_TRUE(pRuler->OnMouseWheel(Point{20, 50}, 120, 0));
    const float_range zoomed = freqScale.GetVisibleRange();
    // One wheel step divides the span by 1.1, here from 22050 to about 20045 Hz.
    EXPECT_NEAR((zoomed.hi - zoomed.lo) * 1.1f, 22050.0f, 1.0f);
    // The frequency under the pointer stays there, within a pixel's worth.
    EXPECT_NEAR(freqScale.LanePixelToFrequency(0, 50.0, false), fBefore, 22050.0 / 150);
    // Out past the full range, never beyond it.
    for (int i = 0; i < 3; ++i)
        pRuler->OnMouseWheel(Point{20, 50}, -240, 0);
    // Three turns of two steps widen the view far more than the single step in had narrowed it, so
    // both ends have to be held at the full range.
    EXPECT_EQ(freqScale.GetVisibleRange().lo, 0.0f);
    EXPECT_EQ(freqScale.GetVisibleRange().hi, 22050.0f);
}

TEST_F(Rulers, VerticalRulersAutoScrollTheirScalesByTheirAmountTowardThePointersSide)
{
    struct Case
    {
        int32_t y;     // of the pointer, the rulers 200 rows high
        float fFactor; // of the ruler's amount
    };
    // Below: full speed 200 rows past the end. Above: D is the screen row of the ruler's top
    // (0 here), taken as 30.
    for (const Case& c : {Case{400, 1.0f}, Case{300, 0.5f}, Case{-15, -0.5f}, Case{-60, -1.0f}, Case{100, 0.0f}})
    {
        UI::AmpRuler* pAmp = MakeAmpRuler(1, 200, float_range{-0.5f, 0.5f});
        // A second scale in the same state is scrolled by the expected amount directly. Both go
        // through the same arithmetic, so the ends can be compared exactly and not within a
        // tolerance.
        UI::AmpScale twinAmp("Twin");
        twinAmp.SetChannelCount(1);
        twinAmp.SetPixelCount(200);
        twinAmp.SetRange(float_range{-1.0f, 1.0f});
        twinAmp.SetVisibleRange(float_range{-0.5f, 0.5f}, false);
        // The amplitude ruler moves 40 rows per call at full speed. On this view that is 40 / 200
        // of a span of 1, or 0.2, which stays inside -1 .. 1.
        twinAmp.ScrollByPixels(40.0f * c.fFactor);
        ASSERT_TRUE(pAmp->OnMouseDown(Point{20, 100}, 0));
        pAmp->AutoScroll(Point{20, c.y});
        EXPECT_EQ(ampScale.GetVisibleRange().lo, twinAmp.GetVisibleRange().lo) << c.y;
        EXPECT_EQ(ampScale.GetVisibleRange().hi, twinAmp.GetVisibleRange().hi) << c.y;
        pAmp->OnMouseUp(Point{20, c.y}, 0);
        // The next case starts again with a new ruler and the view set afresh.
        delete pAmp;

        UI::MagRuler* pMag = MakeMagRuler(200, float_range{-100.0f, -40.0f});
        UI::MagScale twinMag("Twin");
        twinMag.SetPixelCount(200);
        twinMag.SetRange(float_range{-100.0f, -40.0f}, false);
        // The magnitude ruler's amount is 30 rows: 30 / 200 of 60 dB is 9 dB, which keeps -100 ..
        // -40 clear of the limits at -200 and 10.
        twinMag.ScrollByPixels(30.0f * c.fFactor);
        ASSERT_TRUE(pMag->OnMouseDown(Point{20, 100}, 0));
        pMag->AutoScroll(Point{20, c.y});
        EXPECT_EQ(magScale.GetRange().lo, twinMag.GetRange().lo) << c.y;
        EXPECT_EQ(magScale.GetRange().hi, twinMag.GetRange().hi) << c.y;
        pMag->OnMouseUp(Point{20, c.y}, 0);
        delete pMag;
    }
}

TEST_F(Rulers, TheMagnitudeWheelZoomsAboutThePointerAndClampsEachEndAtTheLimits)
{
    UI::MagRuler* pRuler = MakeMagRuler(300, float_range{-120.0f, 0.0f});
    // The value under row 100 before the zoom, which the zoom should leave there.
    const float fUnder = magScale.PixelToValue(100.0f, false);
    EXPECT_TRUE(pRuler->OnMouseWheel(Point{20, 100}, 120, 0));
    EXPECT_NEAR(magScale.GetRange().hi - magScale.GetRange().lo, 120.0f / 1.1f, 0.5f);
    EXPECT_NEAR(magScale.PixelToValue(100.0f, false), fUnder, 0.5f);
    // Out at the limits each end stops on its own.
    for (int i = 0; i < 20; ++i)
        pRuler->OnMouseWheel(Point{20, 100}, -120, 0);
    // A zoom has no span to preserve, so the ends are clamped separately, and together they reach
    // the full -200 .. 10. A drag stops both ends at once instead.
    EXPECT_EQ(magScale.GetRange().lo, -200.0f);
    EXPECT_EQ(magScale.GetRange().hi, 10.0f);
}

TEST_F(Rulers, AHorizontalFrequencyRulerLabelsAlongXAndPausesItsDragOutside)
{
    // Frequency rising with x, as a horizontal ruler needs.
    UI::FreqScale alongX("Along x", false);
    alongX.SetMode(UI::FreqScale::kLinear);
    alongX.SetChannelCount(1);
    alongX.SetPixelCount(400);
    alongX.SetRange(float_range{0.0f, 22050.0f});
    // Showing the lower half leaves room above it, so the drag to the left further down can raise
    // the range.
    alongX.SetVisibleRange(float_range{0.0f, 11025.0f}, false);
    auto* pRuler = new UI::FreqRuler(&canvas, Frame(), nullptr, "Freq", &alongX, UI::FreqRuler::kHorizontal, 19);
    pRuler->SetGeometry(0, 0, 400, 19);
    ASSERT_GE(pRuler->GetLabels().size(), 3u);
    const UI::RulerWindow::Label& label = pRuler->GetLabels()[2];
    EXPECT_EQ(label.pLabel->GetRect().top, 4);
    // Along x a label is centred on its position, as on the time ruler, with its top at a fixed
    // row.
    EXPECT_EQ(label.pLabel->GetRect().left, label.iPosition - label.pLabel->GetWidth() / 2);
    EXPECT_EQ(pRuler->GetUnitLabel()->GetRect().TopLeft(), (Point{2, 2}));

    ASSERT_TRUE(pRuler->OnMouseDown(Point{200, 5}, 0));
    // Row 40 is outside the 19-row height. For a horizontal ruler it is leaving across the height
    // that pauses the drag, not across the width.
    EXPECT_TRUE(pRuler->OnMouseMove(Point{200, 40}, 0)); // below the ruler: paused
    const float_range paused = alongX.GetVisibleRange();
    EXPECT_TRUE(pRuler->OnMouseMove(Point{150, 60}, 0));
    EXPECT_EQ(alongX.GetVisibleRange().lo, paused.lo);
    EXPECT_TRUE(pRuler->OnMouseMove(Point{120, 5}, 0)); // back: no jump
    EXPECT_EQ(alongX.GetVisibleRange().lo, paused.lo);
    // The reference is column 120 from the move before, so these 20 pixels to the left shift the
    // view again.
    EXPECT_TRUE(pRuler->OnMouseMove(Point{100, 5}, 0));
    EXPECT_NE(alongX.GetVisibleRange().lo, paused.lo);
    pRuler->OnMouseUp(Point{100, 5}, 0);
}

TEST_F(Rulers, ARulerTooShortHasNoLabelsUntilItGrowsAndARightClickOnlySignals)
{
    // With a single row there is nothing to lay out, and the ruler reports this through IsLaidOut
    // instead of making labels that could not show.
    UI::AmpRuler* pRuler = MakeAmpRuler(1, 1, float_range{-1.0f, 1.0f});
    EXPECT_FALSE(pRuler->IsLaidOut());
    EXPECT_TRUE(pRuler->GetLabels().empty());
    // The scale learns the new height before the ruler is resized, so the layout caused by the
    // resize works with matching sizes.
    ampScale.SetPixelCount(200);
    pRuler->SetGeometry(0, 0, 41, 200);
    EXPECT_TRUE(pRuler->IsLaidOut());
    EXPECT_EQ(pRuler->GetLabels().size(), 5u);

    DisplayTest::SignalCounter counter;
    ASSERT_TRUE(counter.Listen(pRuler, "2sigRightClicked()"));
    const float_range before = ampScale.GetVisibleRange();
    // The release is what counts as the click. It is announced once and leaves the view as it was.
    EXPECT_TRUE(pRuler->OnRightMouseUp(Point{10, 10}, 0));
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(ampScale.GetVisibleRange().lo, before.lo);
    EXPECT_EQ(ampScale.GetVisibleRange().hi, before.hi);
}

// The editor's frame with all four rulers, written to screenshots/display/rulers.png.
TEST_F(Rulers, TheDisplayFrameShowsAllFourRulers)
{
    // Two channels of 441000 samples, so the amplitude and frequency rulers are shown with two
    // lanes.
    SetClip(2, 441000);
    magScale.SetRange(float_range{-120.0f, 0.0f}, false);
    auto* pTime = new UI::TimeRuler(&canvas, Frame(), nullptr, "EditorView Time Ruler", &timeScale, 0);
    auto* pAmp = new UI::AmpRuler(&canvas, Frame(), nullptr, "EditorView Amplitude Ruler", &ampScale);
    auto* pFreq = new UI::FreqRuler(&canvas, Frame(), nullptr, "EditorView Frequency Ruler", &freqScale,
                                    UI::FreqRuler::kVertical, 41);
    auto* pMag = new UI::MagRuler(&canvas, Frame(), nullptr, "EditorView Magnitude Ruler", &magScale, true, 41);
    // The rulers get no geometry of their own here. Sizing the frame window below is what places
    // them and leads to their first labels.
    auto* pFrameWindow = new UI::AudioDisplayFrame(&canvas, Frame(), nullptr, "Frame", &timeScale, &ampScale,
                                                   &freqScale, &magScale, pTime, pAmp, pFreq, pMag);
    pFrameWindow->SetGeometry(0, 0, 700, 500);
    host->Pump();
    EXPECT_FALSE(pTime->GetLabels().empty());
    EXPECT_FALSE(pAmp->GetLabels().empty());
    EXPECT_FALSE(pFreq->GetLabels().empty());
    EXPECT_FALSE(pMag->GetLabels().empty());

    std::vector<uint32_t> pixels;
    // Row by row from the top, the order the PNG writer reads with its stride of 700 pixels.
    for (int32_t y = 0; y < 500; ++y)
        for (int32_t x = 0; x < 700; ++x)
            pixels.push_back(ScreenPixel(x, y));
    const std::filesystem::path shots = std::filesystem::path(TAMBORO_BINARY_DIR) / "screenshots" / "display";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(UI::WritePngFile((shots / "rulers.png").c_str(), pixels.data(), 700, Size(700, 500), false));
    // A ruler's background and border where no label is.
    const Rect amp = pAmp->GetAbsoluteRect();
    EXPECT_EQ(ScreenPixel(amp.left, amp.top + 100), UI::RulerWindow::kBorder);
    EXPECT_EQ(ScreenPixel(amp.right - 2, amp.top + 100), UI::RulerWindow::kBackground);
}
} // namespace

namespace
{
// The frame's time settings reach its time ruler: the unit at once, the frame rate at once,
// the drop-frame flag at the ruler's next layout.
TEST_F(Rulers, TheDisplayFrameSetsTheTimeRulersUnitAndTimeCodeFormat)
{
    UI::TimeRuler* pTime = MakeTimeRuler(uint64_t(44100) * 100, 0, 88200, 1000);
    // The frame takes null for rulers it is to do without; here it has the time ruler alone.
    auto* pFrameWindow = new UI::AudioDisplayFrame(&canvas, Frame(), nullptr, "Frame", &timeScale, &ampScale,
                                                   &freqScale, &magScale, pTime, nullptr, nullptr, nullptr);
    EXPECT_EQ(pFrameWindow->GetTimeUnit(), UI::TimeRuler::kSeconds);
    pFrameWindow->SetTimeUnit(UI::TimeRuler::kTimeCode);
    EXPECT_EQ(pFrameWindow->GetTimeUnit(), UI::TimeRuler::kTimeCode);
    EXPECT_EQ(pTime->GetUnitLabel()->GetText(), "fr");

    pFrameWindow->SetTimeCodeFormat(29.97f, false);
    EXPECT_FLOAT_EQ(pTime->GetFrameRate(), 29.97f);
    // Moving the view lays the ruler out again at the new rate, with drop-frame still off, so the
    // label for minute 1 does not end in frame 2.
    timeScale.SetVisibleRange(Travik::SampleRange{uint64_t(44100) * 59, uint64_t(44100) * 61}, false);
    const std::vector<std::string> plain = Texts(*pTime);
    EXPECT_EQ(std::find(plain.begin(), plain.end(), "0:1:0:2"), plain.end());
    // Same rate, drop-frame on: stored, the labels stay until the next layout.
    pFrameWindow->SetTimeCodeFormat(29.97f, true);
    EXPECT_TRUE(pTime->m_bDropFrame);
    EXPECT_EQ(Texts(*pTime), plain);
    pTime->LayoutLabels();
    const std::vector<std::string> dropped = Texts(*pTime);
    EXPECT_NE(std::find(dropped.begin(), dropped.end(), "0:1:0:2"), dropped.end());
}

// With no ruler to hold the unit, the setters do nothing and the getter falls back to seconds,
// even right after samples were asked for.
TEST_F(Rulers, ADisplayFrameWithoutATimeRulerReportsSecondsAndIgnoresTimeSettings)
{
    auto* pFrameWindow = new UI::AudioDisplayFrame(&canvas, Frame(), nullptr, "Frame", &timeScale, &ampScale,
                                                   &freqScale, &magScale, nullptr, nullptr, nullptr, nullptr);
    pFrameWindow->SetTimeUnit(UI::TimeRuler::kSamples);
    pFrameWindow->SetTimeCodeFormat(25.0f, true);
    EXPECT_EQ(pFrameWindow->GetTimeUnit(), UI::TimeRuler::kSeconds);
}
} // namespace
