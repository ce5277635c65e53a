/*
 * Turns vector shapes and text into 8-bit RGBA pixels. A Path becomes an AGG path, widened first
 * when it is stroked, and is rasterised into a coverage mask the size of the canvas; each covered
 * pixel then takes its colour from the Paint and is blended in. Text uses no mask: FreeType
 * renders one glyph at a time and its coverage goes straight to the same blending step. Once a
 * canvas is built, Copy is the one operation that overwrites pixels instead of blending. The text
 * size is state of the FreeType face, so it is set before glyphs are loaded.
 */
#include "Canvas.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace SkinGen
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

uint8_t Channel(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// The commands carry over one to one; the coordinates of a close are ignored.
agg::path_storage ToAgg(const Path& path)
{
    agg::path_storage storage;
    for (const Path::Vertex& v : path.Vertices())
    {
        if (v.command == 0)
            storage.move_to(v.x, v.y);
        else if (v.command == 1)
            storage.line_to(v.x, v.y);
        else
            storage.close_polygon();
    }
    return storage;
}

// Source is an AGG vertex source: a path, or a stroke around one. The size must be the canvas's
// own, because Cover finds mask bytes by the canvas's width.
template <class Source>
Coverage Rasterise(Source& source, int iWidth, int iHeight)
{
    Coverage coverage;
    coverage.mask.assign(static_cast<size_t>(iWidth) * static_cast<size_t>(iHeight), 0);
    // The buffer only refers to the mask, so AGG draws directly into the vector; the stride equals
    // the width as rows have no padding.
    agg::rendering_buffer buffer(coverage.mask.data(), static_cast<unsigned>(iWidth), static_cast<unsigned>(iHeight),
                                 iWidth);
    agg::pixfmt_gray8 format(buffer);
    agg::renderer_base<agg::pixfmt_gray8> renderer(format);
    agg::rasterizer_scanline_aa<> rasteriser;
    agg::scanline_u8 scanline;
    rasteriser.add_path(source);
    // Full white over a zeroed mask leaves the antialiasing coverage itself in each byte.
    agg::render_scanlines_aa_solid(rasteriser, scanline, renderer, agg::gray8(255));
    // The rasteriser's cells bound every pixel the shape covers (none: an empty box).
    coverage.x0 = std::max(rasteriser.min_x(), 0);
    coverage.y0 = std::max(rasteriser.min_y(), 0);
    // max_x is the last cell, so + 1 makes the bound exclusive: cells 3 to 9 on a canvas 8 wide
    // give x1 = 8.
    coverage.x1 = std::min(rasteriser.max_x() + 1, iWidth);
    coverage.y1 = std::min(rasteriser.max_y() + 1, iHeight);
    return coverage;
}

FT_Face FaceOf(const Font& font)
{
    return static_cast<FT_Face>(font.Face());
}

// The code points of a UTF-8 text; a stray byte stands for itself.
std::vector<uint32_t> CodePoints(const std::string& strText)
{
    std::vector<uint32_t> points;
    for (size_t i = 0; i < strText.size();)
    {
        const auto b = static_cast<unsigned char>(strText[i]);
        const int iExtra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // Keeps the payload bits of the lead byte. For E2 82 AC, iExtra is 2 and the mask 0x0F, so
        // u goes 0x02, 0x82, 0x20AC.
        uint32_t u = iExtra == 0 ? b : (b & (0x3F >> iExtra));
        size_t j = 1;
        // Stops at the end of the text, so a sequence cut short there is not read past; j ends as
        // the number of bytes used.
        for (; j <= static_cast<size_t>(iExtra) && i + j < strText.size(); ++j)
            u = (u << 6) | (static_cast<unsigned char>(strText[i + j]) & 0x3F);
        points.push_back(u);
        i += j;
    }
    return points;
}

// FreeType counts in 1/64 point, and at 72 dpi a point is a pixel: 12.5 pixels become 800. The
// size stays on the face until the next call.
void SetSize(const Font& font, double fPixels)
{
    FT_Set_Char_Size(FaceOf(font), 0, static_cast<FT_F26Dot6>(std::lround(fPixels * 64.0)), 72, 72);
}
} // namespace

RGBA Mix(RGBA a, RGBA b, double t)
{
    return {Channel(a.r + (b.r - a.r) * t), Channel(a.g + (b.g - a.g) * t), Channel(a.b + (b.b - a.b) * t),
            Channel(a.a + (b.a - a.a) * t)};
}

Paint Solid(RGBA colour)
{
    return [colour](double, double) { return colour; };
}

// Rows beyond either end keep that end's colour. y0 and y1 must differ, as their distance is the
// divisor. From 0 to 10, row 2 is sampled at 2.5 and mixes a quarter of bottom.
Paint VerticalGradient(double y0, RGBA top, double y1, RGBA bottom)
{
    return [=](double, double y) { return Mix(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0, 1.0)); };
}

