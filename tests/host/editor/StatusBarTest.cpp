/*
 * Presses the buttons of a status bar in a headless frame and checks their layout, the signals
 * that come out and the line drawn along the top. A test first calls Open, which builds the host,
 * the bar and a counting recorder for each signal. Button and Centre then turn a button's name
 * into a point to press, and Counts reads the recorders back.
 */
#include "host/editor/StatusBar.h"

#include "EditorRecorder.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Native/HeadlessHost.h"
#include "UI/Native/HeadlessWindowSystem.h"
#include "host/framework/SimplePushButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A status bar along the bottom of a 600 x 100 headless frame, its signals counted.
class StatusBarTest : public ::testing::Test
{
protected:
    // May be called again within a test: the new host replaces the old one and pBar points to the
    // new bar. The counters are not cleared, though, so six more are appended and the first six
    // still belong to the first bar.
    void Open(bool bProcess)
    {
        host = std::make_unique<UI::Native::HeadlessHost>(system, &context, Rect(Point(0, 0), Size(600, 100)));
        host->GetFrame()->SetBackgroundColor(0x000000u);
        pBar = new UI::StatusBar(host->GetFrame(), nullptr, bProcess);
        pBar->SetGeometry(0, 72, 600, UI::StatusBar::kHeight);
        pBar->Show();
        // The order here gives each index in Counts its meaning: 0 Running, 1 Rewind, 2 Play, 3
        // Stop, 4 Loop, 5 Process. The tests use these positions directly.
        for (const char* szSignal :
             {"2sigRunning()", "2sigRewind()", "2sigPlay()", "2sigStop()", "2sigLoop()", "2sigProcess()"})
        {
            counters.push_back(std::make_unique<EditorTest::Recorder>());
            Object::Connect(pBar, szSignal, counters.back().get(), "1slotCount()");
        }
        host->Pump();
    }
    void TearDown() override { host.reset(); }

    std::vector<int> Counts() const
    {
        std::vector<int> counts;
        for (const auto& pCounter : counters)
            counts.push_back(pCounter->count);
        return counts;
    }
    static Point Centre(const UI::Window* pWindow)
    {
        const Rect r = pWindow->GetAbsoluteRect();
        return Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    UI::Window* Button(const char* szName) const
    {
        for (UI::Window* pChild : pBar->GetChildren())
            if (pChild->GetName() == szName)
                return pChild;
        return nullptr;
    }

    UI::Native::HeadlessWindowSystem system;
    UI::Context context{"Test", 1, 0, "", "UI/Layout"};
    std::vector<std::unique_ptr<EditorTest::Recorder>> counters;
    std::unique_ptr<UI::Native::HeadlessHost> host;
    UI::StatusBar* pBar = nullptr;
};

TEST_F(StatusBarTest, PlacesItsButtonsInGroupsAndOnlyTheProductWithProcessingGetsTheProcessButton)
{
    struct Row
    {
        std::string name;
        std::string caption;
        int32_t x;
        int32_t width;
    };
    // Positions are relative to the bar. Running ends at 4 + 120 = 124 and Rewind starts 15
    // further on, at 139; Rewind ends at 189 and Play starts only 5 further on, at 194. A gap of
    // 15 separates groups, a gap of 5 the buttons within one.
    const std::vector<Row> rows{
        {"Running Button", "Audio Engine Running", 4, 120},
        {"Rewind Button", "Rewind", 139, 50},
        {"Play Button", "Play", 194, 50},
        {"Stop Button", "Stop", 249, 50},
        {"Loop Button", "Loop", 314, 50},
        {"Process Button", "Process", 379, 50},
    };
    for (const bool bProcess : {true, false})
    {
        SCOPED_TRACE(bProcess ? "with process" : "without process");
        Open(bProcess);
        const size_t nButtons = bProcess ? 6 : 5;
        ASSERT_EQ(pBar->GetChildren().size(), nButtons);
        for (size_t i = 0; i < nButtons; ++i)
        {
            auto* pButton = dynamic_cast<UI::SimplePushButton*>(pBar->GetChildren()[i]);
            ASSERT_TRUE(pButton);
            EXPECT_EQ(pButton->GetName(), rows[i].name.c_str());
            EXPECT_EQ(pButton->GetCaption(), rows[i].caption.c_str());
            EXPECT_EQ(pButton->GetRect(), Rect(Point(rows[i].x, 4), Size(rows[i].width, 20))) << rows[i].name;
        }
        EXPECT_EQ(Button("Process Button") != nullptr, bProcess);
        EXPECT_EQ(pBar->GetProcessButton() != nullptr, bProcess);
    }
}

TEST_F(StatusBarTest, EveryClickComesOutAsTheBarsSignal)
{
    Open(true);
    for (const char* szName :
         {"Running Button", "Rewind Button", "Play Button", "Stop Button", "Loop Button", "Process Button"})
        host->Click(Centre(Button(szName)));
    EXPECT_EQ(Counts(), (std::vector<int>{1, 1, 1, 1, 1, 1}));
}

TEST_F(StatusBarTest, LoopTogglesOnThePressAndPlayReleasedOutsideEmitsNothing)
{
    Open(false);
    const Point loop = Centre(Button("Loop Button"));
    host->MouseDown(loop);
    EXPECT_TRUE(pBar->IsLoopOn());
    EXPECT_EQ(Counts()[4], 1); // before the release
    host->MouseUp(loop);
    host->Click(loop);
    EXPECT_FALSE(pBar->IsLoopOn());
    EXPECT_EQ(Counts()[4], 2);

    host->MouseDown(Centre(Button("Play Button")));
    // The bar starts at y 72, so this point lies above it: the button is let go outside, and the
    // press must not count as a click.
    host->MouseMove(Point(590, 50));
    host->MouseUp(Point(590, 50));
    EXPECT_EQ(Counts()[2], 0);

    // From outside: the state changes, no signal.
    pBar->SetLoopOn(true);
    pBar->SetRunning(true);
    EXPECT_TRUE(pBar->IsLoopOn());
    EXPECT_TRUE(pBar->IsRunning());
    EXPECT_EQ(Counts(), (std::vector<int>{0, 0, 0, 0, 2, 0}));
}

TEST_F(StatusBarTest, DrawsItsTopLineAcrossEveryWidthAndKeepsItsButtonsInPlace)
{
    Open(true);
    // At 250 the bar ends before the Process button's left edge at 379, so the last check shows
    // that buttons are not moved to fit.
    for (const int32_t iWidth : {600, 250})
    {
        pBar->SetGeometry(0, 72, iWidth, UI::StatusBar::kHeight);
        host->Pump();
        // The mask leaves the top byte out of the comparison. White in row 72 and the black
        // background in row 73 at the last column show a line one pixel high that reaches the
        // bar's edge.
        EXPECT_EQ(system.GetScreenPixel(Point(0, 72)) & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_EQ(system.GetScreenPixel(Point(iWidth - 1, 72)) & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_EQ(system.GetScreenPixel(Point(iWidth - 1, 73)) & 0xFFFFFFu, 0x000000u);
        EXPECT_EQ(Button("Process Button")->GetRect().left, 379);
    }
}
} // namespace
