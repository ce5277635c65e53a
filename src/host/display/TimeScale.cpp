/*
 * Holds the visible sample range and converts between samples and pixel columns, using one linear
 * mapping and its inverse. Centring and zooming first work out a range and then go through
 * SetVisibleRange, where it is fitted, compared and signalled. The total has to be set before a
 * range: setting it clears the view, and with a total of 0 a range from sample 0 on becomes unset.
 */
#include "host/display/TimeScale.h"

#include "host/display/ScaleMath.h"

#include <algorithm>

namespace UI
{
namespace
{
constexpr double kCellHalf = 0.4999;

int64_t Signed(uint64_t u)
{
    return int64_t(u);
}

Travik::SampleRange MakeRange(int64_t first, int64_t last)
{
    return Travik::SampleRange{Travik::SampleIndex(first), Travik::SampleIndex(last)};
}
} // namespace

TimeScale::TimeScale(const String& strName) : Object(strName) {}

void TimeScale::SetPixelCount(int32_t iPixels)
{
    if (iPixels > 0)
        m_iPixels = iPixels;
}

void TimeScale::SetTotalSamples(Travik::SampleCount nTotal)
{
    m_nTotal = nTotal;
    m_visible = Travik::SampleRange{};
}

void TimeScale::SetVisibleRange(const Travik::SampleRange& range, bool bForce)
{
    Travik::SampleRange fitted = range;
    const int64_t total = Signed(m_nTotal);
    // With a total of 100, a request for 90..120 is stored as 90..99 and one for 100..120 as
    // unset.
    if (Signed(fitted.first) <= Signed(fitted.last))
    {
        if (Signed(fitted.first) >= total)
            fitted = Travik::SampleRange{};
        else if (Signed(fitted.last) >= total)
            fitted.last = Travik::SampleIndex(total - 1);
    }
    // Compared after fitting, so a request that is cut back to the current view stays silent.
    if (!bForce && fitted == m_visible)
        return;
    m_visible = fitted;
    sigUserChangedVisibleSamples();
}

int32_t TimeScale::PositionToPixel(double fPosition, bool bCheck, bool* pbInRange) const
{
    const double F = double(Signed(m_visible.first));
    const double L = double(Signed(m_visible.last));
    const double fLow = F - kCellHalf;
    // For samples 0..9 on 100 pixels, position 9 gives about 94.5008 and so column 95.
    const double fPixel = (fPosition - fLow) / ((L + kCellHalf) - fLow) * (m_iPixels - 0.0002) - kCellHalf;
    const int64_t iPixel = ScaleMath::RoundToInt64(fPixel);
    if (pbInRange)
        *pbInRange = !bCheck || (iPixel >= 0 && iPixel < m_iPixels);
    return int32_t(uint32_t(uint64_t(iPixel)));
}

int32_t TimeScale::SampleToPixel(Travik::SampleIndex sample, bool bCheck, bool* pbInRange) const
{
    return PositionToPixel(double(Signed(sample)), bCheck, pbInRange);
}

double TimeScale::PixelToPosition(double fPixel, int64_t nPastLast) const
{
    const double F = double(Signed(m_visible.first));
    const double L = double(Signed(m_visible.last) + nPastLast);
    const double fLow = F - kCellHalf;
    // Solves the formula in PositionToPixel for the position. With samples 0..9 on 100 pixels,
    // pixel 9 gives about 0.45 and pixel 10 about 0.55, so the rounded sample changes from 0 to 1
    // there.
    return fLow + (fPixel + kCellHalf) / (m_iPixels - 0.0002) * ((L + kCellHalf) - fLow);
}

double TimeScale::PixelToSampleF(float fPixel, bool bPastLast) const
{
    const double fPosition = PixelToPosition(fPixel, bPastLast ? 1 : 0);
    const double fLow = double(Signed(m_visible.first)) - kCellHalf;
    const double fHigh = double(Signed(m_visible.last) + (bPastLast ? 1 : 0)) + kCellHalf;
    if (fPosition < fLow)
        return fLow;
    return fPosition > fHigh ? fHigh : fPosition;
}

Travik::SampleIndex TimeScale::PixelToSample(int32_t iPixel, bool bPastLast, bool bClip) const
{
    int64_t sample = ScaleMath::RoundToInt64(PixelToPosition(iPixel, bPastLast ? 1 : 0));
    if (bClip)
    {
        const int64_t first = Signed(m_visible.first);
        const int64_t last = Signed(m_visible.last) + (bPastLast ? 1 : 0);
        if (sample < first)
            sample = first;
        else if (sample > last)
            sample = last;
    }
    return Travik::SampleIndex(sample);
}

Travik::SampleRange TimeScale::GetCentredRange(Travik::SampleCount count, double fCentre) const
{
    if (m_nTotal == 0)
        return Travik::SampleRange{};
    const int64_t n = Signed(count);
    const int64_t total = Signed(m_nTotal);
    // Four samples around 10 give 8..11. Around 1 they would start at -1, so the range is moved to
    // 0..3 and keeps its length.
    const int64_t first = ScaleMath::RoundToInt64(fCentre) - n / 2;
    const int64_t last = first + n - 1;
    if (first < 0)
        return MakeRange(0, n - 1);
    if (last >= total - 1)
        return MakeRange(total - n, total - 1);
    return MakeRange(first, last);
}

Travik::SampleRange TimeScale::GetZoomedRange(Travik::SampleCount count, double fAnchor) const
{
    if (m_nTotal == 0)
        return Travik::SampleRange{};
    const int64_t total = Signed(m_nTotal);
    const int64_t n = std::min(Signed(count), total);
    const double fLow = double(Signed(m_visible.first)) - 0.5;
    const double fHigh = double(Signed(m_visible.last)) + 0.5;
    double f = 0.0;
    // The borders coincide when last is first - 1; f then stays 0 instead of dividing by zero.
    if (fHigh != fLow)
        f = std::clamp((fAnchor - fLow) / (fHigh - fLow), 0.0, 1.0);
    // The new samples that belong left of the anchor. Zooming 100..199 to 50 around 149.5 has f =
    // 0.5 and m = 25, which gives 125..174.
    const double m = f * double(n);
    // With as many samples to the left as the anchor's own position, the range would begin before
    // the clip, so it starts at 0.
    if (m >= fAnchor)
        return MakeRange(0, n - 1);
    const int64_t first = ScaleMath::RoundToInt64(fAnchor - m);
    const int64_t last = first + n - 1;
    if (last >= total)
        return MakeRange(total - n, total - 1);
    return MakeRange(first, last);
}

void TimeScale::CentreVisibleRange(Travik::SampleCount count, double fCentre, bool bForce)
{
    SetVisibleRange(GetCentredRange(count, fCentre), bForce);
}

void TimeScale::ZoomVisibleRange(Travik::SampleCount count, double fAnchor, bool bForce)
{
    SetVisibleRange(GetZoomedRange(count, fAnchor), bForce);
}
} // namespace UI
