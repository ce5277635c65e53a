/*
 * Turns button clicks into changes of a time scale's visible range and into a cursor type, and
 * hosts two range panels. The zoom slots compute a sample count and hand it to ShowCentred, which
 * places it around the overlay's play head and sets the time scale. Selection edits pass straight
 * through as the panel's own signal. The cursor type lives in the buttons' down states, loaded
 * from the preferences at construction and written back on destruction.
 */
#include "host/editor/TimePanel.h"

#include "UI/DrawContext.h"
#include "Util/Preferences.h"
#include "host/display/TimeScale.h"
#include "host/editor/EditorPreferences.h"
#include "host/editor/SelectionOverlay.h"
#include "host/editor/SelectionPanel.h"
#include "host/editor/VisibleRangePanel.h"
#include "host/framework/SimplePushButton.h"
#include "object/SignalProxy.h"

namespace UI
{
namespace
{
// The position in this list is the cursor type that is emitted and stored, so reordering the
// captions would change what a stored number selects.
constexpr const char* kCursorCaptions[] = {"Select Time", "Select Time/Freq", "Select Freq"};
constexpr int32_t kMargin = 5;
constexpr int32_t kGap = 6;
constexpr int32_t kZoomWidth = 55;
constexpr int32_t kButtonHeight = 15;
constexpr int32_t kCursorButtonWidth = 92;
constexpr int32_t kPanelsGap = 20;
constexpr int32_t kPanelsRowGap = 11;
} // namespace

TimePanel::TimePanel(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName,
                     SelectionOverlay* pOverlay, TimeScale* pTimeScale, FreqScale* pFreqScale)
    : Window(pFrame, pParent, strName)
    , AudioCanvasWindow(pCanvas)
    , m_pOverlay(pOverlay)
    , m_pTimeScale(pTimeScale)
{
    m_pZoomIn = new SimplePushButton(pFrame, this, "TimePanel Zoom In Button", "Zoom In", String());
    Object::Connect(m_pZoomIn, "2sigClicked()", this, "1slotZoomIn()");
    m_pZoomOut = new SimplePushButton(pFrame, this, "TimePanel Zoom Out Button", "Zoom Out", String());
    Object::Connect(m_pZoomOut, "2sigClicked()", this, "1slotZoomOut()");

    Util::Preferences* pPreferences = GetEditorPreferences(this);
    // Without preferences the type is 0. A stored value of 3 or more matches no button, so none
    // starts down.
    const uint32_t uStored = pPreferences ? pPreferences->GetUInt(kCursorTypePreference, 0) : 0;
    m_cursorButtons.assign(std::size(kCursorCaptions), nullptr);
    for (uint32_t i = 0; i < m_cursorButtons.size(); ++i)
    {
        auto* pButton = new SimplePushButton(pFrame, this, String("TimePanel Audio Cursor Type %1 Button").Arg(i),
                                             kCursorCaptions[i], String());
        pButton->m_iMode = Button::Latch;
        pButton->SetDown(i == uStored);
        // sigClicked carries no argument, so a proxy per button supplies the index i to
        // slotAudioCursorType. The button owns its proxy.
        auto* pProxy = new Util::SignalProxy("SignalProxy", i, false, nullptr);
        pButton->TakeOwnership(pProxy);
        Object::Connect(pButton, "2sigClicked()", pProxy, "1slotProxyUInt()");
        Object::Connect(pProxy, "2sigProxy(uint)", this, "1slotAudioCursorType(uint)");
        m_cursorButtons[i] = pButton;
    }

    m_pSelectionPanel = new SelectionPanel(pCanvas, pFrame, this, "TimePanel Selection Panel");
    Object::Connect(m_pSelectionPanel, "2sigUserSetSelection(const Travik::SampleRange&, const float_range&)", this,
                    "2sigUserSelectionChanged(const Travik::SampleRange&, const float_range&)");
    m_pVisiblePanel =
        new VisibleRangePanel(pCanvas, pFrame, this, "TimePanel Visible Range Panel", pTimeScale, pFreqScale);
    Object::Connect(pTimeScale, "2sigUserChangedVisibleSamples()", this, "1slotUserChangedVisibleSamples()");

    // OnGeometryChanged uses all the children, so they must exist by now. The direct call returns
    // early if this size is already laid out.
    SetHeight(kHeight);
    OnGeometryChanged();
}

TimePanel::~TimePanel()
{
    // The type is read from m_cursorButtons, so this has to happen before the members are
    // destroyed.
    if (Util::Preferences* pPreferences = GetEditorPreferences(this))
        pPreferences->SetUInt(kCursorTypePreference, GetAudioCursorType());
}

Travik::SampleRange TimePanel::GetSelectionSamples() const
{
    return m_pSelectionPanel->GetSelectionSamples();
}

float_range TimePanel::GetSelectionHz() const
{
    return m_pSelectionPanel->GetSelectionHz();
}

uint32_t TimePanel::GetAudioCursorType() const
{
    for (uint32_t i = 0; i < m_cursorButtons.size(); ++i)
        if (m_cursorButtons[i]->IsDown())
            return i;
    return 0;
}

void TimePanel::slotSetSelection(const Travik::SampleRange& rangeSamples, const float_range& rangeHz)
{
    m_pSelectionPanel->slotSetSelection(rangeSamples, rangeHz);
}

// Connected to the time scale; the rulers lay themselves out on the same signal.
void TimePanel::slotUserChangedVisibleSamples() {}

void TimePanel::ShowCentred(int64_t n)
{
    const auto total = int64_t(m_pTimeScale->GetTotalSamples());
    // Signed arithmetic lets the start fall below zero before it is clamped. With the play head at
    // 1000, n = 100 shows 950 to 1049; at 20 the start is -30 and becomes 0. An unset play head
    // counts as 0.
    const int64_t iPlayHead = m_pOverlay->IsPlayHeadSet() ? int64_t(m_pOverlay->GetPlayHead()) : 0;
    int64_t first = iPlayHead - n / 2;
    if (first < 0)
        first = 0;
    else if (first > total - n)
        first = total - n;
    // An empty range has its last sample one below its first. For n = 0 at the clip's start, first
    // + n - 1 would be -1, a huge number once unsigned.
    const Travik::SampleRange range = n == 0 ? Travik::SampleRange{uint64_t(first + 1), uint64_t(first)}
                                             : Travik::SampleRange{uint64_t(first), uint64_t(first + n - 1)};
    m_pTimeScale->SetVisibleRange(range, false);
}

void TimePanel::slotZoomIn()
{
    const Travik::SampleRange& visible = m_pTimeScale->GetVisibleRange();
    if (visible.IsEmpty())
        return;
    const auto n = int64_t(visible.GetLength() / 2);
    if (n == 0)
        return;
    ShowCentred(n);
}

void TimePanel::slotZoomOut()
{
    const Travik::SampleRange& visible = m_pTimeScale->GetVisibleRange();
    int64_t n = visible.IsEmpty() ? 0 : 2 * int64_t(visible.GetLength());
    // In a clip of 10 samples, 6 visible ones become 10, not 12. Zooming out need not undo zooming
    // in: 5 samples go to 2, then to 4.
    n = std::min(n, int64_t(m_pTimeScale->GetTotalSamples()));
    ShowCentred(n);
}

void TimePanel::slotAudioCursorType(uint iType)
{
    // The clicked button latches itself down; releasing the rest keeps GetAudioCursorType, which
    // returns the first one down, in step with iType.
    for (uint32_t i = 0; i < m_cursorButtons.size(); ++i)
        if (i != iType)
            m_cursorButtons[i]->SetDown(false);
    sigUserAudioCursorTypeChanged(iType);
}

void TimePanel::Paint(DrawContext* pDC)
{
    pDC->DrawLine(Point(0, 0), Point(GetWidth() - 1, 0), kTopLineColor, false, GetEffectiveTransparency());
    Window::Paint(pDC);
}

void TimePanel::OnGeometryChanged()
{
    const int32_t iWidth = GetWidth();
    const int32_t iHeight = GetHeight();
    if (m_bLaidOut && iWidth == m_iLayoutWidth && iHeight == m_iLayoutHeight)
        return;
    // Returning before the size is remembered leaves the layout to be done once the panel has a
    // real size.
    if (iWidth <= 1 || iHeight <= 1)
        return;
    m_iLayoutWidth = iWidth;
    m_iLayoutHeight = iHeight;
    m_bLaidOut = true;

    m_pZoomIn->SetGeometry(kMargin, kMargin, kZoomWidth, kButtonHeight);
    const Rect& zoomIn = m_pZoomIn->GetRect();
    m_pZoomOut->SetGeometry(zoomIn.right + kGap, zoomIn.top, zoomIn.Width(), zoomIn.Height());
    int32_t y = zoomIn.bottom + kGap;
    for (SimplePushButton* pButton : m_cursorButtons)
    {
        pButton->SetGeometry(kMargin, y, kCursorButtonWidth, kButtonHeight);
        y = pButton->GetRect().bottom + kGap;
    }
    // Zoom In covers columns 5 to 59 and Zoom Out 65 to 119, so both panels start at 139, clear of
    // the cursor buttons, which end at 96.
    const int32_t x = m_pZoomOut->GetRect().right + kPanelsGap;
    m_pSelectionPanel->SetGeometry(x, kMargin, m_pSelectionPanel->GetWidth(), m_pSelectionPanel->GetHeight());
    m_pVisiblePanel->SetGeometry(x, m_pSelectionPanel->GetRect().bottom + kPanelsRowGap, m_pVisiblePanel->GetWidth(),
                                 m_pVisiblePanel->GetHeight());
}
} // namespace UI
