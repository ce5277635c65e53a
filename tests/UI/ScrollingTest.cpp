// The abstract scroll bar (thumb maths, arrows, paging with its repeats, dragging, the
// wheel) and the scroll view (bar visibility, stacked panes, offsets, splitters), driven
// through the frame on the headless window system.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UI/HeadlessUI.h"
#include "UI/ScrollBar.h"
#include "UI/ScrollView.h"
#include "UI/Splitter.h"

namespace
{
using HeadlessUI::HeadlessTest;
using HeadlessUI::LogWindow;
using Events = std::vector<std::string>;

// A vertical bar 15 wide: a 16-row decrement arrow at the top, a 16-row increment arrow at
// the bottom and the track between them; the shortest thumb is 10 rows.
class PlainBar : public UI::ScrollBar
{
public:
    // Orientation 1 is the value for which the factory in BarFactoryTest makes a vertical bar. The
    // view tests use the same class as their horizontal bar too.
    PlainBar(UI::Frame* pFrame, UI::Window* pParent, const char* pszName = "Bar")
        : UI::ScrollBar(pFrame, pParent, pszName, 1)
    {
        // 232 rows less the two 16-row arrows leave a track of 200, the number behind the thumb
        // lengths and offsets expected below.
        SetGeometry(0, 0, 15, 232);
    }
    // Rect takes left, right, top and bottom with inclusive edges. At a height of 232 the arrows
    // cover rows 0..15 and 216..231 and the track rows 16..215, with no row shared or left over.
    Rect GetDecrementArrowRect() const override { return Rect(0, GetWidth() - 1, 0, 15); }
    Rect GetIncrementArrowRect() const override { return Rect(0, GetWidth() - 1, GetHeight() - 16, GetHeight() - 1); }
    Rect GetTrackRect() const override { return Rect(0, GetWidth() - 1, 16, GetHeight() - 17); }
    int32_t GetMinThumbLength() const override { return 10; }
};

// Turns the bar's signals into strings in one list, so a test can check both what was signalled
// and in which order. Tests call Take after a step to look at that step alone, or to drop events
// that don't matter to them.
class BarLog : public Object
{
    TAMBORO_OBJECT(BarLog, Object, SLOTS((slotScrolled, (int, i)), (slotExtra, (bool, b))))

public:
    explicit BarLog(UI::ScrollBar* p) : Object("BarLog")
    {
        // Expecting the connection to succeed matters because several tests look for an empty
        // list, which an unconnected log would also give.
        EXPECT_TRUE(Connect(p, "2sigUserScrolled(int)", this, "1slotScrolled(int)"));
        EXPECT_TRUE(Connect(p, "2sigUserExtraArrowClicked(bool)", this, "1slotExtra(bool)"));
    }
    void slotScrolled(int i) { m_events.Add("Scrolled " + std::to_string(i)); }
    void slotExtra(bool b) { m_events.Add(b ? "Extra increment" : "Extra decrement"); }
    Events Take() { return m_events.Take(); }

private:
    HeadlessUI::EventList m_events;
};

// A bar at (300, 20) of the frame: track rows 36..235 of the frame, 200 long.
class ScrollBarTest : public HeadlessTest
{
protected:
    ScrollBarTest()
    {
        bar = new PlainBar(Frame(), nullptr);
        bar->SetGeometry(300, 20, 15, 232);
        signals = std::make_unique<BarLog>(bar);
    }
    ~ScrollBarTest() override { system.SetKeyModifiers(0); }
    // Turns a track row into frame coordinates: the bar's top at 20 plus the 16-row arrow is 36,
    // and x 305 lies within the bar's columns 300..314. Track(150) is (305, 186).
    static Point Track(int32_t iOffset) { return Point(305, 36 + iOffset); }
    static constexpr Point kUp{305, 25};
    static constexpr Point kDown{305, 245};

