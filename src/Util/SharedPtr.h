#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "Util/SharedCount.h"

// Shares one heap object among its copies; the last holder deletes it. Copies may live
// on different threads (the count is atomic); the object itself is not synchronised.
template <typename T>
class SharedPtr
{
public:
    SharedPtr() noexcept = default;

    // Holds p (may be null) with a new count of 1. If the count cannot be allocated,
    // p is deleted and the allocation failure propagates.
    explicit SharedPtr(T* p) : m_p(p) { m_pCount = MakeCount(p); }

    SharedPtr(const SharedPtr& other) noexcept : m_p(other.m_p), m_pCount(other.m_pCount)
    {
        if (m_pCount)
            m_pCount->Add();
    }
    SharedPtr(SharedPtr&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr))
        , m_pCount(std::exchange(other.m_pCount, nullptr))
    {
    }
    SharedPtr& operator=(const SharedPtr& other) noexcept
    {
        if (m_pCount != other.m_pCount || m_p != other.m_p)
            SharedPtr(other).Swap(*this);
        return *this;
    }
    SharedPtr& operator=(SharedPtr&& other) noexcept
    {
        SharedPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ~SharedPtr() { Drop(); }

    // Replaces the held object. The same pointer again changes nothing. As the last holder
    // the old object is deleted before pNew is taken; as a shared holder the old object is
    // left to the others and this holder takes a new count.
    void Reset(T* pNew = nullptr)
    {
        if (pNew == m_p)
            return;
        if (m_pCount && m_pCount->Get() != 1)
        {
            Util::SharedCount* pCount = MakeCount(pNew);
            m_pCount->Release();
            m_p = pNew;
            m_pCount = pCount;
            return;
        }
        T* pOld = m_p;
        Util::SharedCount* pOldCount = m_pCount;
        m_p = nullptr;
        m_pCount = nullptr;
        delete pOld;
        if (pNew)
        {
            if (pOldCount)
                pOldCount->Restart();
            else
                pOldCount = MakeCount(pNew);
            m_pCount = pOldCount;
            m_p = pNew;
        }
        else
            delete pOldCount;
    }

    T* Get() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    T* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    bool IsNull() const noexcept { return m_p == nullptr; }

    // The number of holders sharing the object (0 for a null pointer).
    int32_t GetShareCount() const noexcept { return m_pCount ? m_pCount->Get() : 0; }

    void Swap(SharedPtr& other) noexcept
    {
        std::swap(m_p, other.m_p);
        std::swap(m_pCount, other.m_pCount);
    }

    bool operator==(const SharedPtr& other) const noexcept { return m_p == other.m_p; }

private:
    static Util::SharedCount* MakeCount(T* p)
    {
        if (!p)
            return nullptr;
        std::unique_ptr<T> guard(p);
        Util::SharedCount* pCount = new Util::SharedCount(1);
        guard.release();
        return pCount;
    }

    void Drop() noexcept
    {
        if (m_pCount && m_pCount->Release())
        {
            delete m_p;
            delete m_pCount;
        }
        m_p = nullptr;
        m_pCount = nullptr;
    }

    T* m_p = nullptr;
    Util::SharedCount* m_pCount = nullptr;
};
