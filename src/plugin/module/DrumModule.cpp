// The core module's product: instances get the drum machine's transform.
#include "drum/engine/Transform.h"
#include "plugin/PluginFactoryImpl.h"

namespace
{
DSP::TransformBase* MakeDrumTransform(Plugin* pPlugin)
{
    return new DSP::Transform(pPlugin);
}

// Runs when the module is loaded, before any instance can be made.
const bool s_bRegistered = [] {
    PluginFactoryImpl::SetTransformMaker(&MakeDrumTransform);
    return true;
}();
} // namespace