    PlainBar* bar;
    std::unique_ptr<BarLog> signals;
};

TEST_F(ScrollBarTest, TheThumbTakesItsShareOfTheTrackAndFollowsThePosition)
{
    struct Case
    {
        UI::int_range range;
        int32_t iPosition;
        int32_t iPage;
        int32_t iLength;
        int32_t iOffset;
        bool bHasRange;
    };
    // The lengths fit 200 * page / (page + high - low + 1), rounded: for 0..100 with a page of 100
    // that is 20000 / 201 = 99.5, so 100. The offset is the position's share of the rows the thumb
    // leaves free: 100 * 50 / 100 = 50.
    const Case cases[] = {
        {{0, 100}, 0, 100, 100, 0, true},     {{0, 100}, 50, 100, 100, 50, true},
        {{0, 100}, 500, 100, 100, 100, true}, // clamped to the maximum
        {{5, 5}, 9, 20, 190, 0, true},        // valid, not scrollable: 200 * 20 / 21
        {{0, 10000}, 0, 1, 10, 0, true},      // never below the shortest thumb
        {{0, 100}, 0, 0, 200, 0, true},       // no page: the whole track
        {{10, 0}, 7, 50, 0, 0, false},        // invalid: no thumb, position 0
    };
    for (const Case& c : cases)
    {
        bar->SetRange(c.range, c.iPosition, c.iPage);
        EXPECT_EQ(bar->GetThumbLength(), c.iLength) << c.range.low << ".." << c.range.high;
        EXPECT_EQ(bar->GetThumbOffset(), c.iOffset) << c.range.low << ".." << c.range.high;
        EXPECT_EQ(bar->HasRange(), c.bHasRange);
    }
    // The loop leaves the bar in the invalid last case, whose requested position 7 must not
    // survive.
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_TRUE(signals->Take().empty()); // SetRange never signals
    EXPECT_FLOAT_EQ(UI::Distance(Point(0, 0), Point(3, 4)), 5.0f);
}

TEST_F(ScrollBarTest, SetRangeWithTheCurrentValuesRepaintsNothing)
{
    bar->SetRange({0, 100}, 10, 50);
    // The first call stands outside the lambda, so the repaint it causes is not counted.
    EXPECT_TRUE(DirtyAfter([&] { bar->SetRange({0, 100}, 10, 50); }).empty());
}

TEST_F(ScrollBarTest, ArrowsStepATenthOfAPageAndReportAnEndTheyCannotPass)
{
    // Position 0 is the end the upper arrow cannot pass, yet the range as a whole can scroll, so
    // the press is still captured and held.
    bar->SetRange({0, 100}, 0, 25);
    host->MouseDown(kUp);
    EXPECT_EQ(signals->Take(), Events{"Extra decrement"});
    EXPECT_EQ(Frame()->GetMouseCapture(), bar);
    EXPECT_EQ(bar->GetPressState(), UI::ScrollBar::DecrementArrow);
    // 200 ms end the first delay and each further 100 ms bring a repeat, so these ticks cover the
    // repeats at 300 and 400 ms.
    host->Tick(200);
    host->Tick(100);
    host->Tick(100);
    EXPECT_TRUE(signals->Take().empty()); // the repeats neither move nor signal
    host->MouseUp(kUp);
    host->MouseDown(kDown);
    // A tenth of the page of 25 is 2.5, cut to 2.
    EXPECT_EQ(signals->Take(), Events{"Scrolled 2"});
    host->MouseUp(kDown);
    EXPECT_EQ(bar->GetPressState(), UI::ScrollBar::Idle);
}

TEST_F(ScrollBarTest, ArrowsOfARangeThatCannotScrollOnlyReportAndCaptureNothing)
{
    bar->SetRange({5, 5}, 5, 20);
    host->Click(kUp);
    host->Click(kDown);
    EXPECT_EQ(signals->Take(), (Events{"Extra decrement", "Extra increment"}));
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
}

TEST_F(ScrollBarTest, APagePressRepeatsAfter300AndThenEvery100MillisecondsUntilTheThumbIsUnderThePointer)
{
    bar->SetRange({0, 1000}, 0, 100); // thumb 18 rows
    // The checks at the end need the thumb's extent. Its 18 rows start at 0, so row 150 lies below
    // it and the press pages instead of grabbing the thumb.
    const int32_t iLength = bar->GetThumbLength();
    host->MouseDown(Track(150));
    EXPECT_EQ(signals->Take(), Events{"Scrolled 100"});
    host->Tick(200); // the first delay ends without a step
    EXPECT_TRUE(signals->Take().empty());
    host->Tick(99);
    EXPECT_TRUE(signals->Take().empty());
    host->Tick(1); // 300 ms
    EXPECT_EQ(signals->Take(), Events{"Scrolled 200"});
    // The repeat takes the pointer from the window system when it fires, so no mouse event is
    // needed. That position includes the host's content origin, hence the sum. The press itself
    // stays alive while its steps are held back.
    system.SetMousePosition(Point(400, 100) + host->GetContentOrigin()); // out of the track: paused
    host->Tick(100);
    EXPECT_TRUE(signals->Take().empty());
    system.SetMousePosition(Track(150) + host->GetContentOrigin());
    // Ten ticks are more than enough. Each page moves the thumb about 18 of its 182 free rows, so
    // from 200 it takes six steps to reach 800, where the offset of about 146 puts the thumb
    // across row 150.
    for (int i = 0; i < 10; ++i)
        host->Tick(100);
    const Events events = signals->Take();
    ASSERT_FALSE(events.empty());
    // Paging stops once the thumb covers the pointer.
    EXPECT_LE(bar->GetThumbOffset(), 150);
    EXPECT_GT(bar->GetThumbOffset() + iLength, 150);
    host->MouseUp(Track(150));
    host->Tick(100);
    EXPECT_TRUE(signals->Take().empty());
}

TEST_F(ScrollBarTest, ADraggedThumbKeepsTheGrabbedPixelUnderThePointerAndClampsAtTheEnds)
{
    bar->SetRange({0, 100}, 0, 100); // thumb 100 of 200 rows: one row per position
    // Row 30 is inside the thumb at 0..99, so the pointer holds it 30 rows from its start. Moving
    // to row 70 puts the start at 70 - 30 = 40.
    host->MouseDown(Track(30));
    EXPECT_EQ(bar->GetPressState(), UI::ScrollBar::ThumbDrag);
    host->MouseMove(Track(70));
    EXPECT_EQ(bar->GetPosition(), 40);
    EXPECT_EQ(bar->GetThumbOffset(), 40);
    host->MouseMove(Track(500));
    // The second move past the end changes no position, so Scrolled 100 appears once in the list
    // below.
    host->MouseMove(Track(600));
    EXPECT_EQ(bar->GetPosition(), 100);
    host->MouseUp(Track(600));
    EXPECT_EQ(signals->Take(), (Events{"Scrolled 40", "Scrolled 100"}));
}

TEST_F(ScrollBarTest, TheWheelMovesTheThumbThreePixelsANotchThirtyWithShiftAndAThirdOfThatWithControl)
{
    struct Case
    {
        int32_t iDelta;
        uint32_t uModifiers;
        int32_t iThumbMove;
    };
    // A notch is 120, and a positive delta moves the thumb towards the start. Two notches with
    // Shift give 2 * 30 = 60, Control alone 3 / 3 = 1, and both keys 30 / 3 = 10.
    const Case cases[] = {
        {120, 0, -3},
        {-120, 0, 3},
        {240, UI::kModShift, -60},
        {120, UI::kModControl, -1},
        {120, UI::kModShift | UI::kModControl, -10},
        {60, 0, 0}, // less than a notch
    };
    for (const Case& c : cases)
    {
        // Set anew in each round, so that every case starts in the middle with room on both sides.
        // Moves are compared in thumb rows, because one row covers about five positions here (1000
        // / 190).
        bar->SetRange({0, 1000}, 500, 10); // the shortest thumb, at offset 95 of 190 free rows
        const int32_t iBefore = bar->GetThumbOffset();
        EXPECT_TRUE(Frame()->DispatchMouseToWindow(UI::Frame::kMouseWheel, bar, Point(5, 100), c.uModifiers, c.iDelta));
        EXPECT_EQ(bar->GetThumbOffset() - iBefore, c.iThumbMove) << c.iDelta << " " << c.uModifiers;
    }
}

TEST_F(ScrollBarTest, EveryMouseUpEndsThePressEvenWhenTheRangeStoppedScrolling)
{
    bar->SetRange({0, 100}, 50, 20);
    // The thumb is 33 rows long and starts near row 84, so row 190 is below it and the press
    // starts paging with its repeats.
    host->MouseDown(Track(190));
    EXPECT_EQ(Frame()->GetMouseCapture(), bar);
    // The range stops scrolling while the button is held. The release has to free the capture all
    // the same, or the bar would keep the mouse.
    bar->SetRange({5, 5}, 5, 20);
    host->MouseUp(Track(190));
    EXPECT_EQ(Frame()->GetMouseCapture(), nullptr);
    EXPECT_EQ(bar->GetPressState(), UI::ScrollBar::Idle);
    signals->Take();
    // With a range that scrolls again, a repeat that outlived the release would show up as a
    // Scrolled event at 300 ms.
    bar->SetRange({0, 100}, 50, 20);
    host->Tick(200);
    host->Tick(100);
    EXPECT_TRUE(signals->Take().empty()); // no timer left behind
}

// ---- The scroll view

class TestSplitter : public UI::Splitter
{
public:
    TestSplitter(UI::Frame* pFrame, UI::Window* pParent) : UI::Splitter(pFrame, pParent, "Splitter") {}
    // Emits the drag signal without any mouse input. The view reads iTo as the content y the
    // splitter should move to.
    void Drag(int iTo) { sigDragged(this, iTo); }
};

// The column of the panes 40, 50 and 60 high with a trailing gap of 2 in a 200 x 100 view
// whose horizontal bar is never and whose 15-wide vertical bar is always shown.
class ScrollViewTest : public HeadlessTest
{
protected:
    ScrollViewTest()
    {
        hbar = new PlainBar(Frame(), nullptr, "H");
        hbar->SetGeometry(0, 0, 100, 15);
        vbar = new PlainBar(Frame(), nullptr, "V");
        view = new UI::ScrollView(Frame(), nullptr, "View", UI::ScrollView::Column, UI::ScrollView::Never,
                                  UI::ScrollView::Always, hbar, vbar);
        view->SetGeometry(10, 10, 200, 100);
        for (const int32_t h : {40, 50, 60})
            panes.push_back(AddPane(h));
        // The vertical increment of 2 also becomes the gap below the last pane, making the content
        // 40 + 50 + 60 + 2 = 152 high. Views that set no increments have no such gap.
        view->SetScrollIncrements(0, 2);
    }
    LogWindow* AddPane(int32_t iHeight)
    {
        // The width of 10 does not last, since a column stretches its panes to the visible width.
        // Inserting at the current pane count appends.
        LogWindow* pane = Make(view, "pane" + std::to_string(panes.size()), Rect(Point(0, 0), Size(10, iHeight)));
        view->InsertPane(view->GetPaneCount(), pane);
        return pane;
    }

