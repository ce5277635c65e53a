/*
 * Keeps per-channel sample buffers with one write position that the channels share. A buffer
 * serves as a delay line (Append new frames behind the history, read, then Discard) or as a ring
 * through Write, which wraps at the capacity. Allocate sets the shape and clears the content;
 * copying, Init and SetBlockSize go through it.
 */
#include "dsp/DataTailT.h"

#include <algorithm>
#include <cstring>

namespace DSP
{
namespace
{
template <typename T>
void MoveFrames(const T* pSrc, int32_t nFrames, T* pDst)
{
    // The ranges may overlap, since Discard and Consume shift frames within one buffer.
    if (nFrames > 0)
        std::memmove(pDst, pSrc, static_cast<size_t>(nFrames) * sizeof(T));
}
} // namespace

template <typename T>
DataTailT<T>::DataTailT(int32_t nChannels, int32_t nLength)
{
    Allocate(nChannels, 0, nLength, 0, true);
}

template <typename T>
DataTailT<T>::DataTailT(const DataTailT& other) : AudioProcessor()
{
    *this = other;
}

template <typename T>
DataTailT<T>& DataTailT<T>::operator=(const DataTailT& other)
{
    if (this == &other)
        return *this;
    Allocate(other.GetChannelCount(), other.GetRate(), other.GetLength(), other.m_nHistory, true);
    for (int32_t i = 0; i < GetChannelCount(); ++i)
        std::copy(other.m_buffers[i].begin(), other.m_buffers[i].end(), m_buffers[i].begin());
    m_nWritePosition = other.m_nWritePosition;
    m_nLatency = other.m_nLatency;
    return *this;
}

template <typename T>
DataTailT<T>::~DataTailT() = default;

template <typename T>
void DataTailT<T>::Allocate(int32_t nChannels, int32_t nRate, int32_t nLength, int32_t nHistory, bool bReset)
{
    nChannels = std::max<int32_t>(nChannels, 0);
    nHistory = std::max<int32_t>(nHistory, 0);
    m_buffers.clear();
    m_nInputs = nChannels;
    // The base's output count holds the rate, and its block size the length.
    m_nOutputs = nRate;
    // A buffer that would have no room at all gets a length of 1: length 0 with history 0 becomes
    // 1, length 0 with history 5 stays 0.
    m_nBlockSize = nLength + nHistory >= 1 ? std::max<int32_t>(nLength, 0) : 1;
    m_nHistory = nHistory;
    m_buffers.assign(static_cast<size_t>(nChannels), std::vector<T>(static_cast<size_t>(GetCapacity())));
    // Without bReset the samples are zero all the same, but the write position stays where it was.
    if (bReset)
        Reset();
}

template <typename T>
void DataTailT<T>::Reset()
{
    Fill(T(0));
}

template <typename T>
void DataTailT<T>::Fill(T value)
{
    m_nWritePosition = m_nHistory;
    for (std::vector<T>& buffer : m_buffers)
        std::fill(buffer.begin(), buffer.end(), value);
}

template <typename T>
void DataTailT<T>::Append(const T* const* ppSrc, int32_t nFrames, int32_t nOffset)
{
    if (nFrames <= 0)
        return;
    // No bounds are checked: the caller must leave room for nFrames behind the write position.
    for (int32_t i = 0; i < GetChannelCount(); ++i)
        MoveFrames(ppSrc[i] + nOffset, nFrames, m_buffers[i].data() + m_nWritePosition);
    m_nWritePosition += nFrames;
}

template <typename T>
void DataTailT<T>::Write(const T* const* ppSrc, int32_t nFrames, int32_t nOffset)
{
    const int32_t nCapacity = GetCapacity();
    if (static_cast<uint32_t>(m_nWritePosition + nFrames) <= static_cast<uint32_t>(nCapacity))
    {
        Append(ppSrc, nFrames, nOffset);
        return;
    }
    if (nFrames <= 0)
        return;
    // Wraps to index 0: with capacity 8, position 6 and 5 frames, two go to 6 and 7, three to 0 to
    // 2, and the position becomes 3. The part after the wrap must itself fit the capacity.
    const int32_t nRoom = nCapacity - m_nWritePosition;
    for (int32_t i = 0; i < GetChannelCount(); ++i)
    {
        T* pBuffer = m_buffers[i].data();
        const T* pSrc = ppSrc[i] + nOffset;
        if (nRoom >= 1)
            MoveFrames(pSrc, nRoom, pBuffer + m_nWritePosition);
        MoveFrames(pSrc + std::max(nRoom, 0), nFrames - std::max(nRoom, 0), pBuffer);
    }
    m_nWritePosition = nFrames - std::max(nRoom, 0);
}

template <typename T>
void DataTailT<T>::Discard(int32_t nFrames)
{
    if (nFrames <= 0)
        return;
    // Keeps at most the m_nHistory frames that follow the discarded ones. With history 4 and
    // position 12, discarding 8 keeps frames 8 to 11; discarding 3 keeps 3 to 6 and drops the
    // rest, unlike Consume.
    const int32_t nEnd = std::min({m_nWritePosition, nFrames + m_nHistory, GetCapacity()});
    const int32_t nKept = nEnd - nFrames;
    if (nKept > 0)
    {
        for (std::vector<T>& buffer : m_buffers)
            MoveFrames(buffer.data() + nFrames, nKept, buffer.data());
    }
    // Discarding more than is held empties the buffer; the position never goes negative.
    m_nWritePosition = std::max(nKept, 0);
}

template <typename T>
void DataTailT<T>::Consume(int32_t nFrames)
{
    if (nFrames == 0 || m_nWritePosition == 0)
        return;
    // As unsigned, a negative count is also larger than the position and empties the buffer.
    if (static_cast<uint32_t>(nFrames) > static_cast<uint32_t>(m_nWritePosition))
    {
        m_nWritePosition = 0;
        return;
    }
    const int32_t nKept = m_nWritePosition - nFrames;
    for (std::vector<T>& buffer : m_buffers)
        MoveFrames(buffer.data() + nFrames, nKept, buffer.data());
    m_nWritePosition = nKept;
}

template <typename T>
T** DataTailT<T>::GetChannelPointers(int32_t nOffset)
{
    // One pointer array serves all calls, so a second call replaces the pointers of the first; a
    // new allocation makes them stale.
    m_pointers.resize(m_buffers.size());
    for (size_t i = 0; i < m_buffers.size(); ++i)
        m_pointers[i] = m_buffers[i].data() + nOffset;
    return m_pointers.data();
}

template <typename T>
void DataTailT<T>::SetBlockSize(int32_t nFrames)
{
    const int32_t nLength = nFrames + m_nHistory >= 1 ? nFrames : 1;
    if (m_nHistory == 0)
    {
        Allocate(GetChannelCount(), GetRate(), nLength, 0, true);
        return;
    }
    const int32_t nHistory = m_nHistory;
    std::vector<std::vector<T>> saved(m_buffers.size());
    // Only the history survives a new size: Allocate clears the buffers, so it is saved first and
    // put back after.
    for (size_t i = 0; i < m_buffers.size(); ++i)
        saved[i].assign(m_buffers[i].begin(), m_buffers[i].begin() + nHistory);
    Allocate(GetChannelCount(), GetRate(), nLength, nHistory, true);
    for (size_t i = 0; i < m_buffers.size(); ++i)
        std::copy(saved[i].begin(), saved[i].end(), m_buffers[i].begin());
    m_nWritePosition = nHistory;
}

template <typename T>
void DataTailT<T>::Init(int32_t nInputs, int32_t nOutputs, int32_t nBlockSize)
{
    Allocate(nInputs, nOutputs, nBlockSize, 0, true);
}

// The members are defined only here, so another sample type needs its own line to link.
template class DataTailT<float>;
template class DataTailT<double>;
} // namespace DSP
