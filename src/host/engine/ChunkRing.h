#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace Travik
{
// Five chunks handed from one producer (the thread that fills them) to one consumer (the
// render) without a lock. The producer fills the chunk at the write index and publishes it
// by advancing the write index; the render uses the chunk at the read index and releases
// it by advancing the read index. At most four chunks are filled at once: the ring is
// empty when the indices are equal and full when the write index is one behind the read
// index.
//
// The read index moves one step at a time by compare-and-swap, on the render's release
// and on the producer's flush alike, so it never overtakes the write index whichever of
// the two moves it. The engine keeps the render off a ring whose flush is pending, so a
// flushed chunk is never read while the producer refills it.
//
// Every operation: no allocation, no lock; any thread in its role.
template <typename Chunk>
class ChunkRing
{
public:
    static constexpr uint32_t kChunks = 5;

    std::vector<Chunk> chunks; // exactly kChunks, sized at construction

    ChunkRing() : chunks(kChunks) {}
    ChunkRing(const ChunkRing&) = delete;
    ChunkRing& operator=(const ChunkRing&) = delete;

    static uint32_t Next(uint32_t uIndex) { return uIndex + 1 < kChunks ? uIndex + 1 : 0; }
    // A chunk size between 1 and uMax frames.
    static uint32_t ClampFrames(uint32_t uFrames, uint32_t uMax)
    {
        return uFrames < 1 ? 1 : uFrames > uMax ? uMax : uFrames;
    }

    bool IsEmpty() const { return ReadIndex() == WriteIndex(); }
    bool IsFull() const { return Next(WriteIndex()) == ReadIndex(); }
    uint32_t ReadIndex() const { return m_uReadIndex.load(std::memory_order_acquire); }
    uint32_t WriteIndex() const { return m_uWriteIndex.load(std::memory_order_acquire); }

    // ---- Producer
    // The chunk to fill next, at the write index; valid while the ring is not full.
    Chunk& WriteChunk() { return chunks[m_uWriteIndex.load(std::memory_order_relaxed)]; }
    // Hands the chunk at the write index to the consumer; the ring must not be full.
    void Publish()
    {
        m_uWriteIndex.store(Next(m_uWriteIndex.load(std::memory_order_relaxed)), std::memory_order_release);
    }
    // Discards every published chunk.
    void Flush()
    {
        for (;;)
        {
            const uint32_t uRead = ReadIndex();
            if (uRead == WriteIndex())
                return;
            ReleaseAt(uRead);
        }
    }

    // ---- Consumer
    // The oldest published chunk; valid while the ring is not empty.
    Chunk& ReadChunk() { return chunks[ReadIndex()]; }
    // Gives the chunk at uRead back to the producer; nothing when the ring is empty or the
    // index has moved on meanwhile.
    void ReleaseAt(uint32_t uRead)
    {
        if (uRead == WriteIndex())
            return;
        m_uReadIndex.compare_exchange_strong(uRead, Next(uRead), std::memory_order_acq_rel);
    }

private:
    std::atomic<uint32_t> m_uWriteIndex{0};
    std::atomic<uint32_t> m_uReadIndex{0};
};
} // namespace Travik
