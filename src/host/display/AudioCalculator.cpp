/*
 * Runs the passes that draw audio into an image and publishes their progress. ApplyGeometry first
 * brings the calculator's own scales up to date and says how much work the change needs; Run then
 * sizes them to the image and hands over to the subclass's Calculate. During the pass the subclass
 * calls the report methods, which store progress in atomics, copy finished columns to the shown
 * image and answer whether to go on. The pass pointers are valid only while Run is active.
 */
#include "host/display/AudioCalculator.h"

#include "Util/CriticalSection.h"
#include "Util/ScopedLock.h"
#include "host/display/AudioProgressSink.h"

#include <algorithm>

namespace UI
{
namespace
{
constexpr auto kRelaxed = std::memory_order_relaxed;

// Element by element; a NaN on either side counts as a change.
bool Differs(const float_range& a, const float_range& b)
{
    return !(a == b);
}
} // namespace

AudioCalculator::AudioCalculator(AudioDisplaySource* pSource)
    : m_pSource(pSource)
    , m_pTimeScale(std::make_unique<TimeScale>("AudioCalculator TimeScale"))
    , m_pAmpScale(std::make_unique<AmpScale>("AudioCalculator AmpScale"))
    , m_pFreqScale(std::make_unique<FreqScale>("AudioCalculator FreqScale", true))
{
}

AudioCalculator::~AudioCalculator()
{
    m_pFreqScale.reset();
    m_pAmpScale.reset();
    m_pTimeScale.reset();
}

void AudioCalculator::ApplySettings(const std::vector<uint8_t>&, bool& bRecalculate, bool& bRerender)
{
    bRecalculate = false;
    bRerender = false;
}

void AudioCalculator::GetDirtyRange(Travik::SampleRange& range, bool& bFullRedraw) const
{
    range = m_dirty;
    bFullRedraw = m_bFullRedraw;
}

void AudioCalculator::SetDirtyRange(const Travik::SampleRange& range, bool bFullRedraw)
{
    m_dirty = range;
    m_bFullRedraw = bFullRedraw;
}

int32_t AudioCalculator::Run(ImageData& image, AudioProgressSink* pProgress, AudioCalculator* pSibling,
                             const AudioShownImage& shown)
{
    // Only the column counts start again here; the percentages keep their last values until the
    // pass reports new ones.
    m_nRenderedColumnsPreview.store(0, kRelaxed);
    m_nRenderedColumnsFull.store(0, kRelaxed);
    m_uRunCount.fetch_add(1, kRelaxed);
    // Must precede Calculate, which maps through these scales. Amplitude and frequency both run
    // along the image's height.
    m_pTimeScale->SetPixelCount(image.width);
    m_pAmpScale->SetPixelCount(image.height);
    m_pFreqScale->SetPixelCount(image.height);

    // The sink, the sibling and the shown image belong to this pass only, also when it
    // throws; whatever the pass drew is shown when it ends.
    struct PassScope
    {
        AudioCalculator& calculator;
        ~PassScope()
        {
            // This copy comes first because it needs m_pDrawing and m_shown, which the next lines
            // clear. It covers the full width, so columns that were drawn but never reported
            // appear too.
            calculator.ShowColumns(0, calculator.m_pDrawing->width);
            calculator.m_pDrawing = nullptr;
            calculator.m_shown = AudioShownImage{};
            calculator.m_pSibling = nullptr;
            calculator.m_pProgress = nullptr;
        }
    } scope{*this};
    m_pProgress = pProgress;
    m_pSibling = pSibling;
    m_pDrawing = &image;
    // An image without a lock, or a lock without an image, counts as none, and ShowColumns then
    // returns at once.
    m_shown = shown.pImage && shown.pLock ? shown : AudioShownImage{};
    m_nShownColumns = 0;
    m_bShownPreview = false;

    const int32_t r = Calculate(image);
    // The cast turns negative results into large numbers: -1 becomes 4294967295, which is above
    // kStopped and so gives kFailed.
    return uint32_t(r) <= kStopped ? r : kFailed;
}

void AudioCalculator::ApplyGeometry(const AudioViewGeometry& g, bool& bRecalculate, bool& bRerender)
{
    bRecalculate = false;
    bRerender = false;
    if (g.nTotalSamples != m_pTimeScale->GetTotalSamples())
    {
        m_pTimeScale->SetTotalSamples(g.nTotalSamples);
        bRecalculate = true;
    }
    if (!(g.visibleSamples == m_pTimeScale->GetVisibleRange()))
    {
        m_pTimeScale->SetVisibleRange(g.visibleSamples, false);
        bRerender = true;
    }
    if (uint32_t(g.nChannels) != m_pAmpScale->GetChannelCount())
    {
        m_pAmpScale->SetChannelCount(uint32_t(g.nChannels));
        bRecalculate = true;
    }
    if (Differs(g.ampRange, m_pAmpScale->GetRange()))
    {
        // Full ranges are applied before visible ones because SetRange empties the visible range.
        // If only the full range changes from -1..1 to -2..2, the comparison below then finds a
        // difference and puts the unchanged visible range back.
        m_pAmpScale->SetRange(g.ampRange);
        bRecalculate = true;
    }
    if (Differs(g.visibleAmpRange, m_pAmpScale->GetVisibleRange()))
    {
        m_pAmpScale->SetVisibleRange(g.visibleAmpRange, false);
        bRerender = true;
    }
    if (uint32_t(g.nChannels) != m_pFreqScale->GetChannelCount())
    {
        m_pFreqScale->SetChannelCount(uint32_t(g.nChannels));
        bRecalculate = true;
    }
    if (g.eFreqScaleMode != m_pFreqScale->GetMode())
    {
        // A new mode asks for a redraw only; the analysis data is kept.
        m_pFreqScale->SetMode(g.eFreqScaleMode);
        bRerender = true;
    }
    if (Differs(g.freqRange, m_pFreqScale->GetRange()))
    {
        m_pFreqScale->SetRange(g.freqRange);
        bRecalculate = true;
    }
    if (Differs(g.visibleFreqRange, m_pFreqScale->GetVisibleRange()))
    {
        m_pFreqScale->SetVisibleRange(g.visibleFreqRange, false);
        bRerender = true;
    }
    if (bRecalculate)
        bRerender = true;
}

bool AudioCalculator::ReportProgress(float fPercent, bool bPreview)
{
    (bPreview ? m_fComputePercentPreview : m_fComputePercentFull).store(fPercent, kRelaxed);
    if (m_pProgress)
    {
        // The sink takes a fraction, so 40 percent is passed as 0.4. It is told before it is asked
        // about stopping, and without a sink only a cancel request ends the pass.
        m_pProgress->SetProgress(fPercent * 0.01f);
        if (m_pProgress->IsStopRequested())
            return false;
    }
    return !IsCancelled();
}

void AudioCalculator::ShowColumns(int32_t x0, int32_t x1) const
{
    if (!m_shown.pImage)
        return;
    const ImageData& from = *m_pDrawing;
    ImageData& to = *m_shown.pImage;
    // The end column is exclusive and limited to the narrower image, so a reported count beyond
    // the width does no harm: the range is cut or comes out empty.
    x1 = std::min({x1, from.width, to.width});
    const int32_t iRows = std::min(from.height, to.height);
    if (x0 >= x1 || iRows <= 0 || !from.Data() || !to.Data())
        return;
    // A band of rows at a time, so that a painter never waits for a whole image's copy (every
    // pixel is still copied under the lock).
    constexpr int32_t kBandRows = 32;
    for (int32_t y0 = 0; y0 < iRows; y0 += kBandRows)
    {
        // The lock is released at the end of each band and taken again for the next. An image of
        // 100 rows takes it four times, for 32, 32, 32 and 4 rows.
        Util::ScopedLock lock(*m_shown.pLock);
        for (int32_t y = y0; y < std::min(iRows, y0 + kBandRows); ++y)
            std::copy(from.Row(y) + x0, from.Row(y) + x1, to.Row(y) + x0);
    }
}

bool AudioCalculator::ReportRenderProgress(float fPercent, int32_t nColumns, bool bPreview)
{
    // Shown before they are counted, so that a display that repaints the counted columns
    // finds them. A stage that starts over (the other stage, or fewer columns) is shown
    // from its first column again.
    if (m_pDrawing)
    {
        const int32_t n = std::max(nColumns, 0);
        if (bPreview != m_bShownPreview || n < m_nShownColumns)
        {
            m_bShownPreview = bPreview;
            m_nShownColumns = 0;
        }
        // Copies only what is new since the last report. Counts of 10, 25 and then 5 in one stage
        // copy columns 0 to 9, 10 to 24 and, after the restart, 0 to 4.
        ShowColumns(m_nShownColumns, n);
        m_nShownColumns = n;
    }
    if (bPreview)
    {
        m_fRenderPercentPreview.store(fPercent, kRelaxed);
        m_nRenderedColumnsPreview.store(nColumns, kRelaxed);
    }
    else
    {
        m_fRenderPercentFull.store(fPercent, kRelaxed);
        m_nRenderedColumnsFull.store(nColumns, kRelaxed);
    }
    // Unlike ReportProgress, this does not consult the sink; only a cancel request makes it return
    // false.
    return !IsCancelled();
}

float AudioCalculator::GetComputePercent(bool bPreview) const
{
    return (bPreview ? m_fComputePercentPreview : m_fComputePercentFull).load(kRelaxed);
}

float AudioCalculator::GetRenderPercent(bool bPreview) const
{
    return (bPreview ? m_fRenderPercentPreview : m_fRenderPercentFull).load(kRelaxed);
}

// Percentage and column count are separate relaxed atomics, so a reader may combine values from
// two different reports.
int32_t AudioCalculator::GetRenderedColumns(bool bPreview) const
{
    return (bPreview ? m_nRenderedColumnsPreview : m_nRenderedColumnsFull).load(kRelaxed);
}
} // namespace UI
