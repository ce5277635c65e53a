/*
 * Each getter goes through the frame on every call and keeps no copy of its own, so a view gets
 * the sample rate and channels that the plug-in holds at that moment.
 */
#include "plugin/PluginWindow.h"

#include "plugin/Plugin.h"
#include "plugin/PluginFrame.h"

namespace UI
{
Plugin* PluginWindow::GetPlugin() const
{
    return m_pPluginFrame->GetPlugin();
}

DSP::PluginCoreDSPSet* PluginWindow::GetDSPSet() const
{
    return m_pPluginFrame->GetDSPSet();
}

float PluginWindow::GetSampleRate() const
{
    return GetPlugin()->GetSampleRate();
}

uint32_t PluginWindow::GetChannelConfig() const
{
    return GetPlugin()->GetChannelConfig();
}

uint32_t PluginWindow::GetChannelCount() const
{
    return GetPlugin()->GetChannelCount();
}
} // namespace UI
