// The instance's side of the editor: opening, closing and the editor sub-operations.

#include "plugin/Plugin.h"

#include "UI/Context.h"
#include "Util/ScopedLock.h"
#include "dsp/element/ElementCommand.h"
#include "plugin/EditorEventQueue.h"
#include "plugin/HostWindowHolder.h"
#include "plugin/MainPluginWindow.h"
#include "plugin/PluginDefinition.h"
#include "plugin/PluginFactory.h"
#include "plugin/ThreadController.h"

#include <cstdio>
#include <new>

bool Plugin::OpenEditor(WindowRef hParent, int32_t iX, int32_t iY, uint32_t uWindowMode,
                        SharedPtr<HostWindowHolder>& holder)
{
    if (m_pMainWindow)
        return false;
    if (!m_pEditorContext)
    {
        const PluginDefinition& definition = GetDefinition();
        m_pEditorContext = std::make_unique<UI::Context>(definition.GetProductName(), definition.GetVersionNumber(), 0,
                                                         String(), "UI/Layout");
        // The editor's event handlers and timers hold the instance's UI lock.
        m_pEditorContext->m_pUILock = &GetThreadController().GetUILock();
    }
    try
    {
        m_pMainWindow = PluginFactory::GetFactory(GetCoreConfig())
                            .CreateMainWindow(m_pEditorContext.get(), hParent, iX, iY, this, holder);
        if (!m_pMainWindow)
            return false;
        m_pMainWindow->FinishOpen();
    }
    catch (const std::bad_alloc&)
    {
        // No memory for the editor's window, skin or views: no editor rather than half of
        // one. The instance goes on without it, and the host learns that it did not open.
        DestroyMainWindow();
        std::fprintf(stderr, "%s: there is not enough memory to open the editor\n",
                     GetDefinition().GetProductName().GetCString());
        return false;
    }
    m_pMainWindow->SetHostWindowMode(uWindowMode);
    m_hEditorWindow = m_pMainWindow->GetNativeWindow();
    m_pEventQueue.store(&EditorEventQueue::GetMain());
    // A poster that raced the last closing may have left the flag set with nothing queued.
    m_bUpdatePosted.store(false);
    if (m_hEditorWindow)
        m_pUpdateTarget.store(m_pMainWindow.get());
    m_pMainWindow->OnOpened();
    return true;
}

void Plugin::CloseEditor(bool bClearReplies, bool bSaveParameters)
{
    if (!m_pMainWindow)
        return;
    if (bSaveParameters)
        SaveParametersToPreferences();
    m_hEditorWindow = nullptr;
    m_pUpdateTarget.store(nullptr);
    DestroyMainWindow();
    m_bUpdatePosted.store(false);
    RunElementUICommands();
    if (bClearReplies)
    {
        // A command without its reply flag is completed without its UI step when it comes
        // back; the commands themselves stay with their elements.
        for (DSP::ElementCommand* pCommand : m_pendingCommands)
            pCommand->bActive = false;
        m_pendingCommands.clear();
    }
}

void Plugin::DestroyMainWindow()
{
    // The editor's timer ticks and its windows' events are delivered under the UI lock, on
    // the event loop's own thread where the host runs no loop of ours: held over the whole
    // destruction, so that none reaches the product's window once its own part is gone.
    Util::ScopedLock lock(GetThreadController().GetUILock());
    // Taken out of the member first: code that runs while the window comes apart sees the
    // editor closed.
    std::unique_ptr<UI::MainPluginWindow> pWindow = std::move(m_pMainWindow);
    pWindow.reset();
}

void Plugin::InvalidateEditor()
{
    // Repainting belongs to the frame of the user-interface core; the controls are
    // refreshed instead.
    if (m_pMainWindow)
        m_pMainWindow->UpdateAll();
}

bool Plugin::ConfirmCloseEditor()
{
    return m_pMainWindow ? m_pMainWindow->ConfirmClose() : true;
}

void Plugin::MoveEditorContent(int32_t iX, int32_t iY)
{
    if (m_pMainWindow)
        m_pMainWindow->SetFrameOrigin(iX, iY);
}

void Plugin::ResizeEditorWindow(int32_t iWidth, int32_t iHeight)
{
    if (m_pMainWindow)
        m_pMainWindow->ResizeHostWindow(iWidth, iHeight);
}
