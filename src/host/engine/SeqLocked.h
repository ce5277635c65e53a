#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

// GCC 12 warns that ThreadSanitizer does not model std::atomic_thread_fence. The words and the
// sequence are atomics, so no access here is a data race to it; only the fences' ordering goes
// unchecked, and nothing else in the tree uses fences.
#if defined(__SANITIZE_THREAD__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
#endif

namespace Travik
{
// A small value written by one thread and read whole by others without a lock: a sequence
// lock over 64-bit atomic words. The writer (one at a time; the engine writes under its
// major lock) never waits; a reader retries while a write is in progress, so it always sees
// one complete value. Store and Load neither allocate nor block; Load may spin briefly.
template <typename T>
class SeqLocked
{
    static_assert(std::is_trivially_copyable_v<T>);
    static constexpr size_t kWords = (sizeof(T) + sizeof(uint64_t) - 1) / sizeof(uint64_t);

public:
    explicit SeqLocked(const T& value = T()) { Store(value); }
    SeqLocked(const SeqLocked&) = delete;
    SeqLocked& operator=(const SeqLocked&) = delete;

    void Store(const T& value)
    {
        uint64_t words[kWords] = {};
        std::memcpy(words, &value, sizeof(T));
        const uint32_t uSequence = m_uSequence.load(std::memory_order_relaxed);
        m_uSequence.store(uSequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t i = 0; i < kWords; ++i)
            m_words[i].store(words[i], std::memory_order_relaxed);
        m_uSequence.store(uSequence + 2, std::memory_order_release);
    }

    T Load() const
    {
        uint64_t words[kWords];
        for (;;)
        {
            const uint32_t uBefore = m_uSequence.load(std::memory_order_acquire);
            if (uBefore & 1u)
                continue;
            for (size_t i = 0; i < kWords; ++i)
                words[i] = m_words[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (m_uSequence.load(std::memory_order_relaxed) == uBefore)
                break;
        }
        T value;
        std::memcpy(&value, words, sizeof(T));
        return value;
    }

private:
    std::atomic<uint32_t> m_uSequence{0};
    std::atomic<uint64_t> m_words[kWords];
};
} // namespace Travik

#if defined(__SANITIZE_THREAD__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