Paint RadialGradient(double cx, double cy, double radius, RGBA inner, RGBA outer)
{
    return [=](double x, double y) {
        return Mix(inner, outer, std::clamp(std::hypot(x - cx, y - cy) / radius, 0.0, 1.0));
    };
}

Path& Path::MoveTo(double x, double y)
{
    m_vertices.push_back({x, y, 0});
    return *this;
}

Path& Path::LineTo(double x, double y)
{
    m_vertices.push_back({x, y, 1});
    return *this;
}

Path& Path::Close()
{
    m_vertices.push_back({0, 0, 2});
    return *this;
}

// Runs counter-clockwise on the screen from the right side: top right, top left, bottom left,
// bottom right. The straight sides are the lines joining one corner's last point to the next one's
// first.
Path Path::RoundRect(double x, double y, double w, double h, double r)
{
    Path path;
    // Keeps opposite corners from overlapping: 20 by 10 with r = 8 uses 5.
    r = std::min({r, w / 2, h / 2});
    const int kSteps = 8;
    const double corners[4][3] = {
        {x + w - r, y + r, 0.0}, {x + r, y + r, 0.5 * kPi}, {x + r, y + h - r, kPi}, {x + w - r, y + h - r, 1.5 * kPi}};
    bool bFirst = true;
    for (const auto& corner : corners)
    {
        for (int i = 0; i <= kSteps; ++i)
        {
            const double a = corner[2] + 0.5 * kPi * i / kSteps;
            const double px = corner[0] + r * std::cos(a);
            const double py = corner[1] - r * std::sin(a);
            if (bFirst)
                path.MoveTo(px, py);
            else
                path.LineTo(px, py);
            bFirst = false;
        }
    }
    return path.Close();
}

Path Path::Arc(double cx, double cy, double r, double a1, double a2)
{
    Path path;
    // About one segment per pixel of arc length, at least 8: a full circle of radius 11 is 69.1
    // long and gets 70. fabs lets a2 be below a1, which runs the arc clockwise.
    const int iSteps = std::max(8, static_cast<int>(std::ceil(std::fabs(a2 - a1) * r)));
    for (int i = 0; i <= iSteps; ++i)
    {
        const double a = a1 + (a2 - a1) * i / iSteps;
        if (i == 0)
            path.MoveTo(cx + r * std::cos(a), cy - r * std::sin(a));
        else
            path.LineTo(cx + r * std::cos(a), cy - r * std::sin(a));
    }
    return path;
}

Path Path::Circle(double cx, double cy, double r)
{
    return Arc(cx, cy, r, 0.0, 2.0 * kPi).Close();
}

Path Path::Polygon(std::initializer_list<double> xy)
{
    Path path;
    const double* p = xy.begin();
    // Takes the values in pairs; an odd last value is ignored.
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
    {
        if (i == 0)
            path.MoveTo(p[i], p[i + 1]);
        else
            path.LineTo(p[i], p[i + 1]);
    }
    return path.Close();
}

Font::Font(const std::string& strFile)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("cannot start FreeType");
    if (FT_New_Face(library, strFile.c_str(), 0, &face) != 0)
    {
        // A constructor that throws gets no destructor call, so the library must be released here.
        FT_Done_FreeType(library);
        throw std::runtime_error("cannot open the font " + strFile);
    }
    m_pLibrary = library;
    m_pFace = face;
}

Font::~Font()
{
    // The face goes first, since closing the library also destroys the faces it still holds.
    FT_Done_Face(static_cast<FT_Face>(m_pFace));
    FT_Done_FreeType(static_cast<FT_Library>(m_pLibrary));
}

Canvas::Canvas(int iWidth, int iHeight, RGBA fill)
    : m_iWidth(iWidth)
    , m_iHeight(iHeight)
    , m_pixels(static_cast<size_t>(iWidth) * static_cast<size_t>(iHeight) * 4)
{
    for (size_t i = 0; i < m_pixels.size(); i += 4)
    {
        m_pixels[i] = fill.r;
        m_pixels[i + 1] = fill.g;
        m_pixels[i + 2] = fill.b;
        m_pixels[i + 3] = fill.a;
    }
}

// Does no range check; x and y must lie inside the canvas.
RGBA Canvas::At(int x, int y) const
{
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x)) * 4;
    return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2], m_pixels[i + 3]};
}

// Pixels off the canvas are skipped, so shapes, text and Draw may hang over its edges. An opaque
// colour at cover 0.5 averages with an opaque pixel; over a transparent one it keeps its own
// colour and gets alpha 128.
void Canvas::BlendPixel(int x, int y, RGBA colour, double fCover)
{
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight || fCover <= 0.0)
        return;
    uint8_t* p = &m_pixels[(static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x)) * 4];
    // Source over, non-premultiplied.
    const double sa = colour.a / 255.0 * std::min(fCover, 1.0);
    const double da = p[3] / 255.0;
    const double oa = sa + da * (1.0 - sa);
    // Both sides are transparent here, and the division below would be by zero.
    if (oa <= 0.0)
        return;
    const double src[3] = {static_cast<double>(colour.r), static_cast<double>(colour.g), static_cast<double>(colour.b)};
    for (int c = 0; c < 3; ++c)
        p[c] = Channel((src[c] * sa + p[c] * da * (1.0 - sa)) / oa);
    p[3] = Channel(oa * 255.0);
}

