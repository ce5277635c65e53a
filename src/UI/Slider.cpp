/*
 * Runs the input side of a linear slider. A press is sorted by where it lands into a drag, a jump,
 * a page or a step; it takes the mouse capture and sets m_iMouseState, and moves, timer ticks and
 * the release act on that state only while the capture is held. Pointer positions go through
 * PointToPosition and SetPositionFromPoint to SetPosition, whereas RescalePosition rewrites
 * position and maximum silently when the content length changes. OnGeometryChanged also stores the
 * readout measures from which slotEditDialog later places the horizontal editor.
 */
#include "UI/Slider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "UI/Context.h"
#include "UI/Frame.h"
#include "UI/Keyboard.h"
#include "UI/Native/InPlaceEditor.h"
#include "UI/Native/KeyCodes.h"

namespace UI
{
namespace
{
constexpr uint32_t kFirstRepeatMs = 500;
constexpr uint32_t kRepeatMs = 100;
constexpr uint32_t kKeyF2 = 113;

} // namespace

void Slider::SetInPlaceEditor(Context* pContext, InPlaceEditor editor)
{
    pContext->m_valueEditor = std::move(editor);
}

Slider::Slider(Frame* pFrame, Window* pParent, const String& strName, uint32_t uOrientation)
    : Window(pFrame, pParent, strName)
    , m_uOrientation(uOrientation)
{
    // OnGeometryChanged, OnTransparencyChanged and PlaceReadout use this pointer without a null
    // check, so it must exist from construction on.
    m_pReadout = new Text(pFrame, this, strName + " Readout Text", String(), FontRef(), 3);
}

bool Slider::IsCaptured() const noexcept
{
    return GetFrame()->GetMouseCapture() == this;
}

int32_t Slider::ContentLength() const
{
    const Rect c = GetContentRect();
    return m_uOrientation == Horizontal ? c.right - c.left + 1 : c.bottom - c.top + 1;
}

Rect Slider::GetContentRect() const
{
    return Rect(0, GetWidth() - 1, 0, GetHeight() - 1);
}

// ---- Position arithmetic

int32_t Slider::PointToPosition(const Point& pt, bool bClamp) const
{
    const Rect c = GetContentRect();
    // Vertical positions grow upwards while y grows downwards: with the bottom at 99, a point at y
    // 20 gives 79.
    int32_t p = m_uOrientation == Horizontal ? pt.x - c.left : c.bottom - pt.y;
    if (bClamp)
    {
        if (p < 0)
            p = 0;
        // The upper bound is the length, not the last pixel: with length 100, a drag reaches 100
        // only one pixel beyond the content.
        const int32_t iLength = ContentLength();
        if (p > iLength)
            p = iLength;
    }
    return p;
}

int32_t Slider::GetPrecisionOffset(const Point& pt, uint32_t uBase) const
{
    return PointToPosition(pt, false) - int32_t(uBase) - 1;
}

void Slider::SetPosition(uint32_t uPosition)
{
    const uint32_t uNew = std::min(uPosition, m_uMaximum);
    const uint32_t uOld = m_uPosition;
    m_uPosition = uNew;
    if (m_uOrientation != Horizontal)
        PlaceReadout();
    if (uNew != uOld)
        sigPositionChanged(uNew);
    Invalidate();
}

void Slider::SetPositionFromPoint(const Point& pt)
{
    int32_t p = PointToPosition(pt, true);
    if (!m_snapPositions.empty())
    {
        const int32_t iRequested = p;
        int32_t iBest = -1;
        // The nearest snap replaces the pointer position: with snaps 0, 50 and 100, position 25 is
        // equally far from 0 and 50, and the later 50 is taken.
        for (const uint32_t s : m_snapPositions)
        {
            const int32_t iDistance = std::abs(int32_t(s) - iRequested);
            if (iBest < 0 || iDistance <= iBest) // among equal distances the later snap wins
            {
                iBest = iDistance;
                p = int32_t(s);
            }
        }
    }
    // Read before SetPosition overwrites it. The test below uses the requested position, so a snap
    // beyond the maximum can emit the signal with an unchanged, clamped value.
    const uint32_t uBefore = m_uPosition;
    SetPosition(uint32_t(p));
    if (uint32_t(p) != uBefore)
        sigUserPositionChanged(m_uPosition);
}

void Slider::RescalePosition()
{
    // Rescaling to a tiny size would round the position away for good, so position and maximum are
    // kept until both sides exceed 2.
    if (GetWidth() <= 2 || GetHeight() <= 2)
        return;
    const int32_t iLength = ContentLength();
    if (iLength == int32_t(m_uMaximum))
        return;
    if (m_uMaximum == 0)
        m_uPosition = 0;
    else
    {
        // Scales by the old maximum, so that may be replaced only afterwards. Adding a half
        // rounds: 2 of 3 rescaled to length 100 is 67.17, stored as 67.
        const float f = float(m_uPosition) / float(m_uMaximum) * float(iLength) + 0.5f;
        m_uPosition = f > 0.0f ? uint32_t(f) : 0;
    }
    m_uMaximum = uint32_t(std::max(iLength, 0));
}

// ---- Readout

void Slider::SetReadoutText(const String& strText)
{
    m_pReadout->SetText(strText);
    OnReadoutChanged();
}

void Slider::SetReadoutColor(Color colour)
{
    m_pReadout->SetColor(colour);
}

void Slider::SetReadoutMode(uint32_t uMode)
{
    if (uMode == m_uReadoutMode)
        return;
    m_uReadoutMode = uMode;
    if (m_uOrientation != Horizontal)
        PlaceReadout();
}

int32_t Slider::GetReadoutSize() const noexcept
{
    if (m_customReadoutSize)
        return *m_customReadoutSize;
    return m_uOrientation == Horizontal ? 50 : 30;
}

void Slider::SetReadoutSize(const std::optional<int32_t>& size)
{
    if (size == m_customReadoutSize)
        return;
    m_customReadoutSize = size;
    OnGeometryChanged();
}

void Slider::ShowSnapLabel()
{
    if (m_snapPositions.empty() || m_snapLabels.empty())
        return;
    for (size_t i = 0; i < m_snapPositions.size(); ++i)
        if (m_snapPositions[i] == m_uPosition)
        {
            // Labels pair with positions by index and may be fewer; a snap without a label leaves
            // the readout as it is.
            if (i < m_snapLabels.size())
            {
                m_pReadout->SetText(m_snapLabels[i]);
                OnReadoutChanged();
            }
            return;
        }
}

void Slider::SetSnapPositions(std::vector<uint32_t> positions, std::vector<String> labels)
{
    m_snapPositions = std::move(positions);
    m_snapLabels = std::move(labels);
}

void Slider::PlaceReadout()
{
    const Rect e = GetVerticalEditRect();
    const int32_t rh = m_pReadout->GetHeight();
    const int32_t x = m_uReadoutMode != 0 ? e.left + 2 : e.left + (e.bottom - e.top + 1) / 2 + 1;
    // Centres the text vertically: top 10, bottom 29 and text height 12 give y 14, leaving four
    // rows free above and below.
    const int32_t y = e.top + ((e.bottom - e.top) - (rh - 1)) / 2;
    m_pReadout->SetGeometry(x, y, m_pReadout->GetWidth(), rh);
}

bool Slider::IsInTrackOrEditRect(const Point& pt) const
{
    if (GetTrackRect().Contains(pt))
        return true;
    return (m_uOrientation == Horizontal ? GetHorizontalEditRect() : GetVerticalEditRect()).Contains(pt);
}

// ---- Window notifications

Rect Slider::GetFrameRect() const
{
    const Rect c = GetContentRect();
    const Point& abs = GetAbsolutePosition();
    return Rect(c.left + abs.x - 2, c.right + abs.x + 2, c.top + abs.y - 2, c.bottom + abs.y + 2);
}

void Slider::OnEnabledChanged()
{
    SetPropagatedTransparency(IsEnabled() ? 0 : GetDisabledDimming());
}

void Slider::OnGeometryChanged()
{
    RescalePosition();
    const int32_t rh = m_pReadout->GetHeight();
    if (m_uOrientation == Horizontal)
    {
        // slotEditDialog derives the horizontal editor's width and centre from this and the area
        // size, so change them together.
        m_iReadoutMeasure = rh - 2;
        m_iReadoutAreaSize = GetReadoutSize();
        m_pReadout->SetGeometry(GetWidth() - m_iReadoutAreaSize + rh - 1, GetHeight() - rh + 1, m_pReadout->GetWidth(),
                                rh);
    }
    else
    {
        m_iReadoutMeasure = rh;
        m_iReadoutAreaSize = GetReadoutSize();
        PlaceReadout();
    }
}

void Slider::OnTransparencyChanged()
{
    m_pReadout->SetTransparency(GetTransparency());
}

void Slider::OnFocusIn()
{
    sigReceivedFocus();
}

void Slider::OnFocusOut()
{
    sigLostFocus();
}

// ---- Mouse

void Slider::TakeFocus()
{
    if (m_bTakeFocusOnClick)
        GetFrame()->SetFocus(this);
    else
        sigGrabFocus();
}

void Slider::CommonPressTail()
{
    GetFrame()->SetMouseCapture(this);
    TakeFocus();
    sigMouseGrabbed();
    // Taken after a jump has moved the position, so a precision drag is measured from where the
    // press left the slider.
    m_precisionBase = m_uPosition;
    Invalidate();
}

void Slider::StopRepeatTimer()
{
    if (m_repeatTimer)
        GetFrame()->StopTimer(*m_repeatTimer);
    m_repeatTimer.reset();
}

bool Slider::OnMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    // Option-Shift without Control is an ordinary press.
    if (IsOptionKeyDown() && (!IsShiftKeyDown() || IsControlKeyDown()))
    {
        sigAltClicked();
        return true;
    }
    if (m_uOrientation == Horizontal && GetHorizontalEditRect().Contains(pt))
    {
        TakeFocus();
        return true;
    }
    const bool bInEdit = m_uOrientation != Horizontal && GetVerticalEditRect().Contains(pt);
    int32_t iBefore = 0;
    int32_t iAfter = 0;
    GetHandleExtent(iBefore, iAfter);
    const int32_t p = PointToPosition(pt, false);
    const int32_t iPos = int32_t(m_uPosition);
    // With position 50 and extents of 5 each way, points 45 to 55 grab the handle; with the
    // default extents of 0 only 50 does.
    const bool bOnHandle = iPos - iBefore <= p && p <= iPos + iAfter;

