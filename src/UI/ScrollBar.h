#pragma once

#include <cstdint>
#include <optional>

#include "UI/Window.h"

namespace UI
{
// An inclusive integer range {low, high}; valid while low <= high.
struct int_range
{
    int32_t low = 0;
    int32_t high = 0;
    constexpr bool operator==(const int_range& other) const noexcept = default;
};

// The Euclidean distance of two points: squares summed in single precision, the root taken
// in double precision.
float Distance(const Point& a, const Point& b);

// The abstract scroll bar: an integer position inside a range, shown as a thumb inside a
// track between two arrows. An arrow press steps a tenth of a page, a press in the track
// beside the thumb a page, both repeating while held (after 200 ms, then every 100 ms,
// toward the pointer); the thumb drags; the wheel moves the thumb 3 pixels a notch (30 with
// Shift, a third with Control). Every user change is reported through sigUserScrolled; an
// arrow that cannot move further reports sigUserExtraArrowClicked (false for the decrement
// arrow). Every mouse up ends the press and releases the capture. Subclasses give the
// rectangles, the shortest thumb and the look. UI thread only.
class ScrollBar : public Window
{
    TAMBORO_OBJECT(UI::ScrollBar, UI::Window,
                   SIGNALS((sigUserScrolled, (int, iPosition)), (sigUserExtraArrowClicked, (bool, bIncrement))))

public:
    enum PressState : int32_t
    {
        Idle = 0,
        ThumbDrag = 1,
        Paging = 2,
        DecrementArrow = 3,
        IncrementArrow = 4,
    };

    // Orientation 0 horizontal, anything else vertical. Position 0, page 100, range {0, 100}.
    ScrollBar(Frame* pFrame, Window* pParent, const String& strName, int32_t iOrientation);

    // Nothing when all three are unchanged; else the range, the position clamped into it
    // (0 for an invalid range) and the page; the thumb follows. Emits nothing.
    void SetRange(const int_range& range, int32_t iPosition, int32_t iPage);
    bool HasRange() const noexcept { return m_range.low <= m_range.high; }
    bool IsScrollable() const noexcept { return m_range.low < m_range.high; }
    // Clamped into the range; sigUserScrolled when the position changed.
    void ScrollTo(int32_t iPosition);
    void ScrollBy(int32_t iDelta);
    // Range {1, 0}, position and page 0, no thumb.
    void ClearRange();
    int32_t GetTrackLength() const;
    void UpdateThumb();

    int32_t GetOrientation() const noexcept { return m_iOrientation; }
    int32_t GetPosition() const noexcept { return m_iPosition; }
    int32_t GetPage() const noexcept { return m_iPage; }
    const int_range& GetRange() const noexcept { return m_range; }
    int32_t GetThumbOffset() const noexcept { return m_iThumbOffset; }
    int32_t GetThumbLength() const noexcept { return m_iThumbLength; }
    int32_t GetPressState() const noexcept { return m_iPressState; }

    virtual Rect GetDecrementArrowRect() const = 0;
    virtual Rect GetIncrementArrowRect() const = 0;
    virtual Rect GetTrackRect() const = 0;
    virtual int32_t GetMinThumbLength() const = 0;
    virtual uint32_t GetInitialRepeatDelay() const { return 200; }
    virtual uint32_t GetRepeatInterval() const { return 100; }

    void OnGeometryChanged() override;
    void OnTimer(uint32_t uTimerId) override;
    bool OnMouseDown(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseMove(const Point& pt, uint32_t uModifiers) override;
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers) override;

private:
    int32_t ComputeThumbLength() const;
    int32_t OffsetAlongTrack(const Point& pt) const;
    int32_t Clamp(int32_t iPosition) const;
    void SetFromThumbOffset(int32_t iOffset);
    void StartPress(int32_t iState);
    void StartFirstDelay();
    void EndPress();

    int32_t m_iOrientation;
    int32_t m_iPosition = 0;
    int32_t m_iPage = 100;
    int_range m_range{0, 100};
    int32_t m_iThumbOffset = 0;
    int32_t m_iThumbLength = 0;
    std::optional<int32_t> m_grabOffset;
    int32_t m_iPressState = Idle;
    std::optional<uint32_t> m_firstDelayTimer;
    std::optional<uint32_t> m_repeatTimer;
};

class ScrollView;

// Makes a bar for a scroll view whose creator passed none of that orientation (0 horizontal,
// 1 vertical), named "<view> Horizontal ScrollBar" or "<view> Vertical ScrollBar"; the view
// calls it from its constructor. Null leaves the view without that bar, which is the plug-in's
// answer: it offers no custom bars.
using CustomScrollBarFactory = ScrollBar* (*)(Frame* pFrame, ScrollView* pView, const String& strName,
                                              int iOrientation);
ScrollBar* CreateCustomScrollBar(Frame* pFrame, ScrollView* pView, const String& strName, int iOrientation);
// Replaces the factory of the context's frames (null brings back the answer null).
void SetCustomScrollBarFactory(Context* pContext, CustomScrollBarFactory pFactory) noexcept;
} // namespace UI
