/*
 * Keeps the selection and play head in samples and hertz, and caches their pixel form in m_boxes
 * and m_iPlayHeadX. Paint computes no positions, so code that changes a range, the selection or
 * the size has to refresh that cache as well as invalidate. A left press stores an anchor and
 * takes the capture, moves rebuild the selection between anchor and pointer, and the release ends
 * the gesture. The selection held here changes at once and is also emitted; the play head is only
 * emitted, and moves when SetPlayHead is called.
 */
#include "host/editor/SelectionOverlay.h"

#include "UI/Cursor.h"
#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "UI/Native/WindowSystem.h"
#include "host/display/FreqScale.h"
#include "host/display/TimeScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace UI
{
namespace
{
// A band is empty when it is inverted or either bound is not a number.
bool IsBandEmpty(const float_range& band)
{
    return !(band.lo <= band.hi);
}

// Halves go up: the zoom's spans and offsets are counts of samples.
double RoundHalfUp(double f)
{
    return std::floor(f + 0.5);
}
} // namespace

SelectionOverlay::SelectionOverlay(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName,
                                   TimeScale* pTimeScale, FreqScale* pFreqScale, const bool* pbPlaying)
    : Window(pFrame, pParent, strName)
    , AudioCanvasWindow(pCanvas)
    , m_pTimeScale(pTimeScale)
    , m_pFreqScale(pFreqScale)
    , m_pbPlaying(pbPlaying)
{
    Object::Connect(pTimeScale, "2sigUserChangedVisibleSamples()", this, "1slotUserChangedVisibleRange()");
    Object::Connect(pFreqScale, "2sigUserChangedVisibleFreqRange()", this, "1slotUserChangedVisibleRange()");
    SetWantsMouseMoves(true);
}

SelectionOverlay::~SelectionOverlay() = default;

bool SelectionOverlay::IsPlaying() const
{
    // A null flag pointer counts as not playing.
    return m_pbPlaying && *m_pbPlaying;
}

bool SelectionOverlay::IsVisibleRangeEmpty() const
{
    return m_pTimeScale->GetVisibleRange().IsEmpty();
}

Travik::SampleIndex SelectionOverlay::SampleAt(int32_t x) const
{
    return m_pTimeScale->PixelToSample(x, false, true);
}

float SelectionOverlay::FrequencyAt(uint32_t uLane, int32_t y) const
{
    return float(m_pFreqScale->LanePixelToFrequency(uLane, double(y), true));
}

bool SelectionOverlay::LaneAt(int32_t y, uint32_t* puLane) const
{
    for (uint32_t uLane = 0; uLane < m_pFreqScale->GetChannelCount(); ++uLane)
    {
        const PixelRange rows = m_pFreqScale->GetLanePixels(uLane);
        if (rows.first <= y && y <= rows.last)
        {
            *puLane = uLane;
            return true;
        }
    }
    return false;
}

// ---- Play head

void SelectionOverlay::SetPlayHead(Travik::SampleIndex position)
{
    // The flag is tested too because m_playHead starts at 0: a first call with position 0 would
    // otherwise pass for no change.
    if (m_bPlayHeadSet && m_playHead == position)
        return;
    // Saved before UpdatePlayHeadPixel overwrites them, so that the column being left can be
    // erased.
    const int32_t iOldX = m_iPlayHeadX;
    const bool bOldVisible = m_bPlayHeadVisible;
    m_playHead = position;
    m_bPlayHeadSet = true;
    UpdatePlayHeadPixel();
    if (bOldVisible)
        InvalidateColumn(iOldX);
    if (m_bPlayHeadVisible)
        InvalidateColumn(m_iPlayHeadX);
}

bool SelectionOverlay::GetPlayHeadColumn(int32_t* piColumn) const noexcept
{
    *piColumn = m_iPlayHeadX;
    return m_bPlayHeadVisible;
}

void SelectionOverlay::UpdatePlayHeadPixel()
{
    if (!m_bPlayHeadSet)
    {
        m_iPlayHeadX = 0;
        m_bPlayHeadVisible = false;
        return;
    }
    bool bInside = false;
    m_iPlayHeadX = m_pTimeScale->SampleToPixel(m_playHead, true, &bInside);
    m_bPlayHeadVisible = bInside;
}

void SelectionOverlay::InvalidateColumn(int32_t x)
{
    // The arguments run left, right, top, bottom with inclusive ends, so x to x is one column
    // wide.
    Invalidate(Rect(x, x, 0, GetHeight() - 1));
}

// ---- Selection

void SelectionOverlay::GetSelection(Travik::SampleRange& rangeSamples, float_range& rangeHz) const
{
    rangeSamples = m_selection;
    rangeHz = m_band;
}

void SelectionOverlay::slotSetSelectedRange(const Travik::SampleRange& rangeSamples, const float_range& rangeHz)
{
    m_selection = rangeSamples;
    m_band = rangeHz;
    UpdateBoxes();
    Invalidate();
}

void SelectionOverlay::slotUserChangedVisibleRange()
{
    UpdateBoxes();
    UpdatePlayHeadPixel();
    Invalidate();
    // The new range may have become empty or stopped being so, which switches the cursor between
    // the arrow and the type's own shape.
    UpdateCursorIfHovered();
}

void SelectionOverlay::EmptySelection()
{
    m_selection = Travik::SampleRange{};
    // Bounds in inverted order mean no band. A band of 0 to 0 would not do, as IsBandEmpty takes
    // equal bounds for a real band.
    m_band = float_range{1.0f, 0.0f};
}

// Without a band, a sample selection gives one box over the full height. With a band there is one
// box per channel lane, so 1000 to 2000 Hz on two channels gives two boxes, across the full width
// if no samples are selected. A lane with nothing visible still adds an empty box, which DrawBox
// skips.
void SelectionOverlay::UpdateBoxes()
{
    const bool bSamples = !m_selection.IsEmpty();
    if (IsBandEmpty(m_band))
    {
        if (!bSamples)
            m_boxes.clear();
        else
            m_boxes.assign(1, ComputeBox(nullptr));
        return;
    }
    m_boxes.clear();
    for (uint32_t uLane = 0; uLane < m_pFreqScale->GetChannelCount(); ++uLane)
        m_boxes.push_back(ComputeBox(&uLane));
}

SelectionOverlay::SelectionBox SelectionOverlay::ComputeBox(const uint32_t* puLane) const
{
    // Right lies below left and bottom below top, so IsEmpty holds for this box.
    const SelectionBox empty{0, -1, 0, -1, true, true, true, true};
    SelectionBox box;
    const int32_t iWidth = GetWidth();
    const int32_t iHeight = GetHeight();

    if (!m_selection.IsEmpty())
    {
        const Travik::SampleRange& visible = m_pTimeScale->GetVisibleRange();
        if (visible.IsEmpty())
            return empty;
        // These two only detect that selection and view do not overlap; the sides below are placed
        // from the selection's own ends.
        const Travik::SampleIndex first = std::max(m_selection.first, visible.first);
        const Travik::SampleIndex last = std::min(m_selection.last, visible.last);
        if (first > last)
            return empty;
        // A side is converted to a pixel only when it lies in view. With samples 1000 to 1999
        // visible and 500 to 1500 selected, the left side is put at column 0 without an edge line,
        // and the right side at the column of sample 1500 with one.
        if (visible.first <= m_selection.first)
            box.left = m_pTimeScale->SampleToPixel(m_selection.first, false);
        else
        {
            box.left = 0;
            box.noLeftEdge = true;
        }
        if (m_selection.last <= visible.last)
            box.right = m_pTimeScale->SampleToPixel(m_selection.last, false);
        else
        {
            box.right = iWidth - 1;
            box.noRightEdge = true;
        }
    }
    else
    {
        box.left = 0;
        box.right = iWidth - 1;
        box.noLeftEdge = true;
        box.noRightEdge = true;
    }

    if (!puLane)
    {
        box.top = 0;
        box.bottom = iHeight - 1;
        box.noTopEdge = true;
        box.noBottomEdge = true;
        return box;
    }

    const float_range& shown = m_pFreqScale->GetVisibleRange();
    if (IsBandEmpty(shown))
        return empty;
    const float fLo = std::max(0.0f, std::max(m_band.lo, shown.lo));
    const float fHi = std::max(0.0f, std::min(m_band.hi, shown.hi));
    // The bounds are compared as whole hertz: a band ending at 500.2 still touches a view that
    // starts at 500.7, while one ending at 499.9 does not.
    if (std::trunc(fHi) < std::trunc(fLo))
        return empty;
    // A band reaching past the visible one is cut at its lane's own end, so that the boxes
    // of neighbouring lanes never cover each other.
    const PixelRange rows = m_pFreqScale->GetLanePixels(*puLane);
    // Higher frequencies lie further up, so the upper bound of the band sets the top row and the
    // lower bound the bottom row.
    if (m_band.hi <= shown.hi)
        box.top = m_pFreqScale->LaneFrequencyToPixel(*puLane, m_band.hi, false);
    else
    {
        box.top = rows.first;
        box.noTopEdge = true;
    }
    if (m_band.lo >= shown.lo)
        box.bottom = m_pFreqScale->LaneFrequencyToPixel(*puLane, m_band.lo, false);
    else
    {
        box.bottom = rows.last;
        box.noBottomEdge = true;
    }
    return box;
}

// ---- Painting

void SelectionOverlay::Paint(DrawContext* pDC)
{
    const uint8_t uLevel = GetEffectiveTransparency();
    // Drawn before the boxes, so the selection's fill goes over the play head's dots.
    if (!IsVisibleRangeEmpty())
        DrawPlayHead(pDC, uLevel);
    for (const SelectionBox& box : m_boxes)
        DrawBox(pDC, box, uLevel);
}

void SelectionOverlay::DrawPlayHead(DrawContext* pDC, uint8_t uLevel) const
{
    if (!m_bPlayHeadVisible)
        return;
    for (int32_t y = 0; y < GetHeight(); y += 3)
        pDC->SetPixel(Point(m_iPlayHeadX, y), kPlayHeadColor, uLevel);
}

void SelectionOverlay::DrawBox(DrawContext* pDC, const SelectionBox& box, uint8_t uLevel) const
{
    if (box.IsEmpty())
        return;
    // The sum is formed in int and capped: a level of 100 gives 280, cut to 255, where eight bits
    // would wrap to 24.
    const uint8_t uFill = uint8_t(std::min(255, int32_t(uLevel) + kFillTransparency));
    pDC->DrawRect(Rect(box.left, box.right, box.top, box.bottom), DrawContext::Fill, kSelectionColor, uFill);
    const auto row = [&](int32_t y) {
        for (int32_t x = box.left; x <= box.right; x += 2)
            pDC->SetPixel(Point(x, y), kSelectionColor, uLevel);
    };
    // An edge on the play head's column would hide the play head's dots.
    const auto column = [&](int32_t x) {
        if (m_bPlayHeadVisible && m_iPlayHeadX == x)
            return;
        for (int32_t y = box.top; y <= box.bottom; y += 2)
            pDC->SetPixel(Point(x, y), kSelectionColor, uLevel);
    };
    if (!box.noTopEdge)
        row(box.top);
    if (!box.noBottomEdge)
        row(box.bottom);
    if (!box.noLeftEdge)
        column(box.left);
    if (!box.noRightEdge)
        column(box.right);
}

void SelectionOverlay::OnGeometryChanged()
{
    const int32_t iWidth = GetWidth();
    const int32_t iHeight = GetHeight();
    // The pixel cache depends on the size alone here, so a call that brings the same size again
    // has nothing to recompute.
    if (m_bCachedSizeValid && iWidth == m_iCachedWidth && iHeight == m_iCachedHeight)
        return;
    // A width or height of 1 or less is not recorded: the boxes, the play head's column and the
    // cached size stay as they were.
    if (iWidth <= 1 || iHeight <= 1)
        return;
    m_iCachedWidth = iWidth;
    m_iCachedHeight = iHeight;
    m_bCachedSizeValid = true;
    UpdateBoxes();
    UpdatePlayHeadPixel();
    Invalidate();
}

// ---- Cursor

void SelectionOverlay::slotSetAudioCursorType(uint uType)
{
    if (uType == m_uCursorType)
        return;
    m_uCursorType = uType;
    UpdateCursorIfHovered();
}

void SelectionOverlay::UpdateCursor()
{
    // With no samples in view a press starts no drag, so the arrow replaces the selecting cursor.
    if (IsVisibleRangeEmpty())
    {
        SetCursor(Cursor(Cursor::Arrow));
        return;
    }
    switch (m_uCursorType)
    {
    case kSelectTime:
        SetCursor(Cursor(Cursor::IBeam));
        break;
    case kSelectTimeAndFrequency:
        SetCursor(Cursor(Cursor::Cross));
        break;
    case kSelectFrequency:
        SetCursor(Cursor(Cursor::BlankBracket));
        break;
    default:
        break;
    }
}

void SelectionOverlay::UpdateCursorIfHovered()
{
    Frame* pFrame = GetFrame();
    if (!pFrame || pFrame->GetMouseCapture())
        return;
    if (GetAbsoluteRect().Contains(pFrame->GetMousePosition()))
        UpdateCursor();
}

// ---- Mouse

void SelectionOverlay::ClearDrag()
{
    // The selection and band are not touched here, so a finished drag keeps its result.
    m_uDragLane = 0;
    m_bDragLaneSet = false;
    m_ptPress = Point();
    m_bPressSet = false;
    m_bClickPending = false;
    m_bArmed = false;
    m_anchorSample = 0;
    m_bAnchorSampleSet = false;
    m_fAnchorFrequency = 0.0f;
    m_bAnchorFrequencySet = false;
}

bool SelectionOverlay::OnMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    uint32_t uLane = 0;
    // A frequency anchor needs a lane, so with types other than kSelectTime a press between lanes
    // is consumed without starting a drag. A time selection may start at any height.
    if (m_uCursorType != kSelectTime && !LaneAt(pt.y, &uLane))
        return true;
    if (IsVisibleRangeEmpty())
        return true;

    m_uDragLane = uLane;
    m_bDragLaneSet = true;
    GetFrame()->SetMouseCapture(this);
    m_ptPress = pt;
    m_bPressSet = true;
    m_bClickPending = true;
    m_bArmed = true;

    // This restraint holds for the left button only; the right button reports positions during
    // playback as well.
    if (!IsPlaying())
        sigUserSetPlayHead(SampleAt(pt.x));

    switch (m_uCursorType)
    {
    case kSelectTime:
        m_anchorSample = SampleAt(pt.x);
        m_bAnchorSampleSet = true;
        break;
    case kSelectTimeAndFrequency:
        m_anchorSample = SampleAt(pt.x);
        m_bAnchorSampleSet = true;
        m_fAnchorFrequency = FrequencyAt(uLane, pt.y);
        m_bAnchorFrequencySet = true;
        break;
    case kSelectFrequency:
        m_fAnchorFrequency = FrequencyAt(uLane, pt.y);
        m_bAnchorFrequencySet = true;
        break;
    default:
        // An unknown type selects nothing: the press goes on to other windows.
        GetFrame()->ReleaseMouseCapture();
        ClearDrag();
        return false;
    }

    // OnMouseMove fills in only the parts that its cursor type names, so both are emptied here: a
    // time drag then leaves the band empty, and a frequency drag the samples.
    EmptySelection();
    sigUserSetSelection(m_selection, m_band);
    m_boxes.clear();
    Invalidate();
    return true;
}

