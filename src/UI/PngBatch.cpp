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
    if (file.pData == nullptr || file.uSize < 24)
        return file.uSize;
    const auto* pBytes = static_cast<const uint8_t*>(file.pData);
    const auto word = [pBytes](uint32_t u) {
        return uint32_t(pBytes[u]) << 24 | uint32_t(pBytes[u + 1]) << 16 | uint32_t(pBytes[u + 2]) << 8 |
               uint32_t(pBytes[u + 3]);
    };
    return uint64_t(word(16)) * word(20);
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
