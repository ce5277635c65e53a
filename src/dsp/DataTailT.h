#pragma once

#include "dsp/AudioProcessor.h"

#include <cstdint>
#include <vector>

namespace DSP
{
// Planar multichannel buffer with a kept history: every channel holds `history` frames
// carried over from earlier blocks, followed by room for `length` new frames (oldest frame
// first). Serves as input accumulator, delay line (the history is the delay), staging FIFO
// and ring.
//
// The shape lives in the base's fields: block size = length, input count = channel count,
// output count = rate (an integer the owner keeps with the buffer; never read here).
// The write position counts the frames held, history included; new frames go there.
// Owners read and write the channel buffers in place.
//
// Typical block cycle with history h: Reset once (write position h); each block Append the
// new frames and read what is needed; then Discard the block's frame count, which keeps the
// last h frames in front.
//
// Bounds (appending past the capacity, offsets outside the buffer) are the caller's to
// keep. Only Allocate, Init, SetBlockSize, copying and a growing GetChannelPointers
// allocate; the rest is real-time safe. One owner, one thread.
template <typename T>
class DataTailT : public AudioProcessor
{
public:
    DataTailT() = default;
    // nChannels zeroed channels of nLength frames, no history.
    DataTailT(int32_t nChannels, int32_t nLength);
    DataTailT(const DataTailT& other);
    DataTailT& operator=(const DataTailT& other);
    ~DataTailT() override;

    // Replaces the buffers: nLength + nHistory frames per channel (the length becomes 1 when
    // both are 0 or less). With bReset the buffers are zeroed and the write position is
    // the history; otherwise the contents are undefined and the write position is kept.
    void Allocate(int32_t nChannels, int32_t nRate, int32_t nLength, int32_t nHistory, bool bReset);

    // Fill(0).
    void Reset() override;
    // Sets every sample to fValue and the write position to the history: the past reads as
    // constant and no new frame is held.
    void Fill(T value);

    // Copies nFrames frames of every channel from ppSrc[i] + nOffset to the write position
    // and advances it. The caller keeps write position + nFrames within the capacity.
    void Append(const T* const* ppSrc, int32_t nFrames, int32_t nOffset = 0);
    // Ring form of Append: what passes the end of the buffer wraps to its start.
    void Write(const T* const* ppSrc, int32_t nFrames, int32_t nOffset = 0);
    // Slides every channel forward by nFrames and keeps at most the history behind them;
    // discarding more than is held leaves the buffer empty.
    void Discard(int32_t nFrames);
    // Removes nFrames from the front and keeps everything held behind them.
    void Consume(int32_t nFrames);

    // Channel pointers nOffset frames into every buffer, valid until the next call of this,
    // Allocate or the destructor.
    T** GetChannelPointers(int32_t nOffset = 0);

    // New length nFrames (at least 1 without history); the leading history frames stay and
    // the write position becomes the history.
    void SetBlockSize(int32_t nFrames) override;
    // Allocate(nInputs, nOutputs, nBlockSize, 0, true).
    void Init(int32_t nInputs, int32_t nOutputs, int32_t nBlockSize) override;

    int32_t GetChannelCount() const { return m_nInputs; }
    int32_t GetLength() const { return m_nBlockSize; }
    int32_t GetRate() const { return m_nOutputs; }
    int32_t GetHistory() const { return m_nHistory; }
    int32_t GetCapacity() const { return m_nBlockSize + m_nHistory; }
    int32_t GetWritePosition() const { return m_nWritePosition; }
    void SetWritePosition(int32_t nPosition) { m_nWritePosition = nPosition; }
    T* GetChannel(int32_t iChannel) { return m_buffers[iChannel].data(); }
    const T* GetChannel(int32_t iChannel) const { return m_buffers[iChannel].data(); }

private:
    std::vector<std::vector<T>> m_buffers;
    std::vector<T*> m_pointers;
    int32_t m_nHistory = 0;
    int32_t m_nWritePosition = 0;
};

extern template class DataTailT<float>;
extern template class DataTailT<double>;
} // namespace DSP
