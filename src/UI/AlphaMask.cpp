/*
 * Rasterises vector shapes into a byte-per-pixel coverage mask using Anti-Grain Geometry. Drawing
 * methods build a path, usually wrap it in a stroke, and pass it through a rasterizer to the
 * renderer in Record, which blends it into the coverage bytes. FillRect bypasses that route and
 * writes the bytes directly. GetCoverage and ToImage read the same bytes, so they can be called
 * between drawing steps and see the shapes drawn so far.
 */
#include "UI/AlphaMask.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <agg_arc.h>
#include <agg_basics.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

namespace UI
{
namespace
{
using PixelFormat = agg::pixfmt_gray8;
using BaseRenderer = agg::renderer_base<PixelFormat>;
using SolidRenderer = agg::renderer_scanline_aa_solid<BaseRenderer>;

// A filled circle has at most this many corners; larger circles are far beyond any mask.
constexpr int64_t kMaxCirclePoints = 1 << 16;
} // namespace

// The coverage bytes and the renderers bound to them.
struct AlphaMask::Record
{
    int32_t width;
    int32_t height;
    // Members are initialised in declaration order, and each one from here on refers to the one
    // before it. Reordering them would bind a renderer to an unconstructed object, and resizing
    // this vector would leave buffer with a stale pointer.
    std::vector<agg::int8u> coverage;
    agg::rendering_buffer buffer;
    PixelFormat pixels;
    BaseRenderer base;
    SolidRenderer solid;

    // The stride equals the width, so pixel (x, y) lies at y * width + x, the index GetCoverage
    // and FillRect use.
    Record(int32_t iWidth, int32_t iHeight)
        : width(iWidth)
        , height(iHeight)
        , coverage(size_t(iWidth) * size_t(iHeight), 0)
        , buffer(coverage.data(), unsigned(iWidth), unsigned(iHeight), iWidth)
        , pixels(buffer)
        , base(pixels)
        , solid(base)
    {
        // The clip box is inclusive, hence the last column and row; shapes may extend past the
        // mask and are cut here.
        base.clip_box(0, 0, iWidth - 1, iHeight - 1);
    }

    // Rasterises the vertices of source with antialiasing and adds full coverage by the cover.
    template <typename VertexSource>
    void Render(VertexSource& source)
    {
        agg::rasterizer_scanline_aa<> rasterizer;
        rasterizer.gamma(agg::gamma_none());
        // Non-zero winding keeps areas filled where a stroke overlaps itself; an even-odd rule
        // would leave holes there.
        rasterizer.filling_rule(agg::fill_non_zero);
        rasterizer.add_path(source);
        RenderScanlines(rasterizer);
    }

