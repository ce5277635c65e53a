#pragma once

#include "UI/Image.h"
#include "UI/Window.h"
#include "Util/SharedPtr.h"
#include "host/display/AudioCanvas.h"
#include "host/display/AudioViewGeometry.h"
#include "host/display/float_range.h"
#include "host/engine/SampleRange.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace UI
{
class AmpScale;
class AudioCalculator;
class AudioDisplaySource;
class AudioProgressLabel;
class AudioProgressSink;
class AudioUpdater;
class FreqScale;
class MagScale;
class TimeScale;

// A window that shows an image of audio computed in the background: it hands a calculator
// of its subclass's making and the view of its four scales to an updater job, repaints the
// image columns as the passes finish them (polled every 100 ms, preview and full pass
// apart, so the picture fills in from left to right), shows the progress in its
// bottom-left corner in white over a black shadow, keeps hidden or fully transparent
// displays from being computed, and zooms the time axis on the mouse wheel.
//
// A job that is not offloaded is computed inside the updater call on the UI thread, so
// SetSource, SetDataDirty and the other job operations may last a whole pass. An offloaded
// job's pass draws into an image of its own on the updater's thread and copies the columns
// it finishes into this window's image under the updater's image lock, which the window
// holds while it paints: a repaint during a pass shows the columns finished so far.
//
// Subclasses add their calculator (CreateCalculator) and their settings. UI thread only.
class AudioDisplay : public Window, public AudioCanvasWindow
{
    TAMBORO_OBJECT(UI::AudioDisplay, UI::Window, SLOTS((slotUserChangedVisibleRange)))

public:
    static constexpr uint32_t kRefreshMs = 100;
    static constexpr Color kSeparatorColor = 0xC2C2C2u;

    // The scales and the updater are shared with the editor's other windows and must
    // outlive the display.
    AudioDisplay(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName, TimeScale* pTimeScale,
                 AmpScale* pAmpScale, FreqScale* pFreqScale, MagScale* pMagScale, AudioUpdater* pUpdater);
    ~AudioDisplay() override;

    // Shows the source (a previous one is detached first): a calculator for it becomes a job
    // of the updater, visible when bCalculateHidden or the display is shown. With a sink the
    // display neither paints nor polls while the job is added. A job that is not offloaded
    // is computed at once and the window refreshed, unless bNoRefresh.
    void SetSource(const SharedPtr<AudioDisplaySource>& pSource, AudioProgressSink* pSink = nullptr,
                   AudioDisplay* pSibling = nullptr, bool bCalculateHidden = false, bool bNoRefresh = false);
    // Removes the job (deleting the calculator), releases the source and repaints.
    void DetachSource();
    const SharedPtr<AudioDisplaySource>& GetSource() const noexcept { return m_pSource; }

    // The view as the four scales stand.
    AudioViewGeometry GetViewGeometry() const;
    // Invalidates the columns that the passes finished since the last look and updates the
    // progress text. Nothing without a calculator or while the display or an ancestor is
    // hidden.
    void Refresh();

    void SetOffloadCalculations(bool bOffload);
    bool IsOffloaded() const noexcept { return m_bOffload; }
    void SetFrequencyScaleMode(int32_t iMode);
    void SetMagnitudeRange(const float_range& range);
    // Hands the subclass's settings record to the job.
    void PushSettings(uint32_t uLength, const void* pBytes);
    // The audio of the range changed: recompute it (with bResendGeometry the view is sent
    // again first), and refresh unless offloaded or bNoRefresh.
    void SetDataDirty(const Travik::SampleRange& range, bool bResendGeometry = false,
                      AudioProgressSink* pSink = nullptr, AudioDisplay* pSibling = nullptr, bool bNoRefresh = false);

    // Visible and not fully transparent by its own level.
    bool IsShown() const noexcept { return IsVisible() && GetTransparency() != 255; }
    AudioCalculator* GetCalculator() const noexcept { return m_pCalculator; }
    const Image& GetImage() const noexcept { return m_image; }
    const String& GetProgressText() const;
    AudioProgressLabel* GetProgressLabel() const noexcept { return m_pProgressText; }
    AudioProgressLabel* GetProgressShadow() const noexcept { return m_pProgressShadow; }

    // Slot: a scale's visible range was changed by the user.
    void slotUserChangedVisibleRange();

    void Paint(DrawContext* pDC) override;
    void OnShow() override;
    void OnHide() override;
    void OnGeometryChanged() override;
    void OnTransparencyChanged() override;
    void OnTimer(uint32_t uTimerId) override;
    // Zooms the time axis around the sample under the pointer: a step of 120 away from the
    // user shows 1 / 1.1 of the samples, one towards the user 1.1 times as many (at least
    // one more), never more than the total. Not handled without an image.
    bool OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t uModifiers) override;

protected:
    // A new calculator for the source; the updater job owns it.
    virtual std::unique_ptr<AudioCalculator> CreateCalculator(AudioDisplaySource* pSource) = 0;

    TimeScale* GetTimeScale() const noexcept { return m_pTimeScale; }
    AmpScale* GetAmpScale() const noexcept { return m_pAmpScale; }
    FreqScale* GetFreqScale() const noexcept { return m_pFreqScale; }
    MagScale* GetMagScale() const noexcept { return m_pMagScale; }
    AudioUpdater* GetUpdater() const noexcept { return m_pUpdater; }

private:
    // Invalidates the columns from the painted count up to the rendered one (all of them
    // when the painted count is not valid) and makes the rendered count the painted one.
    void InvalidateRendered(int32_t iRendered, std::optional<int32_t>& painted);
    void MarkVisible();
    void MarkHidden();

    AudioUpdater* m_pUpdater;
    AudioProgressLabel* m_pProgressText = nullptr;
    AudioProgressLabel* m_pProgressShadow = nullptr;
    SharedPtr<AudioDisplaySource> m_pSource;
    bool m_bOffload = false;
    AudioCalculator* m_pCalculator = nullptr;
    Image m_image;
    TimeScale* m_pTimeScale;
    AmpScale* m_pAmpScale;
    FreqScale* m_pFreqScale;
    MagScale* m_pMagScale;
    std::optional<uint32_t> m_seenRunCount;
    std::optional<int32_t> m_paintedColumnsFull;
    std::optional<int32_t> m_paintedColumnsPreview;
    bool m_bBusy = false;
    uint32_t m_uTimerId = 0;
};
} // namespace UI
