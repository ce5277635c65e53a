#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>

// Operations on one aligned 32-bit word shared between threads. The word stays a plain
// integer member of its owner; every access from more than one thread goes through here.
//
// Load and Store are single untorn accesses. They carry acquire and release ordering,
// which on x86-64 is an ordinary move (no fence instruction), so a value published with
// Store is seen whole, together with everything written before it, by the thread that
// reads it with Load: ring indices and time stamps rely on this.
// CompareAndSwap, Increment and Decrement are indivisible and fully ordered.
// None of them blocks or allocates; any thread, the audio thread included, may call them.
namespace Atomic
{
template <typename T>
concept Word = std::integral<T> && sizeof(T) == 4;

template <Word T>
inline T Load(const T* pWord)
{
    return std::atomic_ref<T>(*const_cast<T*>(pWord)).load(std::memory_order_acquire);
}

template <Word T>
inline void Store(T* pWord, T value)
{
    std::atomic_ref<T>(*pWord).store(value, std::memory_order_release);
}

// Replaces the word by newValue when it holds expected; true when it did. Note the order
// of the arguments: the new value comes before the expected one.
template <Word T>
inline bool CompareAndSwap(T* pWord, T newValue, T expected)
{
    return std::atomic_ref<T>(*pWord).compare_exchange_strong(expected, newValue, std::memory_order_seq_cst);
}

// Adds 1 and returns the word's new value.
template <Word T>
inline T Increment(T* pWord)
{
    const T old = std::atomic_ref<T>(*pWord).fetch_add(1, std::memory_order_seq_cst);
    return static_cast<T>(static_cast<uint32_t>(old) + 1u); // wraps like the word itself
}

// Subtracts 1 and returns the word's new value.
template <Word T>
inline T Decrement(T* pWord)
{
    const T old = std::atomic_ref<T>(*pWord).fetch_sub(1, std::memory_order_seq_cst);
    return static_cast<T>(static_cast<uint32_t>(old) - 1u);
}

// Puts value into the word and returns what it held, as one indivisible step
// (Exchange(p, 0) takes a word's value and clears it).
template <Word T>
inline T Exchange(T* pWord, T value)
{
    return std::atomic_ref<T>(*pWord).exchange(value, std::memory_order_seq_cst);
}
} // namespace Atomic
