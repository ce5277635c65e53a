/*
 * Sends the core's editor command records through the hook, sub-operation 0 to open and 1 to
 * close, and uses m_bOpen to keep the two paired.
 */
#include "host/app/SAView.h"

#include "host/app/PluginHook.h"

bool SAView::Open(WindowRef hWindow)
{
    if (m_bOpen)
        Close();
    m_hWindow = hWindow;
    EditorCommandRecord record{};
    record.uSubOperation = 0;
    record.hParent = hWindow;
    record.iX = 0;
    record.iY = PluginHook::GetHookConfig().bOptionC != 0 ? 0 : kEditorTopBelowBars;
    m_pHook->EditorCommand(&record);
    m_bOpen = true;
    return true;
}

void SAView::Close()
{
    if (!m_bOpen)
        return;
    EditorCommandRecord record{};
    record.uSubOperation = 1;
    m_pHook->EditorCommand(&record);
    m_bOpen = false;
    m_hWindow = nullptr;
}

// The third placeholder is fixed at 0, so product Drum at version 2 gives
// Audio_Drumv2f0_Win32PluginWindow.
String SAView::MakeWindowClassName()
{
    const PluginDescription& description = PluginHook::GetHookConfig();
    return String("Audio_%1v%2f%3_Win32PluginWindow")
        .Arg(String(description.szProductName))
        .Arg(description.uVersionNumber)
        .Arg(0);
}