bool SelectionOverlay::OnMouseMove(const Point& pt, uint32_t uModifiers)
{
    // Comes before the capture test so that the cursor is also set while the pointer merely
    // hovers.
    UpdateCursor();
    if (GetFrame()->GetMouseCapture() != this)
        return false;
    // The right button takes precedence over a left drag: the pointer then scrubs the play head
    // and the selection stays as it is.
    if (uModifiers & kModRightButton)
    {
        sigUserSetPlayHead(SampleAt(pt.x));
        return true;
    }
    // From a press at x 100, moving to 101 is still a click and 102 is not. The flag is not set
    // again before the next press, so returning to the start does not restore the click. The
    // selection follows the pointer even within the slop, and OnMouseUp discards it if the click
    // stands.
    if (m_bClickPending && (std::abs(pt.x - m_ptPress.x) >= kClickSlop || std::abs(pt.y - m_ptPress.y) >= kClickSlop))
        m_bClickPending = false;
    if (m_uCursorType == kSelectTime || m_uCursorType == kSelectTimeAndFrequency)
    {
        const Travik::SampleIndex s = SampleAt(pt.x);
        // The ends are put in order, so a drag to the left is not inverted: anchor 5000 and
        // pointer 3000 give 3000 to 5000.
        m_selection =
            m_anchorSample < s ? Travik::SampleRange{m_anchorSample, s} : Travik::SampleRange{s, m_anchorSample};
    }
    if (m_uCursorType == kSelectTimeAndFrequency || m_uCursorType == kSelectFrequency)
    {
        // The lane of the press is used even after the pointer has entered another lane, so both
        // bounds are read on the same axis.
        const float f = FrequencyAt(m_uDragLane, pt.y);
        m_band = m_fAnchorFrequency < f ? float_range{m_fAnchorFrequency, f} : float_range{f, m_fAnchorFrequency};
    }
    sigUserSetSelection(m_selection, m_band);
    UpdateBoxes();
    Invalidate();
    return true;
}

