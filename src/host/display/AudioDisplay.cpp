/*
 * Turns changes of source, view, settings, size and visibility into operations on one updater job,
 * and shows that job's image. SetSource creates the job and DetachSource ends it; in between, the
 * other methods name it by m_pCalculator. Progress comes back by polling: Refresh reads the
 * calculator's run and column counts and invalidates finished columns, which Paint then draws. A
 * job that is not offloaded has done its work when the updater call returns, so Refresh follows
 * directly; otherwise the timer picks the result up.
 */
#include "host/display/AudioDisplay.h"

#include "UI/DrawContext.h"
#include "UI/Frame.h"
#include "Util/ScopedLock.h"
#include "dsp/Math.h"
#include "host/display/AmpScale.h"
#include "host/display/AudioCalculator.h"
#include "host/display/AudioDisplaySource.h"
#include "host/display/AudioProgressLabel.h"
#include "host/display/AudioUpdater.h"
#include "host/display/FreqScale.h"
#include "host/display/MagScale.h"
#include "host/display/TimeScale.h"

#include <algorithm>
#include <cmath>

namespace UI
{
AudioDisplay::AudioDisplay(AudioCanvas* pCanvas, Frame* pFrame, Window* pParent, const String& strName,
                           TimeScale* pTimeScale, AmpScale* pAmpScale, FreqScale* pFreqScale, MagScale* pMagScale,
                           AudioUpdater* pUpdater)
    : Window(pFrame, pParent, strName)
    , AudioCanvasWindow(pCanvas)
    , m_pUpdater(pUpdater)
    , m_pTimeScale(pTimeScale)
    , m_pAmpScale(pAmpScale)
    , m_pFreqScale(pFreqScale)
    , m_pMagScale(pMagScale)
{
    const String strLabel = String("AudioDisplay %1 Progress Text").Arg(strName);
    m_pProgressText = new AudioProgressLabel(pFrame, this, strLabel);
    m_pProgressShadow = new AudioProgressLabel(pFrame, this, strLabel);
    m_pProgressText->SetColor(0xFFFFFFu);
    m_pProgressShadow->SetColor(0x000000u);
    // The white text over its black shadow.
    m_pProgressText->Raise();

    // The four signals share one slot because it resends the whole geometry, whichever scale
    // moved.
    Object::Connect(m_pTimeScale, "2sigUserChangedVisibleSamples()", this, "1slotUserChangedVisibleRange()");
    Object::Connect(m_pAmpScale, "2sigUserChangedVisibleAmpRange()", this, "1slotUserChangedVisibleRange()");
    Object::Connect(m_pFreqScale, "2sigUserChangedVisibleFreqRange()", this, "1slotUserChangedVisibleRange()");
    Object::Connect(m_pMagScale, "2sigUserChangedVisibleMagRange()", this, "1slotUserChangedVisibleRange()");

    m_uTimerId = pFrame ? pFrame->StartTimer(this, kRefreshMs, false) : 0;
}

AudioDisplay::~AudioDisplay()
{
    DetachSource();
    m_pSource = SharedPtr<AudioDisplaySource>();
}

void AudioDisplay::SetSource(const SharedPtr<AudioDisplaySource>& pSource, AudioProgressSink* pSink,
                             AudioDisplay* pSibling, bool bCalculateHidden, bool bNoRefresh)
{
    if (!m_pSource.IsNull())
        DetachSource();
    m_pSource = pSource;
    if (m_pSource.IsNull())
        return;
    std::unique_ptr<AudioCalculator> pCalculator = CreateCalculator(m_pSource.Get());
    m_pCalculator = pCalculator.get();
    // Set directly, as the calculator has no job yet; later changes go through SetJobVisible. With
    // bCalculateHidden a hidden display counts as visible for the first pass, and the end of this
    // method takes that back.
    m_pCalculator->SetVisible(bCalculateHidden || IsShown());
    if (pSink)
        m_bBusy = true;
    // Cleared also when the job's first pass throws.
    struct BusyScope
    {
        bool& bBusy;
        ~BusyScope() { bBusy = false; }
    } busy{m_bBusy};
    m_image = m_pUpdater->AddJob(std::move(pCalculator), Size{GetWidth(), GetHeight()}, GetViewGeometry(), m_bOffload,
                                 pSink, pSibling ? pSibling->m_pCalculator : nullptr);
    // Cleared before Refresh, since Paint draws nothing while the flag is set; BusyScope would
    // clear it only on return.
    m_bBusy = false;
    if (!m_bOffload && !bNoRefresh)
        Refresh();
    if (bCalculateHidden && !IsShown())
        m_pUpdater->SetJobVisible(m_pCalculator, false);
}

void AudioDisplay::DetachSource()
{
    if (m_pSource.IsNull())
        return;
    // The job goes first: its calculator was made from the raw source pointer, so the source must
    // not be released while the job can still read it.
    if (m_pCalculator)
        m_pUpdater->RemoveJob(m_pCalculator);
    m_pCalculator = nullptr;
    m_image = Image();
    // A new calculator's run count may equal the old one's; if it were still remembered, Refresh
    // could apply the old column counts to the new image.
    m_seenRunCount.reset();
    m_paintedColumnsFull.reset();
    m_paintedColumnsPreview.reset();
    m_pSource = SharedPtr<AudioDisplaySource>();
    Invalidate();
}

AudioViewGeometry AudioDisplay::GetViewGeometry() const
{
    AudioViewGeometry g;
    g.nChannels = int32_t(m_pAmpScale->GetChannelCount());
    g.nTotalSamples = m_pTimeScale->GetTotalSamples();
    g.visibleSamples = m_pTimeScale->GetVisibleRange();
    g.ampRange = m_pAmpScale->GetRange();
    g.visibleAmpRange = m_pAmpScale->GetVisibleRange();
    g.eFreqScaleMode = m_pFreqScale->GetMode();
    g.freqRange = m_pFreqScale->GetRange();
    g.visibleFreqRange = m_pFreqScale->GetVisibleRange();
    g.magRange = m_pMagScale->GetRange();
    return g;
}

void AudioDisplay::slotUserChangedVisibleRange()
{
    if (m_pSource.IsNull())
        return;
    m_pUpdater->SetJobGeometry(m_pCalculator, GetViewGeometry(), nullptr, nullptr);
    if (!m_bOffload)
        Refresh();
}

void AudioDisplay::SetOffloadCalculations(bool bOffload)
{
    if (bOffload == m_bOffload)
        return;
    // Kept without a job too: SetSource hands the flag to AddJob later.
    m_bOffload = bOffload;
    if (!m_pCalculator)
        return;
    m_pUpdater->SetJobOffloaded(m_pCalculator, bOffload);
    if (!bOffload)
        Refresh();
}

void AudioDisplay::SetFrequencyScaleMode(int32_t iMode)
{
    if (m_pFreqScale->GetMode() == iMode)
        return;
    // Done even without a source, since the next SetSource reads the mode through GetViewGeometry.
    m_pFreqScale->SetMode(iMode);
    if (m_pSource.IsNull())
        return;
    m_pUpdater->SetJobGeometry(m_pCalculator, GetViewGeometry(), nullptr, nullptr);
    if (!m_bOffload)
        Refresh();
}

void AudioDisplay::SetMagnitudeRange(const float_range& range)
{
    if (m_pMagScale->GetRange() == range)
        return;
    m_pMagScale->SetRange(range, false);
    if (m_pSource.IsNull())
        return;
    m_pUpdater->SetJobGeometry(m_pCalculator, GetViewGeometry(), nullptr, nullptr);
    if (!m_bOffload)
        Refresh();
}

void AudioDisplay::PushSettings(uint32_t uLength, const void* pBytes)
{
    // Without a calculator the record is dropped, not kept for later. Settings chosen before
    // SetSource must reach the new calculator through CreateCalculator or a later push.
    if (!m_pCalculator)
        return;
    m_pUpdater->SetJobSettings(m_pCalculator, uLength, static_cast<const uint8_t*>(pBytes));
    if (!m_bOffload)
        Refresh();
}

void AudioDisplay::SetDataDirty(const Travik::SampleRange& range, bool bResendGeometry, AudioProgressSink* pSink,
                                AudioDisplay* pSibling, bool bNoRefresh)
{
    if (!m_pCalculator)
        return;
    AudioCalculator* pSiblingCalculator = pSibling ? pSibling->m_pCalculator : nullptr;
    // The geometry goes first so that the dirty range meets the current total and visible samples,
    // for instance after the clip's length changed.
    if (bResendGeometry)
        m_pUpdater->SetJobGeometry(m_pCalculator, GetViewGeometry(), pSink, pSiblingCalculator);
    m_pUpdater->AddDirtyRange(m_pCalculator, range, pSink, pSiblingCalculator);
    if (!m_bOffload && !bNoRefresh)
        Refresh();
}

const String& AudioDisplay::GetProgressText() const
{
    return m_pProgressText->GetText();
}

// An unset painted count starts at column 0, and the rendered count is clamped to the image width.
// With 120 columns painted and 200 rendered, columns 120 to 199 are invalidated and painted
// becomes 200; a rendered count at or below the painted one changes nothing.
void AudioDisplay::InvalidateRendered(int32_t iRendered, std::optional<int32_t>& painted)
{
    const int32_t iColumns = std::clamp(iRendered, 0, m_image.IsEmpty() ? 0 : m_image->width);
    const int32_t iFrom = painted.value_or(0);
    if (!painted || iFrom < iColumns)
    {
        if (iFrom < iColumns)
            Invalidate(Rect{iFrom, iColumns - 1, 0, GetHeight() - 1});
        painted = iColumns;
    }
}

void AudioDisplay::Refresh()
{
    if (!m_pCalculator || !IsShownUpTo(nullptr))
        return;
    const uint32_t uRunCount = m_pCalculator->GetRunCount();
    if (m_seenRunCount != uRunCount)
    {
        // A new pass has begun: what it draws is new from column 0 on.
        m_seenRunCount = uRunCount;
        m_paintedColumnsFull.reset();
        m_paintedColumnsPreview.reset();
    }
    // The two passes keep separate counts because the full pass draws again over columns the
    // preview has finished; a shared count would hide its progress until it overtook the preview.
    InvalidateRendered(m_pCalculator->GetRenderedColumns(true), m_paintedColumnsPreview);
    InvalidateRendered(m_pCalculator->GetRenderedColumns(false), m_paintedColumnsFull);

    struct Stage
    {
        float fPercent;
        const char* szText;
    };
    const Stage stages[] = {
        {m_pCalculator->GetComputePercent(true), "Computing preview (%1%)..."},
        {m_pCalculator->GetRenderPercent(true), "Rendering preview (%1%)..."},
        {m_pCalculator->GetComputePercent(false), "Computing (%1%)..."},
        {m_pCalculator->GetRenderPercent(false), "Rendering (%1%)..."},
    };
    String strText;
    // The first stage below 100 gives the text: percentages of 100, 100, 40 and 0 show the third.
    // When all four have reached 100 the text stays empty and both labels go blank.
    for (const Stage& stage : stages)
        if (stage.fPercent < 100.0f)
        {
            strText = String(stage.szText).Arg(stage.fPercent, 0);
            break;
        }
    m_pProgressText->SetText(strText);
    m_pProgressShadow->SetText(strText);
}

void AudioDisplay::OnTimer(uint32_t uTimerId)
{
    if (uTimerId == m_uTimerId && !m_bBusy)
        Refresh();
}

void AudioDisplay::Paint(DrawContext* pDC)
{
    // The size test covers the time between a resize and the new image that OnGeometryChanged
    // gets, so a picture of the old size is not drawn.
    if (m_bBusy || m_image.IsEmpty() || !m_pCalculator || m_image->width != GetWidth() ||
        m_image->height != GetHeight())
        return;
    const int32_t w = m_image->width;
    const uint8_t uTransparency = GetEffectiveTransparency();
    {
        // The updater's thread may be showing a pass's columns in the image.
        Util::ScopedLock lock(m_pUpdater->GetImageLock());
        pDC->DrawImage(*m_image, Rect{0, w - 1, 0, m_image->height - 1}, Point{0, 0}, uTransparency);
    }
    // The empty row between two lanes.
    for (uint32_t k = 1; k < m_pFreqScale->GetChannelCount(); ++k)
    {
        // If lane 1 starts at row 101, the line lies on row 100. A single channel has no line.
        const int32_t y = m_pFreqScale->GetLanePixels(k).first - 1;
        pDC->DrawLine(Point{0, y}, Point{w - 1, y}, kSeparatorColor, false, uTransparency);
    }
    Window::Paint(pDC);
}

void AudioDisplay::OnGeometryChanged()
{
    const int32_t y = GetHeight() - m_pProgressText->GetHeight();
    m_pProgressText->SetGeometry(2, y, m_pProgressText->GetWidth(), m_pProgressText->GetHeight());
    m_pProgressShadow->SetGeometry(3, y + 1, m_pProgressShadow->GetWidth(), m_pProgressShadow->GetHeight());
    // A mere move keeps the image. A non-empty image comes with a calculator, as DetachSource
    // clears both.
    if (!m_image.IsEmpty() && (m_image->width != GetWidth() || m_image->height != GetHeight()))
    {
        m_image = m_pUpdater->ResizeJob(m_pCalculator, Size{GetWidth(), GetHeight()});
        if (!m_bOffload)
            Refresh();
    }
}

// Callers first check that there is a calculator and that its state differs. Work held back while
// hidden may be done inside this call.
void AudioDisplay::MarkVisible()
{
    m_pUpdater->SetJobVisible(m_pCalculator, true);
    if (!m_bOffload)
        Refresh();
}

void AudioDisplay::MarkHidden()
{
    m_pUpdater->SetJobVisible(m_pCalculator, false);
}

void AudioDisplay::OnShow()
{
    // IsShown also looks at transparency, so a window shown at 255 stays uncomputed until
    // OnTransparencyChanged.
    if (m_pCalculator && !m_pCalculator->IsVisible() && IsShown())
        MarkVisible();
}

void AudioDisplay::OnHide()
{
    if (m_pCalculator && m_pCalculator->IsVisible())
        MarkHidden();
}

void AudioDisplay::OnTransparencyChanged()
{
    if (!m_pCalculator)
        return;
    if (IsShown() && !m_pCalculator->IsVisible())
        MarkVisible();
    else if (!IsShown() && m_pCalculator->IsVisible())
        MarkHidden();
}

// The wheel step gives the new length n, and F, the pointer's place in the old range, decides how
// much of n lies before its sample a. One step of 120 over samples 1000 to 1999 of 10000, with a =
// 1500, gives n = 909, F = 500 / 999 and H = 455, so the view becomes 1045 to 1953.
bool AudioDisplay::OnMouseWheel(const Point& pt, int32_t iDelta, uint32_t)
{
    if (m_image.IsEmpty())
        return false;
    const double f = double(iDelta) / 120.0;
    if (f == 0.0)
        return true;
    const Travik::SampleRange visible = m_pTimeScale->GetVisibleRange();
    const float fCount = float(visible.GetLength());
    const auto fFactor = float(DSP::Math::Pow(double(1.1f), -f));
    auto n = uint64_t(std::llround(double(fCount * fFactor)));
    // Rounding can swallow a zoom out on few samples: 4 * 1.1 = 4.4 rounds back to 4, so the view
    // is made to grow to 5.
    if (f < 0.0 && double(n) == double(fCount))
        n = uint64_t(fCount) + 1;
    // Limited first: a view of a clip without samples must not reach the range below.
    const uint64_t total = m_pTimeScale->GetTotalSamples();
    n = std::min(n, total);
    if (n == 0)
        return true;
    // The sample under the pointer, inside the visible range.
    const uint64_t a = m_pTimeScale->PixelToSample(pt.x, false, true);
    double F = 0.0;
    if (visible.last != visible.first)
        F = std::clamp((double(a) - double(visible.first)) / (double(visible.last) - double(visible.first)), 0.0, 1.0);
    const auto H = uint64_t(std::llround(double(n) * F));
    Travik::SampleRange range;
    // At either end of the clip the range is shifted, not shortened. The subtractions cannot wrap,
    // since n is at most total and H at most n.
    if (a <= H)
        range = Travik::SampleRange{0, n - 1};
    else if (a >= total - (n - H))
        range = Travik::SampleRange{total - n, total - 1};
    else
        range = Travik::SampleRange{a - H, a - H + n - 1};
    m_pTimeScale->SetVisibleRange(range, false);
    return true;
}
} // namespace UI
