#pragma once

#include "dsp/DataTail.h"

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
// most 10 ms) and writes it back. Lives for one call, on the caller's thread.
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
};
} // namespace DSP
