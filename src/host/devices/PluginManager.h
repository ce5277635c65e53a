#pragma once

#include "host/devices/ElementHostImpl.h"
#include "host/devices/PluginDescriptor.h"

#include <memory>
#include <vector>

namespace Travik
{
// Owns the standalone host's one element host and the list of plug-ins found on disk.
// Created before the engine and destroyed after it, so the element host outlives every
// element and every device callback that locks it. The descriptor list starts empty.
//
// UI thread (construction and destruction on the main thread).
class PluginManager
{
public:
    explicit PluginManager(ElementHostImpl::Clock clock = Util::GetTimeMs);
    ~PluginManager();
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    // Never null while the manager lives.
    ElementHostImpl* GetElementHost() const { return m_pElementHost.get(); }
    const std::vector<PluginDescriptor>& GetDescriptors() const { return m_descriptors; }

private:
    std::unique_ptr<ElementHostImpl> m_pElementHost;
    std::vector<PluginDescriptor> m_descriptors;
};
} // namespace Travik
