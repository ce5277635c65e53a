/*
 * Pulls the selection through an element in fixed blocks and puts the result back at the position
 * it came from. Run drives everything: it reads the edge audio, sets up the optional band split,
 * then for each block reads, processes, mixes, fades and writes. Positions inside the loop count
 * from the start of the selection, and m_uStart is added only for host calls. The latency is made
 * up by running extra blocks of silence and skipping the first output frames.
 */
#include "dsp/element/OfflineRender.h"

#include "Util/ScopedLock.h"
#include "dsp/Vec.h"
#include "dsp/element/ElementHost.h"
#include "dsp/element/ElementImpl.h"
#include "dsp/element/ElementOfflineHost.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DSP
{
OfflineRender::OfflineRender(ElementImpl& element, ElementOfflineHost& host)
    : m_element(element)
    , m_host(host)
    , m_uChannels(element.GetChannelCount())
{
}

uint64_t OfflineRender::FadeLength(uint64_t uLength, float fSampleRate)
{
    // The first 2 ms do not count, so a selection of 2 ms or less gets no fade. One second at 48
    // kHz gives 96 * sqrt(0.998), rounded to 96 frames; the cap of 480 frames is reached at about
    // 25 seconds.
    const float fSeconds = std::max(0.0f, float(uLength) / fSampleRate - 0.002f);
    const float fFade = std::min(0.01f * fSampleRate, 0.002f * fSampleRate * std::sqrt(fSeconds));
    const float fRounded = std::round(fFade);
    if (!(fRounded > 0.0f))
        return 0;
    return std::min<uint64_t>(uint64_t(fRounded), uLength);
}

bool OfflineRender::Run()
{
    m_host.GetRange(&m_uStart, &m_uLength);
    if (m_uLength == 0)
        return true;

    float fLow = 0.0f, fHigh = 0.0f;
    const bool bBands = m_host.GetFrequencyRange(&fLow, &fHigh);

    const float fRate = m_element.GetSampleRate();
    m_uFade = FadeLength(m_uLength, fRate);
    const int32_t nFade = int32_t(m_uFade);
    const int32_t nChannels = int32_t(m_uChannels);
    m_head.Allocate(nChannels, int32_t(fRate), nFade, 0, true);
    m_tail.Allocate(nChannels, int32_t(fRate), nFade, 0, true);
    if (m_uFade > 0)
    {
        // The fades blend back into the source: without it, the render cannot be right.
        if (!m_host.ReadInput(m_uStart, uint32_t(m_uFade), m_head.GetChannelPointers()) ||
            !m_host.ReadInput(m_uStart + m_uLength - m_uFade, uint32_t(m_uFade), m_tail.GetChannelPointers()))
            return false;
    }

    // Must precede the sum below: the splitter's latency is known only once it is configured. Both
    // signal paths pass one splitter and one element latency, so a single total serves for both.
    const uint64_t uSplitLatency = bBands ? PrepareBands(fLow, fHigh) : 0;
    const uint64_t uLatency = uSplitLatency + m_element.GetLatency();
    // Rounded up so that the last source frame also gets through the latency: 10000 frames with a
    // latency of 500 need 10500 frames, hence 2 blocks.
    const uint64_t uBlocks = (m_uLength + uLatency + kBlockFrames - 1) / kBlockFrames;
    m_uSourceLength = m_host.GetInputLength();
    m_work.Allocate(nChannels, int32_t(fRate), int32_t(kBlockFrames), 0, true);
    std::vector<float*> work(m_work.GetChannelPointers(), m_work.GetChannelPointers() + m_uChannels);
    std::vector<float*> out(m_uChannels, nullptr);
    const bool bWrites = m_element.ProducesOfflineOutput();
    m_host.SetStatusText(String("Running %1").Arg(m_element.GetNameString()).GetCString());

    Util::CriticalSection& processingLock = *m_element.GetHost()->GetProcessingLock();
    for (uint64_t i = 0; i < uBlocks; ++i)
    {
        const uint64_t uOffset = i * kBlockFrames;
        // Progress and cancellation are handled outside the processing lock, since IsCancelled may
        // wait for as long as the render is paused. Blocks already written stay written after a
        // cancel.
        m_host.SetProgress(float(i) / float(uBlocks));
        if (m_host.IsCancelled())
            break;

        const uint32_t uRead =
            uOffset < m_uLength ? uint32_t(std::min<uint64_t>(m_uLength - uOffset, kBlockFrames)) : 0;
        if (uRead > 0 && !m_host.ReadInput(m_uStart + uOffset, uRead, work.data()))
            return false;
        // Once the selection runs out, silence pushes the delayed frames out of the element. In
        // the example above, block 1 has 1808 source frames and 6384 zeros.
        if (uRead < kBlockFrames)
            for (float* pChannel : work)
                Vec::ZeroFloat(kBlockFrames - uRead, pChannel + uRead);
        // The source has to be split before Process, which overwrites the work buffer in place.
        // New band frames go behind the history, so reading from the front yields them late by the
        // element's latency.
        if (bBands)
        {
            const int32_t nHistory = m_sourceBands[0].GetHistory();
            m_sourceSplitter.ProcessBands(work.data(), int32_t(kBlockFrames), m_sourceBands.data(), nHistory);
            for (DataTail& band : m_sourceBands)
                band.SetWritePosition(nHistory + int32_t(kBlockFrames));
        }

        // An element without a tail is run only up to the last frame still needed: 500 + 10000 -
        // 8192 = 2308 in block 1. The block count keeps uOffset below uLatency + m_uLength, so the
        // subtraction cannot wrap.
        const uint32_t uProcess = m_element.GetElementTail() != 0
                                      ? kBlockFrames
                                      : uint32_t(std::min<uint64_t>(uLatency + m_uLength - uOffset, kBlockFrames));
        {
            // Held for one block at a time, so other users of the lock can get in between blocks.
            // The valid range is set anew before each Process call, under the same lock; its count
            // is 0 in blocks that hold only silence.
            Util::ScopedLock lock(processingLock);
            m_element.m_uValidFirst = 0;
            m_element.m_bValidFirstSet = true;
            m_element.m_uValidCount = uRead;
            m_element.m_bValidCountSet = true;
            m_element.Process(uProcess, work.data());
        }
        if (bBands)
            MixBands(work.data());

        // Output frames, counted from the start of the selection, that exist after this
        // block; the last uReady frames of the work buffer are the latest of them.
        const uint64_t uAvail = uOffset + kBlockFrames > uLatency ? uOffset + kBlockFrames - uLatency : 0;
        // Continuing the example: block 0 has 7692 frames ready, starting at work frame 500. Block
        // 1 reaches 15884, past the end, so only 10000 - 7692 = 2308 frames are taken. While the
        // latency has not been passed, uOut is 0 and nothing is written.
        const uint64_t uReady = std::min<uint64_t>(uAvail, kBlockFrames);
        uint64_t uOut = 0;
        if (uAvail <= m_uLength)
            uOut = uReady;
        else if (uAvail < m_uLength + kBlockFrames)
            uOut = m_uLength - (uAvail - uReady);
        // An element that produces no offline output is still run over the whole selection; only
        // the writing is left out.
        if (!bWrites || uOut == 0)
            continue;

        const uint64_t uFirst = uAvail - uReady;
        for (uint32_t c = 0; c < m_uChannels; ++c)
            out[c] = work[c] + (kBlockFrames - uReady);
        Fade(uFirst, uOut, out.data());
        if (!m_host.WriteOutput(m_uStart + uFirst, uint32_t(uOut), out.data()))
            return false;
    }

    m_host.SetProgress(1.0f);
    // Asked again because the loop also ends here after a cancel.
    return !m_host.IsCancelled();
}

uint32_t OfflineRender::PrepareBands(float fLow, float fHigh)
{
    m_host.SetStatusText("Initializing crossover");
    const float fRate = m_element.GetSampleRate();
    const int32_t nChannels = int32_t(m_uChannels);
    const int32_t nRate = int32_t(std::round(fRate));
    // The smallest power of two from 8 up that spans 35 ms: 2048 taps at 44.1 and 48 kHz.
    int32_t nFFTSize = 8;
    // At 96 kHz the span is 3360 frames, which gives 4096.
    while (float(nFFTSize) < 0.035f * fRate)
        nFFTSize *= 2;
    const float edges[2] = {fLow, fHigh};
    for (Crossover* pSplitter : {&m_sourceSplitter, &m_processedSplitter})
    {
        pSplitter->Init(nChannels, nRate, int32_t(kBlockFrames));
        pSplitter->Configure(kBands, nFFTSize, edges, fRate, 1.0f, 15.0f);
    }
    // The source bands keep the element's latency as history, so that they come out of the
    // buffer as late as the processed signal does.
    const int32_t nElementLatency = int32_t(m_element.GetLatency());
    for (DataTail& band : m_sourceBands)
        band.Allocate(nChannels, nRate, int32_t(kBlockFrames), nElementLatency, true);
    for (DataTail& band : m_processedBands)
        band.Allocate(nChannels, nRate, int32_t(kBlockFrames), 0, true);
    return uint32_t(m_sourceSplitter.GetLatency());
}

void OfflineRender::MixBands(float* const* ppWork)
{
    // ppWork is both input and output, so the split has to be complete before the sum overwrites
    // it.
    m_processedSplitter.ProcessBands(ppWork, int32_t(kBlockFrames), m_processedBands.data(), 0);
    for (uint32_t c = 0; c < m_uChannels; ++c)
    {
        const float* pLow = m_sourceBands[0].GetChannel(int32_t(c));
        const float* pMiddle = m_processedBands[1].GetChannel(int32_t(c));
        const float* pHigh = m_sourceBands[2].GetChannel(int32_t(c));
        float* pOut = ppWork[c];
        for (uint32_t i = 0; i < kBlockFrames; ++i)
            pOut[i] = pLow[i] + pMiddle[i] + pHigh[i];
    }
    // Only after the mix: the frames beyond this block are the history that the next block reads
    // first.
    for (DataTail& band : m_sourceBands)
        band.Discard(int32_t(kBlockFrames));
}

void OfflineRender::Fade(uint64_t uFirst, uint64_t uCount, float* const* ppOut)
{
    const uint64_t uFade = m_uFade;
    if (uFade == 0)
        return;
    const uint64_t uEnd = uFirst + uCount;
    // The weight of the source at fade frame j; the half-frame offset makes the two directions
    // mirror each other. With a fade of 4 frames, sign 1 gives about 0.96, 0.69, 0.31, 0.04 and
    // sign -1 the reverse.
    const auto gain = [uFade](uint64_t j, double dSign) {
        const double dPhase = std::numbers::pi * double(float(j) + 0.5f) / double(uFade);
        return float(0.5 + dSign * 0.5 * std::cos(dPhase));
    };

    // Head: from the source into the processed signal, unless the selection starts the source.
    if (m_uStart != 0)
    {
        // j is a position in the selection, so a fade cut by a block boundary resumes at uFirst in
        // the next block.
        for (uint64_t j = uFirst; j < uFade && j < uEnd; ++j)
        {
            const float g = gain(j, 1.0);
            for (uint32_t c = 0; c < m_uChannels; ++c)
            {
                float& x = ppOut[c][j - uFirst];
                x = x + (m_head.GetChannel(int32_t(c))[j] - x) * g;
            }
        }
    }

    // Tail: back into the source, unless the selection ends the source.
    const uint64_t uTailStart = m_uLength - uFade;
    if (m_uStart + m_uLength < m_uSourceLength && uEnd > uTailStart)
    {
        // With 10000 frames at 48 kHz the fade is 44 frames and the tail starts at 9956. A block
        // whose uFirst is 7692 therefore begins its tail at output index 2264, with j = 0.
        for (uint64_t j = uFirst > uTailStart ? uFirst - uTailStart : 0; j < uFade && uTailStart + j < uEnd; ++j)
        {
            const float g = gain(j, -1.0);
            for (uint32_t c = 0; c < m_uChannels; ++c)
            {
                float& x = ppOut[c][uTailStart + j - uFirst];
                x = x + (m_tail.GetChannel(int32_t(c))[j] - x) * g;
            }
        }
    }
}
} // namespace DSP
