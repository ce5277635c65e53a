#pragma once

// A picture for people: the editor and the info panel put together from the skin's images
// as the drum UI lays them out, then every image on its own with its name.

#include "Canvas.h"
#include "SkinArt.h"

#include <map>
#include <string>

namespace SkinGen
{
using Images = std::map<std::string, Canvas>;

// The editor and the info panel alone.
Canvas RenderMockUp(const Images& skin, const Images& resources, const Fonts& fonts);
// The mock-up, then every image.
Canvas RenderOverview(const Images& skin, const Images& resources, const Fonts& fonts);
} // namespace SkinGen