bool SelectionOverlay::OnMouseUp(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    Frame* pFrame = GetFrame();
    if (pFrame->GetMouseCapture() != this)
        return false;
    pFrame->ReleaseMouseCapture();
    // The right button takes the capture without arming, so a left release during a plain scrub is
    // not handled as the end of a click.
    if (m_bArmed)
    {
        // Copied first because ClearDrag resets it.
        const bool bClick = m_bClickPending;
        ClearDrag();
        if (bClick)
        {
            EmptySelection();
            m_boxes.clear();
            sigUserSetSelection(m_selection, m_band);
            Invalidate();
        }
    }
    // After a drag to the left the press left the play head at the anchor, the selection's
    // end: it goes to the selection's start.
    if (!m_selection.IsEmpty() && !IsPlaying() && m_bPlayHeadSet && m_playHead == m_selection.last)
        sigUserSetPlayHead(m_selection.first);
    return true;
}

bool SelectionOverlay::OnRightMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    if (IsVisibleRangeEmpty())
        return true;
    // While the capture is held, OnMouseMove turns moves with the right button down into further
    // play head reports.
    GetFrame()->SetMouseCapture(this);
    sigUserSetPlayHead(SampleAt(pt.x));
    return true;
}

bool SelectionOverlay::OnRightMouseUp(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    Frame* pFrame = GetFrame();
    if (pFrame->GetMouseCapture() == this)
        pFrame->ReleaseMouseCapture();
    // This also ends a left drag still under way: its selection stays as last dragged, and the
    // later left release, finding no capture here, does nothing.
    ClearDrag();
    return true;
}