    const auto startDrag = [&] {
        // Remembers where the handle was gripped, so that it does not jump on the first move: a
        // grip at 53 with position 50 keeps an offset of 3.
        m_grabOffset = p - iPos;
        m_iMouseState = Dragging;
        CommonPressTail();
    };

    if (!GetTrackRect().Contains(pt))
    {
        if (bOnHandle || bInEdit)
            startDrag();
        else if (GetStepDownRect().Contains(pt) || GetStepUpRect().Contains(pt))
        {
            const bool bUp = GetStepUpRect().Contains(pt);
            m_iMouseState = Stepping;
            StopRepeatTimer();
            m_repeatTimer = GetFrame()->StartTimer(this, kFirstRepeatMs, true);
            // State and timer are set before the signal so that a handler can call SwitchToDrag.
            // This first step follows the button, the repeats follow the mouse.
            sigUserStepped(bUp, PointToPosition(pt, true), false);
            GetFrame()->SetMouseCapture(this);
            TakeFocus();
            sigMouseGrabbed();
            Invalidate();
        }
        return true;
    }
    if (bOnHandle || bInEdit)
    {
        startDrag();
        return true;
    }
    const Rect c = GetContentRect();
    // std::clamp needs a lower bound not above the upper one, which an empty rectangle from 0 to
    // -1 would break without the std::max.
    const Point clamped(std::clamp(pt.x, c.left, std::max(c.left, c.right)),
                        std::clamp(pt.y, c.top, std::max(c.top, c.bottom)));
    if (m_bPageOnTrackClick)
    {
        m_iMouseState = Paging;
        StopRepeatTimer();
        m_repeatTimer = GetFrame()->StartTimer(this, kFirstRepeatMs, true);
        sigUserPaged(p > iPos, p, false);
    }
    else
    {
        SetPositionFromPoint(clamped);
        m_grabOffset = 0;
        m_iMouseState = Dragging;
    }
    CommonPressTail();
    return true;
}