void Canvas::Cover(const Coverage& coverage, const Paint& paint)
{
    for (int y = coverage.y0; y < coverage.y1; ++y)
        for (int x = coverage.x0; x < coverage.x1; ++x)
        {
            const uint8_t uCover =
                coverage.mask[static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x)];
            if (uCover != 0)
                BlendPixel(x, y, paint(x + 0.5, y + 0.5), uCover / 255.0);
        }
}

void Canvas::Fill(const Path& path, const Paint& paint)
{
    agg::path_storage storage = ToAgg(path);
    Cover(Rasterise(storage, m_iWidth, m_iHeight), paint);
}

void Canvas::Stroke(const Path& path, double fWidth, const Paint& paint)
{
    agg::path_storage storage = ToAgg(path);
    // The stroke reads its points from storage while it is rasterised, so storage must outlive it.
    agg::conv_stroke<agg::path_storage> stroke(storage);
    stroke.width(fWidth);
    stroke.line_cap(agg::round_cap);
    stroke.line_join(agg::round_join);
    Cover(Rasterise(stroke, m_iWidth, m_iHeight), paint);
}

void Canvas::FillRect(double x, double y, double w, double h, const Paint& paint)
{
    Fill(Path::Polygon({x, y, x + w, y, x + w, y + h, x, y + h}), paint);
}

// Loads with the same hinting target and rounds each advance as Text does, so that centring
// matches what is drawn. Spacing is left out after the last letter: three advances of 7 with
// spacing 1 give 23.
double Canvas::TextWidth(const Font& font, double fPixels, const std::string& strText, double fSpacing)
{
    SetSize(font, fPixels);
    double fWidth = 0.0;
    const std::vector<uint32_t> points = CodePoints(strText);
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (FT_Load_Char(FaceOf(font), points[i], FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0)
            continue;
        fWidth += std::round(FaceOf(font)->glyph->advance.x / 64.0) + (i + 1 < points.size() ? fSpacing : 0.0);
    }
    return fWidth;
}

void Canvas::Text(const Font& font, double fPixels, const std::string& strText, double x, double y, RGBA colour,
                  double fSpacing)
{
    SetSize(font, fPixels);
    const FT_Face face = FaceOf(font);
    double fPen = std::round(x);
    const int iBaseline = static_cast<int>(std::lround(y));
    for (uint32_t uPoint : CodePoints(strText))
    {
        if (FT_Load_Char(face, uPoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int iLeft = static_cast<int>(fPen) + glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline while rows count down, hence the
        // subtraction.
        const int iTop = iBaseline - glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col)
            {
                // Rows lie pitch bytes apart, which may be more than the width.
                const uint8_t uCover = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col];
                if (uCover != 0)
                    BlendPixel(iLeft + static_cast<int>(col), iTop + static_cast<int>(row), colour, uCover / 255.0);
            }
        fPen += std::round(glyph->advance.x / 64.0) + fSpacing;
    }
}

void Canvas::CenteredText(const Font& font, double fPixels, const std::string& strText, double x, double y, double w,
                          double h, RGBA colour, double fSpacing)
{
    const double fWidth = TextWidth(font, fPixels, strText, fSpacing);
    // Takes capitals as 0.73 of the size. With size 11 in a box 20 high at y = 0, the baseline is
    // 14.015, rounded to 14, leaving about 6 pixels above and below.
    const double fCapHeight = 0.73 * fPixels;
    Text(font, fPixels, strText, std::round(x + (w - fWidth) / 2.0), std::round(y + (h + fCapHeight) / 2.0), colour,
         fSpacing);
}

void Canvas::Draw(const Canvas& source, int x, int y)
{
    for (int sy = 0; sy < source.Height(); ++sy)
        for (int sx = 0; sx < source.Width(); ++sx)
        {
            const RGBA colour = source.At(sx, sy);
            if (colour.a != 0)
                BlendPixel(x + sx, y + sy, colour, 1.0);
        }
}

// Only the target is clipped; the source rectangle must lie inside source wherever it lands on
// this canvas. Alpha is copied too, so transparent source pixels erase.
void Canvas::Copy(const Canvas& source, int sx, int sy, int w, int h, int dx, int dy)
{
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
        {
            const int tx = dx + col;
            const int ty = dy + row;
            if (tx < 0 || ty < 0 || tx >= m_iWidth || ty >= m_iHeight)
                continue;
            const RGBA colour = source.At(sx + col, sy + row);
            uint8_t* p =
                &m_pixels[(static_cast<size_t>(ty) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(tx)) * 4];
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
            p[3] = colour.a;
        }
}
} // namespace SkinGen
