#pragma once

#include <cstdint>

class Plugin;

namespace DSP
{
class PluginCoreDSPSet;
}

namespace UI
{
class PluginFrame;

// A second base of the editor's views (after Window): remembers the plug-in frame the view
// lives in and gives short ways to the plug-in, its DSP set and its current audio format.
// The frame is never null: the views always pass their own. UI thread, under the
// instance's UI lock.
class PluginWindow
{
public:
    explicit PluginWindow(PluginFrame* pFrame) noexcept : m_pPluginFrame(pFrame) {}

    PluginFrame* GetPluginFrame() const noexcept { return m_pPluginFrame; }
    Plugin* GetPlugin() const;
    DSP::PluginCoreDSPSet* GetDSPSet() const;
    // The audio format as the plug-in's last format change stored it.
    float GetSampleRate() const;
    uint32_t GetChannelConfig() const;
    uint32_t GetChannelCount() const;

private:
    PluginFrame* const m_pPluginFrame;
};
} // namespace UI
