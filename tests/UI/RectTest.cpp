/*
 * Tests the rectangle type, whose four edges are all inclusive: the width is right - left + 1, and
 * an empty rectangle has its right at left - 1. Its constructor takes left, right, top, bottom,
 * while the text form and the window system's rectangle use other orders. The cases cover set
 * operations, conversion and a text form that must survive writing and reading back.
 */
#include "UI/Rect.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// GoogleTest finds this by argument-dependent lookup when a check fails, so it must stay in Rect's
// own namespace, the global one.
static void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "{" << r.left << "," << r.right << "," << r.top << "," << r.bottom << "}";
}

namespace
{
const Rect kEmpty(0, -1, 0, -1);

struct RectPairCase
{
    Rect a, b, expected;
};

TEST(RectTest, DefaultIsTheCanonicalEmptyRectangle)
{
    EXPECT_EQ(Rect(), kEmpty);
    EXPECT_TRUE(Rect().IsEmpty());
    // 3 + 10 - 1 = 12 and 4 + 5 - 1 = 8.
    EXPECT_EQ(Rect(Point(3, 4), Size(10, 5)), Rect(3, 12, 4, 8));
}

TEST(RectTest, IntersectKeepsLeftAndTopOfAnEmptyResult)
{
    // Left and top are the larger of the two, right and bottom the smaller but no less than one
    // below left or top. For 0..9 and 20..29 that is left 20 and right 19, not 9, so a width is
    // never negative.
    const RectPairCase cases[] = {
        {{0, 9, 0, 9}, {20, 29, 0, 9}, {20, 19, 0, 9}}, {{0, 9, 0, 9}, {5, 14, 5, 14}, {5, 9, 5, 9}},
        {{0, 9, 0, 9}, kEmpty, {0, -1, 0, -1}},         {{3, 9, 4, 9}, kEmpty, {3, 2, 4, 3}},
        {{0, 9, 0, 9}, {0, 9, 30, 39}, {0, 9, 30, 29}},
    };
    for (const RectPairCase& c : cases)
    {
        const Rect r = Rect::Intersect(c.a, c.b);
        EXPECT_EQ(r, c.expected);
        EXPECT_GE(r.Width(), 0);
        EXPECT_GE(r.Height(), 0);
    }
}

TEST(RectTest, UnionIgnoresEmptyOperands)
{
    // One empty dimension is enough to be ignored, as in the second case, which has three rows but
    // no columns. When both are empty, the second operand comes back.
    const RectPairCase cases[] = {
        {kEmpty, {3, 4, 5, 6}, {3, 4, 5, 6}},
        {{3, 4, 5, 6}, {0, -1, 7, 9}, {3, 4, 5, 6}},
        {{5, 4, 0, 0}, {9, 8, 1, 1}, {9, 8, 1, 1}},
        {{0, 9, 0, 9}, {20, 29, 30, 39}, {0, 29, 0, 39}},
    };
    for (const RectPairCase& c : cases)
        EXPECT_EQ(Rect::Union(c.a, c.b), c.expected);
}

TEST(RectTest, ContainsBothEdgesInclusively)
{
    const Rect r(10, 109, 20, 69);
    EXPECT_TRUE(r.Contains({109, 69}));
    EXPECT_TRUE(r.Contains({10, 20}));
    EXPECT_FALSE(r.Contains({110, 30}));
    EXPECT_FALSE(r.Contains({50, 70}));
    EXPECT_FALSE(r.Contains({9, 30}));
}

TEST(RectTest, ConvertsToAndFromTheWindowSystemRectangle)
{
    CarbonRect native;
    native.top = 20;
    native.left = 10;
    native.bottom = 70;
    native.right = 110;
    // The window system's right and bottom are exclusive, so 110 becomes 109 on the way in and 110
    // again on the way out.
    EXPECT_EQ(Rect::FromCarbonRect(native), Rect(10, 109, 20, 69));
    EXPECT_EQ(Rect(10, 109, 20, 69).ToCarbonRect(), native);

    // The fields are listed as top, left, bottom, right.
    native = {-5, -32768, 0, 32767};
    EXPECT_EQ(Rect::FromCarbonRect(native), Rect(-32768, 32766, -5, -1));
    // Values beyond 16 bits keep their low 16 bits.
    EXPECT_EQ(Rect(0, 65535, 0, 0).ToCarbonRect().right, 0);
}

TEST(RectTest, WritesTheStoredTextForm)
{
    EXPECT_EQ(std::string(Rect(10, 109, 20, 69).ToString().GetCString()), "[(10,20)-(109,69) 100x50]");
    EXPECT_EQ(std::string(kEmpty.ToString().GetCString()), "[(0,0)-(-1,-1) 0x0]");
    EXPECT_EQ(std::string(Rect(-7, -3, -2, 4).ToString().GetCString()), "[(-7,-2)-(-3,4) 5x7]");
}

TEST(RectTest, ParseReadsBackEveryWrittenRectangle)
{
    // {5, 4, 9, 8} is empty but not canonical and must keep its corners. The widest case is
    // 2000000001 across, which still fits in 32 signed bits.
    const Rect cases[] = {kEmpty,       {10, 109, 20, 69}, {-7, -3, -2, 4},
                          {0, 0, 0, 0}, {5, 4, 9, 8},      {-1000000000, 1000000000, -5, 5}};
    for (const Rect& r : cases)
    {
        bool bOk = false;
        EXPECT_EQ(Rect::Parse(r.ToString(), &bOk), r);
        EXPECT_TRUE(bOk) << r.ToString().GetCString();
    }
}

struct ParseCase
{
    const char* pszText;
    bool bOk;
    Rect expected;
};

TEST(RectTest, ParseFollowsFormattedInputRules)
{
    // The size must agree with the corners: 109 - 10 + 1 = 100, so 99x50 is refused. Spaces may
    // precede a number but not the opening bracket, and nothing after the height is checked.
    const ParseCase cases[] = {
        {"[(10,20)-(109,69)100x50]", true, {10, 109, 20, 69}},
        {"[(10, 20)-(109, 69) 100x50]", true, {10, 109, 20, 69}},
        {"[(10,20)-(109,69) 100x50", true, {10, 109, 20, 69}},
        {"[(10,20)-(109,69) 100x50] trailing", true, {10, 109, 20, 69}},
        {"[(10,20)-(109,69) 99x50]", false, kEmpty},
        {"[(10,20)-(109,69) 100x51]", false, kEmpty},
        {" [(10,20)-(109,69) 100x50]", false, kEmpty},
        {"[(10,20)-(109,69)]", false, kEmpty},
        {"", false, kEmpty},
        {"garbage", false, kEmpty},
    };
    for (const ParseCase& c : cases)
    {
        // Starts as the opposite of the expected answer, so the check fails unless Parse writes
        // the flag.
        bool bOk = !c.bOk;
        EXPECT_EQ(Rect::Parse(c.pszText, &bOk), c.expected) << c.pszText;
        EXPECT_EQ(bOk, c.bOk) << c.pszText;
        EXPECT_EQ(Rect::Parse(c.pszText, nullptr), c.expected) << c.pszText;
    }
}
} // namespace
