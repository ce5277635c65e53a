#include "plugin/MainPluginWindow.h"

#include "Util/ScopedLock.h"
#include "Util/TextTable.h"
#include "plugin/EditorEventQueue.h"
#include "plugin/HostWindowHolder.h"
#include "plugin/Plugin.h"
#include "plugin/PluginDefinition.h"
#include "plugin/PluginFactory.h"
#include "plugin/ThreadController.h"

namespace UI
{
MainPluginWindow::MainPluginWindow(Context*, WindowRef hParent, int32_t iX, int32_t iY, Plugin* pPlugin,
                                   SharedPtr<HostWindowHolder>& holder)
    : m_pDefinition(&PluginFactory::GetDefinitionForKey(pPlugin->GetCoreConfig())),
      m_hParentWindow(hParent),
      m_pPlugin(pPlugin),
      m_hostWindowHolder(holder),
      m_iFrameX(iX),
      m_iFrameY(iY),
      m_iWidth(static_cast<int32_t>(m_pDefinition->GetEditorWidth())),
      m_iHeight(static_cast<int32_t>(m_pDefinition->GetEditorHeight()))
{
    // A first opening makes the holder of its host window; a reopening after a format
    // change takes over the holder it is given (and the caller's stays as it was).
    if (!m_hostWindowHolder)
        m_hostWindowHolder.Reset(new HostWindowHolder);
    m_pPlugin->SyncElementParameters();
}

MainPluginWindow::~MainPluginWindow()
{
    EditorEventQueue::GetMain().Discard(this);
}

bool MainPluginWindow::HandleKeyboardMessage(bool bKeyUp, uint32_t uKey, char cChar, uint32_t uModifiers,
                                             bool bRepeat)
{
    return OnKey(bKeyUp, uKey, cChar, uModifiers, bRepeat);
}

void MainPluginWindow::FinishOpen()
{
    CreateContent();
    UpdateAll();
}

void MainPluginWindow::OnHostWindowTick()
{
    Util::ScopedLock lock(m_pPlugin->GetThreadController().GetUILock());
    m_pPlugin->PostProcessParameterUpdate();
    m_pPlugin->RunElementUICommands();
    uint32_t uNow = Plugin::Now();
    if (m_bTickedOnce && uNow - m_uLastTickTime < kTickMs)
        return;
    m_bTickedOnce = true;
    m_uLastTickTime = uNow;
    OnTick();
}

void MainPluginWindow::OnUpdateEvent(uint32_t uCode)
{
    switch (uCode)
    {
    case 0:
        m_pPlugin->ClearEditorUpdate();
        m_pPlugin->SyncElementParameters();
        UpdateAll();
        break;
    case 1:
    case 2:
        break;
    default:
        OnCustomEvent(uCode);
        break;
    }
}

bool MainPluginWindow::HandleCustomEvent(uint32_t uKind, uint32_t uCode)
{
    if (uKind != EditorEventQueue::kUpdateEventKind)
        return false;
    Util::ScopedLock lock(m_pPlugin->GetThreadController().GetUILock());
    OnUpdateEvent(uCode);
    return true;
}

String MainPluginWindow::GetText(const String& strKey, const String& strContext) const
{
    return m_pDefinition->GetTextTable()->Translate(strKey, strContext);
}

void MainPluginWindow::GetFrameOrigin(int32_t& iX, int32_t& iY) const
{
    iX = m_iFrameX;
    iY = m_iFrameY;
}

void MainPluginWindow::SetFrameOrigin(int32_t iX, int32_t iY)
{
    m_iFrameX = iX;
    m_iFrameY = iY;
}

void MainPluginWindow::ResizeHostWindow(int32_t iWidth, int32_t iHeight)
{
    if (iWidth > 0 && iHeight > 0)
    {
        m_iWidth = iWidth;
        m_iHeight = iHeight;
    }
    OnResized(iWidth, iHeight);
}

void MainPluginWindow::SetHostWindowMode(uint32_t uMode)
{
    if (uMode <= 2)
        m_uStoredMode = uMode;
}

uint32_t MainPluginWindow::GetHostWindowMode() const
{
    return m_uStoredMode == 1 || m_uStoredMode == 2 ? m_uStoredMode : 0;
}

WindowRef MainPluginWindow::GetNativeWindow() const
{
    return m_hParentWindow;
}
} // namespace UI
