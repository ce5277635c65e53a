#pragma once

#include "dsp/Crossover.h"
#include "dsp/DataTail.h"

#include <array>

#include <cstdint>
#include <vector>

namespace DSP
{
class ElementImpl;
class ElementOfflineHost;

// One offline render of an element over the offline host's selection: reads the source in
// blocks of 8192 frames, runs the element's Process over them (under the host's processing
// lock, block by block), drops the element's latency so that the output lines up with the
// source, blends the result into the untouched audio at the edges of the selection (raised
// cosine fades of 2 ms times the square root of the selection's length in seconds, at
// most 10 ms) and writes it back. When the host names a frequency band, only that band is
// taken from the processed audio: two three-band crossovers split the source and the
// processed signal, and the output is source low band + processed middle band + source
// high band, all delayed alike. Lives for one call, on the caller's thread.
class OfflineRender
{
public:
    OfflineRender(ElementImpl& element, ElementOfflineHost& host);
    OfflineRender(const OfflineRender&) = delete;
    OfflineRender& operator=(const OfflineRender&) = delete;

    // True when the whole selection was rendered (or was empty); false when the user
    // cancelled or a read or write failed.
    bool Run();

    static constexpr uint32_t kBlockFrames = 8192;

    // The fade length for a selection of uLength frames at fSampleRate.
    static uint64_t FadeLength(uint64_t uLength, float fSampleRate);

private:
    // Sets up both crossovers and the band buffers for the band fLow..fHigh; returns the
    // crossover's latency.
    uint32_t PrepareBands(float fLow, float fHigh);
    // Replaces the processed block in the work buffer by its middle band between the
    // source's outer bands (the source bands lag by the element's latency).
    void MixBands(float* const* ppWork);

    // Blends the output frames of this block that lie in the fades back into the source.
    void Fade(uint64_t uFirst, uint64_t uCount, float* const* ppOut);

    ElementImpl& m_element;
    ElementOfflineHost& m_host;
    uint32_t m_uChannels;
    uint64_t m_uStart = 0;
    uint64_t m_uLength = 0;
    uint64_t m_uSourceLength = 0;
    uint64_t m_uFade = 0;
    DataTail m_head;
    DataTail m_tail;
    DataTail m_work;

    // Band mode only.
    static constexpr int32_t kBands = 3;
    Crossover m_sourceSplitter;
    Crossover m_processedSplitter;
    std::array<DataTail, kBands> m_sourceBands;
    std::array<DataTail, kBands> m_processedBands;
};
} // namespace DSP
