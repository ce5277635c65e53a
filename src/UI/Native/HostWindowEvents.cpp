// The translation of a native window's events into calls on its frame, key handlers and
// signals (HostWindow::HandleEvent).
#include <algorithm>
#include <optional>

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/KeyboardMessageHandler.h"
#include "UI/Native/HostWindow.h"
#include "UI/Native/HostWindowEmitProxy.h"
#include "UI/Native/KeyCodes.h"
#include "UI/Native/MenuBar.h"
#include "UI/Native/ModalScript.h"
#include "UI/Native/WindowBackend.h"
#include "UI/Native/WindowSystem.h"
#include "Util/ScopedLock.h"
#include "platform/EventLoop.h"
#include "platform/ModalState.h"

namespace UI::Native
{

bool HostWindow::HandleEvent(const NativeEvent& event)
{
    // The lock belongs to the context's creator, so it outlives a window a handler deletes.
    std::optional<Util::ScopedLock> lock;
    if (m_pUILock)
        lock.emplace(*m_pUILock);
    if (!m_pFrame)
        return false;
    using Kind = NativeEvent::Kind;
    switch (event.eKind)
    {
    case Kind::FocusAcquired:
        sigReceivedFocus();
        return false;
    case Kind::FocusRelinquish:
        sigLostFocus();
        return false;
    case Kind::DrawContent:
        // A window system that reports exposed areas reports moves and resizes before them
        // (BoundsChanged), so only a whole-window draw reads the bounds (a server round trip).
        if (event.rcExposed.IsEmpty())
            OnBoundsChanged();
        InvalidateExposed(event.rcExposed);
        if (!event.bMoreExposed)
            m_pFrame->OnRedrawEvent();
        return false;
    case Kind::Showing:
    case Kind::BoundsChanging:
        InvalidateWholeFrame();
        return false;
    case Kind::Shown:
        sigShown();
        return false;
    case Kind::Hidden:
        sigHidden();
        return false;
    case Kind::CursorChange:
        return false;
    case Kind::Close:
        return HandleClose();
    case Kind::Closed:
        HandleClosed();
        return false;
    case Kind::Activated:
        // Nothing is drawn differently in an active window: the focus moves that follow
        // invalidate the widgets and the indicator they touch, and the window system reports
        // every area it lost as exposed.
        sigActivated();
        return false;
    case Kind::Deactivated:
        sigDeactivated();
        return false;
    case Kind::BoundsChanged:
        OnBoundsChanged();
        return false;
    case Kind::KeyDown:
    case Kind::KeyRepeat:
    case Kind::KeyUp:
        return HandleKeyEvent(event);
    case Kind::MouseDown:
    case Kind::MouseUp:
    case Kind::MouseMoved:
    case Kind::MouseDragged:
    case Kind::MouseWheel:
        return HandleMouseEvent(event);
    case Kind::Command:
        return HandleCommandEvent(event);
    case Kind::Framework:
        return HandleFrameworkEvent(event);
    }
    return false;
}

void HostWindow::InvalidateWholeFrame()
{
    m_pFrame->InvalidateRect(m_pFrame->GetRect(), true);
}

void HostWindow::InvalidateExposed(const Rect& rcContent)
{
    if (rcContent.IsEmpty())
    {
        m_pFrame->InvalidateRect(m_pFrame->GetRect(), false);
        return;
    }
    // The frame sits at its origin inside the content; the frame clips what lies outside it.
    const Point& origin = m_pFrame->GetOriginPoint();
    m_pFrame->InvalidateRect(rcContent.Offset(Point(-origin.x, -origin.y)), false);
}

bool HostWindow::HandleMouseEvent(const NativeEvent& event)
{
    using Kind = NativeEvent::Kind;
    const bool bButtonEvent =
        event.eKind == Kind::MouseDown || event.eKind == Kind::MouseUp || event.eKind == Kind::MouseDragged;
    const uint32_t uButton = bButtonEvent && event.uButton ? event.uButton : 1;
    int iType = Frame::kMouseMove;
    switch (event.eKind)
    {
    case Kind::MouseDown:
        iType = uButton == 1 ? Frame::kMouseDown : Frame::kRightMouseDown;
        // Every second press of a series is a double click; a third is a plain press again.
        if (event.uClickCount != 0 && event.uClickCount % 2 == 0)
            iType = uButton == 1 ? Frame::kMouseDoubleClick : Frame::kRightMouseDoubleClick;
        break;
    case Kind::MouseUp:
        iType = uButton == 1 ? Frame::kMouseUp : Frame::kRightMouseUp;
        break;
    case Kind::MouseWheel:
        iType = Frame::kMouseWheel;
        break;
    default:
        break;
    }
    const int32_t iWheel = event.eKind == Kind::MouseWheel ? event.iWheelDelta * 120 : 0;
    uint32_t uModifiers = GetModifierWord();

    // A press with Control held is a right-button gesture, and the moves and the release
    // that follow belong to it (even after Control was let go), until the release.
    const bool bLeftType = iType == Frame::kMouseDown || iType == Frame::kMouseUp ||
                           iType == Frame::kMouseDoubleClick || iType == Frame::kMouseMove;
    const bool bPress = iType == Frame::kMouseDown || iType == Frame::kMouseDoubleClick;
    const bool bControlPress = bPress && (uModifiers & kModControl);
    if (bLeftType && (m_bControlClick || bControlPress))
    {
        if (bControlPress)
            m_bControlClick = true;
        if (iType == Frame::kMouseUp)
            m_bControlClick = false;
        if (uModifiers & kModLeftButton)
            uModifiers = (uModifiers & ~uint32_t(kModLeftButton)) | kModRightButton;
        if (iType == Frame::kMouseDown)
            iType = Frame::kRightMouseDown;
        else if (iType == Frame::kMouseUp)
            iType = Frame::kRightMouseUp;
        else if (iType == Frame::kMouseDoubleClick)
            iType = Frame::kRightMouseDoubleClick;
    }

    const std::shared_ptr<bool> pAlive = m_pAlive;
    const bool bHandled = m_pFrame->HandleMouse(iType, event.ptContent, uModifiers, iWheel);
    // A press that a window took brings the window forward with the keyboard focus.
    if (bHandled && event.eKind == Kind::MouseDown && *pAlive && m_hWindow)
        m_pBackend->BringToFront(m_hWindow, true);
    return bHandled;
}

bool HostWindow::HandleKeyEvent(const NativeEvent& event)
{
    if (!event.bHasKey)
        return false;
    const uint32_t uKey = KeySymToKey(event.uKeySym);
    const char cChar = static_cast<char>(uKey & 0xFF);
    const bool bKeyUp = event.eKind == NativeEvent::Kind::KeyUp;
    const bool bRepeat = event.eKind == NativeEvent::Kind::KeyRepeat;
    const uint32_t uModifiers = GetModifierWord();

    const std::shared_ptr<bool> pAlive = m_pAlive;
    // The typed text is readable while the handlers run, and only then.
    struct KeyText
    {
        const char*& pszText;
        const std::shared_ptr<bool>& pAlive;
        ~KeyText()
        {
            if (*pAlive)
                pszText = "";
        }
    } keyText{m_pszKeyText, pAlive};
    m_pszKeyText = bKeyUp ? "" : event.szText;
    // A menu entry's shortcut goes to the menu bar before anything else sees the key.
    if (!bKeyUp)
    {
        if (MenuBar* pBar = GetServingMenuBar())
        {
            const uint32_t uShortcutModifiers = uModifiers | (UI::IsOptionKeyDown() ? kModalOptionBit : 0);
            if (const uint32_t uCommand = pBar->FindShortcut(uKey, uShortcutModifiers))
                return pBar->HandleCommand(uCommand);
        }
    }
    bool bConsumed =
        m_pPreKeyHandler && m_pPreKeyHandler->HandleKeyboardMessage(bKeyUp, uKey, cChar, uModifiers, bRepeat);
    if (!bConsumed && *pAlive && m_pFrame)
        bConsumed = m_pFrame->HandleKey(bKeyUp ? Frame::kKeyUp : Frame::kKeyDown, uKey, cChar, uModifiers, bRepeat);
    if (!bConsumed && *pAlive && m_pPostKeyHandler)
        bConsumed = m_pPostKeyHandler->HandleKeyboardMessage(bKeyUp, uKey, cChar, uModifiers, bRepeat);
    return bConsumed;
}

bool HostWindow::HandleCommandEvent(const NativeEvent& event)
{
    // Only commands chosen from a menu.
    if (event.uCommandAttributes != 1)
        return false;
    MenuBar* pBar = GetServingMenuBar();
    return pBar && pBar->HandleCommand(event.uCommandId);
}

MenuBar* HostWindow::GetServingMenuBar() const
{
    if (!m_pContext || !m_pContext->m_pMainFrame)
        return nullptr;
    HostWindow* pMain = m_pContext->m_pMainFrame->GetHostWindow();
    return pMain ? pMain->GetMenuBarIfAny() : nullptr;
}

bool HostWindow::HandleFrameworkEvent(const NativeEvent& event)
{
    if (event.pAddressee != this)
        return false;
    if (event.uFrameworkKind == kRedrawEventKind)
    {
        m_pFrame->OnRedrawEvent();
        return true;
    }
    if (event.uFrameworkKind == kDisposeEventKind)
    {
        DisposeNativeWindow();
        return true;
    }
    if (event.uFrameworkKind == kCloseEventKind)
    {
        m_bClosePending = false;
        RequestUserClose(); // may delete this window
        return true;
    }
    const bool bRegistered =
        std::find(m_customKinds.begin(), m_customKinds.end(), event.uFrameworkKind) != m_customKinds.end();
    if (bRegistered && m_pfnCustomEvent)
        m_pfnCustomEvent(m_pCustomEventData, event.uValue);
    return false;
}

bool HostWindow::HandleClose()
{
    // One answer per request: a request that comes while the first is still answered (the
    // user closes again while the save question is open, a second SIGTERM) shows the open
    // question instead of stacking another inside its loop.
    if (m_bAnsweringClose)
    {
        Platform::Modal::RaiseInnermostDialog();
        return true;
    }
    // A nested loop over the window (or over a window it owns) runs inside a handler whose
    // objects the close would delete: those loops end first, with every loop inside them, and
    // the request comes back to the loop that goes on. Loops over other windows stand on
    // nothing the close takes down: it is answered now, inside them.
    Platform::EventLoop& loop = Platform::EventLoop::Instance();
    if (const int iLowest = loop.LowestModalRunOver(NativeWindowId(m_hWindow)))
    {
        loop.EndModalRunsAbove(iLowest - 1);
        if (!m_bClosePending && m_hWindow && m_pBackend)
            m_bClosePending = m_pBackend->PostFrameworkEvent(m_hWindow, kCloseEventKind, this, 0);
        return true;
    }
    const std::shared_ptr<bool> pAlive = m_pAlive;
    struct Answering
    {
        HostWindow* pWindow;
        const std::shared_ptr<bool>& pAlive;
        ~Answering()
        {
            if (*pAlive)
                pWindow->m_bAnsweringClose = false;
        }
    } answering{this, pAlive};
    m_bAnsweringClose = true;
    m_bCloseRejected = false;
    sigConfirmClose();
    if (!*pAlive || m_bCloseRejected)
        return true;
    m_bClosing = true;
    {
        HostWindowEmitProxy proxy(this);
    }
    if (!*pAlive || !m_hWindow)
        return true;
    return false;
}

void HostWindow::HandleClosed()
{
    if (!m_hWindow)
        return;
    const std::shared_ptr<bool> pAlive = m_pAlive;
    OnClosed();
    if (*pAlive)
        ForgetNativeWindow();
}
} // namespace UI::Native