    PlainBar* hbar;
    PlainBar* vbar;
    UI::ScrollView* view;
    std::vector<LogWindow*> panes;
};

TEST_F(ScrollViewTest, AColumnStacksItsPanesAcrossTheVisibleWidthAndGivesTheBarItsRange)
{
    EXPECT_EQ(view->GetContentSize(), Size(185, 152));
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(view->GetPanePosition(i), Point(0, std::vector<int32_t>{0, 40, 90}[i]));
        EXPECT_EQ(panes[i]->GetWidth(), 185);
    }
    EXPECT_TRUE(vbar->IsVisible());
    EXPECT_FALSE(hbar->IsVisible());
    // The range ends at the content height less the view height, 152 - 100 = 52, and the page is
    // the view height.
    EXPECT_EQ(vbar->GetRange(), (UI::int_range{0, 52}));
    EXPECT_EQ(vbar->GetPage(), 100);
    EXPECT_EQ(vbar->GetRect(), Rect(185, 199, 0, 99));
}

TEST_F(ScrollViewTest, ScrolledTo45TheFirstPaneIsHiddenAndTheSecondSitsAtMinus5)
{
    view->SetScrollOffset(Point(0, 45));
    // Pane 0 covers content rows 0..39, wholly above offset 45, so it is hidden and not just
    // moved. The others shift by the offset: 40 - 45 = -5 and 90 - 45 = 45.
    EXPECT_FALSE(panes[0]->IsVisible());
    EXPECT_TRUE(panes[1]->IsVisible());
    EXPECT_EQ(panes[1]->GetRect().top, -5);
    EXPECT_EQ(panes[2]->GetRect().top, 45);
}

