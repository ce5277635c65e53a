#pragma once

#include "UI/Text.h"
#include "UI/Window.h"
#include "Util/checked_uint.h"
#include "host/display/PixelRange.h"
#include "Util/SharedPtr.h"
#include "Util/String.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace UI
{
class AudioCanvas;

// What the four rulers of the audio displays share: a strip along one axis with a unit label,
// value labels drawn over a black shadow one pixel right and down, major and minor ticks on
// the edge at coordinate 0 across the axis, the drag state, the 10 ms auto-scroll timer and
// the right click. Each ruler lays out its own labels from its scale and handles its own
// press, drag, wheel and double click. UI thread only.
class RulerWindow : public Window
{
    TAMBORO_OBJECT(UI::RulerWindow, UI::Window, SIGNALS((sigRightClicked)))
public:
    // One label: its text, the pixel of its value along the axis, its window and shadow.
    // Copies share the windows; the last holder deletes them.
    struct Label
    {
        String text;
        int32_t iPosition = 0;
        SharedPtr<Text> pLabel;
        SharedPtr<Text> pShadow;
    };

    static constexpr Color kBackground = 0x222222u;
    static constexpr Color kBorder = 0xAEB5BEu;
    static constexpr Color kTick = 0xE0E0E0u;
    static constexpr Color kLabel = 0xE0E0E0u;
    static constexpr Color kShadow = 0x000000u;
    static constexpr Color kLaneSeparator = 0xC2C2C2u;
    static constexpr uint32_t kTimerMs = 10;

    ~RulerWindow() override;

    // Rebuilds the labels and ticks from the scale's visible range. (Nothing here: the
    // geometry set while the base is built must not lay out a ruler not yet complete.)
    virtual void LayoutLabels() {}

    AudioCanvas* GetCanvas() const noexcept { return m_pCanvas; }
    bool IsVertical() const noexcept { return m_bVertical; }
    Text* GetUnitLabel() const noexcept { return m_pUnitLabel; }
    const std::vector<Label>& GetLabels() const noexcept { return m_labels; }
    const std::vector<int32_t>& GetMajorTicks() const noexcept { return m_majorTicks; }
    const std::vector<int32_t>& GetMinorTicks() const noexcept { return m_minorTicks; }
    bool IsLaidOut() const noexcept { return m_bLaidOut; }
    bool IsDragging() const noexcept { return m_bDragging; }

    void Paint(DrawContext* pDC) override;
    void OnGeometryChanged() override;
    void OnTimer(uint32_t uTimerId) override;
    bool OnMouseUp(const Point& pt, uint32_t uModifiers) override;
    bool OnRightMouseUp(const Point& pt, uint32_t uModifiers) override;

    // The step run every 10 ms with the pointer in ruler coordinates: while this ruler holds
    // the capture and the pointer lies before the start or past the end of its axis, the
    // scale scrolls toward the pointer's side (ScrollBy), at full speed 200 pixels past the
    // end, before the start at the distance of the ruler's start edge from the screen's.
    void AutoScroll(const Point& local);

protected:
    struct TickEnds
    {
        int32_t iMajor = 3; // across the axis, from coordinate 1
        int32_t iMinor = 1;
    };
    // Makes the unit label (empty text) at unitPoint and locks the thickness across the axis.
    RulerWindow(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, bool bVertical,
                int32_t iThickness, const String& strUnitLabelName, const Point& unitPoint, TickEnds ticks);

    // The ruler's length along its axis.
    int32_t GetLength() const { return m_bVertical ? GetHeight() : GetWidth(); }
    // The cursor (pointing hand when bValidRange), then all labels and ticks dropped.
    void BeginLayout(bool bValidRange);
    // The layout length stored, laid out, repainted.
    void FinishLayout();

    // Makes the label window (named by strNameFormat with %1 = uIndex) and its shadow, the
    // label centred on iPosition along the axis at iOffset across it, and appends the record.
    // The pair is hidden when the label reaches before iLaneFirst, to or beyond iLaneLast, or
    // into the unit label's strip at the start of the lane. Returns whether it stayed shown.
    bool AddLabel(const char* szNameFormat, uint32_t uIndex, const String& strText, int32_t iPosition, int32_t iOffset,
                  int32_t iLaneFirst, int32_t iLaneLast);
    // The label window alone, placed but without shadow or record: the frequency ruler tests
    // it for overlap before it keeps it.
    SharedPtr<Text> MakeLabelWindow(const char* szNameFormat, uint32_t uIndex, const String& strText, int32_t iPosition,
                                    int32_t iOffset);
    // Adds the shadow of a label made by MakeLabelWindow, raises the label, appends the record.
    void KeepLabel(const SharedPtr<Text>& pLabel, const char* szNameFormat, uint32_t uIndex, int32_t iPosition);

    std::vector<int32_t>& MajorTicks() noexcept { return m_majorTicks; }
    std::vector<int32_t>& MinorTicks() noexcept { return m_minorTicks; }
    std::vector<Label>& Labels() noexcept { return m_labels; }
    void SetTickEnds(TickEnds ticks) noexcept { m_ticks = ticks; }
    void SetTickInset(int32_t iInset) noexcept { m_iTickInset = iInset; }

    // First pixels of the lanes after the first (a separator is drawn 3 pixels above each).
    virtual std::vector<int32_t> GetLaneSeparatorStarts() const { return {}; }
    // The first lane of a scale with channel lanes whose pixels hold iPixel; unset for none.
    template <class LaneScale>
    static checked_uint FindLaneOf(const LaneScale& scale, int32_t iPixel)
    {
        for (uint32_t uLane = 0; uLane < scale.GetChannelCount(); ++uLane)
        {
            const PixelRange lane = scale.GetLanePixels(uLane);
            if (lane.first <= iPixel && iPixel <= lane.last)
                return uLane;
        }
        return checked_uint();
    }
    // The first pixels of a lane scale's lanes after the first.
    template <class LaneScale>
    static std::vector<int32_t> LaterLaneStarts(const LaneScale& scale)
    {
        std::vector<int32_t> starts;
        for (uint32_t uLane = 1; uLane < scale.GetChannelCount(); ++uLane)
            starts.push_back(scale.GetLanePixels(uLane).first);
        return starts;
    }
    // Drawn after the background and border, before the ticks.
    virtual void PaintBackground(DrawContext* /*pDC*/) {}
    // Scrolls the scale by the auto-scroll factor: negative before the start of the axis,
    // positive after it, 1 at full speed.
    virtual void ScrollBy(float /*fFactor*/) {}

    // Drag state: the ruler's own press handlers set it.
    void StartDrag(int32_t iCoordinate);
    bool HoldsDrag() const;
    bool m_bDragging = false;
    bool m_bOutside = false;
    std::optional<int32_t> m_lastCoordinate;

private:
    static String LabelName(const char* szNameFormat, uint32_t uIndex);

    AudioCanvas* m_pCanvas;
    bool m_bVertical;
    Text* m_pUnitLabel;
    TickEnds m_ticks;
    int32_t m_iTickInset = 0;
    std::vector<Label> m_labels;
    std::vector<int32_t> m_majorTicks;
    std::vector<int32_t> m_minorTicks;
    int32_t m_iLayoutLength = 0;
    bool m_bLaidOut = false;
};
} // namespace UI
