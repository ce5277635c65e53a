/*
 * Converts rectangles with inclusive edges to and from the window system's exclusive ones and a
 * text form, and combines them. Sums that could leave 32 bits are made in 64 bits.
 */
#include "UI/Rect.h"

#include <algorithm>
#include <cstdio>

// Right and bottom lie one past the area there: 5 to 15 becomes 5 to 14, still 10 wide.
Rect::Rect(const CarbonRect& r) noexcept
    : left(r.left)
    , right(int32_t(r.right) - 1)
    , top(r.top)
    , bottom(int32_t(r.bottom) - 1)
{
}

Rect Rect::Intersect(const Rect& a, const Rect& b) noexcept
{
    // For 0..9 and 20..29 this gives left 20 and right 9; the right edge is then raised to 19, a
    // width of 0.
    Rect r(std::max(a.left, b.left), std::min(a.right, b.right), std::max(a.top, b.top), std::min(a.bottom, b.bottom));
    // Computed in 64 bits: left - 1 must not wrap for the smallest left.
    if (int64_t(r.right) < int64_t(r.left) - 1)
        r.right = r.left - 1;
    if (int64_t(r.bottom) < int64_t(r.top) - 1)
        r.bottom = r.top - 1;
    return r;
}

Rect Rect::Union(const Rect& a, const Rect& b) noexcept
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::max(a.right, b.right), std::min(a.top, b.top), std::max(a.bottom, b.bottom)};
}

CarbonRect Rect::ToCarbonRect() const noexcept
{
    // Keeps the low 16 bits as a signed value, so 40000 becomes -25536.
    auto low16 = [](int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); };
    CarbonRect r;
    r.top = low16(top);
    r.left = low16(left);
    r.bottom = low16(int64_t(bottom) + 1);
    r.right = low16(int64_t(right) + 1);
    return r;
}

String Rect::ToString() const
{
    // Sizes of extreme rectangles do not fit 32 bits; the text shows the true value.
    const long long llWidth = int64_t(right) - left + 1;
    const long long llHeight = int64_t(bottom) - top + 1;
    return String("[(%1,%2)-(%3,%4) %5x%6]")
        .Arg(int(left))
        .Arg(int(top))
        .Arg(int(right))
        .Arg(int(bottom))
        .Arg(llWidth)
        .Arg(llHeight);
}

Rect Rect::Parse(const String& strText, bool* pbOk)
{
    if (pbOk)
        *pbOk = false;
    if (strText.IsEmpty())
        return Rect();
    int iLeft = 0, iTop = 0, iRight = 0, iBottom = 0, iWidth = 0, iHeight = 0;
    const int iRead = std::sscanf(strText.GetCString(), "[(%d,%d)-(%d,%d) %dx%d]", &iLeft, &iTop, &iRight, &iBottom,
                                  &iWidth, &iHeight);
    // The size repeats what the corners say, so "[(5,0)-(14,19) 10x20]" passes, while 11x20 with
    // the same corners is refused.
    if (iRead != 6 || int64_t(iWidth) != int64_t(iRight) - iLeft + 1 || int64_t(iHeight) != int64_t(iBottom) - iTop + 1)
        return Rect();
    if (pbOk)
        *pbOk = true;
    // The text lists left, top, right, bottom, but the constructor takes the horizontal pair
    // first.
    return {iLeft, iRight, iTop, iBottom};
}
