#pragma once

#include "UI/ImageData.h"
#include "host/display/AmpScale.h"
#include "host/display/AudioViewGeometry.h"
#include "host/display/FreqScale.h"
#include "host/display/PixelRange.h"
#include "host/display/TimeScale.h"
#include "host/engine/SampleRange.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Util
{
class CriticalSection;
}

namespace UI
{
class AudioDisplaySource;
class AudioProgressSink;

// The image a display paints, for a pass that draws into an image of its own: the pass
// copies its finished columns into it under the lock, which the painter holds too, so that
// painting never reads pixels while they are drawn.
struct AudioShownImage
{
    ImageData* pImage = nullptr;
    Util::CriticalSection* pLock = nullptr;
};

// The base of the objects that turn audio into a display image (the waveform and the
// spectrogram calculators). A display creates one for its source and hands it to the audio
// updater, which owns it from then on, keeps it up to date with the display's view and
// settings, and runs its passes on the updater thread or at once on the UI thread.
//
// A pass reads the view from the calculator's own copies of the time, amplitude and
// frequency scales (the display's scales change on the UI thread meanwhile), recomputes
// the analysis data of the dirty sample range, redraws the image and reports its progress.
//
// Threads: a calculator is run by one thread at a time, which the updater guarantees; the
// updater applies geometry, settings and the dirty range under its job lock before a pass.
// The UI thread may, while a pass runs, ask it to stop (RequestCancel) and read the
// progress members (atomic, relaxed: the display tolerates values from a moment ago).
class AudioCalculator
{
public:
    // Results of a pass.
    enum Result : int32_t
    {
        kDone = 0,
        kStopped = 1,
        kFailed = 2,
    };

    // pSource is not owned and must outlive the calculator's job.
    explicit AudioCalculator(AudioDisplaySource* pSource);
    virtual ~AudioCalculator();

    AudioCalculator(const AudioCalculator&) = delete;
    AudioCalculator& operator=(const AudioCalculator&) = delete;

    // ---- Virtual operations

    // Reads the subclass's settings record from the bytes: bRecalculate when the analysis
    // data must be recomputed, bRerender when only the image must be redrawn. The base
    // clears both.
    virtual void ApplySettings(const std::vector<uint8_t>& settings, bool& bRecalculate, bool& bRerender);
    virtual void GetDirtyRange(Travik::SampleRange& range, bool& bFullRedraw) const;
    virtual void SetDirtyRange(const Travik::SampleRange& range, bool bFullRedraw);

    // ---- For the updater

    // One pass into the image: clears the column counts, counts the pass, sizes the own
    // scales to the image (a count that is not positive is ignored), then Calculate with
    // the sink and the sibling in place. 0 done, 1 stopped, every other result 2. The
    // cancel request is not cleared here: the updater clears it when it hands out the pass,
    // so that a request made before the pass starts is honoured. With a shown image (of the
    // same size), every render report copies the columns it declares drawn into it, and the
    // whole image is copied at the end of the pass, whatever its result.
    int32_t Run(ImageData& image, AudioProgressSink* pProgress, AudioCalculator* pSibling,
                const AudioShownImage& shown = AudioShownImage{});

    // Brings the own scales to the record, field by field; bRecalculate for a changed
    // total, channel count or full range, bRerender for a changed visible range or mode
    // (and whenever bRecalculate). A changed total or full range empties its visible range,
    // which the record's visible range then sets again.
    void ApplyGeometry(const AudioViewGeometry& geometry, bool& bRecalculate, bool& bRerender);

    // Visibility of the display: set by the display before the hand-over, then only by the
    // updater, under its job lock.
    void SetVisible(bool bVisible) { m_bVisible = bVisible; }
    bool IsVisible() const { return m_bVisible; }

    // Any thread: asks the running pass to stop at its next report.
    void RequestCancel() { m_bCancel.store(true, std::memory_order_relaxed); }
    // The updater, when it hands out a pass.
    void ClearCancel() { m_bCancel.store(false, std::memory_order_relaxed); }
    bool IsCancelled() const { return m_bCancel.load(std::memory_order_relaxed); }

    // ---- Progress, readable from the UI thread while a pass runs

    uint32_t GetRunCount() const { return m_uRunCount.load(std::memory_order_relaxed); }
    float GetComputePercent(bool bPreview) const;
    float GetRenderPercent(bool bPreview) const;
    int32_t GetRenderedColumns(bool bPreview) const;

    AudioDisplaySource* GetSource() const { return m_pSource; }

    // ---- Mappings over the own scales, for the pass