bool SelectionOverlay::OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t /*uModifiers*/)
{
    const Travik::SampleCount total = m_pTimeScale->GetTotalSamples();
    // One wheel notch is 120, so n counts notches and may be a fraction.
    const double n = double(iDelta) / 120.0;
    if (total == 0 || n == 0.0)
        return true;

    const Travik::SampleRange visible = m_pTimeScale->GetVisibleRange();
    const double fSpan = double(visible.GetLength());
    double fNewSpan = 0.0;
    // One notch divides or multiplies the span by 1.1: 1100 samples become 1000 when zooming in,
    // and 1000 become 1100 when zooming out.
    if (n > 0.0)
        fNewSpan = RoundHalfUp(fSpan / (1.05 + n / 20.0));
    else
    {
        fNewSpan = RoundHalfUp(fSpan * (1.05 - n / 20.0));
        // Rounding can swallow a small step: 4 samples times 1.1 is 4.4, which rounds back to 4.
        // Adding one sample keeps zooming out from getting stuck there.
        if (fNewSpan == fSpan)
            fNewSpan = fSpan + 1.0;
    }
    // A span that rounds to no samples at all is refused and the view stays.
    if (!(fNewSpan >= 1.0))
        return true;
    const Travik::SampleCount span = fNewSpan >= double(total) ? total : Travik::SampleCount(fNewSpan);

    const Travik::SampleIndex u = SampleAt(pt.x);
    double r = 0.0;
    if (visible.last != visible.first)
        r = (double(u) - double(visible.first)) / (double(visible.last) - double(visible.first));
    r = std::clamp(r, 0.0, 1.0);
    // The number of samples to show before the pointer's sample, which keeps its relative place in
    // the view. With r 0.25 and a span of 1000, d is 250, so sample 5000 leads to the range 4750
    // to 5749.
    const Travik::SampleCount d = std::min(span, Travik::SampleCount(RoundHalfUp(double(span) * r)));

    Travik::SampleRange range;
    if (u > d)
    {
        // The view is pinned to the end when too few samples follow the pointer. With 10000 in
        // total, span 1000 and d 250 the limit is 9250, so pointing at 9500 shows 9000 to 9999.
        if (u < total - (span - d))
            range = {u - d, u - d + span - 1};
        else
            range = {total - span, total - 1};
    }
    else
        range = {0, span - 1};
    // When u did not exceed d, u - d would have been zero or less, hence the range that starts at
    // 0.
    m_pTimeScale->SetVisibleRange(range, false);
    return true;
}
} // namespace UI
