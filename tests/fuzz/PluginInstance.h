#pragma once

#include "FuzzSupport.h"

#include "drum/engine/Transform.h"
#include "plugin/Plugin.h"
#include "plugin/PluginCoreCallback.h"
#include "plugin/PluginCoreRecords.h"
#include "plugin/PluginFactoryImpl.h"

#include <cstring>
#include <memory>

namespace Fuzz
{
// A host that answers no query and takes every notice.
inline int32_t QuietHost(int32_t, uint32_t uOperation, uint32_t, void*, void*)
{
    return uOperation == 3 ? 1 : 0;
}

// An instance of the drum machine, made through the entry point as a host makes it (the
// core module names the drum transform when it loads; here the harness does).
inline Plugin* MakeDrumInstance()
{
    PluginFactoryImpl::SetTransformMaker([](Plugin* pPlugin) -> DSP::TransformBase* {
        return new DSP::Transform(pPlugin);
    });
    auto pArgs = std::make_unique<PluginInstanceArgs>();
    std::memset(pArgs.get(), 0, sizeof(PluginInstanceArgs));
    pArgs->pfnHostCallback = &QuietHost;
    std::strcpy(pArgs->szCoreConfig, "fuzz");
    PluginCore* pInstance = nullptr;
    pArgs->ppInstance = &pInstance;
    pArgs->fSampleRate = 44100.0f;
    pArgs->uChannelConfig = 1;
    if (PluginCoreCallback(1013, 1, 0, nullptr, pArgs.get()) != 0 || !pInstance)
        Fail("no plug-in instance");
    return static_cast<Plugin*>(pInstance);
}
} // namespace Fuzz
