#include "DisplayFixture.h"

#include "UI/DrawContext.h"
#include "UI/Window.h"
#include "host/display/AudioDisplayFrame.h"

#include <gtest/gtest.h>

namespace
{
using DisplayTest::HeadlessDisplay;

// A ruler stand-in: a window of a fixed width (or height) that paints nothing.
UI::Window* Ruler(UI::Frame* pFrame, const char* szName, int32_t iWidth, int32_t iHeight)
{
    auto* pRuler = new UI::Window(pFrame, nullptr, szName);
    pRuler->SetGeometry(0, 0, iWidth, iHeight);
    return pRuler;
}

struct AudioDisplayFrameLayout : HeadlessDisplay
{
    UI::AudioDisplayFrame* pFrameWindow = nullptr;
    UI::Window* pTime = nullptr;
    UI::Window* pAmp = nullptr;
    UI::Window* pFreq = nullptr;
    UI::Window* pMag = nullptr;
    UI::Window* pDisplay = nullptr;

    // A frame of that size with a time ruler 20 high and the right-hand rulers 40, 50 and
    // 30 wide (each only when asked for), and one display.
    void Make(const Size& size, bool bAmp, bool bFreq, bool bMag, bool bTime = true)
    {
        Open(Size(600, 400));
        pTime = bTime ? Ruler(Frame(), "Time", 10, 20) : nullptr;
        pAmp = bAmp ? Ruler(Frame(), "Amplitude", 40, 10) : nullptr;
        pFreq = bFreq ? Ruler(Frame(), "Frequency", 50, 10) : nullptr;
        pMag = bMag ? Ruler(Frame(), "Magnitude", 30, 10) : nullptr;
        pFrameWindow = new UI::AudioDisplayFrame(&canvas, Frame(), nullptr, "Frame", &timeScale, &ampScale,
                                                 &freqScale, &magScale, pTime, pAmp, pFreq, pMag);
        pFrameWindow->SetGeometry(0, 0, size.width, size.height);
        pDisplay = new UI::Window(Frame(), nullptr, "Display");
        pFrameWindow->AddDisplay(pDisplay);
    }
};

TEST_F(AudioDisplayFrameLayout, PlacesTheDisplaysAndRulersOfA500By300Frame)
{
    Make(Size(500, 300), true, false, false);
    EXPECT_EQ(pDisplay->GetParent(), pFrameWindow);
    EXPECT_EQ(pDisplay->GetRect(), (Rect {6, 453, 6, 273}));
    EXPECT_EQ(pAmp->GetRect(), (Rect {454, 493, 6, 273}));
    EXPECT_EQ(pTime->GetRect(), (Rect {6, 453, 274, 293}));
    EXPECT_EQ(timeScale.GetPixelCount(), 448);
    EXPECT_EQ(ampScale.GetPixelCount(), 268);
    EXPECT_EQ(freqScale.GetPixelCount(), 268);
    EXPECT_EQ(magScale.GetPixelCount(), 268);

    // The corner right of the time ruler and below the amplitude ruler: x 454..493,
    // y 274..293, its top and left edges light.
    host->Pump();
    EXPECT_EQ(ScreenPixel(454, 274), UI::AudioDisplayFrame::kLightEdgeColor);
    EXPECT_EQ(ScreenPixel(493, 274), UI::AudioDisplayFrame::kLightEdgeColor);
    EXPECT_EQ(ScreenPixel(454, 293), UI::AudioDisplayFrame::kLightEdgeColor);
    EXPECT_EQ(ScreenPixel(455, 275), UI::AudioDisplayFrame::kBorderColor);
    EXPECT_EQ(ScreenPixel(493, 293), UI::AudioDisplayFrame::kBorderColor);
    // The border: fill outside, the dark edges top and left, single light pixels.
    EXPECT_EQ(ScreenPixel(0, 0), UI::AudioDisplayFrame::kBorderColor);
    EXPECT_EQ(ScreenPixel(499, 299), UI::AudioDisplayFrame::kBorderColor);
    EXPECT_EQ(ScreenPixel(5, 5), UI::AudioDisplayFrame::kDarkEdgeColor);
    EXPECT_EQ(ScreenPixel(492, 5), UI::AudioDisplayFrame::kDarkEdgeColor);
    EXPECT_EQ(ScreenPixel(493, 5), UI::AudioDisplayFrame::kLightEdgeColor);
    EXPECT_EQ(ScreenPixel(494, 5), UI::AudioDisplayFrame::kBorderColor);
    EXPECT_EQ(ScreenPixel(5, 292), UI::AudioDisplayFrame::kDarkEdgeColor);
    EXPECT_EQ(ScreenPixel(5, 293), UI::AudioDisplayFrame::kLightEdgeColor);
    EXPECT_EQ(ScreenPixel(5, 294), UI::AudioDisplayFrame::kBorderColor);
    // The content itself is left to the displays: the frame's background shows.
    EXPECT_EQ(ScreenPixel(200, 100), 0x203040u);
}

TEST_F(AudioDisplayFrameLayout, HidingARulerWidensTheContentAndTheSameRequestsChangeNothing)
{
    Make(Size(500, 300), true, false, false);
    host->Pump();
    pFrameWindow->SetRulersVisible(true, true, true, true);
    EXPECT_TRUE(Frame()->GetDirtyRects().empty());
    pFrameWindow->SetRulersVisible(false, true, true, true);
    EXPECT_FALSE(pAmp->IsVisible());
    EXPECT_EQ(pDisplay->GetRect(), (Rect {6, 493, 6, 273}));
    EXPECT_EQ(timeScale.GetPixelCount(), 488);
    // No right-hand ruler shown: no corner, whatever the time ruler.
    host->Pump();
    EXPECT_EQ(ScreenPixel(454, 274), 0x203040u);
}

TEST_F(AudioDisplayFrameLayout, PutsTheMagnitudeRulerOutermost)
{
    Make(Size(500, 300), false, true, true);
    EXPECT_EQ(pMag->GetRect().left, 500 - 36);
    EXPECT_EQ(pFreq->GetRect().left, 500 - 86);
    EXPECT_EQ(pDisplay->GetRect().Width(), 500 - 12 - 80);
}

TEST_F(AudioDisplayFrameLayout, SmallFramesAreNotLaidOutOrLeaveNoContent)
{
    // 11 x 11: nothing moves.
    Make(Size(11, 11), false, false, false, false);
    EXPECT_EQ(pDisplay->GetRect(), (Rect {0, 0, 0, 0}));
    // 12 x 12 without rulers: a content of no area, which the scales ignore.
    timeScale.SetPixelCount(77);
    pFrameWindow->SetGeometry(0, 0, 12, 12);
    EXPECT_EQ(pDisplay->GetRect().Width(), 0);
    EXPECT_EQ(pDisplay->GetRect().Height(), 0);
    EXPECT_EQ(timeScale.GetPixelCount(), 77);
}

TEST_F(AudioDisplayFrameLayout, RulersLargerThanTheFrameLeaveAContentOfNoAreaNotANegativeOne)
{
    Make(Size(60, 30), true, true, true);
    timeScale.SetPixelCount(77);
    ampScale.SetPixelCount(55);
    pFrameWindow->SetGeometry(0, 0, 61, 31);
    EXPECT_EQ(pDisplay->GetRect(), (Rect {6, 5, 6, 5}));
    EXPECT_EQ(pTime->GetRect().Width(), 0);
    EXPECT_EQ(pAmp->GetRect().Height(), 0);
    EXPECT_EQ(timeScale.GetPixelCount(), 77);
    EXPECT_EQ(ampScale.GetPixelCount(), 55);
    host->Pump();
}
} // namespace
