#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "Util/SharedCount.h"

// Shares one array (allocated with new[]) among its copies; the last holder frees it
// with delete[]. The empty SharedArray holds no array. A SharedArray<uint16_t> carries
// UTF-16 text: the code units followed by one 0 unit.
template <typename T>
class SharedArray
{
public:
    SharedArray() noexcept = default;

    // Holds p (allocated as an array, may be null) with a new count of 1. If the count
    // cannot be allocated, p is freed and the failure propagates.
    explicit SharedArray(T* p) : m_p(p)
    {
        if (!p)
            return;
        std::unique_ptr<T[]> guard(p);
        m_pCount = new Util::SharedCount(1);
        guard.release();
    }

    SharedArray(const SharedArray& other) noexcept : m_p(other.m_p), m_pCount(other.m_pCount)
    {
        if (m_pCount)
            m_pCount->Add();
    }
    SharedArray(SharedArray&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr))
        , m_pCount(std::exchange(other.m_pCount, nullptr))
    {
    }
    SharedArray& operator=(const SharedArray& other) noexcept
    {
        if (m_pCount != other.m_pCount)
            SharedArray(other).Swap(*this);
        return *this;
    }
    SharedArray& operator=(SharedArray&& other) noexcept
    {
        SharedArray(std::move(other)).Swap(*this);
        return *this;
    }
    ~SharedArray()
    {
        if (m_pCount && m_pCount->Release())
        {
            delete[] m_p;
            delete m_pCount;
        }
    }

    // Replaces the held array; as the last holder the old array is freed.
    void Reset(T* pNew = nullptr) { SharedArray(pNew).Swap(*this); }

    T* Get() const noexcept { return m_p; }
    T& operator[](size_t i) const noexcept { return m_p[i]; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    bool IsNull() const noexcept { return m_p == nullptr; }

    // The number of holders sharing the array (0 for the empty SharedArray).
    int32_t GetShareCount() const noexcept { return m_pCount ? m_pCount->Get() : 0; }

    void Swap(SharedArray& other) noexcept
    {
        std::swap(m_p, other.m_p);
        std::swap(m_pCount, other.m_pCount);
    }

private:
    T* m_p = nullptr;
    Util::SharedCount* m_pCount = nullptr;
};
