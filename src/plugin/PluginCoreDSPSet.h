#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PluginCore;

namespace DSP
{
class Element;

// The DSP elements that make up one instance's signal path, in the order the product made
// them: the instance's global parameter numbering and the state layout follow this order.
// The list does not own the elements; the product's subclass deletes them.
class PluginCoreDSPSet
{
public:
    explicit PluginCoreDSPSet(PluginCore* pOwner) : m_pOwner(pOwner) {}
    PluginCoreDSPSet(const PluginCoreDSPSet&) = delete;
    PluginCoreDSPSet& operator=(const PluginCoreDSPSet&) = delete;

    // The product creates its elements for the format and fills the list.
    virtual void CreateElements(float fSampleRate, uint32_t uChannelConfig) = 0;
    virtual ~PluginCoreDSPSet() {}

    uint32_t GetElementCount() const { return static_cast<uint32_t>(m_elements.size()); }
    Element* GetElement(uint32_t uIndex) const { return m_elements[uIndex]; }
    const std::vector<Element*>& GetElements() const { return m_elements; }
    // The element's place in the list, or -1 when it is not there.
    int32_t IndexOf(const Element* pElement) const;
    PluginCore* GetOwner() const { return m_pOwner; }

protected:
    PluginCore* m_pOwner; // not owned
    std::vector<Element*> m_elements;
};
} // namespace DSP
