/*
 * Keeps one factory per key in a map behind a mutex. GetFactory makes a missing factory on first
 * request, so Register has to come before the first lookup of its key: a filled slot is kept.
 */
#include "plugin/PluginFactory.h"

#include "plugin/PluginFactoryImpl.h"

#include <map>
#include <memory>
#include <mutex>

namespace
{
struct Registry
{
    std::mutex lock;
    std::map<String, std::unique_ptr<PluginFactory>> factories;
};

// Made on first use (thread-safe static), destroyed at exit with every factory.
Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}
} // namespace

PluginFactory& PluginFactory::GetFactory(const String& strKey)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Inserts an empty slot for a new key; filling it under the same lock keeps two threads from
    // each making a factory.
    std::unique_ptr<PluginFactory>& pFactory = registry.factories[strKey];
    if (!pFactory)
        pFactory.reset(new PluginFactoryImpl);
    return *pFactory;
}

PluginDefinition& PluginFactory::GetDefinitionForKey(const String& strKey)
{
    return *GetFactory(strKey).GetDefinition();
}

size_t PluginFactory::GetFactoryCount()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.factories.size();
}

bool PluginFactory::Register(const String& strKey, PluginFactory* pFactory)
{
    // Takes ownership first, so a refused factory is deleted on return and the caller must not use
    // it after false.
    std::unique_ptr<PluginFactory> pOwned(pFactory);
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::unique_ptr<PluginFactory>& pSlot = registry.factories[strKey];
    if (pSlot)
        return false;
    pSlot = std::move(pOwned);
    return true;
}
