#pragma once

#include "UI/Native/ReleaseCocoaObject.h"

namespace UI::Native
{
// Holds one platform object and gives it back when it goes. Cursor handles are
// SharedPtr<CocoaObjectHolder>: SharedPtr::Reset and the release of the last handle are
// where a replaced or dropped cursor's object is released, exactly once.
class CocoaObjectHolder
{
public:
    explicit CocoaObjectHolder(void* pObject = nullptr) noexcept : m_pObject(pObject) {}
    CocoaObjectHolder(const CocoaObjectHolder&) = delete;
    CocoaObjectHolder& operator=(const CocoaObjectHolder&) = delete;
    ~CocoaObjectHolder()
    {
        if (m_pObject)
            ReleaseCocoaObject(m_pObject);
        m_pObject = nullptr;
    }

    void* Get() const noexcept { return m_pObject; }

private:
    void* m_pObject;
};
} // namespace UI::Native