TEST_F(ScrollViewTest, TheBarDraggedToItsEndShowsTheLastRowOfTheContent)
{
    vbar->ScrollTo(52);
    EXPECT_EQ(view->GetScrollOffset(), Point(0, 52));
    EXPECT_EQ(vbar->GetPosition(), 52);
    EXPECT_EQ(panes[2]->GetRect().bottom, 97); // content row 149 of the last pane, 2 rows of gap below
    view->SetScrollOffset(Point(0, 500));
    EXPECT_EQ(view->GetScrollOffset(), Point(0, 52));
}

TEST_F(ScrollViewTest, InsertingBeyondTheEndDoesNothingAndADeletedPaneLeavesTheColumn)
{
    LogWindow* extra = Make(view, "extra", Rect(Point(0, 0), Size(10, 30)));
    // Index 5 lies beyond the count of 3 and is ignored, while index 3, equal to the count,
    // appends.
    view->InsertPane(5, extra);
    EXPECT_EQ(view->GetPaneCount(), 3u);
    view->InsertPane(3, extra);
    EXPECT_EQ(view->GetPaneCount(), 4u);
    // Deleting the window is enough to take it out of the view. panes[0] dangles from here on, so
    // the checks use later entries. The remaining heights 50, 60 and 30 start at 0, 50 and 110 and
    // make 142 with the gap.
    delete panes[0];
    EXPECT_EQ(view->GetPaneCount(), 3u);
    EXPECT_EQ(view->FindPane(panes[1]).Value(), 0u);
    EXPECT_EQ(view->GetPanePosition(0), Point(0, 0));
    EXPECT_EQ(view->GetPanePosition(2), Point(0, 110));
    view->SetContentSize(Size(999, 999)); // stacked layouts ignore it
    EXPECT_EQ(view->GetContentSize().height, 142);
}

