#include "plugin/MainPluginWindow.h"

#include "UI/Context.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/WindowStyle.h"
#include "Util/ScopedLock.h"
#include "Util/TextTable.h"
#include "plugin/EditorEventQueue.h"
#include "plugin/HostWindowHolder.h"
#include "plugin/Plugin.h"
#include "plugin/PluginDefinition.h"
#include "plugin/PluginFactory.h"
#include "plugin/PluginFrame.h"
#include "plugin/ThreadController.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace UI
{
namespace
{
void DeleteHostWindow(Native::HostWindow* pWindow)
{
    delete pWindow;
}

void TickThunk(void* pData)
{
    static_cast<MainPluginWindow*>(pData)->OnHostWindowTick();
}

void UpdateEventThunk(void* pData, uint32_t uCode)
{
    static_cast<MainPluginWindow*>(pData)->OnUpdateEvent(uCode);
}
} // namespace

const Color MainPluginWindow::kStandardColors[8] = {0x000000, 0xFFFFFF, 0x00FF00, 0x00FFFF,
                                                    0xFFFF00, 0x00FF00, 0x00FF00, 0xFFFFFF};

MainPluginWindow::MainPluginWindow(Context* pContext, WindowRef hParent, int32_t iX, int32_t iY, Plugin* pPlugin,
                                   SharedPtr<HostWindowHolder>& holder)
    : Object("Main Window")
    , m_pDefinition(&PluginFactory::GetDefinitionForKey(pPlugin->GetCoreConfig()))
    , m_hParentWindow(hParent)
    , m_pPlugin(pPlugin)
    , m_hostWindowHolder(holder)
    , m_iFrameX(iX)
    , m_iFrameY(iY)
    , m_iWidth(static_cast<int32_t>(m_pDefinition->GetEditorWidth()))
    , m_iHeight(static_cast<int32_t>(m_pDefinition->GetEditorHeight()))
{
    // A first opening makes the holder of its host window; a reopening after a format
    // change takes over the holder it is given (and the caller's stays as it was).
    // The frame lies at the top left of the editor's own native window, which sits at
    // (x, y) in the host's window.
    m_pFrame = new PluginFrame(pContext, nullptr, nullptr, Point(0, 0), pPlugin, "MainPluginWindow Frame",
                               Rect(0, m_iWidth - 1, 0, m_iHeight - 1), this);
    std::copy(std::begin(kStandardColors), std::end(kStandardColors), m_pFrame->m_Colors.begin());

    // A first opening makes the holder and its host window; a reopening after a format
    // change takes over the holder it is given (the caller's stays as it was) and gives
    // the host window in it the new frame.
    if (!m_hostWindowHolder || !m_hostWindowHolder->Get())
    {
        m_hostWindowHolder.Reset(new HostWindowHolder);
        auto* pHost = new Native::HostWindow(pContext, "Main Window HostWindow", m_pFrame);
        m_hostWindowHolder->Set(pHost, &DeleteHostWindow);
        const Rect rcBounds(iX, iX + m_iWidth - 1, iY, iY + m_iHeight - 1);
        if (hParent)
            pHost->CreateChild(static_cast<Native::PlatformWindow*>(hParent), rcBounds, true);
        else
        {
            // A resizable document window.
            const Native::WindowStyle style(false, false, true, true, true, true, false, false);
            pHost->Create(nullptr, String("%1 HostWindow").Arg(m_pDefinition->GetProductName()), rcBounds, false, true,
                          &style, true);
        }
    }
    else
        m_hostWindowHolder->Get()->SetFrame(m_pFrame);

    m_pHostWindow = m_hostWindowHolder->Get();
    m_pHostWindow->SetIdleCallback(&TickThunk, this);
    m_pHostWindow->SetPreKeyHandler(this);
    if (pContext)
    {
        pContext->m_pMainFrame = m_pFrame;
        pContext->m_pKeyTargetFrame = m_pFrame;
    }
    m_pHostWindow->SetCustomEventHandler(&UpdateEventThunk, this, {EditorEventQueue::kUpdateEventKind});
    m_pPlugin->SyncElementParameters();
}

MainPluginWindow::~MainPluginWindow()
{
    // The editor's timers tick under the UI lock, on the event loop's own thread where the
    // host does not run the loop: the frame and the windows go only while no tick runs.
    std::optional<Util::ScopedLock> lock;
    if (m_pPlugin)
        lock.emplace(m_pPlugin->GetThreadController().GetUILock());
    EditorEventQueue::GetMain().Discard(this);
    if (m_pHostWindow)
    {
        m_pHostWindow->SetCustomEventHandler(nullptr, nullptr, {});
        m_pHostWindow->SetPreKeyHandler(nullptr);
        m_pHostWindow->SetPostKeyHandler(nullptr);
        m_pHostWindow->SetIdleCallback(nullptr, nullptr);
        // Deletes the frame and with it the editor's windows.
        m_pHostWindow->SetFrame(nullptr);
    }
    m_pFrame = nullptr;
    m_pHostWindow = nullptr;
    // The last reference deletes the host window, and an own native window with it.
    m_hostWindowHolder.Reset();
}

void MainPluginWindow::slotUpdateAll()
{
    UpdateAll();
}

Window* MainPluginWindow::GetAlertParent() const
{
    if (!m_pFrame)
        return nullptr;
    if (m_pFrame->GetMainWindow())
        return m_pFrame->GetMainWindow();
    return m_pFrame->GetTopLevelWindowCount() ? m_pFrame->GetTopLevelWindow(0) : nullptr;
}

// No table of help pages is given to the window: the product's help menu launches help itself.
void MainPluginWindow::slotLaunchHelp(uint) {}

bool MainPluginWindow::HandleKeyboardMessage(bool bKeyUp, uint32_t uKey, char cChar, uint32_t uModifiers, bool bRepeat)
{
    return OnKey(bKeyUp, uKey, cChar, uModifiers, bRepeat);
}

void MainPluginWindow::FinishOpen()
{
    CreateContent();
    UpdateAll();
    if (m_pFrame)
        m_pFrame->SetPaintingEnabled(true);
    if (m_pHostWindow)
        m_pHostWindow->StartTimer(kTickMs);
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
    // The frame fills the editor's own native window, so moving the frame moves that window:
    // to (x, y) in the host's window, or on the screen when the editor made a window of its own.
    if (!m_pHostWindow || !m_pHostWindow->GetNativeWindow())
        return;
    const Rect& rcBounds = m_pHostWindow->GetBounds();
    m_pHostWindow->SetGeometry(iX, iY, rcBounds.Width(), rcBounds.Height());
}

void MainPluginWindow::ResizeHostWindow(int32_t iWidth, int32_t iHeight)
{
    if (iWidth > 0 && iHeight > 0 && m_pHostWindow && m_pHostWindow->GetNativeWindow())
    {
        // A child keeps its place in the host's window (its bounds on record may have been
        // taken in screen coordinates since); a window of its own keeps its outer left and top.
        const Rect& rcBounds = m_pHostWindow->GetBounds();
        const bool bChild = m_hParentWindow != nullptr;
        m_pHostWindow->SetGeometry(bChild ? m_iFrameX : rcBounds.left, bChild ? m_iFrameY : rcBounds.top, iWidth,
                                   iHeight);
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
    if (m_pHostWindow && m_pHostWindow->GetNativeWindow())
        return m_pHostWindow->GetNativeWindow();
    return m_hParentWindow;
}
} // namespace UI
