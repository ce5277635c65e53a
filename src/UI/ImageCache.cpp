#include "UI/ImageCache.h"

#include <map>

#include "UI/PngDecoder.h"
#include "Util/ResourceArchive.h"

namespace UI
{
namespace
{
// Filled on first use, never shrinks, released at process exit.
std::map<String, Image>& Cache()
{
    static std::map<String, Image> s_cache;
    return s_cache;
}
} // namespace

Image LoadImage(const String& strName)
{
    std::map<String, Image>& cache = Cache();
    const auto found = cache.find(strName);
    if (found != cache.end())
        return found->second;
    const uint8_t* pData = nullptr;
    uint32_t uSize = 0;
    Util::ResourceArchive::Get().Find(strName, pData, uSize);
    if (!pData)
        return Image();
    Image image = DecodePng(uSize, pData);
    cache.emplace(strName, image);
    return image;
}

Image::Image(const String& strName) : Image(LoadImage(strName)) {}
} // namespace UI
