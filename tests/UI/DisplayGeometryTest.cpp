/*
 * Checks how a rectangle is fitted to a list of displays. A table of cases runs through
 * ConstrainRectToDisplays, each naming the displays, the index of the main one, an input and the
 * expected result. A separate test calls LargestOverlapDisplayRect directly to pin the limit on
 * how many displays a list may hold.
 */
#include <gtest/gtest.h>

#include "UI/Native/DisplayGeometry.h"

using UI::Native::ConstrainRectToDisplays;
using UI::Native::DisplayList;
using UI::Native::LargestOverlapDisplayRect;

namespace
{
// The four-number constructor takes left, right, top, bottom, and the edges are inclusive: 0 to
// 1439 is 1440 pixels wide.
const Rect kLaptop(0, 1439, 0, 899);          // 1440 x 900, the main display
const Rect kRightScreen(1440, 3359, 0, 1079); // 1920 x 1080 to its right

struct ConstrainCase
{
    const char* pszWhat;
    DisplayList displays;
    Rect input;
    Rect expected;
};

class ConstrainRect : public ::testing::TestWithParam<ConstrainCase>
{
};
} // namespace

TEST_P(ConstrainRect, PutsTheRectangleOnTheDisplayItOverlapsMost)
{
    // The whole rectangle is compared, so a case also fails if the size changes where only the
    // position should.
    const ConstrainCase& c = GetParam();
    EXPECT_EQ(ConstrainRectToDisplays(c.displays, c.input), c.expected) << c.pszWhat;
}

// In each DisplayList the number after the rectangles is the index of the main display. The input
// 1340..1739 has 100 columns on the laptop and 300 on the right screen, so it moves to 1440;
// 1240..1639 has 200 on each, so the first listed wins and the left edge becomes 1440 - 400 =
// 1040.
INSTANTIATE_TEST_SUITE_P(
    DisplayGeometry, ConstrainRect,
    ::testing::Values(ConstrainCase{"a 2000 x 1500 rectangle becomes the display at its top-left",
                                    {{kLaptop}, 0},
                                    Rect(Point(100, 50), Size(2000, 1500)),
                                    kLaptop},
                      ConstrainCase{"30 pixels out on the right moves 30 left",
                                    {{kLaptop}, 0},
                                    Rect(Point(1040, 100), Size(430, 300)),
                                    Rect(Point(1010, 100), Size(430, 300))},
                      ConstrainCase{"out at the top-left moves right and down",
                                    {{kLaptop}, 0},
                                    Rect(Point(-20, -5), Size(200, 100)),
                                    Rect(Point(0, 0), Size(200, 100))},
                      ConstrainCase{"a rectangle inside comes back unchanged",
                                    {{kLaptop}, 0},
                                    Rect(Point(10, 10), Size(300, 200)),
                                    Rect(Point(10, 10), Size(300, 200))},
                      ConstrainCase{"an empty rectangle comes back unchanged", {{kLaptop}, 0}, Rect(), Rect()},
                      ConstrainCase{"across two displays it goes to the larger overlap",
                                    {{kLaptop, kRightScreen}, 0},
                                    Rect(Point(1340, 100), Size(400, 300)),
                                    Rect(Point(1440, 100), Size(400, 300))},
                      ConstrainCase{"on equal overlaps the display listed first wins",
                                    {{kLaptop, kRightScreen}, 0},
                                    Rect(Point(1240, 100), Size(400, 300)),
                                    Rect(Point(1040, 100), Size(400, 300))},
                      ConstrainCase{"on no display it goes to the main display",
                                    {{kRightScreen, kLaptop}, 1},
                                    Rect(Point(5000, 3000), Size(400, 300)),
                                    Rect(Point(1040, 600), Size(400, 300))},
                      ConstrainCase{"without displays nothing changes",
                                    {{}, 0},
                                    Rect(Point(5000, 3000), Size(400, 300)),
                                    Rect(Point(5000, 3000), Size(400, 300))}));

TEST(DisplayGeometry, MoreThanAThousandDisplaysCountAsAFailedQuery)
{
    // The rectangle at 5000, 3000 touches no display, so kLaptop can only come from the fallback
    // to the main display. At 1001 entries even that is skipped and the input returns; 1000 is the
    // largest list still used.
    DisplayList many;
    many.displays.assign(1001, kLaptop);
    const Rect r(Point(5000, 3000), Size(400, 300));
    EXPECT_EQ(LargestOverlapDisplayRect(many, r), r);
    many.displays.resize(1000);
    EXPECT_EQ(LargestOverlapDisplayRect(many, r), kLaptop);
}
