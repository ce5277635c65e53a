#pragma once

#include <cstdint>
#include <vector>

namespace DSP
{
// Sits between the host blocks that an element's Process receives and the blocks the
// element wants to process. In pass-through mode (block size 0) it hands each host block
// on unchanged. With a fixed block size B it collects host input until whole blocks of B
// frames are there, hands those out one by one to be processed in place, and returns the
// processed output with a constant delay of B - 1 frames, whatever the host block sizes.
// It also turns the valid-input range of a host call into a first valid frame and a valid
// end per block.
//
// Between host calls, pending output plus pending input is always B - 1 frames; Reset
// makes it B - 1 zero frames of output.
//
// A call: BeginProcess, NextBlock until it answers false, EndProcess. Configure and Reset
// are used between calls. One thread: the one that runs the element's processing.
// Capacity for two blocks is reserved by Configure; a host block larger than any before
// makes the buffers grow (allocates), steady processing does not.
class BlockAdapter
{
public:
    BlockAdapter() = default;
    BlockAdapter(const BlockAdapter&) = delete;
    BlockAdapter& operator=(const BlockAdapter&) = delete;

    // Block size (0: pass-through) and channel counts. Nothing happens when all three are
    // unchanged; otherwise the buffers are rebuilt and the adapter is reset.
    void Configure(uint32_t uBlockSize, uint32_t uInChannels, uint32_t uOutChannels);
    // Makes room for host blocks of up to uMaxHostFrames frames.
    void Reserve(uint32_t uMaxHostFrames);
    // Drops pending input; with a block size B the pending output becomes B - 1 zero frames.
    // Inside a call it only silences the pending output.
    void Reset();
    // B - 1 with a block size B, 0 in pass-through.
    uint32_t GetLatency() const { return m_uBlockSize == 0 ? 0 : m_uBlockSize - 1; }
    uint32_t GetBlockSize() const { return m_uBlockSize; }

    // Starts a host call of uFrames frames. ppOut null processes in place in ppIn. Two
    // buffers whose second pointer is null count as one channel. The range says where
    // valid input lies in this call: from uFirst (when set), uCount frames (when set).
    void BeginProcess(uint32_t uFrames, float** ppIn, float** ppOut, uint32_t uFirst, bool bFirstSet, uint32_t uCount,
                      bool bCountSet);
    // The next block of this call: its frame count, one input pointer per configured input
    // channel (null for a channel the call lacks), output pointers when ppBlockOut is given,
    // and the block's valid range [*puFirstValid, *puValidEnd). False when no block is left.
    bool NextBlock(uint32_t* puFrames, float** ppBlockIn, float** ppBlockOut, uint32_t* puFirstValid,
                   uint32_t* puValidEnd);
    // Ends the call; unless bKeepPending, the processed output is returned into the host
    // buffers first.
    void EndProcess(bool bKeepPending);
    void EndProcessAndReset();

private:
    void ReturnOutput();
    void NoBlock(uint32_t* puFrames, float** ppBlockIn, float** ppBlockOut, uint32_t* puFirstValid,
                 uint32_t* puValidEnd) const;

    uint32_t m_uBlockSize = 0;
    uint32_t m_uMaxHostFrames = 0;
    std::vector<std::vector<float>> m_input;  // collected input, oldest first
    std::vector<std::vector<float>> m_output; // processed frames not yet returned
    std::vector<std::vector<float>> m_spare;  // blocks written to separate outputs in this call
    uint32_t m_uOutputReadPos = 0;
    bool m_bInCall = false;
    float** m_ppHostIn = nullptr;
    float** m_ppHostOut = nullptr;
    uint32_t m_uInChannels = 0;
    uint32_t m_uOutChannels = 0;
    uint32_t m_uValidFirst = 0;
    bool m_bValidFirstSet = false;
    uint32_t m_uValidCount = 0;
    bool m_bValidCountSet = false;
    uint32_t m_uHostFrames = 0;
    uint32_t m_uPosition = 0; // frames handed out in this call
};
} // namespace DSP
