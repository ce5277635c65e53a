/*
 * Joins one native window to one frame and the memory draw context it paints into, and passes
 * geometry, visibility, title and closing between them through the WindowBackend. The Create
 * functions make or adopt a window, BindNativeWindow registers it and makes its draw context, and
 * the frame is then attached to both. On closing, OnClosed tells listeners, saves the geometry and
 * detaches the frame, and ForgetNativeWindow removes the binding; the frame itself stays with the
 * host. m_hWindow is the state that most methods test first, and m_bOwnsWindow separates windows
 * made here from adopted ones. Listeners may delete the host, so OnClosed and RequestUserClose
 * watch the shared m_pAlive flag.
 */
#include "UI/Native/HostWindow.h"

#include <algorithm>
#include <map>

#include "UI/Application.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/MemoryDrawContext.h"
#include "UI/Native/DisplayGeometry.h"
#include "UI/Native/EventLoopTimer.h"
#include "UI/Native/MenuBar.h"
#include "UI/Native/WindowBackend.h"
#include "UI/Native/WindowSystem.h"
#include "Util/Preferences.h"
#include "platform/WindowOwners.h"

namespace UI::Native
{
namespace
{
// Native windows and the host windows bound to them (UI thread only).
std::map<PlatformWindow*, HostWindow*>& Registry()
{
    static std::map<PlatformWindow*, HostWindow*> s_registry;
    return s_registry;
}

// Used when the constructor gets no preferences; null when the context has no application either.
Util::Preferences* ApplicationPreferences(Context* pContext)
{
    Application* pApplication = pContext ? pContext->m_pApplication : nullptr;
    return pApplication ? pApplication->GetPreferences() : nullptr;
}
} // namespace

HostWindow::HostWindow(Context* pContext, const String& strName, Frame* pFrame, Util::Preferences* pPreferences)
    : Object(strName)
    , m_pContext(pContext)
    , m_pPreferences(pPreferences ? pPreferences : ApplicationPreferences(pContext))
    , m_pUILock(pContext ? pContext->m_pUILock : nullptr)
    , m_pAlive(std::make_shared<bool>(true))
{
    // The host owns the frame either way, a passed one included: the destructor and SetFrame
    // delete it.
    m_pFrame =
        pFrame ? pFrame
               : new Frame(pContext, nullptr, nullptr, Point(0, 0), String("%1 Frame").Arg(strName), Rect(0, 0, 0, 0));
    m_pFrame->SetHostWindow(this);
}

HostWindow::~HostWindow()
{
    // Must run while *m_pAlive is still true and the frame exists: OnClosed would otherwise return
    // before it saves the geometry and detaches the frame.
    DestroyNativeWindow(true);
    if (m_hWindowGroup && m_pGroupBackend)
        m_pGroupBackend->DisposeWindowGroup(m_hWindowGroup);
    *m_pAlive = false; // from here on no handler may touch the window
    m_pTimer.reset();
    m_pMenuBar.reset();
    // The frame goes before the draw context that it was attached to.
    delete m_pFrame;
    m_pFrame = nullptr;
    delete m_pDrawContext;
    m_pDrawContext = nullptr;
}

MenuBar* HostWindow::GetMenuBar()
{
    if (!m_pFrame)
        return nullptr;
    if (!m_pMenuBar)
        m_pMenuBar = std::make_unique<MenuBar>(m_pFrame);
    return m_pMenuBar.get();
}

HostWindow* HostWindow::FindByNativeWindow(PlatformWindow* hWindow)
{
    // Uses find, because operator[] would add an empty entry for each unknown window.
    auto it = Registry().find(hWindow);
    return it == Registry().end() ? nullptr : it->second;
}

String HostWindow::GeometryKey(const String& strName)
{
    // A host named "Mixer" stores its rectangle under "HostWindowGeometry/Mixer.Geometry".
    // Changing the host's name or this pattern loses what users have saved.
    return String("%1/%2.%3").Arg("HostWindowGeometry").Arg(strName).Arg("Geometry");
}

String HostWindow::MaximizedKey(const String& strName)
{
    return String("%1/%2.%3").Arg("HostWindowGeometry").Arg(strName).Arg("Maximized");
}

// ---------------------------------------------------------------- native window

void HostWindow::Create(PlatformWindow* hAdopt, const String& strTitle, const Rect& rcBounds, bool bMaximized,
                        bool bShow, const WindowStyle* pStyle, bool bConstrainToDisplay)
{
    if (!m_pFrame || m_hWindow)
        return;
    m_rcBounds = rcBounds;
    m_bMaximized = bMaximized;
    m_Style = pStyle ? *pStyle : WindowStyle();
    // An adopted window already has its place on screen, so its rectangle is taken as given.
    if (bConstrainToDisplay && !hAdopt)
        m_rcBounds = ConstrainRectToDisplay(m_rcBounds);
    CreateNativeWindow(hAdopt, strTitle);
    m_pFrame->AttachNativeWindow(m_hWindow, m_pDrawContext);
    if (bShow)
        Show();
    // rcBounds is the outer rectangle, while the frame fills only the content, so the frame's size
    // comes from the backend once the window exists. For an adopted window this does nothing.
    SyncFrameSize();
}

void HostWindow::CreateChild(PlatformWindow* hParent, const Rect& rcInParent, bool bShow)
{
    WindowBackend* pBackend = GetWindowBackend();
    if (!m_pFrame || m_hWindow || !pBackend)
        return;
    PlatformWindow* hWindow = pBackend->CreateChildWindow(hParent, rcInParent);
    if (!hWindow)
        return;
    m_Style = WindowStyle();
    m_Style.bBorderless = true;
    m_Style.bResizable = false;
    m_rcBounds = rcInParent;
    // Bound as owned, so closing the host disposes the child too. m_rcBounds holds parent
    // coordinates at this point.
    BindNativeWindow(hWindow, true, pBackend, hParent);
    m_pFrame->AttachNativeWindow(m_hWindow, m_pDrawContext);
    if (bShow)
        Show();
    SyncFrameSize();
}

// Like Create, but a rectangle saved under the host's name wins over rcDefault, and OnClosed
// writes the last one back. Without preferences no window is made at all.
void HostWindow::CreateWithSavedGeometry(PlatformWindow* hAdopt, const String& strTitle, const Rect& rcDefault,
                                         bool bMaximized, bool bShow, const WindowStyle* pStyle, bool bFixedSize,
                                         bool bConstrainToDisplay)
{
    if (!m_pFrame || !m_pPreferences || m_hWindow)
        return;
    m_rcBounds = rcDefault;
    const String strSaved = m_pPreferences->GetString(GeometryKey(GetName()), String());
    if (!strSaved.IsEmpty())
    {
        bool bOk = false;
        const Rect rcSaved = Rect::Parse(strSaved, &bOk);
        // Edges are inclusive, so right equal to left is a valid width of one pixel. A text that
        // does not parse, or a rectangle with right below left, leaves rcDefault in force.
        if (bOk && rcSaved.right >= rcSaved.left && rcSaved.bottom >= rcSaved.top)
        {
            m_rcBounds = rcSaved;
            // Only the position is restored: a saved 500 x 300 at (40, 60) with a 400 x 200
            // default opens as 400 x 200 at (40, 60).
            if (bFixedSize)
                m_rcBounds = Rect(rcSaved.TopLeft(), rcDefault.GetSize());
        }
    }
    if (bConstrainToDisplay && !hAdopt)
        m_rcBounds = ConstrainRectToDisplay(m_rcBounds);
    // A window of fixed size ignores the saved maximized flag, as it ignores the saved size.
    m_bMaximized = bFixedSize ? bMaximized : m_pPreferences->GetBool(MaximizedKey(GetName()), bMaximized);
    m_Style = pStyle ? *pStyle : WindowStyle();
    CreateNativeWindow(hAdopt, strTitle);
    SyncFrameSize();
    m_pFrame->AttachNativeWindow(m_hWindow, m_pDrawContext);
    m_bSaveGeometry = true;
    if (bShow)
        Show();
}

void HostWindow::CreateNativeWindow(PlatformWindow* hAdopt, const String& strTitle)
{
    WindowBackend* pBackend = GetWindowBackend();
    if (!pBackend || m_hWindow)
        return;
    PlatformWindow* hWindow = hAdopt;
    // Floating windows and dialogs belong to the window of the context's main frame.
    PlatformWindow* hOwner = nullptr;
    // The main frame's own window is left without an owner; otherwise it would be named as its
    // own.
    if (m_pContext && m_pContext->m_pMainFrame && m_pContext->m_pMainFrame != m_pFrame)
        hOwner = m_pContext->m_pMainFrame->GetNativeWindow();
    if (!hWindow)
    {
        m_rcBounds = ClampToXGeometry(m_rcBounds);
        // m_rcBounds includes the borders and title bar, but the backend creates a window from its
        // content rectangle, hence the conversion.
        hWindow = pBackend->CreateWindow(m_Style, pBackend->ContentRectFor(m_rcBounds, m_Style), strTitle, hOwner);
        if (!hWindow)
            return;
    }
    BindNativeWindow(hWindow, hAdopt == nullptr, pBackend, hOwner);
}

// The shared last step for created, adopted and child windows. It sets m_hWindow and m_pBackend
// together, which is why other methods use m_pBackend after testing only m_hWindow.
void HostWindow::BindNativeWindow(PlatformWindow* hWindow, bool bOwned, WindowBackend* pBackend, PlatformWindow* hOwner)
{
    m_hWindow = hWindow;
    m_bOwnsWindow = bOwned;
    m_pBackend = pBackend;
    Platform::WindowOwners::Note(NativeWindowId(hWindow), NativeWindowId(hOwner));
    Registry()[hWindow] = this;
    pBackend->Bind(hWindow, this, m_pUILock);
    // A group handle means something only to the backend that made it, so a window of another
    // backend stays out.
    if (m_hWindowGroup && pBackend == m_pGroupBackend)
        pBackend->JoinWindowGroup(hWindow, m_hWindowGroup);

    // A context may remain from an earlier native window, since closing detaches it from the frame
    // without deleting it.
    delete m_pDrawContext;
    m_pDrawContext =
        new MemoryDrawContext(SharedPtr<String>(new String(String("%1 Memory DrawContext").Arg(GetName()))));
}

// Works before or after the window is created: an existing window joins here, a later one in
// BindNativeWindow. A second call keeps the first group.
void HostWindow::CreateFloatingGroup()
{
    WindowBackend* pBackend = m_pBackend ? m_pBackend : GetWindowBackend();
    if (m_hWindowGroup || !pBackend)
        return;
    m_hWindowGroup = pBackend->CreateWindowGroup();
    if (!m_hWindowGroup)
        return;
    m_pGroupBackend = pBackend;
    if (m_hWindow && m_pBackend == pBackend)
        pBackend->JoinWindowGroup(m_hWindow, m_hWindowGroup);
}

void HostWindow::ForgetNativeWindow()
{
    if (m_pBackend)
        m_pBackend->Unbind(m_hWindow);
    Platform::WindowOwners::Forget(NativeWindowId(m_hWindow));
    Registry().erase(m_hWindow);
    // Cleared only now, because the three steps above need the handle as their key.
    m_hWindow = nullptr;
    m_bOwnsWindow = false;
}

void HostWindow::DestroyNativeWindow(bool bDispose)
{
    if (!m_hWindow)
        return;
    // Runs while m_hWindow is still set, since OnClosed compares it with the application's main
    // window.
    OnClosed();
    // ForgetNativeWindow resets these members, so the disposal below works from copies. By then
    // the registry no longer leads from the window to this host.
    PlatformWindow* hWindow = m_hWindow;
    WindowBackend* pBackend = m_pBackend;
    const bool bOwned = m_bOwnsWindow;
    ForgetNativeWindow();
    if (bOwned && bDispose && pBackend)
        pBackend->DisposeWindow(hWindow);
}

void HostWindow::DisposeNativeWindow()
{
    if (!m_hWindow)
        return;
    if (m_bOwnsWindow && m_pBackend)
        m_pBackend->DisposeWindow(m_hWindow); // delivers Closed, which forgets the window
    else
        DestroyNativeWindow(false); // a window made elsewhere is only let go
}

void HostWindow::slotPostClose()
{
    // Disposes nothing here; the request travels as an event addressed to the window.
    if (m_hWindow && m_pBackend)
        m_pBackend->PostFrameworkEvent(m_hWindow, kDisposeEventKind, this, 0);
}

void HostWindow::OnClosed()
{
    // A copy of the shared pointer, so the flag can still be read after a listener has deleted the
    // host.
    const std::shared_ptr<bool> pAlive = m_pAlive;
    sigPreDestroy();
    sigPreDestroy(this);
    // False means the host is gone, and nothing below may touch a member.
    if (!*pAlive)
        return;
    // Must come before the resets below, or the maximized flag would always be saved as false.
    if (m_bSaveGeometry && m_pPreferences)
    {
        m_pPreferences->SetString(GeometryKey(GetName()), m_rcBounds.ToString());
        m_pPreferences->SetBool(MaximizedKey(GetName()), m_bMaximized);
    }
    if (m_pTimer)
        m_pTimer->Stop();
    Application* pApplication = m_pContext ? m_pContext->m_pApplication : nullptr;
    // Closing the application's main window ends the application; closing any other leaves it
    // running.
    if (pApplication && m_hWindow && pApplication->GetMainWindow() == m_hWindow)
        pApplication->slotQuit();
    m_bShown = false;
    m_bMaximized = false;
    m_bClosing = false;
    // The frame lets go of the window and the draw context but lives on, so a later Create can
    // attach it again.
    if (m_pFrame)
        m_pFrame->AttachNativeWindow(nullptr, nullptr);
}

Rect HostWindow::ContentRectFor(const Rect& rcStructure, bool, const WindowStyle* pStyle, const String&)
{
    WindowBackend* pBackend = GetWindowBackend();
    // Without a backend the rectangle comes back unchanged, as if the window had no borders. A
    // null style means a default WindowStyle.
    return pBackend ? pBackend->ContentRectFor(rcStructure, pStyle ? *pStyle : WindowStyle()) : rcStructure;
}

Rect HostWindow::StructureRectFor(const Rect& rcContent, bool, const WindowStyle* pStyle, const String&)
{
    WindowBackend* pBackend = GetWindowBackend();
    return pBackend ? pBackend->StructureRectFor(rcContent, pStyle ? *pStyle : WindowStyle()) : rcContent;
}

// ---------------------------------------------------------------- geometry

Rect HostWindow::GetStructureRect() const
{
    Rect rc;
    // An empty rectangle stands for both cases: no window, and a backend that cannot tell.
    if (!m_hWindow || !m_pBackend->GetStructureBounds(m_hWindow, rc))
        return Rect();
    return rc;
}

Point HostWindow::GetContentOrigin() const
{
    Rect rc;
    if (!m_hWindow || !m_pBackend->GetContentBounds(m_hWindow, rc))
        return Point();
    return rc.TopLeft();
}

void HostWindow::SetGeometry(int32_t x, int32_t y, int32_t iWidth, int32_t iHeight)
{
    // A window made elsewhere is never resized from here.
    if (!m_hWindow || !m_bOwnsWindow || iWidth <= 0 || iHeight <= 0)
        return;
    // Keeps positions within signed 16 bits and sizes at 32767 or less: x = 40000 becomes 32767.
    // Sizes of zero or less were turned away above.
    const Rect rc(Point(std::clamp<int32_t>(x, -32768, 32767), std::clamp<int32_t>(y, -32768, 32767)),
                  Size(std::min<int32_t>(iWidth, 32767), std::min<int32_t>(iHeight, 32767)));
    // Compared after clamping, so a repeated request beyond the limits also ends here.
    if (rc == m_rcBounds)
        return;
    m_rcBounds = rc;
    m_pBackend->SetStructureBounds(m_hWindow, rc);
    SyncFrameSize();
}

void HostWindow::SyncFrameSize()
{
    if (!m_hWindow || !m_bOwnsWindow || !m_pFrame)
        return;
    Rect rcContent;
    if (!m_pBackend->GetContentBounds(m_hWindow, rcContent))
        return;
    // Edges are inclusive, so 640 x 480 content gives Rect(0, 639, 0, 479). The comparison spares
    // the frame a SetSize when nothing but the position changed.
    if (rcContent.Width() != m_pFrame->GetSize().width || rcContent.Height() != m_pFrame->GetSize().height)
        m_pFrame->SetSize(Rect(0, rcContent.Width() - 1, 0, rcContent.Height() - 1));
}

void HostWindow::OnBoundsChanged()
{
    if (!m_hWindow || !m_bOwnsWindow)
        return;
    Rect rc;
    // Keeps m_rcBounds at the window's real place, which OnClosed saves and SetGeometry compares
    // with. If the query fails, the old value stays.
    if (m_pBackend->GetStructureBounds(m_hWindow, rc))
        m_rcBounds = rc;
    SyncFrameSize();
}

// ---------------------------------------------------------------- visibility, order, title

void HostWindow::Show()
{
    if (!m_hWindow || m_bShown)
        return;
    m_pBackend->Show(m_hWindow);
    m_bShown = true;
}

void HostWindow::Hide()
{
    if (!m_hWindow || !m_bShown)
        return;
    m_pBackend->Hide(m_hWindow);
    m_bShown = false;
}

void HostWindow::SetVisible(bool bVisible, bool bFlagOnly)
{
    // Only notes the state, without asking the backend. A following Show or Hide that matches the
    // flag then does nothing.
    if (bFlagOnly)
        m_bShown = bVisible;
    else if (bVisible)
        Show();
    else
        Hide();
}

void HostWindow::ShowAndSelect(bool bShow, bool bSelect)
{
    if (!m_hWindow)
        return;
    if (bShow)
        Show();
    // Happens even when bShow is false, so the order changes without the window being shown.
    m_pBackend->BringToFront(m_hWindow, bSelect);
}

void HostWindow::ShowAndSendBehind(bool bShow, bool bSelect)
{
    if (!m_hWindow)
        return;
    if (bShow)
        Show();
    // Selecting also raises the window, so it has to come before SendBehind; the other way round
    // the window would end up in front.
    if (bSelect)
        m_pBackend->BringToFront(m_hWindow, true);
    m_pBackend->SendBehind(m_hWindow);
}

void HostWindow::Collapse()
{
    if (m_hWindow)
        m_pBackend->Collapse(m_hWindow);
}

String HostWindow::GetTitle() const
{
    String strTitle;
    // The title of an adopted window is neither read nor set from here; its caller gets an empty
    // string.
    if (!m_hWindow || !m_bOwnsWindow || !m_pBackend->GetTitle(m_hWindow, strTitle))
        return String();
    return strTitle;
}

void HostWindow::SetTitle(const String& strTitle)
{
    if (m_hWindow && m_bOwnsWindow)
        m_pBackend->SetTitle(m_hWindow, strTitle);
}

void HostWindow::SetResizable(bool bResizable, bool bForce)
{
    if (m_Style.bResizable == bResizable && !bForce)
        return;
    // Recorded even when the backend is not called, as for a borderless window, which has no
    // border to change.
    m_Style.bResizable = bResizable;
    if (!m_hWindow || m_Style.bBorderless)
        return;
    m_pBackend->SetResizable(m_hWindow, bResizable);
    if (m_pFrame)
        m_pFrame->InvalidateRect(m_pFrame->GetRect(), true);
}

// ---------------------------------------------------------------- components

void HostWindow::SetFrame(Frame* pFrame)
{
    // Passing the current frame again must not delete it. Passing null leaves the host without a
    // frame, and Create and StartTimer then do nothing.
    if (m_pFrame != pFrame)
        delete m_pFrame;
    m_pFrame = pFrame;
    if (!m_pFrame)
        return;
    // The host window first: attaching posts the frame's first redraw, addressed to it. A
    // redraw without an addressee is dropped, and a frame that takes over a window already on
    // screen (an editor rebuilt for another skin) gets no expose to make up for it.
    m_pFrame->SetHostWindow(this);
    m_pFrame->AttachNativeWindow(m_hWindow, m_pDrawContext);
}

void HostWindow::StartTimer(uint32_t uIntervalMs)
{
    if (!m_pFrame)
        return;
    // The timer outlives a close, which only stops it, so a later call starts the same object
    // again.
    if (!m_pTimer)
    {
        m_pTimer = std::make_unique<EventLoopTimer>(this, uIntervalMs, 0);
        m_pTimer->SetLock(m_pUILock);
    }
    m_pTimer->Start();
}

void HostWindow::SetUILock(Util::CriticalSection* pLock)
{
    // The lock is held in three places: here for timers and bindings made later, in the running
    // timer, and in the window's binding. All must change together.
    m_pUILock = pLock;
    if (m_pTimer)
        m_pTimer->SetLock(pLock);
    if (m_hWindow)
        m_pBackend->SetBindingLock(m_hWindow, pLock);
}

void HostWindow::SetIdleCallback(IdleCallback pfnIdle, void* pData) noexcept
{
    m_pfnIdle = pfnIdle;
    m_pIdleData = pData;
}

void HostWindow::SetStoredMode(uint32_t uMode, uint32_t uValue) noexcept
{
    m_uStoredMode = uMode;
    m_uStoredValue = uValue;
}

void HostWindow::SetCustomEventHandler(CustomEventHandler pfn, void* pData, const std::vector<uint32_t>& kinds)
{
    m_pfnCustomEvent = pfn;
    m_pCustomEventData = pData;
    if (pfn && m_hWindow)
        m_customKinds.insert(m_customKinds.end(), kinds.begin(), kinds.end());
}

bool HostWindow::PostCustomEvent(uint32_t uKind, uint32_t uValue)
{
    // Without a window the result is false and m_pBackend, which may be null then, is not touched.
    return m_hWindow && m_pBackend->PostFrameworkEvent(m_hWindow, uKind, this, uValue);
}

void HostWindow::OnTimerTick()
{
    // The callback runs first and m_pFrame is read after it, so a frame exchanged by the callback
    // is the one whose context gets the tick.
    if (m_pfnIdle)
        m_pfnIdle(m_pIdleData);
    if (m_pFrame && m_pFrame->GetContext())
        m_pFrame->GetContext()->OnTimer();
}

void HostWindow::RequestUserClose()
{
    const std::shared_ptr<bool> pAlive = m_pAlive;
    NativeEvent close;
    close.eKind = NativeEvent::Kind::Close;
    // A true result means that the close was dealt with, and then no member is read. Otherwise the
    // flag tells whether a handler deleted the host, and m_hWindow is tested again below because a
    // handler may have closed the window.
    if (HandleEvent(close) || !*pAlive)
        return;
    // Nobody kept the window: what the window system does with a close box.
    if (m_hWindow && m_bOwnsWindow)
        DisposeNativeWindow();
}
} // namespace UI::Native
