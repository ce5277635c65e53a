#pragma once

// A small RGBA drawing surface for the skin generator: antialiased shapes rasterised with
// AGG, text rendered with FreeType, painted solid or with a gradient. Pixels are stored
// non-premultiplied, R G B A, rows top to bottom, as a PNG holds them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace SkinGen
{
struct RGBA
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};

// 0xRRGGBB with an opacity.
constexpr RGBA Hex(uint32_t uRGB, uint8_t uAlpha = 255)
{
    return {static_cast<uint8_t>(uRGB >> 16), static_cast<uint8_t>(uRGB >> 8), static_cast<uint8_t>(uRGB), uAlpha};
}

RGBA Mix(RGBA a, RGBA b, double t);

// The colour of a shape at a pixel centre.
using Paint = std::function<RGBA(double x, double y)>;
Paint Solid(RGBA colour);
Paint VerticalGradient(double y0, RGBA top, double y1, RGBA bottom);
Paint RadialGradient(double cx, double cy, double radius, RGBA inner, RGBA outer);

// A path of straight segments and arcs, closed or open.
class Path
{
public:
    Path& MoveTo(double x, double y);
    Path& LineTo(double x, double y);
    Path& Close();
    static Path RoundRect(double x, double y, double w, double h, double r);
    static Path Circle(double cx, double cy, double r);
    // Angles in radians, counter-clockwise from +x with y pointing up on the screen.
    static Path Arc(double cx, double cy, double r, double a1, double a2);
    static Path Polygon(std::initializer_list<double> xy);

    struct Vertex
    {
        double x;
        double y;
        int command; // 0 move, 1 line, 2 close
    };
    const std::vector<Vertex>& Vertices() const { return m_vertices; }

private:
    std::vector<Vertex> m_vertices;
};

class Font
{
public:
    explicit Font(const std::string& strFile);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    void* Face() const { return m_pFace; }

private:
    void* m_pLibrary = nullptr;
    void* m_pFace = nullptr;
};

// A shape's coverage of a canvas (a byte a pixel, row by row) and the box that holds every
// pixel it covers, x0 to x1 and y0 to y1 exclusive (empty when x0 >= x1 or y0 >= y1): painting
// looks only inside the box, so a small shape costs its own size, not the canvas's.
struct Coverage
{
    std::vector<uint8_t> mask;
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

class Canvas
{
public:
    Canvas(int iWidth, int iHeight, RGBA fill = RGBA());

    int Width() const { return m_iWidth; }
    int Height() const { return m_iHeight; }
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    RGBA At(int x, int y) const;

    void Fill(const Path& path, const Paint& paint);
    void Stroke(const Path& path, double fWidth, const Paint& paint);
    void FillRect(double x, double y, double w, double h, const Paint& paint);

    // Text with its baseline starting at (x, y); fSpacing adds pixels between letters.
    void Text(const Font& font, double fPixels, const std::string& strText, double x, double y, RGBA colour,
              double fSpacing = 0.0);
    static double TextWidth(const Font& font, double fPixels, const std::string& strText, double fSpacing = 0.0);
    // Text centred in the box horizontally, its cap height centred vertically.
    void CenteredText(const Font& font, double fPixels, const std::string& strText, double x, double y, double w,
                      double h, RGBA colour, double fSpacing = 0.0);

    // Lays another canvas over this one at (x, y), source over.
    void Draw(const Canvas& source, int x, int y);
    // Copies a rectangle of another canvas, replacing the pixels.
    void Copy(const Canvas& source, int sx, int sy, int w, int h, int dx, int dy);

private:
    void Cover(const Coverage& coverage, const Paint& paint);
    void BlendPixel(int x, int y, RGBA colour, double fCover);

    int m_iWidth;
    int m_iHeight;
    std::vector<uint8_t> m_pixels;
};
} // namespace SkinGen
