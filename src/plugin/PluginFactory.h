#pragma once

#include "Util/SharedPtr.h"
#include "Util/String.h"
#include "plugin/EditorPreparation.h"
#include "plugin/PluginCoreRecords.h"

#include <memory>

class HostWindowHolder;
class Plugin;
class PluginDefinition;

namespace DSP
{
class TransformBase;
}

namespace UI
{
class Context;
class MainPluginWindow;
} // namespace UI

// Owns the product's definition and makes the two product objects the framework needs:
// the transform of a new instance and the editor's main window. Factories are kept in one
// process-wide registry keyed by the core configuration text that hosts pass with
// operations 0 and 1; they live until the process exits.
class PluginFactory
{
public:
    PluginFactory() = default;
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    virtual PluginDefinition* GetDefinition() = 0;
    // A new transform for the instance. Never null.
    virtual std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin* pPlugin) = 0;
    // A new main window; null when the editor cannot be made.
    virtual std::unique_ptr<UI::MainPluginWindow> CreateMainWindow(UI::Context* pContext, WindowRef hParent, int32_t iX,
                                                                   int32_t iY, Plugin* pPlugin,
                                                                   SharedPtr<HostWindowHolder>& holder) = 0;
    // The preparation of the editor that a new instance of the standalone host begins while
    // it is made; null when the product prepares nothing.
    virtual std::unique_ptr<EditorPreparation> PrepareEditor(Plugin* /*pPlugin*/) { return nullptr; }
    virtual ~PluginFactory() {}

    // The factory registered under the key, made and registered when the key is new.
    // Never null. Any thread; lookups and insertions are serialised.
    static PluginFactory& GetFactory(const String& strKey);
    static PluginDefinition& GetDefinitionForKey(const String& strKey);
    // How many factories the registry holds.
    static size_t GetFactoryCount();
    // Registers a factory of the deliverable's own under a key that has none yet and takes
    // ownership; false (and the factory deleted) when the key already has one.
    static bool Register(const String& strKey, PluginFactory* pFactory);
};
