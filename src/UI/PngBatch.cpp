#include "UI/PngBatch.h"

#include <exception>

#include "UI/PngDecoder.h"
#include "Util/FewThreads.h"

namespace UI
{
namespace
{
// A start-up decodes a few dozen small pictures: beyond a handful of threads, starting them
// costs more than they save.
constexpr unsigned kMaxThreads = 4;

Image DecodeOne(const PngBytes& file) noexcept
{
    try
    {
        return DecodePng(file.uSize, file.pData);
    }
    catch (const std::exception&) // the pixels could not be allocated
    {
        return Image();
    }
}
} // namespace

std::vector<Image> DecodePngs(const std::vector<PngBytes>& files)
{
    std::vector<Image> images(files.size());
    Util::RunOnFewThreads(files.size(), kMaxThreads, [&](size_t u) { images[u] = DecodeOne(files[u]); });
    return images;
}
} // namespace UI
