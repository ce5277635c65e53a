/*
 * Models native windows as heap records: a PlatformWindow pointer is really the address of a
 * Record, and Find matches it by comparison without following it, so an unknown pointer just finds
 * nothing. Painting enters through the static BlitToWindow, which passes it to the system in
 * s_pCurrent, where Copy logs, clips and stores the pixels. Posted events wait in m_queue until
 * DispatchPostedEvents hands them to the handler in the target's record. The constructor hooks the
 * object into the global window system and blit function, and the destructor puts the earlier ones
 * back.
 */
#include "UI/Native/HeadlessWindowSystem.h"

#include <algorithm>
#include <cstring>

namespace UI::Native
{
namespace
{
// The blit hook is a plain function pointer with no instance argument, so BlitToWindow finds its
// system here.
HeadlessWindowSystem* s_pCurrent = nullptr;
}

HeadlessWindowSystem::HeadlessWindowSystem(const Size& screenSize)
    : m_pScreen(std::make_unique<PixelBuffer>(screenSize))
    , m_pPreviousSystem(IsWindowSystemSet() ? GetWindowSystem() : nullptr)
    , m_pPreviousBlit(GetWindowBlitFunction())
{
    // The stride counts pixels, so the byte count needs sizeof: a stride of 1280 and 800 rows
    // clear 4,096,000 bytes.
    if (uint32_t* pData = m_pScreen->GetData())
        std::memset(pData, 0, size_t(m_pScreen->GetStride()) * size_t(m_pScreen->GetHeight()) * sizeof(uint32_t));
    s_pCurrent = this;
    SetWindowSystem(this);
    SetWindowBlitFunction(&HeadlessWindowSystem::BlitToWindow);
}

HeadlessWindowSystem::~HeadlessWindowSystem()
{
    // Each hook is undone only while it still holds this system's value, so that a later
    // replacement stays in place.
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
    if (GetWindowSystem() == this)
        SetWindowSystem(m_pPreviousSystem);
    if (GetWindowBlitFunction() == &HeadlessWindowSystem::BlitToWindow)
        SetWindowBlitFunction(m_pPreviousBlit);
}

PlatformWindow* HeadlessWindowSystem::CreateWindow(const Rect& contentBounds)
{
    // The unique_ptr keeps a record's address, which is the window's handle, unchanged when the
    // vector grows.
    m_windows.push_back(std::make_unique<Record>(Record{contentBounds, EventHandler()}));
    return reinterpret_cast<PlatformWindow*>(m_windows.back().get());
}

void HeadlessWindowSystem::DestroyWindow(PlatformWindow* pWindow)
{
    Record* pRecord = Find(pWindow);
    if (!pRecord)
        return;
    // Events go before the record is freed: a later window could get the same address and would
    // then receive them.
    std::erase_if(m_queue, [pWindow](const PostedEvent& e) { return e.pTarget == pWindow; });
    if (m_pFocusWindow == pWindow)
        m_pFocusWindow = nullptr;
    std::erase_if(m_windows, [pRecord](const std::unique_ptr<Record>& p) { return p.get() == pRecord; });
}

void HeadlessWindowSystem::SetContentBounds(PlatformWindow* pWindow, const Rect& contentBounds)
{
    if (Record* pRecord = Find(pWindow))
        pRecord->content = contentBounds;
}

Rect HeadlessWindowSystem::GetContentBounds(PlatformWindow* pWindow) const
{
    const Record* pRecord = Find(pWindow);
    return pRecord ? pRecord->content : Rect();
}

bool HeadlessWindowSystem::HasWindow(PlatformWindow* pWindow) const
{
    return Find(pWindow) != nullptr;
}

uint32_t HeadlessWindowSystem::GetScreenPixel(const Point& global) const
{
    if (!Rect(Point(0, 0), m_pScreen->GetSize()).Contains(global))
        return 0;
    // The row offset is computed in 64 bits and counts pixels, not bytes.
    return m_pScreen->GetData()[int64_t(global.y) * m_pScreen->GetStride() + global.x];
}

uint32_t HeadlessWindowSystem::GetWindowPixel(PlatformWindow* pWindow, const Point& content) const
{
    const Record* pRecord = Find(pWindow);
    // For content at (100, 50), the content point (5, 5) reads screen pixel (105, 55).
    return pRecord ? GetScreenPixel(content + pRecord->content.TopLeft()) : 0;
}

std::vector<HeadlessWindowSystem::Blit> HeadlessWindowSystem::TakeBlits()
{
    std::vector<Blit> blits;
    blits.swap(m_blits);
    return blits;
}

void HeadlessWindowSystem::SetEventHandler(PlatformWindow* pWindow, EventHandler handler)
{
    if (Record* pRecord = Find(pWindow))
        pRecord->handler = std::move(handler);
}

size_t HeadlessWindowSystem::DispatchPostedEvents()
{
    size_t uDelivered = 0;
    // The count is taken once, but the queue can also shrink: if the first of three handlers
    // destroys the window that the other two events target, the queue is empty while uPending is
    // still 2.
    for (size_t uPending = m_queue.size(); uPending > 0 && !m_queue.empty(); --uPending)
    {
        // Copied and popped before the handler runs, because the handler may post or drop events
        // and so change the deque.
        const PostedEvent event = m_queue.front();
        m_queue.pop_front();
        Record* pRecord = Find(event.pTarget);
        if (!pRecord || !pRecord->handler)
            continue;
        // A copy: the handler may replace itself or destroy the window.
        const EventHandler handler = pRecord->handler;
        handler(event);
        ++uDelivered;
    }
    return uDelivered;
}

void HeadlessWindowSystem::SetUserFocusWindow(PlatformWindow* pWindow)
{
    m_pFocusWindow = pWindow;
}

bool HeadlessWindowSystem::GetContentOrigin(PlatformWindow* pWindow, Point& origin)
{
    const Record* pRecord = Find(pWindow);
    if (!pRecord)
        return false;
    origin = pRecord->content.TopLeft();
    return true;
}

bool HeadlessWindowSystem::PostEvent(const PostedEvent& event)
{
    if (m_bPostingFails)
        return false;
    m_queue.push_back(event);
    return true;
}

void HeadlessWindowSystem::ApplyCursor(const Cursor& cursor)
{
    m_cursor = cursor;
    ++m_uCursorApplies;
}

bool HeadlessWindowSystem::RegisterNamedCursor(const String& strName, const Size& size, const Point&,
                                               const uint8_t* pTransparencyBits, const uint8_t* pGreyBits)
{
    // A known name succeeds before the arguments are checked, so repeating a registration never
    // fails.
    if (m_namedCursors.count(strName))
        return true;
    if (!pTransparencyBits || !pGreyBits || size.width < 1 || size.width > 256 || size.height < 1 || size.height > 256)
        return false;
    m_namedCursors.emplace(strName, size);
    return true;
}

Size HeadlessWindowSystem::GetNamedCursorSize(const String& strName) const
{
    auto it = m_namedCursors.find(strName);
    return it == m_namedCursors.end() ? Size() : it->second;
}

HeadlessWindowSystem::Record* HeadlessWindowSystem::Find(PlatformWindow* pWindow) const
{
    for (const std::unique_ptr<Record>& p : m_windows)
        if (reinterpret_cast<PlatformWindow*>(p.get()) == pWindow)
            return p.get();
    return nullptr;
}

void HeadlessWindowSystem::BlitToWindow(PlatformWindow* pWindow, const uint32_t* pTopLeft, int32_t iStride,
                                        const Rect& windowRect)
{
    if (s_pCurrent)
        s_pCurrent->Copy(pWindow, pTopLeft, iStride, windowRect);
}

void HeadlessWindowSystem::Copy(PlatformWindow* pWindow, const uint32_t* pTopLeft, int32_t iStride,
                                const Rect& windowRect)
{
    const Record* pRecord = Find(pWindow);
    if (!pRecord || windowRect.IsEmpty())
        return;
    // Logged before clipping, so a copy that lies wholly off the screen still shows up in
    // TakeBlits with its full rectangle.
    m_blits.push_back(Blit{pWindow, windowRect});
    const Point origin = pRecord->content.TopLeft();
    const Rect content(Point(0, 0), pRecord->content.GetSize());
    // The screen is shifted into window coordinates: for content at (100, 50), a 1280 x 800 screen
    // spans x from -100 to 1179 and y from -50 to 749.
    const Rect visible = Rect::Intersect(Rect::Intersect(windowRect, content),
                                         Rect(Point(0, 0), m_pScreen->GetSize()).Offset(Point(0, 0) - origin));
    if (visible.IsEmpty() || visible.Width() == 0 || visible.Height() == 0)
        return;
    uint32_t* pScreen = m_pScreen->GetData();
    const int32_t iScreenStride = m_pScreen->GetStride();
    for (int32_t y = visible.top; y <= visible.bottom; ++y)
    {
        // pTopLeft is the pixel of windowRect's corner, not of the clipped one, so clipped rows
        // and columns are skipped here: with windowRect.left at -5 and visible.left at 0, each row
        // starts 5 pixels in.
        const uint32_t* pSrc = pTopLeft + int64_t(y - windowRect.top) * iStride + (visible.left - windowRect.left);
        uint32_t* pDst = pScreen + int64_t(y + origin.y) * iScreenStride + (visible.left + origin.x);
        for (int32_t x = 0; x < visible.Width(); ++x)
            pDst[x] = pSrc[x] & 0x00FFFFFFu;
    }
}
} // namespace UI::Native
