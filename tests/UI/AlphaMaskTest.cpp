/*
 * Draws shapes into small alpha masks and checks the coverage they leave, from 0 for an untouched
 * pixel to 255 for a full one. Results are read pixel by pixel, at a point given by angle and
 * radius, or as a sum over the mask that stands for the drawn area. Two tests turn a mask into an
 * image, where coverage becomes inverted transparency in the top byte. Each test builds its own
 * masks, so the tests share no state and can run in any order.
 */
#include "UI/AlphaMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using UI::AlphaMask;

constexpr float kPi = std::numbers::pi_v<float>;

SharedPtr<String> Name()
{
    return SharedPtr<String>(new String("Knob Arc"));
}

// A full pixel adds 255, so an area of n full pixels gives n * 255, and partly covered pixels add
// their share.
uint64_t TotalCoverage(const AlphaMask& mask)
{
    uint64_t uTotal = 0;
    for (int32_t y = 0; y < mask.GetSize().height; ++y)
        for (int32_t x = 0; x < mask.GetSize().width; ++x)
            uTotal += mask.GetCoverage(x, y);
    return uTotal;
}

// Coverage at the angle (counterclockwise on screen, y down) and radius around (cx, cy).
uint8_t CoverageAt(const AlphaMask& mask, float cx, float cy, float fRadius, float fAngle)
{
    // Floor, unlike a plain cast, also rounds negative positions down to their pixel. With centre
    // 20, radius 12 and angle pi/4 the offset is 8.49, which gives pixel (28, 11); y is subtracted
    // because rows grow downwards.
    return mask.GetCoverage(int32_t(std::floor(cx + fRadius * std::cos(fAngle))),
                            int32_t(std::floor(cy - fRadius * std::sin(fAngle))));
}

TEST(AlphaMaskTest, NewMaskGivesAnInvisibleImage)
{
    const AlphaMask mask(Name(), Size(5, 3));
    EXPECT_EQ(mask.GetSize(), Size(5, 3));
    // The top byte of the colour passed in (0xAB) is dropped. The image's top byte is 255 minus
    // the coverage, so an untouched mask gives 0xFF.
    const UI::Image image = mask.ToImage(0xAB123456);
    ASSERT_EQ(image.GetSize(), Size(5, 3));
    EXPECT_TRUE(image->hasTransparency);
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_EQ(image->Data()[i], 0xFF123456u);
}

TEST(AlphaMaskTest, ImageTransparencyFollowsCoverage)
{
    AlphaMask mask(Name(), Size(4, 4));
    mask.FillRect(1, 1, 2, 2);
    const UI::Image image = mask.ToImage(0x00FF00);
    EXPECT_EQ(image->Row(1)[1], 0x0000FF00u);
    EXPECT_EQ(image->Row(0)[0], 0xFF00FF00u);
}

TEST(AlphaMaskTest, ArcRunsCounterclockwiseFromTheFirstAngle)
{
    const float cx = 20.0f, cy = 20.0f, r = 12.0f;
    AlphaMask quarter(Name(), Size(40, 40));
    // Zero to pi/2 is the upper right quarter. The probes after it look at its middle, at the
    // quarters on both sides and at the centre, which a stroke must leave empty.
    quarter.DrawArc(cx, cy, 2.0f, r, 0.0f, kPi / 2);
    EXPECT_EQ(CoverageAt(quarter, cx, cy, r, kPi / 4), 255);
    EXPECT_EQ(CoverageAt(quarter, cx, cy, r, 3 * kPi / 4), 0);
    EXPECT_EQ(CoverageAt(quarter, cx, cy, r, -kPi / 4), 0);
    EXPECT_EQ(quarter.GetCoverage(20, 20), 0);

    AlphaMask rest(Name(), Size(40, 40));
    // The end angle is below the start, so the arc runs on through pi and 3 * pi/2 to the full
    // turn: the three quarters the first arc left out.
    rest.DrawArc(cx, cy, 2.0f, r, kPi / 2, 0.0f);
    EXPECT_EQ(CoverageAt(rest, cx, cy, r, kPi / 4), 0);
    for (float fAngle : {3 * kPi / 4, 5 * kPi / 4, 7 * kPi / 4})
        EXPECT_EQ(CoverageAt(rest, cx, cy, r, fAngle), 255) << fAngle;

    AlphaMask pie(Name(), Size(40, 40));
    pie.FillPie(cx, cy, r, 0.0f, kPi / 2);
    // Half the radius lies well inside a filled pie, where a stroked arc would leave nothing.
    EXPECT_EQ(CoverageAt(pie, cx, cy, r / 2, kPi / 4), 255);
    EXPECT_EQ(CoverageAt(pie, cx, cy, r / 2, 3 * kPi / 4), 0);
    EXPECT_EQ(CoverageAt(pie, cx, cy, r / 2, -kPi / 4), 0);
}

TEST(AlphaMaskTest, DrawingAgainAddsCoverageButNeverBeyondFull)
{
    AlphaMask once(Name(), Size(30, 30));
    // The fractional centre makes the arc cut through pixels, which gives the partial coverage
    // this test needs.
    once.DrawArc(15.3f, 14.7f, 1.5f, 9.0f, 0.3f, 2.5f);
    AlphaMask twice(Name(), Size(30, 30));
    twice.DrawArc(15.3f, 14.7f, 1.5f, 9.0f, 0.3f, 2.5f);
    twice.DrawArc(15.3f, 14.7f, 1.5f, 9.0f, 0.3f, 2.5f);
    int iPartial = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x)
        {
            const uint8_t a = once.GetCoverage(x, y), b = twice.GetCoverage(x, y);
            if (a == 255 || a == 0)
                EXPECT_EQ(b, a);
            else
            {
                EXPECT_GT(b, a);
                ++iPartial;
            }
        }
    // Without any partial pixel the loop would never have tested that coverage adds up.
    EXPECT_GT(iPartial, 0);
}

