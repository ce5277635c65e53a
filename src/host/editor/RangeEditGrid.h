#pragma once

#include "Util/String.h"
#include "host/display/float_range.h"
#include "host/engine/SampleRange.h"

#include <cstdint>
#include <vector>

class Object;

namespace UI
{
class AudioCanvas;
class Frame;
class SimpleEdit;
class SimplePushButton;
class Text;
class Window;

// The grid that the selection and visible-range panels share: a title, a "Time:" row of
// start, end and count edits with the time-unit selector after them, and a "Freq:" row of
// low, high and width edits in hertz. The panel that owns it receives the selector's clicks
// in its "slotCycleTimeUnit(bool)" (true for a left click, false for a right one) and each
// confirmed edit in its "slotEditChanged(uint)" with the edit's index (0 to 5, as kEdit...).
// The time unit starts at samples and is kept nowhere else. UI thread only.
class RangeEditGrid
{
public:
    enum EditIndex : uint32_t
    {
        kTimeStart = 0,
        kTimeEnd = 1,
        kTimeCount = 2,
        kFreqStart = 3,
        kFreqEnd = 4,
        kFreqCount = 5,
        kEditCount = 6,
    };
    // Every edit is 50 x 20; the rows are 25 pixels apart and the panel 500 x 50.
    static constexpr int32_t kPanelWidth = 500;
    static constexpr int32_t kPanelHeight = 50;

    // Builds the children of pPanel and their connections to pPanel's slots.
    RangeEditGrid(AudioCanvas* pCanvas, Frame* pFrame, Window* pPanel, Object* pReceiver, const String& strTitleName,
                  const String& strTitle);

    uint32_t GetTimeUnit() const noexcept { return m_uUnit; }
    // Forward: samples, seconds, HMS, samples; backward the other way.
    void CycleTimeUnit(bool bForward);
    // The selector's caption from the unit.
    void UpdateTimeUnitSelector();
    // All six texts from the values (no signal).
    void UpdateEdits(const Travik::SampleRange& samples, const float_range& band);

    // Reads edit iEdit in the current unit: a sample value for a time edit, hertz for a
    // frequency edit. False when the text is refused.
    bool ReadEdit(uint32_t iEdit, uint64_t* puSamples, float* pfHz) const;

    const std::vector<SimpleEdit*>& GetEdits() const noexcept { return m_edits; }
    SimplePushButton* GetSelector() const noexcept { return m_pSelector; }
    Text* GetTitle() const noexcept { return m_pTitle; }

private:
    AudioCanvas* m_pCanvas;
    Text* m_pTitle;
    Text* m_pTimeLabel;
    Text* m_pFreqLabel;
    std::vector<SimpleEdit*> m_edits;
    SimplePushButton* m_pSelector = nullptr;
    uint32_t m_uUnit = 0;
};

// What a confirmed edit makes of a sample range: the start, the end, or the end from a
// count (start + count - 1; a count of 0 gives an empty range, {start, start - 1} or the
// empty range {1, 0} at start 0; a count reaching past the last sample index ends there).
Travik::SampleRange ApplySampleEdit(const Travik::SampleRange& range, uint32_t iEdit, uint64_t uValue);
// What a confirmed edit makes of a band: the low end, the high end, or the high end from a
// width (low + width).
float_range ApplyFrequencyEdit(const float_range& band, uint32_t iEdit, float fHz);
// A band in order keeps its low end at 0 or above and its high end at half the sampling
// rate or below; an inverted band stays as it is.
float_range LimitBand(const float_range& band, float fSamplingRate);
} // namespace UI
