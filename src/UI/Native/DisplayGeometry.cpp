/*
 * Finds the display a rectangle belongs to and fits the rectangle onto it. The functions that take
 * a DisplayList do the geometry on that list alone; the other two feed them the list GetDisplays
 * reads from the current window system. Constraining first picks the display of largest overlap,
 * then shrinks, then moves.
 */
#include "UI/Native/DisplayGeometry.h"

#include <cstdint>

#include "UI/Native/HeadlessWindowSystem.h"
#include "UI/Native/X11WindowSystem.h"

namespace UI::Native
{
namespace
{
int64_t OverlapArea(const Rect& a, const Rect& b)
{
    const Rect common = Rect::Intersect(a, b);
    if (common.IsEmpty())
        return 0;
    // Widened before multiplying, so large rectangles do not overflow 32 bits.
    return int64_t(common.Width()) * int64_t(common.Height());
}
} // namespace

Rect LargestOverlapDisplayRect(const DisplayList& list, const Rect& r)
{
    constexpr size_t kMaxDisplays = 1000;
    // An out-of-range uMain also returns r, which keeps the fallback index below valid.
    if (list.displays.empty() || list.displays.size() > kMaxDisplays || list.uMain >= list.displays.size())
        return r;
    const Rect* pBest = nullptr;
    int64_t iBestArea = 0;
    for (const Rect& display : list.displays)
    {
        const int64_t iArea = OverlapArea(r, display);
        if (iArea > iBestArea) // strictly larger: the first of equal overlaps stays
        {
            pBest = &display;
            iBestArea = iArea;
        }
    }
    return pBest ? *pBest : list.displays[list.uMain];
}

Rect ConstrainRectToDisplays(const DisplayList& list, const Rect& r)
{
    const Rect d = LargestOverlapDisplayRect(list, r);
    if (d.IsEmpty())
        return r;
    Rect c = r;
    // Edges are inclusive: with left 100 and a display 800 wide, right becomes 899.
    if (d.Width() < c.Width())
        c.right = c.left + d.Width() - 1;
    if (d.Height() < c.Height())
        c.bottom = c.top + d.Height() - 1;
    // A union equal to d means c already lies within it.
    if (Rect::Union(d, c) == d)
        return c;
    if (c.left < d.left)
        c = c.Offset(Point(d.left - c.left, 0));
    else if (c.right > d.right)
        c = c.Offset(Point(d.right - c.right, 0));
    // After the shrinking at most one edge per axis sticks out, so one move each is enough.
    if (c.top < d.top)
        c = c.Offset(Point(0, d.top - c.top));
    else if (c.bottom > d.bottom)
        c = c.Offset(Point(0, d.bottom - c.bottom));
    return c;
}

DisplayList GetDisplays()
{
    if (X11WindowSystem* pSystem = X11WindowSystem::GetInstalled())
        return pSystem->GetDisplays();
    if (auto* pHeadless = dynamic_cast<HeadlessWindowSystem*>(GetWindowSystem()))
        return pHeadless->GetDisplays();
    return DisplayList();
}

Rect GetLargestOverlapDisplayRect(const Rect& r)
{
    return LargestOverlapDisplayRect(GetDisplays(), r);
}

Rect ConstrainRectToDisplay(const Rect& r)
{
    return ConstrainRectToDisplays(GetDisplays(), r);
}
} // namespace UI::Native
