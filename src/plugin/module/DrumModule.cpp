// The core module's product: instances get the drum machine's transform.
#include "drum/plugin/Transform.h"
#include "plugin/PluginFactoryImpl.h"

#include <memory>

namespace
{
std::unique_ptr<DSP::TransformBase> MakeDrumTransform(Plugin* pPlugin)
{
    return std::make_unique<DSP::Transform>(pPlugin);
}

// Runs when the module is loaded, before any instance can be made.
const bool s_bRegistered = [] {
    PluginFactoryImpl::SetTransformMaker(&MakeDrumTransform);
    return true;
}();
} // namespace
