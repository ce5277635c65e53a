#pragma once

#include "host/display/AudioDisplaySource.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace DisplayTest
{
// A display source over interleaved float frames held in memory. It counts what is read
// (reads, frames, and the frames read at each position), and can be told to fail its reads.
// One thread at a time, like every source.
class MemorySource : public UI::AudioDisplaySource
{
public:
    MemorySource(uint32_t uChannels, std::vector<float> interleaved, float fRate = 44100.0f)
        : UI::AudioDisplaySource("MemorySource"), m_uChannels(uChannels), m_frames(std::move(interleaved)),
          m_fRate(fRate)
    {
    }

    // Channel runs of equal length, interleaved into frames.
    static std::vector<float> Interleave(const std::vector<std::vector<float>>& channels);

    float GetSamplingRate() override { return m_fRate; }
    int32_t GetChannelCount() override { return int32_t(m_uChannels); }
    uint32_t GetLength() override { return uint32_t(m_frames.size() / m_uChannels); }
    Travik::SampleIndex GetPosition() override { return m_position; }
    void Seek(Travik::SampleIndex position) override { m_position = position; }

    bool ReadInterleavedFloat(uint32_t n, float* pDestination) override
    {
        ++m_nReads;
        if (bFailReads)
            return false;
        const uint32_t uGot = Deliver(n, [&](uint64_t i, uint32_t k, float v) { pDestination[i * m_uChannels + k] = v; });
        return uGot == n;
    }
    bool ReadInterleavedDouble(uint32_t n, double* pDestination) override
    {
        ++m_nReads;
        const uint32_t uGot = Deliver(n, [&](uint64_t i, uint32_t k, float v) { pDestination[i * m_uChannels + k] = v; });
        return !bFailReads && uGot == n;
    }
    bool ReadFloat(uint32_t n, float** ppChannels) override
    {
        ++m_nReads;
        const uint32_t uGot = Deliver(n, [&](uint64_t i, uint32_t k, float v) { ppChannels[k][i] = v; });
        return !bFailReads && uGot == n;
    }
    bool ReadDouble(uint32_t n, double** ppChannels) override
    {
        ++m_nReads;
        const uint32_t uGot = Deliver(n, [&](uint64_t i, uint32_t k, float v) { ppChannels[k][i] = v; });
        return !bFailReads && uGot == n;
    }

    // Replaces the material (a clip edited or cut).
    void SetFrames(std::vector<float> interleaved) { m_frames = std::move(interleaved); }

    bool bFailReads = false;
    uint64_t m_nReads = 0;
    uint64_t m_nFramesRead = 0;
    // Frames read since the last ClearCounts, each position once per read of it.
    std::vector<uint64_t> m_readPositions;

    void ClearCounts()
    {
        m_nReads = 0;
        m_nFramesRead = 0;
        m_readPositions.clear();
    }

private:
    template <typename Store>
    uint32_t Deliver(uint32_t n, Store store)
    {
        const uint64_t uLength = GetLength();
        uint32_t uGot = 0;
        for (; uGot < n && m_position < uLength; ++uGot, ++m_position)
        {
            for (uint32_t k = 0; k < m_uChannels; ++k)
                store(uGot, k, m_frames[m_position * m_uChannels + k]);
            m_readPositions.push_back(m_position);
        }
        m_nFramesRead += uGot;
        return uGot;
    }

    uint32_t m_uChannels;
    std::vector<float> m_frames;
    float m_fRate;
    Travik::SampleIndex m_position = 0;
};

inline std::vector<float> MemorySource::Interleave(const std::vector<std::vector<float>>& channels)
{
    const auto uChannels = uint32_t(channels.size());
    const std::size_t nFrames = channels.empty() ? 0 : channels[0].size();
    std::vector<float> frames(nFrames * uChannels);
    for (std::size_t i = 0; i < nFrames; ++i)
        for (uint32_t k = 0; k < uChannels; ++k)
            frames[i * uChannels + k] = channels[k][i];
    return frames;
}
} // namespace DisplayTest
