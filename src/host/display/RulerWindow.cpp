/*
 * Builds the strip the rulers share, keeps their labels and ticks, paints them and tracks the
 * drag. A layout goes from BeginLayout, which empties the lists, through AddLabel, or
 * MakeLabelWindow and then KeepLabel, to FinishLayout, which records the length that
 * OnGeometryChanged later compares; Paint reads the tick lists it left. A drag begins in
 * StartDrag, which takes the frame's mouse capture. The timer feeds AutoScroll, which acts only
 * while this ruler holds that capture, and OnMouseUp gives it back.
 */
#include "host/display/RulerWindow.h"

#include "UI/Cursor.h"
#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "host/display/RulerGestures.h"

namespace UI
{
RulerWindow::RulerWindow(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, bool bVertical,
                         int32_t iThickness, const String& strUnitLabelName, const Point& unitPoint, TickEnds ticks)
    : Window(pFrame, pParent, strName)
    , m_pCanvas(pCanvas)
    , m_bVertical(bVertical)
    , m_ticks(ticks)
{
    // The unit label is a child: the window tree owns and deletes it.
    m_pUnitLabel = new Text(pFrame, this, strUnitLabelName, String(), FontRef(), 3);
    m_pUnitLabel->SetGeometry(unitPoint.x, unitPoint.y, m_pUnitLabel->GetWidth(), m_pUnitLabel->GetHeight());
    if (m_bVertical)
        SetWidth(iThickness);
    else
        SetHeight(iThickness);
    if (pFrame)
        pFrame->StartTimer(this, kTimerMs, false);
}

RulerWindow::~RulerWindow()
{
    // Label windows have this ruler as parent, so its hold on them is dropped while it is still a
    // whole object. A Label copied elsewhere keeps its windows alive beyond this.
    m_minorTicks.clear();
    m_majorTicks.clear();
    m_labels.clear();
}

String RulerWindow::LabelName(const char* szNameFormat, uint32_t uIndex)
{
    return String(szNameFormat).Arg(uIndex);
}

void RulerWindow::BeginLayout(bool bValidRange)
{
    if (bValidRange)
        SetCursor(Cursor(Cursor::PointingHand));
    else
        ResetCursor();
    // Old label windows are let go before the new layout makes others, possibly under the same
    // names.
    m_labels.clear();
    m_majorTicks.clear();
    m_minorTicks.clear();
}

void RulerWindow::FinishLayout()
{
    // A layout that never came here would leave m_bLaidOut false and be rerun at every geometry
    // change.
    m_iLayoutLength = GetLength();
    m_bLaidOut = true;
    Invalidate();
}

SharedPtr<Text> RulerWindow::MakeLabelWindow(const char* szNameFormat, uint32_t uIndex, const String& strText,
                                             int32_t iPosition, int32_t iOffset)
{
    SharedPtr<Text> pLabel(new Text(GetFrame(), this, LabelName(szNameFormat, uIndex), strText, FontRef(), 3));
    pLabel->SetColor(kLabel);
    const int32_t w = pLabel->GetWidth();
    const int32_t h = pLabel->GetHeight();
    // The halving is in whole pixels: a label 15 high at position 100 gets its top at 100 - 7 =
    // 93.
    if (m_bVertical)
        pLabel->SetGeometry(iOffset, iPosition - h / 2, w, h);
    else
        pLabel->SetGeometry(iPosition - w / 2, iOffset, w, h);
    return pLabel;
}

void RulerWindow::KeepLabel(const SharedPtr<Text>& pLabel, const char* szNameFormat, uint32_t uIndex, int32_t iPosition)
{
    const String strShadowName = LabelName(szNameFormat, uIndex) + " Shadow";
    SharedPtr<Text> pShadow(new Text(GetFrame(), this, strShadowName, pLabel->GetText(), FontRef(), 3));
    pShadow->SetColor(kShadow);
    // Placed from the label's rectangle, so the label must have its geometry before it is kept.
    pShadow->SetGeometry(pLabel->GetRect().left + 1, pLabel->GetRect().top + 1, pShadow->GetWidth(),
                         pShadow->GetHeight());
    // The shadow window was made after the label; without this it could cover the text.
    pLabel->Raise();
    m_labels.push_back(Label{pLabel->GetText(), iPosition, pLabel, pShadow});
}

bool RulerWindow::AddLabel(const char* szNameFormat, uint32_t uIndex, const String& strText, int32_t iPosition,
                           int32_t iOffset, int32_t iLaneFirst, int32_t iLaneLast)
{
    SharedPtr<Text> pLabel = MakeLabelWindow(szNameFormat, uIndex, strText, iPosition, iOffset);
    // Kept before the test below, so a hidden label still has its record in GetLabels().
    KeepLabel(pLabel, szNameFormat, uIndex, iPosition);
    const Rect& r = pLabel->GetRect();
    const Rect& unit = m_pUnitLabel->GetRect();
    const int32_t iStart = m_bVertical ? r.top : r.left;
    const int32_t iEnd = m_bVertical ? r.bottom : r.right;
    const int32_t iUnitEnd = m_bVertical ? unit.bottom : unit.right;
    // The unit label's end counts from the ruler's start but is added to the lane's first pixel,
    // so each lane reserves the same strip. With a unit label ending at 20, a lane from 100 to 200
    // shows labels that start at 121 or later and end at 199 or earlier.
    const bool bShown = iStart >= iLaneFirst && iEnd < iLaneLast && iStart >= iLaneFirst + iUnitEnd + 1;
    if (!bShown)
    {
        pLabel->Hide();
        m_labels.back().pShadow->Hide();
    }
    return bShown;
}

void RulerWindow::Paint(DrawContext* pDC)
{
    const uint8_t uAlpha = GetEffectiveTransparency();
    const int32_t W = GetWidth();
    const int32_t H = GetHeight();
    pDC->DrawRect(Rect{1, W - 2, 1, H - 2}, 1, kBackground, uAlpha);
    pDC->DrawRect(Rect{0, W - 1, 0, H - 1}, 0, kBorder, uAlpha);
    // Only the two long sides of the border stay.
    if (m_bVertical)
    {
        // Stops one pixel short of both corners, so the long sides keep their full length.
        pDC->DrawLine(Point{1, 0}, Point{W - 2, 0}, kBackground, false, uAlpha);
        pDC->DrawLine(Point{1, H - 1}, Point{W - 2, H - 1}, kBackground, false, uAlpha);
    }
    else
    {
        pDC->DrawLine(Point{0, 1}, Point{0, H - 2}, kBackground, false, uAlpha);
        pDC->DrawLine(Point{W - 1, 1}, Point{W - 1, H - 2}, kBackground, false, uAlpha);
    }
    PaintBackground(pDC);
    // Swaps the axes so that the same tick loops serve both directions: p = 40, q = 3 is (3, 40)
    // on a vertical ruler and (40, 3) on a horizontal one.
    const auto across = [this](int32_t p, int32_t q) { return m_bVertical ? Point{q, p} : Point{p, q}; };
    // With iMajor 3 a major tick runs from 1 to 3; an inset of 2 moves both ends, giving 3 to 5.
    const int32_t a = 1 + m_iTickInset;
    for (int32_t p : m_majorTicks)
        pDC->DrawLine(across(p, a), across(p, m_ticks.iMajor + m_iTickInset), kTick, false, uAlpha);
    for (int32_t p : m_minorTicks)
        pDC->DrawLine(across(p, a), across(p, m_ticks.iMinor + m_iTickInset), kTick, false, uAlpha);
    if (m_bVertical)
        for (int32_t s : GetLaneSeparatorStarts())
            pDC->DrawLine(Point{0, s - 3}, Point{W - 1, s - 3}, kLaneSeparator, false, uAlpha);
    Window::Paint(pDC);
}

void RulerWindow::OnGeometryChanged()
{
    // A move or a change of thickness alone keeps the labels, as their positions depend on the
    // length along the axis.
    if (!m_bLaidOut || GetLength() != m_iLayoutLength)
        LayoutLabels();
}

void RulerWindow::StartDrag(int32_t iCoordinate)
{
    m_bOutside = false;
    m_bDragging = true;
    m_lastCoordinate = iCoordinate;
    if (GetFrame())
        GetFrame()->SetMouseCapture(this);
}

bool RulerWindow::HoldsDrag() const
{
    // The flag alone is not enough: the capture can pass to another window while m_bDragging is
    // still set, and StartDrag sets the flag even without a frame.
    return m_bDragging && GetFrame() && GetFrame()->GetMouseCapture() == this;
}

bool RulerWindow::OnMouseUp(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    if (GetFrame() && GetFrame()->GetMouseCapture() == this)
        GetFrame()->ReleaseMouseCapture();
    m_bDragging = false;
    m_bOutside = false;
    m_lastCoordinate.reset();
    return true;
}

bool RulerWindow::OnRightMouseUp(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    sigRightClicked();
    return true;
}

void RulerWindow::OnTimer(uint32_t /*uTimerId*/)
{
    Frame* pFrame = GetFrame();
    if (!pFrame || !pFrame->GetNativeWindow())
        return;
    // Polled here rather than taken from mouse moves, so scrolling goes on while the pointer rests
    // outside the ruler.
    const Point mouse = pFrame->GetMousePosition();
    const Point origin = GetAbsoluteRect().TopLeft();
    AutoScroll(Point{mouse.x - origin.x, mouse.y - origin.y});
}

void RulerWindow::AutoScroll(const Point& local)
{
    Frame* pFrame = GetFrame();
    if (!pFrame || pFrame->GetMouseCapture() != this)
        return;
    const int32_t iCoordinate = m_bVertical ? local.y : local.x;
    const Point screen = pFrame->GetScreenOrigin();
    // The ruler's start edge in screen pixels: a frame at x = 300 with the ruler 50 into it gives
    // 350.
    const int32_t iScreenStart = m_bVertical ? screen.y + GetAbsoluteRect().top : screen.x + GetAbsoluteRect().left;
    const float s = RulerGestures::AutoScrollFactor(iCoordinate, GetLength(), iScreenStart);
    if (s != 0.0f)
        ScrollBy(s);
}
} // namespace UI
