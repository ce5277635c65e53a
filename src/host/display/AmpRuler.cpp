/*
 * Labels the amplitude axis and turns mouse gestures into changes of the visible amplitude range.
 * The ruler keeps no copy of that range: a drag, wheel turn, double click or scroll changes the
 * AmpScale it was given, the scale signals, and the connected slot runs LayoutLabels again. The
 * unit mode is held here instead, so SetMode redoes the labels itself and then saves the choice.
 */
#include "host/display/AmpRuler.h"

#include "UI/Application.h"
#include "UI/Context.h"
#include "UI/Frame.h"
#include "Util/Preferences.h"
#include "host/display/AmpRulerLayout.h"
#include "host/display/AmpScale.h"

#include <cmath>

namespace UI
{
namespace
{
constexpr int32_t kThickness = 41;
constexpr int32_t kLabelLeft = 6;
constexpr const char* kLabelName = "AmpRuler Label %1";

const char* UnitText(uint32_t uMode)
{
    switch (uMode)
    {
    case 0:
        return "dB";
    case 1:
        return "samp";
    case 2:
        return "16-bit";
    case 3:
        return "%";
    default:
        return "";
    }
}

Util::Preferences* AppPreferences(const UI::Window* pWindow)
{
    // The frame and the context must exist, as neither is checked; only a missing application
    // gives null, which callers have to test for.
    Application* pApp = pWindow->GetFrame()->GetContext()->m_pApplication;
    return pApp ? pApp->GetPreferences() : nullptr;
}
} // namespace

AmpRuler::AmpRuler(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, AmpScale* pScale)
    : RulerWindow(pCanvas, pFrame, pParent, strName, true, kThickness, "Amp Ruler Unit Label", Point{6, 2},
                  TickEnds{3, 1})
    , m_pScale(pScale)
{
    Object::Connect(pScale, "2sigUserChangedVisibleAmpRange()", this, "1slotUserChangedVisibleAmpRange()");
    if (Util::Preferences* pPreferences = AppPreferences(this))
        m_uMode = pPreferences->GetUInt(kModePreference, 0);
    // The stored mode has to be read before this point, because both calls below work from
    // m_uMode. Inside the constructor the virtual LayoutLabels resolves to this class's version.
    UpdateUnitLabel();
    LayoutLabels();
}

void AmpRuler::SetMode(uint32_t uMode)
{
    if (uMode == m_uMode)
        return;
    m_uMode = uMode;
    UpdateUnitLabel();
    LayoutLabels();
    if (Util::Preferences* pPreferences = AppPreferences(this))
        pPreferences->SetUInt(kModePreference, uMode);
}

void AmpRuler::UpdateUnitLabel()
{
    GetUnitLabel()->SetText(UnitText(m_uMode));
}

void AmpRuler::LayoutLabels()
{
    const float_range visible = m_pScale->GetVisibleRange();
    BeginLayout(visible.lo <= visible.hi);
    const AmpRulerLayout layout = AmpRulerLayout::Make(*m_pScale, m_uMode, GetHeight());
    if (!layout.bLaidOut)
    {
        // Without a layout no labels are added and FinishLayout is not reached; a repaint is all
        // that is requested.
        Invalidate();
        return;
    }
    for (const AmpRulerLayout::Label& label : layout.labels)
    {
        const PixelRange lane = m_pScale->GetLanePixels(label.uLane);
        AddLabel(kLabelName, label.uIndex, label.text, label.y, kLabelLeft, lane.first, lane.last);
    }
    MajorTicks() = layout.majorTicks;
    MinorTicks() = layout.minorTicks;
    FinishLayout();
}

std::vector<int32_t> AmpRuler::GetLaneSeparatorStarts() const
{
    return LaterLaneStarts(*m_pScale);
}

checked_uint AmpRuler::FindLane(int32_t y) const
{
    return FindLaneOf(*m_pScale, y);
}

bool AmpRuler::OnMouseDown(const Point& pt, uint32_t /*uModifiers*/)
{
    const float_range full = m_pScale->GetRange();
    const checked_uint lane = FindLane(pt.y);
    if (full.lo <= full.hi && lane.bValid)
    {
        // The lane is fixed at the press, so the drag keeps using its rows after the pointer
        // crosses into another lane.
        m_uDragLane = lane.uValue;
        StartDrag(pt.y);
    }
    return true;
}

bool AmpRuler::OnMouseMove(const Point& pt, uint32_t /*uModifiers*/)
{
    if (!HoldsDrag())
        return false;
    if (pt.x < 0 || pt.x >= GetWidth())
    {
        m_bOutside = true;
        return true;
    }
    if (m_bOutside && 0 <= pt.y && pt.y < GetHeight())
    {
        // Coming back resets the reference row, so movement made beside the ruler does not make
        // the range jump.
        m_bOutside = false;
        m_lastCoordinate = pt.y;
    }
    const PixelRange lane = m_pScale->GetLanePixels(m_uDragLane);
    const int32_t iDelta = pt.y - m_lastCoordinate.value_or(pt.y);
    // The new ends are the values now found iDelta rows above the lane's ends. With rows 0 to 100
    // showing -1 to 1, a drag of 10 rows down reads rows 90 and -10 and gives -0.8 to 1.2.
    // Clipping must stay off, or row -10 would return the old upper end.
    const float fLo = float(m_pScale->PixelToValue(m_uDragLane, double(lane.last - iDelta), false));
    const float fHi = float(m_pScale->PixelToValue(m_uDragLane, double(lane.first - iDelta), false));
    m_pScale->SetVisibleRange(float_range{fLo, fHi}, false);
    m_lastCoordinate = pt.y;
    return true;
}

bool AmpRuler::OnMouseDoubleClick(const Point& /*pt*/, uint32_t /*uModifiers*/)
{
    const float_range full = m_pScale->GetRange();
    if (full.lo <= full.hi)
        m_pScale->SetVisibleRange(float_range{-1.0f, 1.0f}, false);
    return true;
}

bool AmpRuler::OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t /*uModifiers*/)
{
    const float_range full = m_pScale->GetRange();
    const float n = float(iDelta) / 120.0f;
    // The negated comparison also rejects a range holding NaN. Without channels, the fallback to
    // lane 0 below would have no lane to use.
    if (!(full.lo <= full.hi) || n == 0.0f || m_pScale->GetChannelCount() == 0)
        return true;
    const checked_uint found = FindLane(pt.y);
    const uint32_t uLane = found.bValid ? found.uValue : 0;
    const PixelRange lane = m_pScale->GetLanePixels(uLane);
    const int32_t H = lane.last >= lane.first ? lane.last - lane.first + 1 : 0;
    bool bZeroInRange = false;
    // An out-of-range zero also returns row 0, so z means something only when the flag is set.
    const int32_t z = m_pScale->ValueToPixel(uLane, 0.0, true, &bZeroInRange);
    const bool bNearZero = bZeroInRange && z - H / 8 <= pt.y && pt.y <= z + H / 8;
    // Near the zero line the zoom keeps the zero line in place, not the pointer's row.
    const int32_t a = !found.bValid ? H / 2 : bNearZero ? z : pt.y;
    const float t = float(a - lane.first);
    const float f = float(std::pow(double(1.1f), double(n)));
    // Both distances from the anchor row a shrink by f, which leaves a in place. For rows 0 to 99,
    // a = 50 and one notch, f is 1.1 and the edges become about 4.5 and 95.5; a range of -1 to 1
    // narrows to about -0.92 to 0.92. A negative n makes f less than 1 and widens the range.
    const float fTop = float(a) - t / f;
    const float fBottom = float(a) + (float(H) - t) / f;
    const auto Clamp = [&full](float v) { return v < full.lo ? full.lo : v > full.hi ? full.hi : v; };
    // Each end is clamped by itself, so zooming out at one end of the full range still extends the
    // other.
    const float fLo = Clamp(float(m_pScale->PixelToValue(uLane, double(fBottom), false)));
    const float fHi = Clamp(float(m_pScale->PixelToValue(uLane, double(fTop), false)));
    m_pScale->SetVisibleRange(float_range{fLo, fHi}, false);
    return true;
}

void AmpRuler::ScrollBy(float fFactor)
{
    // A factor of 1 moves the material 40 rows down, showing higher values; the scale stops at the
    // ends of its full range.
    m_pScale->ScrollByPixels(40.0f * fFactor);
}
} // namespace UI
