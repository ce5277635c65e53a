#include "drum/state/SampleLoader.h"

#include "Audio/Decode/DecoderChoice.h"
#include "Util/Exception/Base.h"
#include "Util/File.h"
#include "Util/Team.h"
#include "drum/engine/Sample.h"
#include "drum/engine/SampleCache.h"
#include "drum/state/SampleConverter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace DSP::Drum
{
namespace
{
// A kit's samples are decoded by at most this many threads at once.
constexpr unsigned kMaxDecodeThreads = 4;

// Decodes and converts the file into the new sample; the checks in the order that decides
// which error a file that breaks several limits gets.
ErrorCode Decode(Sample& sample, const FilePath& path, float fRate)
{
    SharedPtr<Audio::Decode::Stream> pDecoder = Audio::Decode::CreateDecoder(path);
    if (!pDecoder)
        return kErrorSampleNotAudio;

    const Audio::StreamFormat format = pDecoder->ReadHeader();
    if ((format.uChannels != 1 && format.uChannels != 2) || format.uSampleRate == 0)
        return kErrorSampleChannels;
    // The conversion sizes its filters and buffers from the ratio of the rates.
    if (!Audio::IsUsableSampleRate(format.uSampleRate))
        return kErrorSampleNotAudio;

    const uint32_t uTotal = pDecoder->GetTotalFrames();
    if (uTotal == 0)
        return kErrorSampleEmpty;

    // Measured at the file's own rate: exactly the maximum passes.
    const float fSeconds = (static_cast<float>(uTotal) + 0.0f) / static_cast<float>(format.uSampleRate);
    if (fSeconds > static_cast<float>(SampleCache::GetMaxSampleSeconds()))
        return kErrorSampleTooLong;

    sample.Allocate(format.uChannels, uTotal);
    uint32_t uRead = 0;
    // One channel is laid out alike either way: read straight into the sample, without the
    // decoder's interleaved copy (memory first touched costs more than the decoding).
    if (format.uChannels == 1)
        pDecoder->ReadFloatInterleaved(uTotal, sample.m_ChannelData[0], uRead);
    else
        pDecoder->ReadFloatDeinterleaved(uTotal, sample.m_ChannelData.data(), uRead);
    if (uRead == 0 || uRead > uTotal)
        return kErrorSampleNotAudio;
    // A file shorter than its header announced keeps its real length.
    sample.m_uFrames = uRead;
    // A float file may hold any bits: NaN and infinities become silence and the rest is
    // kept within reach of the engine's gains, so that no sample can make the mix
    // non-finite.
    for (uint32_t c = 0; c < format.uChannels; ++c)
    {
        float* pChannel = sample.m_ChannelData[c];
        for (uint32_t i = 0; i < uRead; ++i)
            pChannel[i] = std::isfinite(pChannel[i])
                              ? std::clamp(pChannel[i], -SampleLoader::kMaxMagnitude, SampleLoader::kMaxMagnitude)
                              : 0.0f;
    }

    SampleConverter::Convert(sample, format.uSampleRate, fRate);
    return kErrorNone;
}
// A file that is not in the cache: checked for its size, then decoded and converted into a new
// sample with a use count of 1. Any thread: it touches nothing shared.
ErrorCode LoadFile(const FilePath& path, float fRate, std::unique_ptr<Sample>& pOut) noexcept
{
    try
    {
        // The whole 64-bit size counts, so a huge file cannot pass on its low 32 bits. A size
        // that cannot be read leaves the decoder to decide.
        const checked_uint64 size = Util::File(path).GetSize();
        if (size.bValid && size.uValue > SampleLoader::kMaxFileBytes)
            return kErrorSampleFileTooLarge;

        auto pNew = std::make_unique<Sample>();
        pNew->m_Path = path;
        // Taken before the file is read: a file changed while it is read has another
        // identity afterwards, and is then never taken for the sample's own bytes.
        pNew->m_Identity = SampleLoader::IdentityOf(path);
        pNew->m_uUseCount = 1;
        const ErrorCode eResult = Decode(*pNew, path, fRate);
        if (eResult == kErrorNone)
            pOut = std::move(pNew);
        return eResult;
    }
    catch (const ::Exception::Base&)
    {
        return kErrorSampleNotAudio;
    }
    catch (const std::bad_alloc&) // a file that is there, but too big for the memory left
    {
        return kErrorSampleMemory;
    }
    catch (const std::exception&)
    {
        return kErrorSampleNotAudio;
    }
}
} // namespace

namespace
{
Sample::FileIdentity IdentityFromStatus(const struct stat& status)
{
    Sample::FileIdentity identity;
    identity.uDevice = uint64_t(status.st_dev);
    identity.uInode = uint64_t(status.st_ino);
    identity.uSize = uint64_t(status.st_size);
    identity.iModifiedNs = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    identity.iChangedNs = int64_t(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    identity.uMode = uint32_t(status.st_mode & 0777);
    identity.bKnown = S_ISREG(status.st_mode);
    return identity;
}
} // namespace

Sample::FileIdentity SampleLoader::IdentityOf(const FilePath& path)
{
    struct stat status
    {
    };
    return ::stat(path.GetString().GetCString(), &status) == 0 ? IdentityFromStatus(status) : Sample::FileIdentity();
}

Sample::FileIdentity SampleLoader::IdentityOfOpen(int fd)
{
    struct stat status
    {
    };
    return ::fstat(fd, &status) == 0 ? IdentityFromStatus(status) : Sample::FileIdentity();
}

Sample* SampleLoader::FindCached(const SampleCache& cache, const FilePath& path)
{
    for (const SharedPtr<Sample>& pSample : cache.GetSamples())
    {
        if (pSample->IsKnownAs(path))
            return pSample.Get();
    }
    return nullptr;
}

ErrorCode SampleLoader::LoadSample(SampleCache& cache, Sample*& pSample, const FilePath& path, float fRate,
                                   SamplesAhead* pAhead)
{
    if (Sample* pCached = FindCached(cache, path))
    {
        ++pCached->m_uUseCount;
        pSample = pCached;
        return kErrorNone;
    }

    ErrorCode eResult = kErrorSampleNotAudio;
    std::unique_ptr<Sample> pNew;
    bool bAhead = false;
    if (pAhead != nullptr)
        for (SamplesAhead::Result& result : pAhead->m_results)
            if (!result.bTaken && result.path == path)
            {
                result.bTaken = true;
                eResult = result.eResult;
                pNew = std::move(result.pSample);
                bAhead = true;
                break;
            }
    if (!bAhead)
        eResult = LoadFile(path, fRate, pNew);
    if (eResult != kErrorNone || !pNew)
        return eResult;

    pSample = pNew.get();
    cache.Add(SharedPtr<Sample>(pNew.release()));
    return kErrorNone;
}

SamplesAhead SampleLoader::DecodeAhead(const SampleCache& cache, const std::vector<FilePath>& paths, float fRate)
{
    SamplesAhead ahead;
    for (const FilePath& path : paths)
    {
        if (path.IsEmpty() || FindCached(cache, path) != nullptr)
            continue;
        const bool bListed = std::any_of(ahead.m_results.begin(), ahead.m_results.end(),
                                         [&](const SamplesAhead::Result& result) { return result.path == path; });
        if (!bListed)
            ahead.m_results.push_back({path, kErrorSampleNotAudio, nullptr});
    }
    std::vector<SamplesAhead::Result>& results = ahead.m_results;
    Util::Team::Process().Run(
        uint32_t(results.size()),
        [&](uint32_t u, uint32_t) { results[u].eResult = LoadFile(results[u].path, fRate, results[u].pSample); },
        kMaxDecodeThreads);
    return ahead;
}

SamplesAhead::SamplesAhead() = default;
SamplesAhead::~SamplesAhead() = default;
SamplesAhead::SamplesAhead(SamplesAhead&&) noexcept = default;
SamplesAhead& SamplesAhead::operator=(SamplesAhead&&) noexcept = default;
} // namespace DSP::Drum
