#pragma once

#include <cstdint>

#include "UI/CarbonRect.h"
#include "UI/Point.h"
#include "UI/Size.h"
#include "Util/String.h"

// An area of pixels with inclusive edges, stored left, right, top, bottom (horizontal pair
// first). Width = right - left + 1; a rectangle is empty when right < left or bottom < top,
// and code testing emptiness accepts any such value. The canonical empty rectangle, also
// the default, is {0, -1, 0, -1}.
struct Rect
{
    int32_t left = 0;
    int32_t right = -1;
    int32_t top = 0;
    int32_t bottom = -1;

    constexpr Rect() noexcept = default;
    constexpr Rect(int32_t iLeft, int32_t iRight, int32_t iTop, int32_t iBottom) noexcept
        : left(iLeft)
        , right(iRight)
        , top(iTop)
        , bottom(iBottom)
    {
    }
    // The rectangle of size at pos: {x, x + w - 1, y, y + h - 1}.
    constexpr Rect(const Point& pos, const Size& size) noexcept
        : left(pos.x)
        , right(pos.x + size.width - 1)
        , top(pos.y)
        , bottom(pos.y + size.height - 1)
    {
    }
    // The same area as the window system's rectangle (16-bit values sign-extended).
    explicit Rect(const CarbonRect& r) noexcept;
    static Rect FromCarbonRect(const CarbonRect& r) noexcept { return Rect(r); }

    constexpr int32_t Width() const noexcept { return right - left + 1; }
    constexpr int32_t Height() const noexcept { return bottom - top + 1; }
    constexpr Size GetSize() const noexcept { return {Width(), Height()}; }
    constexpr Point TopLeft() const noexcept { return {left, top}; }
    constexpr bool IsEmpty() const noexcept { return right < left || bottom < top; }

    // Inclusive on all four edges.
    constexpr bool Contains(const Point& pt) const noexcept
    {
        return left <= pt.x && pt.x <= right && top <= pt.y && pt.y <= bottom;
    }
    constexpr Rect Offset(const Point& by) const noexcept
    {
        return {left + by.x, right + by.x, top + by.y, bottom + by.y};
    }

    // The common area. An empty result keeps its computed left and top and gets a width
    // (or height) of exactly 0 rather than the canonical empty rectangle; operands are not
    // tested for emptiness.
    static Rect Intersect(const Rect& a, const Rect& b) noexcept;

    // The smallest rectangle holding both. An empty a gives b unchanged (empty or not); an
    // empty b gives a.
    static Rect Union(const Rect& a, const Rect& b) noexcept;

    // The window system's rectangle of the same area, each value cut to its low 16 bits.
    CarbonRect ToCarbonRect() const noexcept;

    // The text form stored in preferences: "[(left,top)-(right,bottom) WxH]".
    String ToString() const;

    // Reads the text form under the rules of formatted input. Succeeds only when all six
    // numbers were read and the size agrees with the corners; otherwise gives the canonical
    // empty rectangle. *pbOk (when given) receives the success.
    static Rect Parse(const String& strText, bool* pbOk = nullptr);

    constexpr bool operator==(const Rect& other) const noexcept = default;
};
