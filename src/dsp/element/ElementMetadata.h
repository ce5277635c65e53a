#pragma once

#include <cstdint>

namespace DSP
{
// What an element tells its host about its parameters: a name per parameter, a label per
// float parameter, one flag per parameter, a second flag per float parameter, and the texts
// of the values of uint parameters. Indices count from 0 per kind and must lie below that
// kind's parameter count; nothing checks them.
//
// Texts are copied into the caller's buffer of uCapacity bytes: cut to uCapacity - 1 bytes
// and zero-terminated; an unset text reads as ""; a capacity of 0 writes nothing.
// Written while the element is built, read-only afterwards; any thread may read it.
class ElementMetadata
{
public:
    ElementMetadata() = default;
    ElementMetadata(const ElementMetadata&) = delete;
    ElementMetadata& operator=(const ElementMetadata&) = delete;

    virtual void GetFloatName(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const = 0;
    virtual void GetBoolName(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const = 0;
    virtual void GetUintName(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const = 0;
    virtual bool GetFloatFlag(uint32_t uIndex) const = 0;
    virtual bool GetBoolFlag(uint32_t uIndex) const = 0;
    virtual bool GetUintFlag(uint32_t uIndex) const = 0;
    virtual void GetFloatLabel(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const = 0;
    virtual bool GetFloatSecondFlag(uint32_t uIndex) const = 0;
    // The text of uValue for uint parameter uIndex: its entry in the parameter's value
    // texts; the value in decimal when the parameter has none; "" past the last one.
    virtual void GetUintValueText(uint32_t uIndex, uint32_t uValue, uint32_t uCapacity, char* pBuffer) const = 0;
    virtual ~ElementMetadata() {}
};
} // namespace DSP
