#pragma once

// The pictures of the standalone host's plain slider, drawn in its grey and white.

#include "Canvas.h"

#include <map>
#include <string>

namespace SkinGen
{
// The host slider's images by resource name ("UI/png/..."): the slider look's backgrounds and
// fill overlays (94 x 12; the centred pair leaves its middle columns 46 and 47 as the zero
// mark) and the scroll-bar look's track (14 high) and thumb (10 high, drawn 2 below its top).
std::map<std::string, Canvas> DrawHostImages();
inline constexpr int kHostImageCount = 10;
} // namespace SkinGen
