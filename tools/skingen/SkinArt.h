#pragma once

// The pictures of the default skin and of the drum widgets' resource images, drawn from the
// layout table's sizes and palette.

#include "Canvas.h"

#include <map>
#include <memory>
#include <string>

namespace SkinGen
{
struct Fonts
{
    std::unique_ptr<Font> pRegular;
    std::unique_ptr<Font> pBold;
};

// Every image of kSkinImages, by key.
std::map<std::string, Canvas> DrawSkinImages(const Fonts& fonts);

// Every image of kResourceImages, by resource name.
std::map<std::string, Canvas> DrawResourceImages(const Fonts& fonts);
} // namespace SkinGen
