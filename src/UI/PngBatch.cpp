#include "UI/PngBatch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "UI/PngDecoder.h"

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
    std::atomic<size_t> uNext{0};
    const auto work = [&] {
        for (size_t u = uNext.fetch_add(1); u < files.size(); u = uNext.fetch_add(1))
            images[u] = DecodeOne(files[u]);
    };
    const unsigned uHardware = std::max(1u, std::thread::hardware_concurrency());
    const size_t uHelpers = std::min<size_t>({kMaxThreads, uHardware, files.size()}) - (files.empty() ? 0 : 1);
    std::vector<std::thread> helpers;
    helpers.reserve(uHelpers);
    try
    {
        for (size_t u = 0; u < uHelpers; ++u)
            helpers.emplace_back(work);
    }
    catch (const std::system_error&) // no more threads: the calling thread does the rest
    {
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return images;
}
} // namespace UI
