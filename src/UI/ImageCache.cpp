#include "UI/ImageCache.h"

#include <algorithm>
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

std::vector<Image> PreloadImages(const std::vector<String>& names, const std::vector<PngBytes>& extra)
{
    std::map<String, Image>& cache = Cache();
    std::vector<PngBytes> files = extra;
    std::vector<String> loaded;
    for (const String& strName : names)
    {
        if (cache.count(strName) != 0 || std::find(loaded.begin(), loaded.end(), strName) != loaded.end())
            continue;
        const uint8_t* pData = nullptr;
        uint32_t uSize = 0;
        Util::ResourceArchive::Get().Find(strName, pData, uSize);
        if (pData == nullptr)
            continue; // looked up again by LoadImage, as a name the archive lacks always is
        files.push_back({pData, uSize});
        loaded.push_back(strName);
    }
    std::vector<Image> images = DecodePngs(files);
    for (size_t u = 0; u < loaded.size(); ++u)
        cache.emplace(loaded[u], images[extra.size() + u]);
    images.resize(extra.size());
    return images;
}

Image::Image(const String& strName) : Image(LoadImage(strName)) {}
} // namespace UI
