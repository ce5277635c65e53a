#pragma once

#include <cstdint>

#include "UI/Cursor.h"
#include "UI/Point.h"
#include "UI/Size.h"
#include "Util/String.h"

namespace UI::Native
{
// A named custom cursor (type 17) built from two 1-bit planes (rows top to bottom, the most
// significant bit leftmost, (width + 7) / 8 bytes per row; transparency 1 = transparent,
// grey 1 = white) and kept in the process's cache under its name: a name already known
// keeps its first shape. The arrow when the window system cannot build it (no display,
// sizes outside 1..256, missing planes). UI thread only.
Cursor MakeNamedCursor(const String& strName, const Size& size, const Point& hotSpot, const uint8_t* pTransparencyBits,
                       const uint8_t* pGreyBits);
} // namespace UI::Native
