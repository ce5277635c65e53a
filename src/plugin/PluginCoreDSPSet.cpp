/*
 * Finds an element's position by comparing addresses from the front, in linear time.
 */
#include "plugin/PluginCoreDSPSet.h"

namespace DSP
{
int32_t PluginCoreDSPSet::IndexOf(const Element* pElement) const
{
    for (size_t i = 0; i < m_elements.size(); ++i)
        if (m_elements[i] == pElement)
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace DSP
