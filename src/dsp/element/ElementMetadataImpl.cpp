/*
 * Answers the host's queries from one vector per kind and property, and holds the calls that fill
 * those vectors while an element is built. A resize has to come first, because getters and setters
 * index the vectors directly. Texts leave through CopyText, flags by value.
 */
#include "dsp/element/ElementMetadataImpl.h"

#include "dsp/element/CopyText.h"

namespace DSP
{
ElementMetadataImpl::~ElementMetadataImpl() = default;

void ElementMetadataImpl::GetFloatName(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const
{
    CopyText(m_floatNames[uIndex], uCapacity, pBuffer);
}

void ElementMetadataImpl::GetBoolName(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const
{
    CopyText(m_boolNames[uIndex], uCapacity, pBuffer);
}

void ElementMetadataImpl::GetUintName(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const
{
    CopyText(m_uintNames[uIndex], uCapacity, pBuffer);
}

bool ElementMetadataImpl::GetFloatFlag(uint32_t uIndex) const
{
    return m_floatFlags[uIndex];
}

bool ElementMetadataImpl::GetBoolFlag(uint32_t uIndex) const
{
    return m_boolFlags[uIndex];
}

bool ElementMetadataImpl::GetUintFlag(uint32_t uIndex) const
{
    return m_uintFlags[uIndex];
}

void ElementMetadataImpl::GetFloatLabel(uint32_t uIndex, uint32_t uCapacity, char* pBuffer) const
{
    CopyText(m_floatLabels[uIndex], uCapacity, pBuffer);
}

bool ElementMetadataImpl::GetFloatSecondFlag(uint32_t uIndex) const
{
    return m_floatSecondFlags[uIndex];
}

void ElementMetadataImpl::GetUintValueText(uint32_t uIndex, uint32_t uValue, uint32_t uCapacity, char* pBuffer) const
{
    // An empty list and a value past its end are separate cases: with the texts "Off" and "On",
    // value 1 gives "On" and value 2 gives "", while a parameter without texts turns 2 into "2".
    const std::vector<String>& texts = m_uintValueTexts[uIndex];
    if (texts.empty())
        CopyText(String("%1").Arg(uValue, 10), uCapacity, pBuffer);
    else if (uValue < texts.size())
        CopyText(texts[uValue], uCapacity, pBuffer);
    else
        CopyText(String(), uCapacity, pBuffer);
}

void ElementMetadataImpl::SetFloatFlag(uint32_t uIndex, bool bValue)
{
    m_floatFlags[uIndex] = bValue;
}

void ElementMetadataImpl::SetBoolFlag(uint32_t uIndex, bool bValue)
{
    m_boolFlags[uIndex] = bValue;
}

void ElementMetadataImpl::SetUintFlag(uint32_t uIndex, bool bValue)
{
    m_uintFlags[uIndex] = bValue;
}

void ElementMetadataImpl::ResizeFloat(uint32_t uCount)
{
    m_floatNames.resize(uCount);
    m_floatLabels.resize(uCount);
    // Unlike resize, assign overwrites what was there: growing from 2 to 3 parameters turns a flag
    // cleared at index 1 back to true, so SetFloatFlag has to follow the last resize.
    m_floatFlags.assign(uCount, true);
    m_floatSecondFlags.resize(uCount, false);
}

void ElementMetadataImpl::ResizeBool(uint32_t uCount)
{
    m_boolNames.resize(uCount);
    m_boolFlags.assign(uCount, true);
}

void ElementMetadataImpl::ResizeUint(uint32_t uCount)
{
    m_uintNames.resize(uCount);
    m_uintValueTexts.resize(uCount);
    m_uintFlags.assign(uCount, true);
}

void ElementMetadataImpl::SetUintValueTexts(uint32_t uIndex, uint32_t uCount, const char* const* ppTexts)
{
    // Built aside and moved in once complete, so a failed allocation leaves the old texts in
    // place. A uCount of 0 leaves an empty list, which brings back decimal texts.
    std::vector<String> texts(uCount);
    for (uint32_t i = 0; i < uCount; ++i)
        texts[i] = String(ppTexts[i]);
    m_uintValueTexts[uIndex] = std::move(texts);
}
} // namespace DSP