bool Slider::OnMouseMove(const Point& pt, uint32_t uModifiers)
{
    if (!IsCaptured())
        return false;
    if (m_iMouseState != Dragging)
        return true;
    if (m_snapPositions.empty() && (uModifiers & kModCommand))
    {
        const uint32_t uBase = m_precisionBase.value_or(m_uPosition);
        sigPrecisionMouseMove(uBase, GetPrecisionOffset(pt, uBase));
        return true;
    }
    const int32_t iGrab = m_grabOffset.value_or(0);
    // The grip offset is taken off the position on both axes; y runs against the position, so
    // there it is added.
    SetPositionFromPoint(Point(pt.x - iGrab, pt.y + iGrab));
    // Moves along with ordinary dragging, so pressing Command midway measures from the position
    // reached by then.
    m_precisionBase = m_uPosition;
    return true;
}

bool Slider::OnMouseUp(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    if (!IsCaptured())
        return true;
    // The press state is cleared before the signals, so handlers see an idle slider. Only a
    // captured press gets this far, which gives one undo event per press however many pages or
    // steps it made.
    GetFrame()->ReleaseMouseCapture();
    m_grabOffset.reset();
    m_iMouseState = Idle;
    StopRepeatTimer();
    m_precisionBase.reset();
    sigPostUndoEvent();
    sigMouseReleased();
    Invalidate();
    return true;
}

