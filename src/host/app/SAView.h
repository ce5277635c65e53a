#pragma once

#include "Util/String.h"
#include "plugin/PluginCoreRecords.h"

class PluginHook;

// Places the core's editor into the standalone host's window and takes it out again, through
// the core's editor operation. An editor that fills the window sits at its top left corner;
// any other sits 125 pixels down, below the host's own bars.
//
// UI thread only. The destructor leaves the editor alone: the owner closes the view first.
class SAView
{
public:
    static constexpr int32_t kEditorTopBelowBars = 125;

    explicit SAView(PluginHook* pHook) : m_pHook(pHook) {}
    SAView(const SAView&) = delete;
    SAView& operator=(const SAView&) = delete;
    virtual ~SAView() = default;

    // Opens the editor in the window (closing it first when open). True whatever the core
    // answers: an editor the core could not open still counts as open.
    virtual bool Open(WindowRef hWindow);
    // Takes the editor out; nothing when closed.
    virtual void Close();

    bool IsOpen() const { return m_bOpen; }
    WindowRef GetWindowRef() const { return m_hWindow; }

    // "Audio_<product>v<version>f0_Win32PluginWindow", from the core's description.
    static String MakeWindowClassName();

private:
    PluginHook* m_pHook;
    WindowRef m_hWindow = nullptr;
    bool m_bOpen = false;
};
