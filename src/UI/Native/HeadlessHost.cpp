/*
 * Drives a frame without a real display: it ties a window of the headless window system to a frame
 * and a memory draw context, and feeds input to the frame by direct calls. Input first updates the
 * system's mouse state and then reaches the frame, whose answer is returned. Redraw events are
 * posted instead and wait until the host is pumped. The window system is held by reference and
 * must outlive the host.
 */
#include "UI/Native/HeadlessHost.h"

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/MemoryDrawContext.h"

namespace UI::Native
{
HeadlessHost::HeadlessHost(HeadlessWindowSystem& system, Context* pContext, const Rect& contentBounds,
                           const String& strName)
    : m_system(system)
    , m_pContext(pContext)
    , m_hWindow(system.CreateWindow(contentBounds))
    , m_pDrawContext(std::make_unique<MemoryDrawContext>(SharedPtr<String>(new String(strName + " DrawContext"))))
{
    m_pFrame = std::make_unique<Frame>(pContext, nullptr, nullptr, Point(0, 0), strName + " Frame",
                                       Rect(Point(0, 0), contentBounds.GetSize()));
    // The handler captures this and stays registered until the window is destroyed, hence the test
    // for a frame that is already gone.
    m_system.SetEventHandler(m_hWindow, [this](const PostedEvent& event) {
        if (event.uKind == kRedrawEventKind && m_pFrame)
            m_pFrame->OnRedrawEvent();
    });
    m_system.SetUserFocusWindow(m_hWindow);
    m_pFrame->AttachNativeWindow(m_hWindow, m_pDrawContext.get());
    m_pFrame->SetPaintingEnabled(true);
}

HeadlessHost::~HeadlessHost()
{
    // The frame goes first because it was given a raw pointer to the draw context and the handle
    // of the window.
    m_pFrame.reset();
    m_pDrawContext.reset();
    m_system.DestroyWindow(m_hWindow);
}

Point HeadlessHost::GetContentOrigin() const
{
    return m_system.GetContentBounds(m_hWindow).TopLeft();
}

size_t HeadlessHost::Pump()
{
    return m_system.DispatchPostedEvents();
}

void HeadlessHost::Tick(uint32_t uMs)
{
    // The clock moves before the timer call, which happens once however large the step is.
    m_system.AdvanceTimeMs(uMs);
    m_pContext->OnTimer();
}

bool HeadlessHost::SendMouse(int iType, const Point& pt)
{
    // The system takes screen coordinates, the frame content ones: with the content at (100, 50),
    // a point (10, 5) is stored as (110, 55).
    m_system.SetMousePosition(pt + GetContentOrigin());
    return m_pFrame->HandleMouse(iType, pt, GetModifierWord(), 0);
}

bool HeadlessHost::MouseDown(const Point& pt, bool bRight)
{
    // Only this button's bit changes, so another held button stays down.
    m_system.SetMouseButtons(m_system.GetMouseButtons() | (bRight ? kRightButtonBit : kLeftButtonBit));
    return SendMouse(bRight ? Frame::kRightMouseDown : Frame::kMouseDown, pt);
}

bool HeadlessHost::MouseUp(const Point& pt, bool bRight)
{
    m_system.SetMouseButtons(m_system.GetMouseButtons() & ~(bRight ? kRightButtonBit : kLeftButtonBit));
    return SendMouse(bRight ? Frame::kRightMouseUp : Frame::kMouseUp, pt);
}

bool HeadlessHost::DoubleClick(const Point& pt, bool bRight)
{
    // Leaves the button held; the caller sends MouseUp to release it.
    m_system.SetMouseButtons(m_system.GetMouseButtons() | (bRight ? kRightButtonBit : kLeftButtonBit));
    return SendMouse(bRight ? Frame::kRightMouseDoubleClick : Frame::kMouseDoubleClick, pt);
}

bool HeadlessHost::MouseMove(const Point& pt)
{
    return SendMouse(Frame::kMouseMove, pt);
}

bool HeadlessHost::Click(const Point& pt, bool bRight)
{
    // The result is that of the press; the release is sent either way and its result is dropped.
    const bool bHandled = MouseDown(pt, bRight);
    MouseUp(pt, bRight);
    return bHandled;
}

bool HeadlessHost::Wheel(const Point& pt, int32_t iNotches)
{
    m_system.SetMousePosition(pt + GetContentOrigin());
    // Two notches are passed as 240, one notch the other way as -120.
    return m_pFrame->HandleMouse(Frame::kMouseWheel, pt, GetModifierWord(), iNotches * 120);
}

bool HeadlessHost::KeyDown(uint32_t uKey, bool bRepeat)
{
    // The character is the low byte of the key code, so 0x141 would carry 0x41.
    const bool bHandled = m_pFrame->HandleKey(Frame::kKeyDown, uKey, char(uKey & 0xFF), GetModifierWord(), bRepeat);
    return bHandled;
}

bool HeadlessHost::KeyUp(uint32_t uKey)
{
    return m_pFrame->HandleKey(Frame::kKeyUp, uKey, char(uKey & 0xFF), GetModifierWord(), false);
}

bool HeadlessHost::Char(char ch)
{
    return m_pFrame->HandleKey(Frame::kChar, 0, ch, GetModifierWord(), false);
}
} // namespace UI::Native
