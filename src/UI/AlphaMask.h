#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "UI/Color.h"
#include "UI/Image.h"
#include "UI/Size.h"
#include "Util/SharedPtr.h"
#include "Util/String.h"

namespace UI
{
// An 8-bit coverage mask into which vector shapes (arcs, polylines, circles, sectors) are
// rasterised with antialiasing; ToImage turns it into a one-colour image whose transparency
// follows the coverage. Drawing only adds coverage; nothing but construction clears it.
// Angles are radians, counterclockwise on the screen (y down) from the positive x axis.
// A mask belongs to the code that made it; no locks.
class AlphaMask
{
public:
    // A mask of size (negative extents count as 0), every byte 0.
    AlphaMask(const SharedPtr<String>& name, const Size& size);
    ~AlphaMask();
    AlphaMask(const AlphaMask&) = delete;
    AlphaMask& operator=(const AlphaMask&) = delete;

    Size GetSize() const noexcept;
    const SharedPtr<String>& GetName() const noexcept { return m_name; }

    // The coverage of pixel (x, y); 0 outside the mask.
    uint8_t GetCoverage(int32_t x, int32_t y) const noexcept;

    // A new image of the mask's size with hasTransparency set: pixel = (255 - coverage) << 24
    // | colour's colour bits; uncovered pixels are invisible, fully covered ones opaque.
    Image ToImage(Color colour) const;

    // Strokes the circular arc around (x, y) from angle1 counterclockwise to angle2 (the long
    // way round when angle2 < angle1), with butt caps.
    void DrawArc(float x, float y, float fWidth, float fRadius, float fAngle1, float fAngle2);

    // Strokes the open polyline through the count points; with bDashed in dashes of 3 on,
    // 2 off. A single point draws nothing.
    void DrawPolygon(const float* pXs, const float* pYs, uint32_t uCount, float fWidth, bool bDashed);

    void DrawLine(float x1, float y1, float x2, float y2, float fWidth);
    void DrawCircle(float x, float y, float fWidth, float fRadius);
    void FillCircle(float x, float y, float fRadius);

    // Fills the sector between the same angles as DrawArc, closed through the apex (the
    // centre unless both apex coordinates are given).
    void FillPie(float x, float y, float fRadius, float fAngle1, float fAngle2,
                 std::optional<float> apexX = std::nullopt, std::optional<float> apexY = std::nullopt);

    // Covers the inclusive rectangle fully, without antialiasing; corners in either order,
    // clipped to the mask.
    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept;

private:
    struct Record;

    SharedPtr<String> m_name;
    std::unique_ptr<Record> m_pMask;
};
} // namespace UI