    int32_t SampleToPixel(Travik::SampleIndex sample, bool* pbInRange = nullptr) const
    {
        return m_pTimeScale->SampleToPixel(sample, true, pbInRange);
    }
    Travik::SampleIndex PixelToSample(int32_t iPixel) const { return m_pTimeScale->PixelToSample(iPixel, false, true); }
    double PixelToSampleF(float fPixel) const { return m_pTimeScale->PixelToSampleF(fPixel, false); }
    float AmpToPixelF(uint32_t uLane, float fValue, bool bClip, bool* pbInRange = nullptr) const
    {
        return float(m_pAmpScale->ValueToPixelF(uLane, fValue, bClip, pbInRange));
    }
    int32_t AmpToPixel(uint32_t uLane, float fValue, bool bClip, bool* pbInRange = nullptr) const
    {
        return m_pAmpScale->ValueToPixel(uLane, fValue, bClip, pbInRange);
    }
    float PixelToAmp(uint32_t uLane, int32_t iPixel) const
    {
        return float(m_pAmpScale->PixelToValue(uLane, iPixel, true));
    }
    PixelRange GetLanePixels(uint32_t uLane) const { return m_pFreqScale->GetLanePixels(uLane); }
    float PixelToFrequency(float fPixel) const { return float(m_pFreqScale->PixelToFrequency(fPixel, true)); }
    float LanePixelToFrequency(uint32_t uLane, int32_t iPixel) const
    {
        return float(m_pFreqScale->LanePixelToFrequency(uLane, iPixel, true));
    }
    float FrequencyToPixelF(float fHz) const { return float(m_pFreqScale->FrequencyToPixelF(fHz)); }
    int32_t FrequencyToPixel(float fHz, bool* pbInRange = nullptr) const
    {
        return m_pFreqScale->FrequencyToPixel(fHz, true, pbInRange);
    }
    int32_t LaneFrequencyToPixel(uint32_t uLane, float fHz, bool* pbInRange = nullptr) const
    {
        return m_pFreqScale->LaneFrequencyToPixel(uLane, fHz, true, pbInRange);
    }
    Travik::SampleCount GetTotalSamples() const { return m_pTimeScale->GetTotalSamples(); }
    Travik::SampleRange GetVisibleSamples() const { return m_pTimeScale->GetVisibleRange(); }
    // Every channel has a lane of its own.
    bool IsChannelsCombined() const { return false; }

    const TimeScale& GetTimeScale() const { return *m_pTimeScale; }
    const AmpScale& GetAmpScale() const { return *m_pAmpScale; }
    const FreqScale& GetFreqScale() const { return *m_pFreqScale; }

protected:
    // The whole pass into the image: recompute the data of the dirty range when it is not
    // empty (through CalculateDirtyRange), redraw the image for the visible range of the own
    // scales, report as it goes and stop as soon as a report returns false. 0 done,
    // 1 stopped, 2 failed.
    virtual int32_t Calculate(ImageData& image) = 0;
    // Brings the analysis data up to date for the dirty range, with the same reports and
    // results; each subclass's Calculate calls it when needed.
    virtual int32_t CalculateDirtyRange(ImageData& image) = 0;

    // Reports during a pass: false when the pass must stop (the sink asked for it, or a
    // cancel was requested).
    bool ReportProgress(float fPercent, bool bPreview);
    bool ReportRenderProgress(float fPercent, int32_t nColumns, bool bPreview);

    AudioCalculator* GetSibling() const { return m_pSibling; }
    const Travik::SampleRange& GetDirty() const { return m_dirty; }
    bool IsFullRedraw() const { return m_bFullRedraw; }

private:
    bool m_bVisible = false;
    AudioDisplaySource* m_pSource;
    std::atomic<bool> m_bCancel{false};
    AudioCalculator* m_pSibling = nullptr;
    std::unique_ptr<TimeScale> m_pTimeScale;
    std::unique_ptr<AmpScale> m_pAmpScale;
    std::unique_ptr<FreqScale> m_pFreqScale;
    Travik::SampleRange m_dirty;
    bool m_bFullRedraw = false;
    std::atomic<uint32_t> m_uRunCount{0};
    std::atomic<float> m_fComputePercentFull{0.0f};
    std::atomic<float> m_fComputePercentPreview{0.0f};
    std::atomic<float> m_fRenderPercentFull{0.0f};
    std::atomic<float> m_fRenderPercentPreview{0.0f};
    std::atomic<int32_t> m_nRenderedColumnsFull{0};
    std::atomic<int32_t> m_nRenderedColumnsPreview{0};
    AudioProgressSink* m_pProgress = nullptr;
    // The running pass's own image and the image it shows its columns in; the columns
    // shown so far of the stage last reported.
    void ShowColumns(int32_t x0, int32_t x1) const;
    ImageData* m_pDrawing = nullptr;
    AudioShownImage m_shown;
    int32_t m_nShownColumns = 0;
    bool m_bShownPreview = false;
};
} // namespace UI
