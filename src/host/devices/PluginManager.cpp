#include "host/devices/PluginManager.h"

namespace Travik
{
PluginManager::PluginManager(ElementHostImpl::Clock clock)
    : m_pElementHost(std::make_unique<ElementHostImpl>(clock))
{
}

PluginManager::~PluginManager()
{
    // The descriptors go first, the element host last.
    m_descriptors.clear();
    m_pElementHost.reset();
}
} // namespace Travik
