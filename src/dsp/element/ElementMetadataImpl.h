#pragma once

#include "Util/String.h"
#include "dsp/element/ElementMetadata.h"

#include <cstdint>
#include <vector>

namespace DSP
{
// The element's metadata tables. The parameter dispatcher sizes them together with its
// own parameter tables (float, bool, uint), so index i of a kind is the same parameter in
// both; the derived element then fills names, labels and value texts through the public
// members. Every resize sets the first flag of every parameter of that kind again; texts
// and second flags survive for the indices that remain.
class ElementMetadataImpl : public ElementMetadata
{
public:
    ElementMetadataImpl() = default;
    ~ElementMetadataImpl() override;

    void GetFloatName(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const override;
    void GetBoolName(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const override;
    void GetUintName(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const override;
    bool GetFloatFlag(uint32_t uIndex) const override;
    bool GetBoolFlag(uint32_t uIndex) const override;
    bool GetUintFlag(uint32_t uIndex) const override;
    void GetFloatLabel(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const override;
    bool GetFloatSecondFlag(uint32_t uIndex) const override;
    void GetUintValueText(uint32_t uIndex, uint32_t uValue, uint32_t uCapacity, char* pBuffer) const override;

    virtual void SetFloatFlag(uint32_t uIndex, bool bValue);
    virtual void SetBoolFlag(uint32_t uIndex, bool bValue);
    virtual void SetUintFlag(uint32_t uIndex, bool bValue);

    // Names and labels: entries kept, new ones unset; first flags all set again; second
    // flags kept, new ones clear.
    void ResizeFloat(uint32_t uCount);
    void ResizeBool(uint32_t uCount);
    // Also resizes the value-text lists (lists kept, new ones empty).
    void ResizeUint(uint32_t uCount);
    // Replaces the value texts of uint parameter uIndex by uCount texts; a null pointer
    // gives an unset text.
    void SetUintValueTexts(uint32_t uIndex, uint32_t uCount, const char* const* ppTexts);

    std::vector<String> m_floatNames;
    std::vector<String> m_boolNames;
    std::vector<String> m_uintNames;
    std::vector<String> m_floatLabels;
    std::vector<std::vector<String>> m_uintValueTexts;
    std::vector<bool> m_floatFlags;
    std::vector<bool> m_boolFlags;
    std::vector<bool> m_uintFlags;
    std::vector<bool> m_floatSecondFlags;
};
} // namespace DSP
