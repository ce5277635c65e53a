#pragma once

#include <cstddef>
#include <vector>

#include "UI/Rect.h"

namespace UI::Native
{
// The displays (monitors) of the screen in global coordinates, and which is the main one.
struct DisplayList
{
    std::vector<Rect> displays;
    size_t uMain = 0;
};

// The monitors the window system reports (X11: RandR monitors, the primary one as the main
// display; the whole screen when RandR has none). Empty without a window system.
DisplayList GetDisplays();

// The display that overlaps r most (the first listed on equal overlaps; the main display
// when none overlaps). r itself when the list is empty or holds more than 1000 displays.
Rect LargestOverlapDisplayRect(const DisplayList& list, const Rect& r);
// r shrunk to the size of that display where it is larger, then moved onto it.
Rect ConstrainRectToDisplays(const DisplayList& list, const Rect& r);

// The same on the window system's displays.
Rect GetLargestOverlapDisplayRect(const Rect& r);
Rect ConstrainRectToDisplay(const Rect& r);
} // namespace UI::Native