TEST(AlphaMaskTest, PolylineNeedsTwoPointsAndDashesThreeOnTwoOff)
{
    const float xs[] = {0.0f, 20.0f}, ys[] = {5.0f, 5.0f};
    AlphaMask single(Name(), Size(20, 10));
    // The arrays hold two points, but the count of 1 passes only the first, so there is no segment
    // to stroke.
    single.DrawPolygon(xs, ys, 1, 2.0f, false);
    EXPECT_EQ(TotalCoverage(single), 0u);

    AlphaMask solid(Name(), Size(20, 10));
    solid.DrawPolygon(xs, ys, 2, 2.0f, false);
    AlphaMask dashed(Name(), Size(20, 10));
    // A stroke 2 wide along y = 5 fills rows 4 and 5 and leaves row 3 empty. Dashes repeat every 5
    // pixels: columns 0 to 2 are drawn, 3 and 4 are not, and 5 starts the next dash.
    dashed.DrawPolygon(xs, ys, 2, 2.0f, true);
    for (int32_t x = 0; x < 20; ++x)
    {
        EXPECT_EQ(solid.GetCoverage(x, 4), 255);
        EXPECT_EQ(dashed.GetCoverage(x, 4), x % 5 < 3 ? 255 : 0) << x;
        EXPECT_EQ(dashed.GetCoverage(x, 3), 0);
    }
}

TEST(AlphaMaskTest, SegmentIsStrokedWithButtEnds)
{
    AlphaMask mask(Name(), Size(12, 12));
    // From x = 2 to 9 the stroke covers columns 2 to 8 in rows 5 and 6, which is 14 pixels. Caps
    // reaching past the end points would touch columns 1 and 9.
    mask.DrawLine(2.0f, 6.0f, 9.0f, 6.0f, 2.0f);
    EXPECT_EQ(mask.GetCoverage(2, 5), 255);
    EXPECT_EQ(mask.GetCoverage(8, 6), 255);
    EXPECT_EQ(mask.GetCoverage(1, 5), 0);
    EXPECT_EQ(mask.GetCoverage(9, 5), 0);
    EXPECT_EQ(TotalCoverage(mask), 14u * 255u);
}

TEST(AlphaMaskTest, FillRectTakesCornersInEitherOrderAndClips)
{
    AlphaMask a(Name(), Size(6, 6)), b(Name(), Size(6, 6));
    // Both corners are included: columns 1 to 3 and rows 2 to 4 make 9 pixels.
    a.FillRect(1, 2, 3, 4);
    b.FillRect(3, 4, 1, 2);
    EXPECT_EQ(TotalCoverage(a), 9u * 255u);
    EXPECT_EQ(TotalCoverage(b), TotalCoverage(a));
    EXPECT_EQ(a.GetCoverage(3, 4), 255);

    AlphaMask c(Name(), Size(6, 6));
    // Clipping leaves columns 0 to 2 and rows 4 to 5.
    c.FillRect(-10, 4, 2, 100);
    EXPECT_EQ(TotalCoverage(c), 3u * 2u * 255u);
}

TEST(AlphaMaskTest, SmallFilledCirclesArePolygons)
{
    AlphaMask diamond(Name(), Size(10, 10));
    // With radius 2 the outline has four corners, and its area is 2 * 2 * 2 = 8. Its slanted edge
    // halves pixel (6, 5) and only touches the corner of (6, 6).
    diamond.FillCircle(5.0f, 5.0f, 2.0f);
    EXPECT_EQ(diamond.GetCoverage(5, 5), 255);
    EXPECT_EQ(diamond.GetCoverage(4, 4), 255);
    EXPECT_EQ(diamond.GetCoverage(6, 6), 0);
    EXPECT_NEAR(diamond.GetCoverage(6, 5), 128, 2);
    // The diamond's area is 8 pixels.
    EXPECT_NEAR(double(TotalCoverage(diamond)), 8.0 * 255.0, 8.0);

    AlphaMask dot(Name(), Size(10, 10));
    dot.FillCircle(5.0f, 5.0f, 0.0f);
    EXPECT_EQ(TotalCoverage(dot), 0u);
}

TEST(AlphaMaskTest, CircleOutlineLeavesTheCentreEmpty)
{
    AlphaMask mask(Name(), Size(30, 30));
    mask.DrawCircle(15.0f, 15.0f, 2.0f, 10.0f);
    EXPECT_EQ(mask.GetCoverage(15, 15), 0);
    EXPECT_EQ(mask.GetCoverage(24, 14), 255);
    // A ring of radius 10 and width 2 covers about 126 pixels. Three quarters of it would be about
    // 94, so the bound catches a large gap.
    EXPECT_GT(TotalCoverage(mask), 100u * 255u);
}

TEST(AlphaMaskTest, ShapesOutsideTheMaskAreClipped)
{
    AlphaMask mask(Name(), Size(8, 8));
    mask.FillCircle(-50.0f, -50.0f, 20.0f);
    // Only the part over the mask counts: 8 columns in rows 3 and 4. The circle before it lies
    // wholly outside and adds nothing.
    mask.DrawLine(-10.0f, 4.0f, 100.0f, 4.0f, 2.0f);
    EXPECT_EQ(TotalCoverage(mask), 16u * 255u);

    // Drawing into a mask without pixels must be harmless and still convert to an empty image.
    AlphaMask empty(Name(), Size(0, 0));
    empty.DrawArc(0.0f, 0.0f, 2.0f, 5.0f, 0.0f, 1.0f);
    EXPECT_EQ(empty.ToImage(0).GetSize(), Size(0, 0));
}
} // namespace
