/*
 * Regroups host audio into fixed-size blocks and gives the results back in host-sized pieces.
 * BeginProcess appends the host input to m_input, NextBlock hands out successive stretches of it
 * by advancing m_uPosition, and EndProcess lets ReturnOutput copy results to the host and keep the
 * surplus in m_output. Results sit in m_input itself when working in place, or in m_spare when the
 * host gave separate outputs. With block size 0 the host pointers are passed straight through and
 * no samples are copied.
 */
#include "dsp/element/BlockAdapter.h"

#include "dsp/Vec.h"

#include <algorithm>

namespace DSP
{
void BlockAdapter::Configure(uint32_t uBlockSize, uint32_t uInChannels, uint32_t uOutChannels)
{
    if (uBlockSize == m_uBlockSize && uInChannels == m_input.size() && uOutChannels == m_output.size())
        return;
    m_uBlockSize = uBlockSize;
    m_input.resize(uInChannels);
    m_output.resize(uOutChannels);
    // Spare buffers for every output channel, so separate outputs work with any counts.
    m_spare.resize(uBlockSize != 0 ? uOutChannels : 0);
    if (uBlockSize != 0)
    {
        for (std::vector<float>& buffer : m_input)
            buffer.reserve(size_t(uBlockSize) * 2);
        for (std::vector<float>& buffer : m_output)
            buffer.reserve(uBlockSize - 1);
    }
    // The remembered maximum is set to 0 first, because Reserve returns early for sizes it has
    // already seen and the new buffers would get no room.
    const uint32_t uMaxHostFrames = m_uMaxHostFrames;
    m_uMaxHostFrames = 0;
    Reserve(uMaxHostFrames);
    Reset();
}

void BlockAdapter::Reserve(uint32_t uMaxHostFrames)
{
    if (uMaxHostFrames <= m_uMaxHostFrames)
        return;
    // The size is recorded even in pass-through, so that a later Configure with a block size can
    // reserve for it.
    m_uMaxHostFrames = uMaxHostFrames;
    if (m_uBlockSize == 0)
        return;
    const size_t uB = m_uBlockSize;
    // Up to B - 1 frames may be waiting when a full host block is appended.
    for (std::vector<float>& buffer : m_input)
        buffer.reserve(uMaxHostFrames + uB - 1);
    // Covers every block one call can complete. With B = 4 and 10 host frames, at most (3 + 10) /
    // 4 = 3 blocks or 12 frames are written, and 15 are reserved.
    const size_t uSpare = uB * ((uMaxHostFrames + uB - 1) / uB + 1) - 1;
    for (std::vector<float>& buffer : m_spare)
        buffer.reserve(uSpare);
}

void BlockAdapter::Reset()
{
    // Blocks already handed out point into m_input, so during a call neither the input nor the
    // position may be touched.
    if (m_bInCall)
    {
        for (std::vector<float>& buffer : m_output)
            if (m_uOutputReadPos < buffer.size())
                Vec::ZeroFloat(uint32_t(buffer.size() - m_uOutputReadPos), buffer.data() + m_uOutputReadPos);
        return;
    }
    for (std::vector<float>& buffer : m_input)
        buffer.clear();
    // These zeros are the delay: they are returned before the first processed frame.
    if (m_uBlockSize != 0)
        for (std::vector<float>& buffer : m_output)
            buffer.assign(m_uBlockSize - 1, 0.0f);
    m_uOutputReadPos = 0;
    m_uPosition = 0;
}

void BlockAdapter::BeginProcess(uint32_t uFrames, float** ppIn, float** ppOut, uint32_t uFirst, bool bFirstSet,
                                uint32_t uCount, bool bCountSet)
{
    m_bInCall = true;
    m_uHostFrames = uFrames;
    m_ppHostIn = ppIn;
    m_ppHostOut = ppOut;
    m_uInChannels = uint32_t(m_input.size());
    if (m_uInChannels == 2 && ppIn[1] == nullptr)
        m_uInChannels = 1;
    m_uOutChannels = uint32_t(m_output.size());
    // Only as many channels are returned as the host has buffers for, since in place the input
    // pointers are also the output pointers.
    if (ppOut == nullptr)
        m_uOutChannels = std::min(m_uOutChannels, m_uInChannels); // in place: no more outputs than inputs
    else if (m_uOutChannels == 2 && ppOut[1] == nullptr)
        m_uOutChannels = 1;
    m_uValidFirst = uFirst;
    m_bValidFirstSet = bFirstSet;
    m_uValidCount = uCount;
    m_bValidCountSet = bCountSet;
    if (m_uBlockSize == 0)
        return;

    Reserve(uFrames);
    // Taken before the insert, so it counts only the frames left over from earlier calls.
    const uint32_t uPending = m_input.empty() ? 0 : uint32_t(m_input[0].size());
    for (uint32_t c = 0; c < m_uInChannels; ++c)
        m_input[c].insert(m_input[c].end(), ppIn[c], ppIn[c] + uFrames);
    // Frames left over come first in m_input, so the host's offset moves back by their number:
    // with 3 waiting, host frame 2 becomes buffer frame 5.
    if (bFirstSet)
        m_uValidFirst = uFirst + uPending;
}

// Both pointer arrays must have room for the configured channel counts, not just for the channels
// present in this call.
void BlockAdapter::NoBlock(uint32_t* puFrames, float** ppBlockIn, float** ppBlockOut, uint32_t* puFirstValid,
                           uint32_t* puValidEnd) const
{
    *puFrames = 0;
    std::fill(ppBlockIn, ppBlockIn + m_input.size(), nullptr);
    if (ppBlockOut != nullptr)
        std::fill(ppBlockOut, ppBlockOut + m_output.size(), nullptr);
    *puFirstValid = 0;
    *puValidEnd = 0;
}

bool BlockAdapter::NextBlock(uint32_t* puFrames, float** ppBlockIn, float** ppBlockOut, uint32_t* puFirstValid,
                             uint32_t* puValidEnd)
{
    if (m_uBlockSize == 0)
    {
        // Pass-through has a single block per call, so a position other than 0 means it has been
        // handed out.
        if (m_uPosition != 0 || m_uHostFrames == 0)
        {
            NoBlock(puFrames, ppBlockIn, ppBlockOut, puFirstValid, puValidEnd);
            return false;
        }
        *puFrames = m_uHostFrames;
        for (size_t c = 0; c < m_input.size(); ++c)
            ppBlockIn[c] = c < m_uInChannels ? m_ppHostIn[c] : nullptr;
        if (ppBlockOut != nullptr)
            for (size_t c = 0; c < m_output.size(); ++c)
                ppBlockOut[c] = c < m_uOutChannels ? (m_ppHostOut != nullptr ? m_ppHostOut : m_ppHostIn)[c] : nullptr;
        *puFirstValid = m_bValidFirstSet ? m_uValidFirst : 0;
        *puValidEnd = m_bValidCountSet ? m_uValidCount : m_uHostFrames;
        m_uPosition += m_uHostFrames;
        return true;
    }

    const uint32_t uB = m_uBlockSize;
    if (m_input.empty() || m_input[0].size() < size_t(m_uPosition) + uB)
    {
        NoBlock(puFrames, ppBlockIn, ppBlockOut, puFirstValid, puValidEnd);
        return false;
    }
    *puFrames = uB;
    // The frames stay in m_input until ReturnOutput erases them, so earlier blocks of the call
    // keep their contents.
    for (size_t c = 0; c < m_input.size(); ++c)
        ppBlockIn[c] = c < m_uInChannels ? m_input[c].data() + m_uPosition : nullptr;
    if (ppBlockOut != nullptr)
    {
        for (size_t c = 0; c < m_output.size(); ++c)
        {
            ppBlockOut[c] = nullptr;
            if (m_ppHostOut != nullptr && c < m_uOutChannels)
            {
                std::vector<float>& spare = m_spare[c];
                // Each block adds B zeroed frames at the end. The room made by Reserve keeps this
                // from reallocating, which would invalidate output pointers given out for earlier
                // blocks.
                spare.resize(spare.size() + uB, 0.0f);
                ppBlockOut[c] = spare.data() + spare.size() - uB;
            }
            else if (m_ppHostOut == nullptr && c < m_uOutChannels && c < m_uInChannels)
                ppBlockOut[c] = ppBlockIn[c];
        }
    }
    // Wraps to a huge value when the valid input began before this block, and the test below then
    // yields 0. With B = 4 and first frame 5, the block at 4 gets 1 and the block at 8 gets 0.
    const uint32_t uFirstInBlock = m_uValidFirst - m_uPosition;
    *puFirstValid = m_bValidFirstSet && uFirstInBlock < uB ? uFirstInBlock : 0;
    if (m_bValidFirstSet && uint64_t(m_uValidFirst) >= uint64_t(m_uPosition) + uB)
        *puValidEnd = 0; // valid input begins after this block: none of it is valid
    else if (m_bValidCountSet)
    {
        // Signed 64-bit, because the end may lie before this block and must then clamp to 0. With
        // first frame 5 and 6 valid frames the end is 11: the block at 4 gets 4, the block at 8
        // gets 3.
        const int64_t iEnd =
            int64_t(m_bValidFirstSet ? uint64_t(m_uValidFirst) + m_uValidCount : m_uValidCount) - int64_t(m_uPosition);
        *puValidEnd = uint32_t(std::clamp<int64_t>(iEnd, 0, uB));
    }
    else
        *puValidEnd = uB;
    m_uPosition += uB;
    return true;
}

// Fills the host buffers with the oldest output first, then with frames processed in this call.
// Example with B = 4 after a reset and 6 host frames: 3 zeros go out, then 3 of the 4 processed
// frames. One processed frame and 2 input frames remain, again B - 1 = 3 in total.
void BlockAdapter::ReturnOutput()
{
    // Writing over the host's input loses nothing, since BeginProcess has copied it to m_input.
    float** ppHost = m_ppHostOut != nullptr ? m_ppHostOut : m_ppHostIn;
    const uint32_t uFrames = m_uHostFrames;
    const uint32_t uChannels = std::min<uint32_t>(m_uOutChannels, uint32_t(m_output.size()));

    uint32_t uPendingOut = m_output.empty() ? 0 : uint32_t(m_output[0].size()) - m_uOutputReadPos;
    const uint32_t uFromPending = std::min(uFrames, uPendingOut);
    if (uFromPending > 0)
    {
        for (uint32_t c = 0; c < uChannels; ++c)
            Vec::CopyFloat(uFromPending, m_output[c].data() + m_uOutputReadPos, ppHost[c]);
        m_uOutputReadPos += uFromPending;
        // Emptying the buffers once they are read through lets the surplus below start at index 0
        // again.
        if (m_uOutputReadPos >= m_output[0].size())
        {
            for (std::vector<float>& buffer : m_output)
                buffer.clear();
            m_uOutputReadPos = 0;
        }
    }

    // Frames processed in this call: in the input buffers when in place, else the spares.
    const uint32_t uRest = uFrames - uFromPending;
    const uint32_t uFromProcessed = std::min(uRest, m_uPosition);
    for (uint32_t c = 0; c < uChannels; ++c)
    {
        const float* pProcessed = m_ppHostOut != nullptr ? m_spare[c].data()
                                  : c < m_uInChannels    ? m_input[c].data()
                                                         : nullptr;
        if (pProcessed != nullptr)
            Vec::CopyFloat(uFromProcessed, pProcessed, ppHost[c] + uFromPending);
        else
            Vec::ZeroFloat(uFromProcessed, ppHost[c] + uFromPending);
        if (m_uPosition > uRest)
        {
            // Keep the surplus for the next call (fits the reserved B - 1 frames).
            if (pProcessed != nullptr)
                m_output[c].insert(m_output[c].end(), pProcessed + uRest, pProcessed + m_uPosition);
            else
                m_output[c].resize(m_output[c].size() + (m_uPosition - uRest), 0.0f);
        }
    }
    // Channels absent from this call get silence of the same length, because the read position is
    // shared and the pending count is taken from channel 0 alone.
    if (m_uPosition > uRest)
        for (uint32_t c = uChannels; c < m_output.size(); ++c)
            m_output[c].resize(m_output[c].size() + (m_uPosition - uRest), 0.0f);

    // Moves the unprocessed remainder to the front. The limit covers channels that received no
    // input in this call and may hold fewer frames.
    for (std::vector<float>& buffer : m_input)
        buffer.erase(buffer.begin(), buffer.begin() + std::min<size_t>(m_uPosition, buffer.size()));
    for (std::vector<float>& buffer : m_spare)
        buffer.clear();
}

void BlockAdapter::EndProcess(bool bKeepPending)
{
    // Must run before the host pointers and the position are cleared below. A second EndProcess
    // returns nothing, because m_bInCall is already false.
    if (m_uBlockSize != 0 && !bKeepPending && m_bInCall)
        ReturnOutput();
    m_bInCall = false;
    m_ppHostIn = nullptr;
    m_ppHostOut = nullptr;
    m_uHostFrames = 0;
    m_uPosition = 0;
    m_uInChannels = 0;
    m_uOutChannels = 0;
}

void BlockAdapter::EndProcessAndReset()
{
    // The call has to end first, since Reset would otherwise only silence the pending output. With
    // a block size set, nothing is copied to the host buffers.
    EndProcess(true);
    Reset();
}
} // namespace DSP
