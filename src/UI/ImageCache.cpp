/*
 * Keeps decoded resource pictures under their names for the whole process. LoadImage fills the
 * cache one name at a time; the preload path decodes many at once in DecodeResourceImages, which
 * does not touch the cache, and hands them to AdoptResourceImages to store.
 */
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

std::vector<Image> DecodeResourceImages(const std::vector<String>& names, const std::vector<PngBytes>& extra,
                                        DecodedResourceImages& named, unsigned uMaxThreads)
{
    named = DecodedResourceImages();
    // The extra files go first and the named ones behind them, so with 2 extra and 3 named files
    // results 0 and 1 are returned and 2 to 4 go to named.
    std::vector<PngBytes> files = extra;
    for (const String& strName : names)
    {
        if (std::find(named.names.begin(), named.names.end(), strName) != named.names.end())
            continue;
        const uint8_t* pData = nullptr;
        uint32_t uSize = 0;
        Util::ResourceArchive::Get().Find(strName, pData, uSize);
        if (pData == nullptr)
            continue; // looked up again by LoadImage, as a name the archive lacks always is
        // Both lists grow together, which keeps names[u] paired with images[u].
        files.push_back({pData, uSize});
        named.names.push_back(strName);
    }
    std::vector<Image> images = DecodePngs(files, uMaxThreads);
    named.images.assign(images.begin() + std::ptrdiff_t(extra.size()), images.end());
    images.resize(extra.size());
    return images;
}

void AdoptResourceImages(DecodedResourceImages named)
{
    std::map<String, Image>& cache = Cache();
    // emplace leaves an existing entry alone, so a picture already handed out stays the shared
    // one.
    for (size_t u = 0; u < named.names.size() && u < named.images.size(); ++u)
        cache.emplace(named.names[u], std::move(named.images[u]));
}

std::vector<Image> PreloadImages(const std::vector<String>& names, const std::vector<PngBytes>& extra)
{
    const std::map<String, Image>& cache = Cache();
    std::vector<String> uncached;
    // Filtered here because DecodeResourceImages does not look in the cache; a name listed twice
    // passes and is dropped there.
    for (const String& strName : names)
        if (cache.count(strName) == 0)
            uncached.push_back(strName);
    DecodedResourceImages named;
    std::vector<Image> images = DecodeResourceImages(uncached, extra, named);
    AdoptResourceImages(std::move(named));
    return images;
}

Image::Image(const String& strName) : Image(LoadImage(strName)) {}
} // namespace UI
