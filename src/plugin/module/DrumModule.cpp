// The core module's product: instances get the drum machine's transform and editor.
#include "drum/UI/MainWindow.h"
#include "drum/plugin/Transform.h"
#include "plugin/PluginFactoryImpl.h"

#include <memory>

namespace
{
std::unique_ptr<DSP::TransformBase> MakeDrumTransform(Plugin* pPlugin)
{
    return std::make_unique<DSP::Transform>(pPlugin);
}

std::unique_ptr<UI::MainPluginWindow> MakeDrumMainWindow(UI::Context* pContext, WindowRef hParent, int32_t iX,
                                                         int32_t iY, Plugin* pPlugin,
                                                         SharedPtr<HostWindowHolder>& holder)
{
    return std::make_unique<UI::MainWindow>(pContext, hParent, iX, iY, pPlugin, holder);
}

// Runs when the module is loaded, before any instance can be made.
const bool s_bRegistered = [] {
    PluginFactoryImpl::SetTransformMaker(&MakeDrumTransform);
    PluginFactoryImpl::SetMainWindowMaker(&MakeDrumMainWindow);
    return true;
}();
} // namespace
