#pragma once

#include "UI/Image.h"
#include "UI/PngBatch.h"
#include "Util/String.h"

#include <vector>

namespace UI
{
// The image of that name from the process-wide cache or, on the first request, decoded
// from the process's resource archive. Names are case-sensitive. A name the archive lacks
// gives the empty image and is looked up again next time; an entry that fails to decode
// is cached as the empty image. Each image is decoded once per process and then shared:
// writing into its record changes it for every user. UI thread only (no lock).
Image LoadImage(const String& strName);

// The named pictures that are not cached yet, decoded ahead together with the extra files
// (DecodePngs): each name joins the cache exactly as LoadImage would have cached it. Returns
// the extra files' pictures in their order. UI thread only.
std::vector<Image> PreloadImages(const std::vector<String>& names, const std::vector<PngBytes>& extra);

// Resource pictures decoded away from the cache, for AdoptResourceImages to put there: the
// names the archive holds and their pictures (empty where an entry does not decode).
struct DecodedResourceImages
{
    std::vector<String> names;
    std::vector<Image> images;
};

// PreloadImages in two halves, for a thread that may not touch the cache. The first decodes
// every named picture the resource archive holds, cached or not, together with the extra
// files (on up to uMaxThreads threads, DecodePngs), and returns the extra files' pictures; any
// thread. The second, on the UI thread, caches each name as LoadImage would have cached it,
// and keeps the picture of a name that is cached already.
std::vector<Image> DecodeResourceImages(const std::vector<String>& names, const std::vector<PngBytes>& extra,
                                        DecodedResourceImages& named, unsigned uMaxThreads = kMaxDecodingThreads);
void AdoptResourceImages(DecodedResourceImages named);
} // namespace UI
