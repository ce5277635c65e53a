#pragma once

#include "Audio/SampleRates.h"
#include "Util/FilePath.h"
#include "drum/engine/Sample.h"
#include "drum/state/ErrorCode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP::Drum
{
class SampleCache;

// The results of sample files decoded together ahead of their loads (SampleLoader::DecodeAhead):
// a load of such a path takes its result from here instead of reading the file itself. Each
// result is taken once; the loads after it find the sample in the cache, as always.
class SamplesAhead
{
public:
    SamplesAhead();
    ~SamplesAhead();
    SamplesAhead(SamplesAhead&&) noexcept;
    SamplesAhead& operator=(SamplesAhead&&) noexcept;

private:
    friend class SampleLoader;
    struct Result
    {
        FilePath path;
        ErrorCode eResult;
        std::unique_ptr<Sample> pSample;
        bool bTaken = false;
    };
    std::vector<Result> m_results;
};

// Turns sample files into samples of a drum element's sample cache: a file is decoded and
// converted to the element's rate on its first load and shared by every later load of the
// same path. UI thread only.
class SampleLoader
{
public:
    // The largest sample file accepted, in bytes (exactly this size passes).
    static constexpr uint64_t kMaxFileBytes = 10000000;
    // The sample rates accepted, in Hz (both included).
    static constexpr uint32_t kMinSampleRate = Audio::kMinSampleRate;
    static constexpr uint32_t kMaxSampleRate = Audio::kMaxSampleRate;
    // Decoded samples are limited to this magnitude (36 dB above full scale); NaN and
    // infinities load as 0.
    static constexpr float kMaxMagnitude = 64.0f;

    // The sample of the file at fRate (Hz). A path already in the cache (FindCached; compared
    // without regard to case) gives its sample with one more use and reads nothing from the disk.
    // Otherwise the file is checked, in this order, for its size, a decoder, one or two
    // channels and a rate above 0, a rate from kMinSampleRate to kMaxSampleRate (else
    // kErrorSampleNotAudio), at least one frame and at most
    // SampleCache::GetMaxSampleSeconds at its own rate; then decoded, converted and added
    // with a use count of 1. On an error the cache is unchanged and pSample keeps its value.
    // With samples decoded ahead, a path among them takes its result (error or sample) from
    // there: exactly what decoding it now would give.
    static ErrorCode LoadSample(SampleCache& cache, Sample*& pSample, const FilePath& path, float fRate,
                                SamplesAhead* pAhead = nullptr);

    // Decodes the files of the paths that are not in the cache (each path once; empty ones
    // left out) together on a few threads, for the LoadSample calls that follow. Blocks until
    // all are done; the cache is only read.
    static SamplesAhead DecodeAhead(const SampleCache& cache, const std::vector<FilePath>& paths, float fRate);

    // The cached sample of the path (loaded from it, or known to be in it too), or null.
    static Sample* FindCached(const SampleCache& cache, const FilePath& path);

    // The identity of the file at the path (followed through links), or of an open file;
    // not known when it cannot be examined.
    static Sample::FileIdentity IdentityOf(const FilePath& path);
    static Sample::FileIdentity IdentityOfOpen(int fd);
};
} // namespace DSP::Drum
