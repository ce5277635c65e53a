#include "UI/PngBatch.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <numeric>

#include "UI/PngDecoder.h"
#include "Util/Team.h"

namespace UI
{
namespace
{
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

// What a file costs to decode, about: the pixels its header announces, else its bytes.
uint64_t DecodingWeight(const PngBytes& file)
{
    const uint64_t uPixels = PngHeaderPixels(file.uSize, file.pData);
    return uPixels != 0 ? uPixels : file.uSize;
}
} // namespace

std::vector<Image> DecodePngs(const std::vector<PngBytes>& files, unsigned uMaxThreads)
{
    std::vector<Image> images(files.size());
    // The largest pictures are taken first: one started last would keep its thread busy long
    // after the others ran out of work. Each result still goes to its file's place.
    std::vector<size_t> order(files.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return DecodingWeight(files[a]) > DecodingWeight(files[b]); });
    Util::Team::Process().Run(
        uint32_t(files.size()), [&](uint32_t u, uint32_t) { images[order[u]] = DecodeOne(files[order[u]]); },
        std::max(uMaxThreads, 1u));
    return images;
}
} // namespace UI