    void RenderScanlines(agg::rasterizer_scanline_aa<>& rasterizer)
    {
        // An empty mask has no bytes to draw into.
        if (width == 0 || height == 0)
            return;
        agg::scanline_u8 scanline;
        // Value 255 at full opacity moves a byte toward 255 in proportion to the cover, so drawing
        // never lowers it. Two half-covered passes leave about three quarters, not full coverage.
        solid.color(agg::gray8(255, 255));
        agg::render_scanlines(rasterizer, scanline, solid);
    }
};

// Negative extents are raised to 0 before Record multiplies them as size_t, where -1 would become
// an enormous count.
AlphaMask::AlphaMask(const SharedPtr<String>& name, const Size& size)
    : m_name(name)
    , m_pMask(std::make_unique<Record>(std::max(size.width, 0), std::max(size.height, 0)))
{
}

// Defined here because unique_ptr needs the complete Record to delete it, and the header only
// declares that type.
AlphaMask::~AlphaMask() = default;

Size AlphaMask::GetSize() const noexcept
{
    return {m_pMask->width, m_pMask->height};
}

uint8_t AlphaMask::GetCoverage(int32_t x, int32_t y) const noexcept
{
    if (x < 0 || y < 0 || x >= m_pMask->width || y >= m_pMask->height)
        return 0;
    return m_pMask->coverage[size_t(y) * size_t(m_pMask->width) + size_t(x)];
}

Image AlphaMask::ToImage(Color colour) const
{
    Image image = Image::Create(GetSize());
    image->hasTransparency = true;
    // The colour's own top byte is dropped to make room for the transparency. Coverage 64 with
    // colour 0xFF8000 gives 255 - 64 = 191, so the pixel is 0xBFFF8000.
    const uint32_t uColour = colour & 0x00FFFFFFu;
    const size_t uCount = m_pMask->coverage.size();
    uint32_t* pPixels = image->Data();
    for (size_t i = 0; i < uCount; ++i)
        pPixels[i] = (uint32_t(255 - m_pMask->coverage[i]) << 24) | uColour;
    return image;
}

void AlphaMask::DrawArc(float x, float y, float fWidth, float fRadius, float fAngle1, float fAngle2)
{
    // With y pointing down, negated angles walked in decreasing order run counterclockwise on the
    // screen. From 0 to pi/2 the arc goes from 0 to -pi/2, through the upper right. When angle2 is
    // smaller, AGG adds a full turn to the start, which gives the long way round.
    agg::arc arc{double(x), double(y), double(fRadius), double(fRadius), -double(fAngle1), -double(fAngle2), false};
    arc.approximation_scale(1.0);
    agg::conv_stroke<agg::arc> stroke(arc);
    stroke.width(double(fWidth));
    m_pMask->Render(stroke);
}

void AlphaMask::DrawPolygon(const float* pXs, const float* pYs, uint32_t uCount, float fWidth, bool bDashed)
{
    // The first point is read unconditionally below, so an empty list must stop here.
    if (!pXs || !pYs || uCount == 0)
        return;
    agg::path_storage path;
    path.move_to(double(pXs[0]), double(pYs[0]));
    for (uint32_t i = 1; i < uCount; ++i)
        path.line_to(double(pXs[i]), double(pYs[i]));
    if (bDashed)
    {
        // The stages pull vertices from one another only while Render runs, so path and dash must
        // outlive that call. Along a line of length 10 the dashes cover 0 to 3 and 5 to 8.
        agg::conv_dash<agg::path_storage> dash(path);
        dash.add_dash(3.0, 2.0);
        dash.dash_start(0.0);
        agg::conv_stroke<agg::conv_dash<agg::path_storage>> stroke(dash);
        stroke.width(double(fWidth));
        stroke.line_join(agg::miter_join_round);
        m_pMask->Render(stroke);
        return;
    }
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(double(fWidth));
    // Corners too sharp for the miter limit get a round join in place of a long spike.
    stroke.line_join(agg::miter_join_round);
    m_pMask->Render(stroke);
}

void AlphaMask::DrawLine(float x1, float y1, float x2, float y2, float fWidth)
{
    agg::path_storage path;
    path.move_to(double(x1), double(y1));
    path.line_to(double(x2), double(y2));
    // Ends that coincide leave a single vertex, and the stroke then produces nothing.
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(double(fWidth));
    m_pMask->Render(stroke);
}

void AlphaMask::DrawCircle(float x, float y, float fWidth, float fRadius)
{
    // The rounded radius is the number of corners, so 40.3 gives 40. Clamping in double keeps a
    // negative radius from wrapping when cast to unsigned; a count of 0 lets AGG choose its own.
    const double dSteps = std::clamp(std::round(double(fRadius)), 0.0, double(kMaxCirclePoints));
    agg::ellipse ellipse{double(x), double(y), double(fRadius), double(fRadius), unsigned(dSteps)};
    agg::conv_stroke<agg::ellipse> stroke(ellipse);
    stroke.width(double(fWidth));
    m_pMask->Render(stroke);
}

void AlphaMask::FillCircle(float x, float y, float fRadius)
{
    const double dRadius = double(fRadius);
    // Two corners per unit of radius, rounded up: 10.2 gives 22.
    int64_t n = 2 * int64_t(std::clamp(std::ceil(dRadius), 0.0, double(kMaxCirclePoints)));
    if (n == 0)
    {
        // A radius of zero or less arrives here. For -4, acos(4 / 4.125) is about 0.247, which
        // gives 12 corners; the negative sign only moves each corner to the opposite side. Zero
        // gives two coincident points and no area.
        const double dAbs = std::fabs(dRadius);
        n = int64_t(2.0 * agg::pi / (2.0 * std::acos(dAbs / (dAbs + 0.125))));
    }
    // The doubling above can reach twice the limit, so the count is capped again.
    n = std::min(n, kMaxCirclePoints);
    agg::rasterizer_scanline_aa<> rasterizer;
    rasterizer.gamma(agg::gamma_none());
    rasterizer.filling_rule(agg::fill_non_zero);
    for (int64_t i = 0; i < n; ++i)
    {
        // Each angle is computed from i, so rounding errors do not build up around the circle.
        const double dAngle = 2.0 * agg::pi * double(i) / double(n);
        const double px = double(x) + dRadius * std::cos(dAngle);
        const double py = double(y) + dRadius * std::sin(dAngle);
        if (i == 0)
            rasterizer.move_to_d(px, py);
        else
            rasterizer.line_to_d(px, py);
    }
    rasterizer.close_polygon();
    m_pMask->RenderScanlines(rasterizer);
}

void AlphaMask::FillPie(float x, float y, float fRadius, float fAngle1, float fAngle2, std::optional<float> apexX,
                        std::optional<float> apexY)
{
    constexpr float kTwoPi = 6.2831855f;
    // Mirrored angles are swapped so that this arc can run in increasing order and still cover the
    // sector DrawArc outlines. From 0 to pi/2 it runs from 3pi/2 to 2pi, the upper right quarter.
    agg::arc arc{
        double(x), double(y), double(fRadius), double(fRadius), double(kTwoPi - fAngle2), double(kTwoPi - fAngle1),
        true};
    agg::rasterizer_scanline_aa<> rasterizer;
    rasterizer.gamma(agg::gamma_none());
    rasterizer.filling_rule(agg::fill_non_zero);
    // The arc leaves its contour open, so the next line joins its end to the apex and
    // close_polygon returns to its start.
    rasterizer.add_path(arc);
    if (apexX && apexY)
        rasterizer.line_to_d(double(*apexX), double(*apexY));
    else
        rasterizer.line_to_d(double(x), double(y));
    rasterizer.close_polygon();
    m_pMask->RenderScanlines(rasterizer);
}

void AlphaMask::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept
{
    const int32_t iLeft = std::max(std::min(x1, x2), 0);
    // Both edges are inclusive: in a mask 10 wide, x1 = 12 and x2 = 3 cover columns 3 to 9.
    const int32_t iRight = std::min(std::max(x1, x2), m_pMask->width - 1);
    const int32_t iTop = std::max(std::min(y1, y2), 0);
    const int32_t iBottom = std::min(std::max(y1, y2), m_pMask->height - 1);
    for (int32_t yy = iTop; yy <= iBottom; ++yy)
    {
        agg::int8u* pRow = m_pMask->coverage.data() + size_t(yy) * size_t(m_pMask->width);
        // The end pointer is exclusive, hence the + 1. Writing 255 outright keeps the rule that
        // drawing never lowers coverage.
        std::fill(pRow + iLeft, pRow + iRight + 1, agg::int8u(255));
    }
}
} // namespace UI
