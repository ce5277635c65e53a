/*
 * Converts between pixel rows, decibels and colours for one magnitude axis. Both row conversions
 * and ValueToColor read the stored range, so scrolling computes both new ends before it stores
 * either. Scrolling passes through SetRange, which filters the range, stores it and then signals.
 * Colours are found by stretching the range over the fixed domain of the maps and blending between
 * two breakpoints.
 */
#include "host/display/MagScale.h"

#include <cmath>

namespace UI
{
namespace
{
// Just under half a row, so that the edges round to rows that exist: with 100 rows, 99.4999 rounds
// to 99, while 99.5 could round to 100.
constexpr float kCellHalf = 0.4999f;

// One colour map: n breakpoints in dB, rising, with a colour each.
struct ColorMap
{
    // The four arrays run in parallel and aren't owned. The pointers carry no length, so n must
    // match the arrays, and LookupColor needs the breakpoints rising.
    const float* pDecibels;
    const uint8_t* pRed;
    const uint8_t* pGreen;
    const uint8_t* pBlue;
    int n;
};

constexpr float kMap0Db[] = {-120, -112, -103, -94, -85, -76, -67, -57, -47, -36, -25, -13, 0};
constexpr uint8_t kMap0Red[] = {0, 2, 6, 12, 27, 54, 100, 152, 199, 237, 248, 251, 255};
constexpr uint8_t kMap0Green[] = {0, 11, 19, 27, 38, 50, 63, 76, 92, 124, 201, 255, 255};
constexpr uint8_t kMap0Blue[] = {0, 20, 34, 49, 57, 52, 41, 32, 32, 39, 72, 138, 249};

constexpr float kMap1Db[] = {-120, -110, -100, -90, -80, -70, -60, -50, -40, -30, -20, -10, 0};
constexpr uint8_t kMap1Red[] = {0, 1, 1, 28, 80, 144, 182, 229, 252, 253, 254, 239, 242};
constexpr uint8_t kMap1Green[] = {0, 3, 3, 2, 2, 3, 3, 3, 73, 174, 245, 254, 255};
constexpr uint8_t kMap1Blue[] = {0, 30, 53, 78, 110, 133, 102, 46, 31, 81, 140, 203, 236};

constexpr float kMap2Db[] = {-120, 0};
// One array serves all three channels, which makes a grey ramp: -60 dB gives 127.5, rounded to 128
// in each.
constexpr uint8_t kMap2Level[] = {0, 255};

// Map 4 is map 3 with red and blue exchanged.
constexpr float kMap3Db[] = {-120, -89, -87, -85, -83, -80, -75, -70, -65, -60, -55, -50, -45, -40, -35, -30, 0};
constexpr uint8_t kMap3Red[] = {0, 129, 201, 255, 255, 255, 220, 73, 0, 0, 0, 0, 124, 255, 255, 255, 255};
constexpr uint8_t kMap3Green[] = {0, 0, 0, 1, 46, 147, 255, 255, 255, 255, 160, 16, 0, 16, 160, 250, 255};
constexpr uint8_t kMap3Blue[] = {0, 0, 0, 0, 0, 0, 0, 0, 72, 216, 255, 255, 255, 255, 255, 255, 255};

// The position in this table is the index that SetColorMap and LookupColor take.
constexpr ColorMap kMaps[MagScale::kColorMapCount] = {
    {kMap0Db, kMap0Red, kMap0Green, kMap0Blue, 13},   {kMap1Db, kMap1Red, kMap1Green, kMap1Blue, 13},
    {kMap2Db, kMap2Level, kMap2Level, kMap2Level, 2}, {kMap3Db, kMap3Red, kMap3Green, kMap3Blue, 17},
    {kMap3Db, kMap3Blue, kMap3Green, kMap3Red, 17},
};

// Wraps instead of limiting: 256 becomes 0 and -1 becomes 255. Blends of the maps' bytes stay
// within 0 .. 255.
uint32_t Channel(float f)
{
    const float fRounded = std::round(f);
    // Far outside a channel's values (and NaN) there is no meaningful low byte.
    if (!(fRounded > -1.0e9f && fRounded < 1.0e9f))
        return 0;
    return uint32_t(int64_t(fRounded)) & 0xFFu;
}

// Unlike std::clamp this is defined for fLow > fHigh, which an inverted range can bring; NaN
// passes through.
float Limit(float f, float fLow, float fHigh)
{
    if (f < fLow)
        return fLow;
    return f > fHigh ? fHigh : f;
}
} // namespace

MagScale::MagScale(const String& strName) : Object(strName) {}

void MagScale::SetPixelCount(int32_t iPixels)
{
    // Keeping the old count holds m_iPixels at 1 or more, so the two edges never coincide and the
    // conversions can divide by their distance.
    if (iPixels > 0)
        m_iPixels = iPixels;
}

// bForce skips the equality test alone; the minimum width holds for forced ranges too. The range
// is stored before the signal because slots read it back.
void MagScale::SetRange(const float_range& range, bool bForce)
{
    if (!bForce && range == m_range)
        return;
    if (range.IsNarrowerThan(1.0f))
        return;
    m_range = range;
    sigUserChangedVisibleMagRange();
}

// Linear between the two edges. With 100 rows and -120 .. 0 dB, row 49.5 gives -60. Without
// bClamp, rows past an edge extrapolate (row 109.5 gives about -132), which dragging, zooming and
// scrolling rely on.
float MagScale::PixelToValue(float fRow, bool bClamp) const
{
    const float b = float(m_iPixels - 1) + kCellHalf;
    float v = m_range.lo;
    if (b != -kCellHalf)
        v = m_range.lo + (fRow - b) / (-kCellHalf - b) * (m_range.hi - m_range.lo);
    return bClamp ? Limit(v, m_range.lo, m_range.hi) : v;
}

float MagScale::ValueToPixelF(float fDecibels, bool bClamp) const
{
    const float b = float(m_iPixels - 1) + kCellHalf;
    float y = b;
    // With equal ends there is no slope, so y stays at the bottom edge.
    if (m_range.hi != m_range.lo)
        y = b + (fDecibels - m_range.lo) / (m_range.hi - m_range.lo) * (-kCellHalf - b);
    return bClamp ? Limit(y, 0.0f, float(m_iPixels - 1)) : y;
}

void MagScale::ScrollByPixels(float dy)
{
    if (m_range == float_range{kScrollFloor, kScrollCeiling} || m_iPixels == 0)
        return;
    float lo = PixelToValue(float(m_iPixels - 1) + kCellHalf - dy, false);
    float hi = PixelToValue(-kCellHalf - dy, false);
    const float fSpan = m_range.hi - m_range.lo < 0.0f ? 0.0f : m_range.hi - m_range.lo;
    // An end that hits its limit is pinned and the other is placed a span away: with 120 rows,
    // -190 .. -70 moved by -20 rows becomes -200 .. -80, not -200 .. -90. The limits in the
    // SetRange call matter for spans above 210 dB.
    if (lo <= kScrollFloor)
    {
        lo = kScrollFloor;
        hi = kScrollFloor + fSpan;
    }
    else if (hi >= kScrollCeiling)
    {
        hi = kScrollCeiling;
        lo = kScrollCeiling - fSpan;
    }
    SetRange(float_range{Limit(lo, kScrollFloor, kScrollCeiling), Limit(hi, kScrollFloor, kScrollCeiling)}, false);
}

void MagScale::SetColorMap(uint32_t uMap)
{
    if (uMap == m_uColorMap || uMap >= kColorMapCount)
        return;
    m_uColorMap = uMap;
    sigColorMapChanged();
}

Color MagScale::ValueToColor(float fDecibels) const
{
    // Equal ends would divide by zero, so the lowest colour is used. Otherwise, in a range of -60
    // .. 0, -30 dB lies halfway and is looked up at -60.
    if (m_range.hi == m_range.lo)
        return LookupColor(-120.0f, m_uColorMap);
    return LookupColor((fDecibels - m_range.lo) / (m_range.hi - m_range.lo) * 120.0f - 120.0f, m_uColorMap);
}

Color MagScale::LookupColor(float fDecibels, uint32_t uMap)
{
    if (uMap >= kColorMapCount)
        return 0;
    const ColorMap& map = kMaps[uMap];
    auto at = [&map](int k) { return MakeColor(map.pRed[k], map.pGreen[k], map.pBlue[k]); };
    // The negated test also sends NaN to the first colour.
    if (!(fDecibels > map.pDecibels[0]))
        return at(0);
    int k = 0;
    // Stops at the segment whose upper breakpoint is not below the value, or at the last
    // breakpoint. For map 1 at -75 dB that is -80 .. -70, and halfway between its colours lies red
    // 112, green 2.5 (rounded to 3) and blue 121.5 (122).
    while (k + 1 < map.n && fDecibels > map.pDecibels[k + 1])
        ++k;
    if (k == map.n - 1)
        return at(k);
    const float p0 = map.pDecibels[k];
    const float p1 = map.pDecibels[k + 1];
    auto blend = [&](const uint8_t* pChannel) {
        const float c0 = pChannel[k];
        const float c1 = pChannel[k + 1];
        return p1 == p0 ? c0 : c0 + (fDecibels - p0) / (p1 - p0) * (c1 - c0);
    };
    return MakeColor(blend(map.pRed), blend(map.pGreen), blend(map.pBlue));
}

Color MagScale::MakeColor(float fRed, float fGreen, float fBlue)
{
    return Channel(fRed) << 16 | Channel(fGreen) << 8 | Channel(fBlue);
}
} // namespace UI