TEST_F(ScrollViewTest, ASplitterResizesThePaneAboveItWithinItsLimits)
{
    auto* splitter = new TestSplitter(Frame(), view);
    splitter->SetGeometry(0, 0, 10, 4);
    LogWindow* above = Make(view, "above", Rect(Point(0, 0), Size(10, 30)));
    // The last two arguments are the least and the greatest height a splitter may give this pane.
    view->InsertPane(0, above, 10, 45);
    view->InsertPane(1, splitter);
    // The splitter sits at content y 30.
    splitter->Drag(50);
    EXPECT_EQ(above->GetHeight(), 45); // 30 + 20, lowered to the maximum
    // The splitter now sits at 45, so a drag to 5 asks for a height of 5. The pane stops at 10,
    // and the next one starts below the 4-row splitter at 14.
    splitter->Drag(45 - 40);
    EXPECT_EQ(above->GetHeight(), 10); // raised to the minimum
    EXPECT_EQ(view->GetPanePosition(2), Point(0, 14));

    auto* first = new TestSplitter(Frame(), view);
    view->InsertPane(0, first);
    first->Drag(80); // a splitter with nothing above it
    EXPECT_EQ(above->GetHeight(), 10);
    EXPECT_EQ(view->GetPanePosition(1), Point(0, first->GetHeight()));
}

TEST_F(ScrollViewTest, BothBarsAsNeededDecideFromEachOthersFirstAnswer)
{
    auto* h = new PlainBar(Frame(), nullptr, "H2");
    h->SetGeometry(0, 0, 100, 15);
    auto* v = new PlainBar(Frame(), nullptr, "V2");
    auto* free = new UI::ScrollView(Frame(), nullptr, "Free", UI::ScrollView::Free, UI::ScrollView::AsNeeded,
                                    UI::ScrollView::AsNeeded, h, v);
    free->SetGeometry(0, 150, 200, 100);
    // A width of 300 needs the horizontal bar at once. The height of 90 would fit into 100 rows
    // but not into the 85 that this bar leaves, so the vertical bar follows from the horizontal
    // one.
    free->SetContentSize(Size(300, 90));
    EXPECT_TRUE(h->IsVisible());
    EXPECT_TRUE(v->IsVisible()); // 100 - 15 < 90
}

