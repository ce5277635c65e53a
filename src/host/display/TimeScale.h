#pragma once

#include "host/engine/SampleRange.h"
#include "object/Object.h"

#include <cstdint>

namespace UI
{
// The horizontal axis of the audio views: maps sample positions to pixel columns and back.
//
// The visible samples F..L, each widened to a cell reaching 0.4999 (not 0.5) beyond the
// sample, cover F - 0.4999 .. L + 0.4999; that interval maps linearly onto the pixels
// -0.4999 .. N - 0.5001, so the first and the last pixel each cover a whole sample:
//     pixel(x)    = (x - (F - 0.4999)) / ((L + 0.4999) - (F - 0.4999)) * (N - 0.0002) - 0.4999
//     position(p) = (F - 0.4999) + (p + 0.4999) / (N - 0.0002) * ((L + 0.4999) - (F - 0.4999))
// in double precision. Sample positions are 64-bit; the mapping reads them as signed, so a
// pixel left of the view maps to a position before sample 0 (two's complement in the
// unsigned SampleIndex) and ranges compare signed here.
//
// Changing the visible range emits sigUserChangedVisibleSamples(); setting the total or the
// pixel count never signals. One thread per instance (the UI thread for the editor's
// scale, the calculating thread for a calculator's copy); no locks.
class TimeScale : public Object
{
    TAMBORO_OBJECT(UI::TimeScale, Object, SIGNALS((sigUserChangedVisibleSamples)))

public:
    explicit TimeScale(const String& strName);

    // A count <= 0 is ignored.
    void SetPixelCount(int32_t iPixels);
    int32_t GetPixelCount() const { return m_iPixels; }

    // Stores the length of the material and makes the visible range unset; no signal.
    void SetTotalSamples(Travik::SampleCount nTotal);
    Travik::SampleCount GetTotalSamples() const { return m_nTotal; }

    // A range with first <= last is fitted to the material first: starting at or after
    // the total it becomes unset, ending at or after it it is cut to end at total - 1. A
    // range with first > last is stored as given. Signals when the stored range changes,
    // or always with bForce.
    void SetVisibleRange(const Travik::SampleRange& range, bool bForce);
    const Travik::SampleRange& GetVisibleRange() const { return m_visible; }

    // The pixel of a position, rounded half away from zero and returned unclamped (low 32
    // bits). *pbInRange (when given) is 0 <= pixel < N with bCheck, always true without.
    int32_t PositionToPixel(double fPosition, bool bCheck, bool* pbInRange = nullptr) const;
    int32_t SampleToPixel(Travik::SampleIndex sample, bool bCheck, bool* pbInRange = nullptr) const;

    // position(p), with L one further with bPastLast, clamped to the widened interval.
    double PixelToSampleF(float fPixel, bool bPastLast) const;
    // position(p) rounded half away from zero; with bClip clamped to F .. L (L one further
    // with bPastLast).
    Travik::SampleIndex PixelToSample(int32_t iPixel, bool bPastLast, bool bClip) const;

    // count samples around a centre, moved inside the material: (0, count - 1) near the
    // start, (total - count, total - 1) near the end; unset when the total is 0. An even
    // count has one more sample left of the rounded centre.
    Travik::SampleRange GetCentredRange(Travik::SampleCount count, double fCentre) const;
    // count samples (at most the total) keeping the anchor at the same relative place in
    // the view; unset when the total is 0.
    Travik::SampleRange GetZoomedRange(Travik::SampleCount count, double fAnchor) const;
    void CentreVisibleRange(Travik::SampleCount count, double fCentre, bool bForce);
    void ZoomVisibleRange(Travik::SampleCount count, double fAnchor, bool bForce);

private:
    // position(p) with the visible last sample moved by nPastLast.
    double PixelToPosition(double fPixel, int64_t nPastLast) const;

    int32_t m_iPixels = 1;
    Travik::SampleCount m_nTotal = 0;
    Travik::SampleRange m_visible;
};
} // namespace UI
