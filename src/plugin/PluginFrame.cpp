/*
 * Passes the window arguments on to Frame, keeps the two pointers, and asks the plug-in for its
 * DSP set on every call instead of caching it, so the plug-in pointer must be valid whenever the
 * set is requested.
 */
#include "plugin/PluginFrame.h"

#include "plugin/Plugin.h"

namespace UI
{
PluginFrame::PluginFrame(Context* pContext, Native::PlatformWindow* hWindow, MemoryDrawContext* pDC,
                         const Point& origin, Plugin* pPlugin, const String& strName, const Rect& rect,
                         MainPluginWindow* pMainWindow)
    : Frame(pContext, hWindow, pDC, origin, strName, rect)
    , m_pPlugin(pPlugin)
    , m_pMainWindow(pMainWindow)
{
}

DSP::PluginCoreDSPSet* PluginFrame::GetDSPSet() const
{
    return m_pPlugin->GetDSPSet();
}
} // namespace UI