TEST_F(ScrollViewTest, AWheelOverContentThatFitsGoesToTheHiddenBarAndTheOffsetStays)
{
    auto* h = new PlainBar(Frame(), nullptr, "H2");
    auto* v = new PlainBar(Frame(), nullptr, "V2");
    auto* free = new UI::ScrollView(Frame(), nullptr, "Free", UI::ScrollView::Free, UI::ScrollView::AsNeeded,
                                    UI::ScrollView::AsNeeded, h, v);
    free->SetGeometry(0, 150, 200, 100);
    free->SetContentSize(Size(50, 50));
    EXPECT_FALSE(v->IsVisible());
    // The hidden bar still takes the wheel and the event counts as handled, but content smaller
    // than the view leaves no other offset to reach.
    EXPECT_TRUE(free->OnMouseWheel(Point(10, 10), -120, 0));
    EXPECT_EQ(free->GetScrollOffset(), Point(0, 0));
    // The wheel over the column scrolls it.
    EXPECT_TRUE(view->OnMouseWheel(Point(10, 10), -120, 0));
    EXPECT_GT(view->GetScrollOffset().y, 0);
}

TEST_F(ScrollViewTest, AViewWithoutBarsLaysOutAsIfTheyWereNeverShown)
{
    // Without a bar, even Always takes no width: the pane gets the full 120. The greatest offset
    // is 80 - 50 = 30, and the wheel is reported as not handled because there is no bar to pass it
    // to.
    auto* bare = new UI::ScrollView(Frame(), nullptr, "Bare", UI::ScrollView::Column, UI::ScrollView::AsNeeded,
                                    UI::ScrollView::Always, nullptr, nullptr);
    bare->SetGeometry(0, 150, 120, 50);
    LogWindow* pane = Make(bare, "tall", Rect(Point(0, 0), Size(10, 80)));
    bare->InsertPane(0, pane);
    EXPECT_EQ(pane->GetWidth(), 120);
    bare->SetScrollOffset(Point(0, 100));
    EXPECT_EQ(bare->GetScrollOffset(), Point(0, 30));
    EXPECT_FALSE(bare->OnMouseWheel(Point(1, 1), 120, 0));
}

// What the bar factory was asked; it answers a vertical bar made inside the view, and no
// horizontal one.
struct BarRequest
{
    UI::Frame* pFrame;
    UI::ScrollView* pView;
    String strName;
    int iOrientation;
    bool operator==(const BarRequest&) const = default;
};

class BarFactoryTest : public ScrollViewTest
{
protected:
    BarFactoryTest()
    {
        // The list is static so that the factory lambda, which captures nothing, can reach it. It
        // therefore outlives a single test and has to be emptied here.
        asked.clear();
        UI::SetCustomScrollBarFactory(
            &context,
            [](UI::Frame* pFrame, UI::ScrollView* pView, const String& strName, int iOrientation) -> UI::ScrollBar* {
                asked.push_back({pFrame, pView, strName, iOrientation});
                return iOrientation == 1 ? new PlainBar(pFrame, pView, "Made") : nullptr;
            });
    }
    static inline std::vector<BarRequest> asked;
};

TEST_F(BarFactoryTest, TheViewAsksForEachBarItsCreatorDidNotPassByNameAndOrientation)
{
    EXPECT_TRUE(asked.empty()); // the fixture's view was given both
    auto* half = new UI::ScrollView(Frame(), nullptr, "Half", UI::ScrollView::Column, UI::ScrollView::Never,
                                    UI::ScrollView::Always, nullptr, new PlainBar(Frame(), nullptr));
    // A null pointer alone triggers the request: the horizontal bar is asked for although its
    // policy is Never.
    EXPECT_EQ(asked, (std::vector<BarRequest>{{Frame(), half, "Half Horizontal ScrollBar", 0}}));
    asked.clear();
    auto* bare = new UI::ScrollView(Frame(), nullptr, "Bare", UI::ScrollView::Column, UI::ScrollView::Never,
                                    UI::ScrollView::Always, nullptr, nullptr);
    EXPECT_EQ(asked, (std::vector<BarRequest>{{Frame(), bare, "Bare Horizontal ScrollBar", 0},
                                              {Frame(), bare, "Bare Vertical ScrollBar", 1}}));
    // A null answer from the factory is accepted and leaves the view without that bar.
    EXPECT_EQ(bare->GetHScrollBar(), nullptr);
    ASSERT_NE(bare->GetVScrollBar(), nullptr);
    EXPECT_EQ(bare->GetVScrollBar()->GetName(), String("Made"));
}

