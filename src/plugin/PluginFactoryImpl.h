#pragma once

#include "plugin/PluginDefinitionImpl.h"
#include "plugin/PluginFactory.h"

#include <atomic>

// The drum machine's factory. The product's transform and main window live in libraries
// above the framework, so the deliverable that links them names their makers once at
// start (the core module does so when it is loaded; tests name their own). Without a
// transform maker an instance gets an empty signal path; without a main-window maker the
// editor cannot be opened; without a preparation maker the editor prepares nothing ahead.
class PluginFactoryImpl : public PluginFactory
{
public:
    using TransformMaker = std::unique_ptr<DSP::TransformBase> (*)(Plugin* pPlugin);
    using MainWindowMaker = std::unique_ptr<UI::MainPluginWindow> (*)(UI::Context* pContext, WindowRef hParent,
                                                                      int32_t iX, int32_t iY, Plugin* pPlugin,
                                                                      SharedPtr<HostWindowHolder>& holder);
    using EditorPreparationMaker = std::unique_ptr<EditorPreparation> (*)(Plugin* pPlugin);

    PluginDefinition* GetDefinition() override { return &m_definition; }
    std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin* pPlugin) override;
    std::unique_ptr<UI::MainPluginWindow> CreateMainWindow(UI::Context* pContext, WindowRef hParent, int32_t iX,
                                                           int32_t iY, Plugin* pPlugin,
                                                           SharedPtr<HostWindowHolder>& holder) override;
    std::unique_ptr<EditorPreparation> PrepareEditor(Plugin* pPlugin) override;

    // Process-wide; set before instances are made.
    static void SetTransformMaker(TransformMaker pfnMaker);
    static void SetMainWindowMaker(MainWindowMaker pfnMaker);
    static void SetEditorPreparationMaker(EditorPreparationMaker pfnMaker);

private:
    PluginDefinitionImpl m_definition;
    static std::atomic<TransformMaker> s_transformMaker;
    static std::atomic<MainWindowMaker> s_mainWindowMaker;
    static std::atomic<EditorPreparationMaker> s_editorPreparationMaker;
};