bool Slider::OnMouseDoubleClick(const Point& pt, uint32_t uModifiers)
{
    if (!m_bDoubleClickHandled)
        return OnMouseDown(pt, uModifiers);
    const Rect edit = m_uOrientation == Horizontal ? GetHorizontalEditRect() : GetVerticalEditRect();
    if (edit.Contains(pt))
        slotEditDialog();
    else if (GetStepDownRect().Contains(pt) || GetStepUpRect().Contains(pt))
        OnMouseDown(pt, uModifiers);
    else
        sigSliderDoubleClicked();
    return true;
}

bool Slider::OnRightMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    if (!m_bRightClickPositioning || !GetTrackRect().Contains(pt))
        return false;
    SetPositionFromPoint(pt);
    return true;
}

void Slider::OnTimer(uint32_t uTimerId)
{
    if (!IsCaptured() || m_iMouseState < Paging || m_iMouseState > SteppingRepeat)
        return;
    // Drops a tick whose id is not the current timer's, such as one from a timer already replaced.
    if (!m_repeatTimer || *m_repeatTimer != uTimerId)
        return;
    if (m_iMouseState == Paging || m_iMouseState == Stepping)
    {
        // The spent single-shot timer gives way to the repeating one.
        m_repeatTimer = GetFrame()->StartTimer(this, kRepeatMs, false);
        // The first tick goes on to the signal below as well, so a held press reports at about 0,
        // 500, 600 and 700 ms.
        m_iMouseState = m_iMouseState == Paging ? PagingRepeat : SteppingRepeat;
    }
    const Point local = GetFrame()->GetMousePosition() - GetAbsolutePosition();
    const int32_t p = PointToPosition(local, false);
    // Compared anew at each tick, so the direction turns round once the position passes the mouse;
    // an equal position counts as down.
    const bool bUp = p > int32_t(m_uPosition);
    if (m_iMouseState == PagingRepeat)
        sigUserPaged(bUp, p, true);
    else
        sigUserStepped(bUp, p, true);
}

// ---- Keys

