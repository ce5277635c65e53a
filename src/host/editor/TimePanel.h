#pragma once

#include "UI/Window.h"
#include "host/display/AudioCanvas.h"
#include "host/display/float_range.h"
#include "host/engine/SampleRange.h"

#include <vector>

namespace UI
{
class FreqScale;
class SelectionOverlay;
class SelectionPanel;
class SimplePushButton;
class TimeScale;
class VisibleRangePanel;

// A control panel for the editor's time axis: "Zoom In" and "Zoom Out" halve or double the
// visible samples around the play head, three latching buttons choose what a drag in the
// selection overlay selects (time, time and frequency, frequency), and the selection and
// visible-range panels show and edit those ranges. The chosen cursor type is kept in the
// preference "AudioCursorType" between runs (written when the panel goes).
//
// UI thread only. The canvas, the scales and the selection overlay belong to others and must
// outlive the panel.
class TimePanel : public Window, public AudioCanvasWindow
{
    TAMBORO_OBJECT(
        UI::TimePanel, UI::Window,
        SIGNALS((sigUserAudioCursorTypeChanged, (uint, iType)),
                (sigUserSelectionChanged, (const Travik::SampleRange&, rangeSamples), (const float_range&, rangeHz))),
        SLOTS((slotSetSelection, (const Travik::SampleRange&, rangeSamples), (const float_range&, rangeHz)),
              (slotUserChangedVisibleSamples), (slotZoomIn), (slotZoomOut), (slotAudioCursorType, (uint, iType))))

public:
    static constexpr int32_t kHeight = 120;
    static constexpr const char* kCursorTypePreference = "AudioCursorType";
    static constexpr Color kTopLineColor = 0xFFFFFFu;

    TimePanel(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, SelectionOverlay* pOverlay,
              TimeScale* pTimeScale, FreqScale* pFreqScale);
    // Stores the current cursor type under "AudioCursorType".
    ~TimePanel() override;

    Travik::SampleRange GetSelectionSamples() const;
    float_range GetSelectionHz() const;
    // The index of the first cursor-type button that is down; 0 when none is.
    uint32_t GetAudioCursorType() const;

    SimplePushButton* GetZoomInButton() const noexcept { return m_pZoomIn; }
    SimplePushButton* GetZoomOutButton() const noexcept { return m_pZoomOut; }
    const std::vector<SimplePushButton*>& GetCursorTypeButtons() const noexcept { return m_cursorButtons; }
    SelectionPanel* GetSelectionPanel() const noexcept { return m_pSelectionPanel; }
    VisibleRangePanel* GetVisibleRangePanel() const noexcept { return m_pVisiblePanel; }

    // Shows the selection in the selection panel.
    void slotSetSelection(const Travik::SampleRange& rangeSamples, const float_range& rangeHz);
    void slotUserChangedVisibleSamples();
    // Half the visible samples (an odd count loses one), centred on the play head, within
    // the clip; nothing when one sample or none is visible.
    void slotZoomIn();
    // Twice the visible samples up to the whole clip, centred on the play head; with nothing
    // visible nothing stays visible.
    void slotZoomOut();
    // Releases the other cursor-type buttons and reports the type.
    void slotAudioCursorType(uint iType);

    void Paint(DrawContext* pDC) override;
    void OnGeometryChanged() override;

private:
    // Centres n samples on the play head, within 0 .. total - 1.
    void ShowCentred(int64_t n);

    SelectionOverlay* m_pOverlay;
    TimeScale* m_pTimeScale;
    SimplePushButton* m_pZoomIn = nullptr;
    SimplePushButton* m_pZoomOut = nullptr;
    std::vector<SimplePushButton*> m_cursorButtons;
    SelectionPanel* m_pSelectionPanel = nullptr;
    VisibleRangePanel* m_pVisiblePanel = nullptr;
    int32_t m_iLayoutWidth = -1;
    int32_t m_iLayoutHeight = -1;
    bool m_bLaidOut = false;
};
} // namespace UI
