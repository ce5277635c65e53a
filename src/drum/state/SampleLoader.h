#pragma once

#include "Audio/SampleRates.h"
#include "Util/FilePath.h"
#include "drum/state/ErrorCode.h"

#include <cstdint>

namespace DSP::Drum
{
class Sample;
class SampleCache;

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

    // The sample of the file at fRate (Hz). A path already in the cache (compared without
    // regard to case) gives its sample with one more use and reads nothing from the disk.
    // Otherwise the file is checked, in this order, for its size, a decoder, one or two
    // channels and a rate above 0, a rate from kMinSampleRate to kMaxSampleRate (else
    // kErrorSampleNotAudio), at least one frame and at most
    // SampleCache::GetMaxSampleSeconds at its own rate; then decoded, converted and added
    // with a use count of 1. On an error the cache is unchanged and pSample keeps its value.
    static ErrorCode LoadSample(SampleCache& cache, Sample*& pSample, const FilePath& path, float fRate);

    // The cached sample of the path, or null.
    static Sample* FindCached(const SampleCache& cache, const FilePath& path);
};
} // namespace DSP::Drum
