/*
 * Makes an instance's transform, main window and editor preparation by calling plain function
 * pointers held in process-wide atomics. Each setter stores one pointer, and the matching member
 * function loads it at the time of the call, so a maker set later affects later calls alone and
 * objects already made stay as they are. Without a maker the window and the preparation come back
 * null, while the transform falls back to an empty one.
 */
#include "plugin/PluginFactoryImpl.h"

#include "plugin/EditorPreparation.h"
#include "plugin/EmptyTransform.h"
#include "plugin/MainPluginWindow.h"

std::atomic<PluginFactoryImpl::TransformMaker> PluginFactoryImpl::s_transformMaker{nullptr};
std::atomic<PluginFactoryImpl::MainWindowMaker> PluginFactoryImpl::s_mainWindowMaker{nullptr};
std::atomic<PluginFactoryImpl::EditorPreparationMaker> PluginFactoryImpl::s_editorPreparationMaker{nullptr};

std::unique_ptr<DSP::TransformBase> PluginFactoryImpl::CreateTransform(Plugin* pPlugin)
{
    // Loaded once into a local, so that the test and the call use the same pointer even if another
    // thread stores a new one in between.
    TransformMaker pfnMaker = s_transformMaker.load();
    std::unique_ptr<DSP::TransformBase> pTransform = pfnMaker ? pfnMaker(pPlugin) : nullptr;
    // Covers a maker that returned null as well as a missing one, which keeps the base class's
    // promise of a transform that is never null.
    if (!pTransform)
        pTransform = std::make_unique<DSP::EmptyTransform>(pPlugin);
    return pTransform;
}

std::unique_ptr<UI::MainPluginWindow> PluginFactoryImpl::CreateMainWindow(UI::Context* pContext, WindowRef hParent,
                                                                          int32_t iX, int32_t iY, Plugin* pPlugin,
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

std::unique_ptr<EditorPreparation> PluginFactoryImpl::PrepareEditor(Plugin* pPlugin)
{
    EditorPreparationMaker pfnMaker = s_editorPreparationMaker.load();
    return pfnMaker ? pfnMaker(pPlugin) : nullptr;
}

void PluginFactoryImpl::SetEditorPreparationMaker(EditorPreparationMaker pfnMaker)
{
    s_editorPreparationMaker.store(pfnMaker);
}
