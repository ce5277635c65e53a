#pragma once

#include "UI/Frame.h"

class Plugin;

namespace DSP
{
class PluginCoreDSPSet;
}

namespace UI
{
class MainPluginWindow;

// The frame of an open editor: the root of the editor's window tree, which also knows the
// instance it belongs to, so that the product's views reach the plug-in and its DSP set
// (through PluginWindow). Neither pointer is owned. UI thread, under the instance's UI lock.
class PluginFrame : public Frame
{
    TAMBORO_OBJECT(UI::PluginFrame, UI::Frame, SIGNALS((sigPostUndoEvent, (const String&, strName))))

public:
    PluginFrame(Context* pContext, Native::PlatformWindow* hWindow, MemoryDrawContext* pDC, const Point& origin,
                Plugin* pPlugin, const String& strName, const Rect& rect, MainPluginWindow* pMainWindow);

    Plugin* GetPlugin() const noexcept { return m_pPlugin; }
    MainPluginWindow* GetMainPluginWindow() const noexcept { return m_pMainWindow; }
    // The instance's DSP set, as its transform reports it.
    DSP::PluginCoreDSPSet* GetDSPSet() const;

private:
    Plugin* m_pPlugin;
    MainPluginWindow* m_pMainWindow;
};
} // namespace UI