bool Slider::OnKeyDown(uint32_t uKey, uint32_t uModifiers, bool bRepeat)
{
    if (uKey == Native::kKeyKeypadEnter || uKey == kKeyF2)
    {
        if (!GetHorizontalEditRect().IsEmpty())
            slotEditDialog();
        else
            sigUserEdit();
        return true;
    }
    // Plain keys have class 1, Shift 2, Control 0, and Shift with Control 1; holding Option
    // cancels the effect of Shift. Page keys add one, so Shift with Page Up sends 3.
    uint32_t uClass = 1;
    if ((uModifiers & kModShift) && !IsOptionKeyDown())
        uClass = 2;
    if (uModifiers & kModControl)
        --uClass;
    switch (uKey)
    {
    case Native::kKeyPageUp:
        sigKeyAdjust(true, checked_uint(uClass + 1), bRepeat);
        return true;
    case Native::kKeyPageDown:
        sigKeyAdjust(false, checked_uint(uClass + 1), bRepeat);
        return true;
    case Native::kKeyEnd:
        sigKeyAdjust(true, checked_uint(), bRepeat);
        return true;
    case Native::kKeyHome:
        sigKeyAdjust(false, checked_uint(), bRepeat);
        return true;
    case Native::kKeyLeft:
    case Native::kKeyDown:
        sigKeyAdjust(false, checked_uint(uClass), bRepeat);
        return true;
    case Native::kKeyUp:
    case Native::kKeyRight:
        sigKeyAdjust(true, checked_uint(uClass), bRepeat);
        return true;
    default:
        return false;
    }
}

bool Slider::OnKeyUp(uint32_t /*uKey*/, uint32_t /*uModifiers*/)
{
    sigKeyRelease();
    return true;
}

// ---- Typed entry

std::vector<uint8_t> Slider::RefusedEntryCharacters()
{
    std::vector<uint8_t> refused;
    for (uint32_t c = 0; c < 255; ++c)
    {
        // Codes not listed here are refused, so letters, the space and the plus sign go on the
        // list while digits and the minus sign stay off it.
        const bool bAccepted = c <= 8 || (c >= 14 && c <= 31) || c == ',' || c == '-' || c == '.' ||
                               (c >= '0' && c <= '9') || (c >= 127 && c <= 159) || c == 178 || c == 179 || c == 185 ||
                               c == 188 || c == 189 || c == 190;
        if (!bAccepted)
            refused.push_back(uint8_t(c));
    }
    return refused;
}

void Slider::slotEditDialog()
{
    if (!m_bTypedEntryEnabled)
        return;
    int32_t w = 0;
    Point centre;
    if (m_uOrientation == Horizontal)
    {
        const int32_t A = m_iReadoutAreaSize;
        const int32_t m = m_iReadoutMeasure;
        w = A - m + 2;
        centre = Point(GetWidth() - A + m - 5 + w / 2, GetHeight() - m + m / 2);
    }
    else
    {
        const Rect e = GetVerticalEditRect();
        const int32_t ew = e.right - e.left + 1;
        const int32_t eh = e.bottom - e.top + 1;
        w = ew;
        centre = Point(e.left - 1 + ew / 2 + (m_uReadoutMode == 0 ? 5 : 0), e.top - 1 + eh / 2);
    }
    // Widens the field by a fifth, 42 becoming 50. A negative float must not be converted to
    // unsigned, so such a width becomes 0.
    const float fWidth = std::round(float(w) * 1.2f);
    const uint32_t uWidth = fWidth > 0.0f ? uint32_t(fWidth) : 0;
    // The editor gets a copy, and the readout is not updated here; that is left to whoever handles
    // sigEdited.
    String strText = m_pReadout->GetText();
    const InPlaceEditor& editor = GetFrame()->GetContext()->m_valueEditor;
    const bool bAccepted =
        editor && editor(GetFrame(), centre + GetAbsolutePosition(), strText, uWidth, RefusedEntryCharacters());
    if (bAccepted)
        sigEdited(strText);
    TakeFocus();
}

void Slider::SwitchToDrag()
{
    if (m_iMouseState < Paging || m_iMouseState > SteppingRepeat)
        return;
    StopRepeatTimer();
    // The capture from the press stays in place; with offset 0 the position goes straight to the
    // pointer on the next move.
    m_grabOffset = 0;
    m_iMouseState = Dragging;
}
} // namespace UI
