#pragma once

#include "UI/Point.h"
#include "UI/Window.h"
#include "host/display/AudioCanvas.h"
#include "host/display/float_range.h"
#include "host/engine/SampleRange.h"

#include <cstdint>
#include <vector>

namespace UI
{
class FreqScale;
class TimeScale;

// The window laid exactly over the editor's plain waveform. It draws the play head (a dotted
// yellow column) and the selection (white boxes with dotted edges), and turns the mouse into
// gestures that it reports without acting on them: a left drag selects samples (and, by
// cursor type, a frequency band per channel lane), a click empties the selection and, while
// the engine is not playing, places the play head; the right button places and scrubs the
// play head; the wheel zooms the time axis around the pointer. The play position and the
// effective selection come back through SetPlayHead and slotSetSelectedRange.
//
// UI thread only. The scales and the playing flag belong to others and must outlive it.
class SelectionOverlay : public Window, public AudioCanvasWindow
{
    TAMBORO_OBJECT(
        UI::SelectionOverlay, UI::Window,
        SIGNALS((sigUserSetPlayHead, (Travik::SampleIndex, position)),
                (sigUserSetSelection, (const Travik::SampleRange&, rangeSamples), (const float_range&, rangeHz)),
                (sigUserSelectClip, (uint), (uint))),
        SLOTS((slotSetAudioCursorType, (uint, uType)),
              (slotSetSelectedRange, (const Travik::SampleRange&, rangeSamples), (const float_range&, rangeHz)),
              (slotUserChangedVisibleRange)))

public:
    // Cursor types: what a left drag selects.
    enum CursorType : uint32_t
    {
        kSelectTime = 0,
        kSelectTimeAndFrequency = 1,
        kSelectFrequency = 2,
    };

    static constexpr Color kSelectionColor = 0xFFFFFFu;
    static constexpr Color kPlayHeadColor = 0xFAF716u;
    // Added to the overlay's level for the selection's fill.
    static constexpr uint8_t kFillTransparency = 180;
    // A press stays a click until the pointer moves this far in x or y.
    static constexpr int32_t kClickSlop = 2;

    // One rectangle of the selection, in overlay pixels, all sides inclusive. A flag marks a
    // side that lies outside the visible range: it is not drawn.
    struct SelectionBox
    {
        int32_t left = 0;
        int32_t right = -1;
        int32_t top = 0;
        int32_t bottom = -1;
        bool noTopEdge = false;
        bool noBottomEdge = false;
        bool noLeftEdge = false;
        bool noRightEdge = false;

        bool IsEmpty() const noexcept { return right < left || bottom < top; }
        bool operator==(const SelectionBox&) const noexcept = default;
    };

    SelectionOverlay(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, TimeScale* pTimeScale,
                     FreqScale* pFreqScale, const bool* pbPlaying);
    ~SelectionOverlay() override;

    // Stores the play position and repaints only its old and new column.
    void SetPlayHead(Travik::SampleIndex position);
    bool IsPlayHeadSet() const noexcept { return m_bPlayHeadSet; }
    Travik::SampleIndex GetPlayHead() const noexcept { return m_playHead; }
    // The play head's column; false when it is not visible.
    bool GetPlayHeadColumn(int32_t* piColumn) const noexcept;

    void GetSelection(Travik::SampleRange& rangeSamples, float_range& rangeHz) const;
    uint32_t GetAudioCursorType() const noexcept { return m_uCursorType; }
    const std::vector<SelectionBox>& GetBoxes() const noexcept { return m_boxes; }

    // A new type updates the cursor at once when the pointer is over the overlay and no
    // window holds the capture.
    void slotSetAudioCursorType(uint uType);
    // Replaces the selection and band and repaints; emits nothing.
    void slotSetSelectedRange(const Travik::SampleRange& rangeSamples, const float_range& rangeHz);
    // The visible time or frequency range, or the display area, changed.
    void slotUserChangedVisibleRange();

    void Paint(DrawContext* pDC) override;
    void OnGeometryChanged() override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnRightMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnRightMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers) override;

private:
    bool IsPlaying() const;
    bool IsVisibleRangeEmpty() const;
    Travik::SampleIndex SampleAt(int32_t x) const;
    float FrequencyAt(uint32_t uLane, int32_t y) const;
    // The first lane whose rows hold y; false between or below the lanes.
    bool LaneAt(int32_t y, uint32_t* puLane) const;
    void UpdateBoxes();
    // One box for the selection, over the whole height (no lane) or within a lane.
    SelectionBox ComputeBox(const uint32_t* puLane) const;
    void UpdatePlayHeadPixel();
    void UpdateCursor();
    // The cursor follows a new type or range only while the pointer is over the overlay and
    // nothing holds the capture.
    void UpdateCursorIfHovered();
    void ClearDrag();
    void EmptySelection();
    void DrawPlayHead(DrawContext* pDC, uint8_t uLevel) const;
    void DrawBox(DrawContext* pDC, const SelectionBox& box, uint8_t uLevel) const;
    void InvalidateColumn(int32_t x);

    TimeScale* m_pTimeScale;
    FreqScale* m_pFreqScale;
    const bool* m_pbPlaying;

    Travik::SampleIndex m_playHead = 0;
    bool m_bPlayHeadSet = false;
    int32_t m_iPlayHeadX = 0;
    bool m_bPlayHeadVisible = false;

    uint32_t m_uCursorType = kSelectTime;

    uint32_t m_uDragLane = 0;
    bool m_bDragLaneSet = false;
    Point m_ptPress;
    bool m_bPressSet = false;
    bool m_bClickPending = false;
    bool m_bArmed = false;
    Travik::SampleIndex m_anchorSample = 0;
    bool m_bAnchorSampleSet = false;
    float m_fAnchorFrequency = 0.0f;
    bool m_bAnchorFrequencySet = false;

    Travik::SampleRange m_selection;
    float_range m_band{1.0f, 0.0f};
    std::vector<SelectionBox> m_boxes;

    int32_t m_iCachedWidth = -1;
    int32_t m_iCachedHeight = -1;
    bool m_bCachedSizeValid = false;
};
} // namespace UI