TEST_F(BarFactoryTest, ABarFromTheFactoryIsKeptShownAndScrollsTheView)
{
    auto* bare = new UI::ScrollView(Frame(), nullptr, "Bare", UI::ScrollView::Column, UI::ScrollView::Never,
                                    UI::ScrollView::Always, nullptr, nullptr);
    bare->SetGeometry(0, 150, 120, 50);
    LogWindow* pane = Make(bare, "tall", Rect(Point(0, 0), Size(10, 80)));
    bare->InsertPane(0, pane);
    UI::ScrollBar* bar = bare->GetVScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetParent(), bare);
    EXPECT_TRUE(bar->IsVisible());
    // The made bar takes its 15 columns from the width of 120, just as a bar passed by the creator
    // would.
    EXPECT_EQ(pane->GetWidth(), 105);
    EXPECT_EQ(bar->GetRange(), (UI::int_range{0, 30}));
    bar->ScrollTo(20);
    EXPECT_EQ(bare->GetScrollOffset(), Point(0, 20));
}

TEST_F(ScrollViewTest, EnsureVisibleScrollsTheLeastNeeded)
{
    // The pane's last row, 149, has to land on view row 99, which gives offset 50. The greatest
    // offset, 52, would also show the gap, which is not part of the pane.
    view->EnsurePaneVisible(panes[2]); // rows 90..149 below the view: its end at the view's end
    EXPECT_EQ(view->GetScrollOffset(), Point(0, 50));
    view->EnsurePaneVisible(panes[2]); // now inside: nothing moves
    EXPECT_EQ(view->GetScrollOffset(), Point(0, 50));
    view->EnsurePaneVisible(panes[1]); // rows 40..89 start above the view
    EXPECT_EQ(view->GetScrollOffset(), Point(0, 40));
    view->EnsurePaneVisible(panes[0]); // above: its start at the view's start
    EXPECT_EQ(view->GetScrollOffset(), Point(0, 0));
}
TEST_F(ScrollViewTest, ARowStacksItsPanesLeftToRightAcrossTheVisibleHeight)
{
    auto* h = new PlainBar(Frame(), nullptr, "H2");
    // The view takes a horizontal bar's thickness from its height. PlainBar starts out 232 high,
    // so the 15 has to be set here.
    h->SetGeometry(0, 0, 100, 15);
    auto* v = new PlainBar(Frame(), nullptr, "V2");
    auto* row = new UI::ScrollView(Frame(), nullptr, "Row", UI::ScrollView::Row, UI::ScrollView::AsNeeded,
                                   UI::ScrollView::Never, h, v);
    row->SetGeometry(0, 150, 100, 60);
    LogWindow* pane = nullptr;
    for (const int32_t w : {30, 50, 40})
    {
        pane = Make(row, "column" + std::to_string(w), Rect(Point(0, 0), Size(w, 10)));
        row->InsertPane(row->GetPaneCount(), pane);
    }
    // 30 + 50 + 40 = 120 columns do not fit into 100, so the bar is shown and leaves 60 - 15 = 45
    // rows for the panes. The greatest offset is 120 - 100 = 20.
    EXPECT_EQ(row->GetContentSize(), Size(120, 45));
    EXPECT_TRUE(h->IsVisible());
    EXPECT_EQ(row->GetPanePosition(2), Point(80, 0));
    EXPECT_EQ(pane->GetHeight(), 45);
    h->ScrollTo(20);
    EXPECT_EQ(row->GetScrollOffset(), Point(20, 0));
}
} // namespace
