#include "plugin/PluginFactoryImpl.h"

#include "plugin/EmptyTransform.h"

std::atomic<PluginFactoryImpl::TransformMaker> PluginFactoryImpl::s_transformMaker{nullptr};
std::atomic<PluginFactoryImpl::MainWindowMaker> PluginFactoryImpl::s_mainWindowMaker{nullptr};

DSP::TransformBase* PluginFactoryImpl::CreateTransform(Plugin* pPlugin)
{
    TransformMaker pfnMaker = s_transformMaker.load();
    DSP::TransformBase* pTransform = pfnMaker ? pfnMaker(pPlugin) : nullptr;
    return pTransform ? pTransform : new DSP::EmptyTransform(pPlugin);
}

UI::MainPluginWindow* PluginFactoryImpl::CreateMainWindow(UI::Context* pContext, WindowRef hParent, int32_t iX,
                                                          int32_t iY, Plugin* pPlugin,
                                                          SharedPtr<HostWindowHolder>& holder)
{
    MainWindowMaker pfnMaker = s_mainWindowMaker.load();
    return pfnMaker ? pfnMaker(pContext, hParent, iX, iY, pPlugin, holder) : nullptr;
}

void PluginFactoryImpl::SetTransformMaker(TransformMaker pfnMaker)
{
    s_transformMaker.store(pfnMaker);
}

void PluginFactoryImpl::SetMainWindowMaker(MainWindowMaker pfnMaker)
{
    s_mainWindowMaker.store(pfnMaker);
}
