// The spectrogram calculator's full pass (which frames to analyse, the column store within
// the budget, the frame loop) and its drawing (from the store, or a preview).
#include "host/display/SpectrogramCalculator.h"

#include "Util/PageAdvice.h"
#include "Util/Team.h"
#include "Util/Thread.h"
#include "host/display/AudioDisplaySource.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace UI
{
namespace
{
// Ranges include both ends, so {0, 0} still holds one frame. Emptiness is therefore written as
// first > last, which is the only thing IsEmpty tests.
constexpr Travik::SampleRange kEmptyRange{1, 0};

bool IsEmpty(const Travik::SampleRange& r)
{
    return r.first > r.last;
}

// In the default rounding mode ties go to the even number, as for the stored bytes: 2.5 becomes 2
// and 3.5 becomes 4.
inline int32_t RoundEven(double x)
{
    return int32_t(std::nearbyint(x));
}
} // namespace

void SpectrogramCalculator::EmptyStore()
{
    // Swapping with a temporary gives the memory back, which clear() would not. The outer vector
    // keeps its channel count, so the next pass finds arrays that are too small and allocates them
    // again.
    for (std::vector<uint8_t>& a : m_store)
        std::vector<uint8_t>().swap(a);
}

void SpectrogramCalculator::ResizeStore(size_t uArrays, size_t uBytes)
{
    // An allocation that fails part-way leaves some arrays resized and others not. The caller then
    // drops the whole store, so no mixed state survives.
    m_store.resize(uArrays);
    for (std::vector<uint8_t>& a : m_store)
    {
        // The multi-level types have a team: it maps the new part's pages first, so that the
        // zeroing runs over mapped pages rather than faulting in thousands on one thread.
        if (IsMultiLevel() && a.size() < uBytes)
        {
            // The reserve comes before the mapping because it may move the array. With the
            // capacity in place the resize below does not allocate again, so it zeroes the very
            // pages that were mapped.
            a.reserve(uBytes);
            MapPagesOnTeam(a.data() + a.size(), uBytes - a.size());
        }
        a.resize(uBytes);
    }
}

void SpectrogramCalculator::MapPagesOnTeam(uint8_t* p, size_t uBytes)
{
    // The pointer is borrowed from the process-wide team and not owned here. Once it is set,
    // Render may also use the team for drawing.
    if (!m_pTeam)
        m_pTeam = &Util::Team::Process();
    const Util::PageSpan span = Util::WholePagesWithin(p, uBytes, Util::GetPageBytes());
    // Only pages wholly inside the range are handled. The partial pages at its ends may be shared
    // with other data and are simply faulted in by the later zeroing.
    if (span.IsEmpty())
        return;
    constexpr uintptr_t kStep = Util::kHugePageBytes;
    // Whole 2 MB pages of the range on huge pages where the system gives them on advice: a
    // few hundred faults fewer per MB, and fewer TLB misses while the columns are written.
    Util::AdviseHugePages(span.GetAddress(), span.GetBytes());
    // The item count is rounded up so that a remainder gets its own item: with a 2 MB step a span
    // of 5 MB makes three items, the last of 1 MB.
    m_pTeam->Run(uint32_t((span.GetBytes() + kStep - 1) / kStep), [&](uint32_t uItem, uint32_t) {
        // Steps count from the start of the span, and the last one is cut at its end so that no
        // item touches memory beyond it.
        const uintptr_t u = span.uBegin + uItem * kStep;
        Util::PopulatePagesForWriting(reinterpret_cast<void*>(u), size_t(std::min(kStep, span.uEnd - u)));
    });
}

// Runs one pass. Invalidated frames are taken out of the computed range, the store is sized to the
// budget, and the wanted samples become a half-open frame range less what is already computed.
// CalculateColumns then analyses and draws the rest; if nothing is left, Render only draws from
// the stored bytes.
int32_t SpectrogramCalculator::CalculateDirtyRange(ImageData& image)
{
    if (m_bOverBudget)
        return kStopped;
    AudioDisplaySource* pSource = GetSource();
    const uint32_t uB = GetBinCount();
    const uint32_t uH = GetHop();
    const uint32_t uOv = GetOverlap();
    const uint32_t uSourceChannels = uint32_t(std::max(0, pSource->GetChannelCount()));
    const uint32_t nch = IsChannelsCombined() ? 1 : uSourceChannels;
    const uint64_t uTotal = GetTotalSamples();
    // Rounding up and adding one gives a last frame centred at or after the end of the audio. For
    // 1000 samples and a hop of 256 that is 4 + 1 = 5 frames, the last centred on sample 1024.
    const auto uFrames = uint32_t(std::min<uint64_t>((uTotal + uH - 1) / uH + 1, UINT32_MAX));

    // Frames that the dirty samples invalidate leave the computed range. (The frame before
    // the dirty one stays computed: the audio before the dirty samples did not change.)
    const Travik::SampleRange dirtyFrames = GetDirtyFrames();
    // The computed range is one interval, so only one side of the dirty frames can be kept.
    // Computed 0 to 99 with dirty 40 to 50 leaves 0 to 39; computed 50 to 99 with dirty 40 to 60
    // leaves 61 to 99.
    if (!IsEmpty(dirtyFrames) && !IsEmpty(m_computed))
    {
        if (dirtyFrames.first > m_computed.first)
            m_computed = {m_computed.first, std::min<uint64_t>(m_computed.last, dirtyFrames.first - 1)};
        else
            m_computed = {std::max<uint64_t>(m_computed.first, dirtyFrames.last + 1),
                          std::min<uint64_t>(m_computed.last, uFrames - 1)};
        if (IsEmpty(m_computed))
            m_computed = kEmptyRange;
    }

    const Travik::SampleRange visible = GetVisibleSamples();
    const Travik::SampleRange dirty = GetDirty();
    Travik::SampleRange range = visible;
    if (!IsEmpty(dirty) && !IsEmpty(m_computed) && dirtyFrames.first >= m_computed.first &&
        dirtyFrames.first <= m_computed.last && dirtyFrames.last >= m_computed.first &&
        dirtyFrames.last <= m_computed.last)
        range = dirty;
    const double dVisibleCount = IsEmpty(visible) ? 0.0 : double(visible.last - visible.first + 1);
    if (IsEmpty(range) || double(range.last - range.first + 1) > 1.5 * dVisibleCount)
        range = visible;
    // When every sample is dirty no stored column is of use. Freeing the arrays makes the size
    // test below fail, which allocates a zeroed store and resets the ranges.
    if (!IsEmpty(dirty) && dirty.first == 0 && uTotal > 0 && dirty.last >= uTotal - 1)
        EmptyStore();

    // Without samples or channels there is nothing to size a store for, and the capacity below
    // divides by the channel count.
    if (uFrames == 0 || uTotal == 0 || nch == 0)
        return kFailed;

    // The store: near 700000 * budget bytes, one byte per bin and frame.
    const double dCapacity = std::min(
        double(uFrames) + 8.0 * uOv, std::floor(700000.0 * double(m_current.fBudget) / (double(nch) * uB) + 0.5) + 1.0);
    // Frames held per channel. With a budget of 10, two channels and 2049 bins, 7000000 / 4098
    // rounds to 1708, and one more makes 1709; short audio is limited by its own frame count
    // instead. The upper clamp keeps the frame arithmetic within 32 bits.
    const auto uCapacity = uint32_t(std::clamp(dCapacity, 1.0, double(UINT32_MAX / 2)));
    const size_t uBytes = size_t(uB) * uCapacity;
    // A store that is larger than needed is kept as it is, and only the window of frames it stands
    // for is adjusted further down. A changed channel count or a short array forces a new start.
    if (m_store.size() != nch || m_store.empty() || m_store[0].size() < uBytes)
    {
        try
        {
            ResizeStore(nch, uBytes);
        }
        catch (const std::bad_alloc&)
        {
            // Dropping the outer vector as well makes its size differ from the channel count, so
            // the next pass tries the allocation again.
            m_store.clear();
            m_store.shrink_to_fit();
            m_computed = kEmptyRange;
            m_buffered = kEmptyRange;
            if (!m_bOutOfMemoryReported && m_fnOutOfMemory)
                m_fnOutOfMemory(kOutOfMemoryCaption, kOutOfMemoryText);
            m_bOutOfMemoryReported = true;
            return kFailed;
        }
        m_bOutOfMemoryReported = false;
        // The window of a new store begins at frame 0 whatever is visible; CalculateColumns moves
        // it when the first frame it needs lies outside.
        m_buffered = {0, uCapacity - 1};
        m_computed = kEmptyRange;
        range = visible;
    }
    else if (m_buffered.first > m_buffered.last || m_buffered.last - m_buffered.first + 1 != uCapacity)
        m_buffered = {0, uCapacity - 1};

    // From here on frames are half-open, [f0, f1). With a hop of 256, samples 1000 to 5000 give f0
    // = 3 and f1 = 20, that is frames 3 to 19.
    auto f0 = uint32_t(std::min<uint64_t>(range.first / uH, uFrames));
    auto f1 = uint32_t(std::min<uint64_t>(range.last / uH + 1, uFrames));
    // Frames already computed at either end need no new analysis.
    if (!IsEmpty(m_computed) && f0 < f1)
    {
        // With frames 10 to 19 computed, a request for 15 to 30 starts at 20, and a request for 5
        // to 15 ends before 10. A computed stretch in the middle of the request is analysed again,
        // since the loop runs over one unbroken range.
        if (f0 >= m_computed.first && f0 <= m_computed.last)
            f0 = uint32_t(std::min<uint64_t>(m_computed.last + 1, f1));
        if (f0 < f1 && f1 - 1 >= m_computed.first && f1 - 1 <= m_computed.last && m_computed.first > f0)
            f1 = uint32_t(m_computed.first);
    }
    if (f0 < f1)
    {
        // On a stop or failure the computed range is left as the frame loop last recorded it, so a
        // later pass can go on from there.
        const int32_t iResult = CalculateColumns(image, uSourceChannels, nch, uFrames, uTotal, f0, f1);
        if (iResult != kDone)
            return iResult;
        if (IsEmpty(m_computed))
            m_computed = {f0, f1 - 1u};
        else
            m_computed = {std::min<uint64_t>(m_computed.first, f0), std::max<uint64_t>(m_computed.last, f1 - 1u)};
        // The store may have slid during the pass and given up older columns, so the merged range
        // is cut to the frames still held.
        if (IsEmpty(m_buffered))
            m_computed = kEmptyRange;
        else
        {
            m_computed = {std::max(m_computed.first, m_buffered.first), std::min(m_computed.last, m_buffered.last)};
            if (IsEmpty(m_computed))
                m_computed = kEmptyRange;
        }
        return kDone;
    }
    // Nothing new to analyse: only the drawing.
    m_iNextColumn = 0;
    // The -1 means that no frame limit applies, so every column is drawn. A kFailed from here only
    // says that no frame is visible, which counts as a finished pass below.
    const int32_t iResult = Render(image, nch, 0, -1, &m_iNextColumn);
    if (!ReportProgress(100.0f, false))
        return kStopped;
    return iResult == kFailed ? kDone : iResult;
}

// The frame loop of a pass. Each step moves the store's window if needed, reads the newest hop,
// analyses or queues the frame, records which columns are final, and now and then draws them. The
// computed range is kept current throughout, so a pass that is stopped keeps its finished columns.
int32_t SpectrogramCalculator::CalculateColumns(ImageData& image, uint32_t uSourceChannels, uint32_t nch,
                                                uint32_t uFrames, uint64_t uTotal, uint32_t f0, uint32_t f1)
{
    AudioDisplaySource* pSource = GetSource();
    const uint32_t uW = GetLongestWindow();
    const uint32_t uH = GetHop();
    const uint32_t uB = GetBinCount();

    // Per source channel a run of samples in which the current frame of W samples starts at
    // uOffset: the next frame starts a hop further on, and the samples it keeps move back to
    // the start of the run only when the run is used up (not a frame's worth at every hop).
    const size_t uRunLength = size_t(uW) + std::max<size_t>(uH, std::min<size_t>(size_t(3) * uW, size_t(1) << 18));
    // One run per source channel, even when the channels are combined into a single lane; the
    // analysis is told both counts.
    std::vector<std::vector<double>> runs(uSourceChannels, std::vector<double>(uRunLength, 0.0));
    size_t uOffset = 0;
    std::vector<double*> channels(uSourceChannels);
    for (uint32_t c = 0; c < uSourceChannels; ++c)
        channels[c] = runs[c].data();
    std::vector<double*> reads(uSourceChannels);
    PrepareAnalysis(nch, uSourceChannels);

    // An analysis with latency h delivers the column of frame i - h when it is fed frame i, so the
    // loop has to run on past the last wanted frame.
    const uint32_t h = GetLatency();
    // The second term is the number of following frames whose windows still overlap a frame. For W
    // = 2048, a hop of 256 and h = 8 it is 2047 / 256 = 7, so e = 15.
    const uint32_t e = h + (uW - 1) / uH;
    // The loop starts early and ends late by e frames, so that history and overlap are complete at
    // both ends of the wanted range: with e = 15, frames 100 to 199 run as 85 to 214. Past the
    // last frame of the audio only the h frames that push out delayed columns are fed.
    const uint32_t a0 = f0 > e ? f0 - e : 0;
    const auto a1 = uint32_t(std::min<uint64_t>(uint64_t(f1) + e, uint64_t(uFrames) + h));
    m_iNextColumn = 0;
    // Frames per pixel column, taken as a difference so that the scroll position cancels out.
    const double dPerColumn = PixelToSampleF(1.0f) / uH - PixelToSampleF(0.0f) / uH;
    const uint32_t q = uint32_t(std::max(0.0, std::ceil(dPerColumn)));
    // Frames kept behind the current one when the window moves: the latency, the frames under one
    // pixel column, and the 64 that can pass between two drawings.
    const uint32_t K = h + q + 64;
    const uint32_t uCapacity = IsEmpty(m_buffered) ? 1 : uint32_t(m_buffered.last - m_buffered.first + 1);
    // Columns before this frame are not stored. The lead-in frames only feed the history of the
    // analyses.
    const uint32_t uFirstFrame = f0 > h ? f0 - h : 0;
    // The finished columns are drawn every 64 frames, while the store still holds them (it
    // keeps 64 frames more than a column needs). The team draws a few columns at a time and
    // analyses the queued frames in batches, so for the multi-level types it is called every
    // 512 frames, and once more just before the store slides, so that no column due then
    // loses its frames.
    const uint32_t uDrawEvery = IsMultiLevel() ? 512 : 64;

    // Here i is the frame's index in the audio and n its count in this pass. The analyses get
    // both, because whether a delayed output is due depends on n while its column depends on i.
    for (uint32_t i = a0, n = 0; i < a1; ++i, ++n)
    {
        if (!ReportProgress(float(n) * 100.0f / float(a1 - a0), false))
        {
            // The computed range may already count frames that are still queued. Their columns
            // have to be written before the pass ends, or the range would claim columns the store
            // does not hold; the read failure below flushes for the same reason.
            FlushFrames(uFirstFrame);
            return kStopped;
        }
        if (n % 128 == 0 && n > 0)
            Util::Thread::Yield();

        // Keep the store's window over the frame (the queued frames go to the store first).
        if (!IsEmpty(m_buffered) && (i > m_buffered.last || i < m_buffered.first))
            FlushFrames(uFirstFrame);
        // The test i > h + 1 keeps the unsigned i - 1 - h from wrapping, and keeps the limit above
        // zero, as a negative one would mean no limit at all.
        if (uDrawEvery > 64 && !IsEmpty(m_buffered) && i > m_buffered.last && i > h + 1)
        {
            const int32_t iResult = Render(image, nch, m_iNextColumn, int64_t(i - 1 - h), &m_iNextColumn);
            if (iResult == kStopped)
                return kStopped;
        }
        if (!IsEmpty(m_buffered) && i > m_buffered.last)
        {
            // The new window begins K frames behind the current frame, so columns not yet drawn
            // stay available. With K = 66 and i = 1709 it begins at frame 1643.
            const uint32_t uNewFirst = i > K ? i - K : 0;
            const uint64_t uShift = uNewFirst - m_buffered.first;
            const uint64_t uKeep = i - uNewFirst;
            if (i - m_buffered.first > uint64_t(K) + 1 && uShift < uCapacity)
                for (std::vector<uint8_t>& a : m_store)
                    std::copy(a.begin() + ptrdiff_t(uShift * uB), a.begin() + ptrdiff_t((uShift + uKeep) * uB),
                              a.begin());
            m_buffered = {uNewFirst, uint64_t(uNewFirst) + uCapacity - 1};
            // Older columns may have left the window, so the record starts over; the update after
            // the analysis builds it again from f0, cut to what is held.
            m_computed = kEmptyRange;
        }
        else if (!IsEmpty(m_buffered) && i < m_buffered.first)
        {
            // A frame before the window moves the window back without carrying any column over, so
            // whatever was computed has to be analysed again.
            const uint32_t uNewFirst = i > K ? i - K : 0;
            m_buffered = {uNewFirst, uint64_t(uNewFirst) + uCapacity - 1};
            m_computed = kEmptyRange;
        }

        // Read: the whole frame first, then the newest hop. Samples before 0 and at or after
        // the end are zero.
        const int64_t iStart = int64_t(i) * uH - int64_t(uW / 2);
        uint32_t uFrom = 0; // first buffer position to fill
        int64_t iPosition = iStart;
        if (n == 0)
        {
            // The first frame of a pass has no predecessor to share samples with, so it is read
            // whole. Clearing it first supplies the zeros for positions the read does not reach.
            uOffset = 0;
            for (uint32_t c = 0; c < uSourceChannels; ++c)
            {
                channels[c] = runs[c].data();
                std::fill_n(channels[c], uW, 0.0);
            }
            if (iPosition < 0)
            {
                // Positions before sample 0 are skipped and stay zero. Frame 0 with W = 4096
                // starts at -2048, so reading begins at sample 0 into position 2048.
                uFrom = uint32_t(std::min<int64_t>(-iPosition, uW));
                iPosition = 0;
            }
        }
        else
        {
            if (uH < uW)
            {
                // The next frame begins one hop further on in the run, and its first W - H samples
                // are already there from the previous frame.
                uOffset += uH;
                if (uOffset + uW > uRunLength)
                {
                    // With W = 4096 and a hop of 1024 the run holds 16384 samples: twelve hops
                    // fit, and the thirteenth moves the 3072 shared samples back to the start. The
                    // destination lies before the source, so the forward copy is right even if
                    // they overlap.
                    for (uint32_t c = 0; c < uSourceChannels; ++c)
                        std::copy(runs[c].data() + uOffset, runs[c].data() + uOffset + (uW - uH), runs[c].data());
                    uOffset = 0;
                }
                for (uint32_t c = 0; c < uSourceChannels; ++c)
                    channels[c] = runs[c].data() + uOffset;
            }
            // With a hop as long as the window or longer nothing is shared, so the whole frame is
            // filled afresh in place.
            uFrom = uH < uW ? uW - uH : 0;
            iPosition = iStart + uFrom;
            // The run may hold old samples here. A read near the end of the audio fills only part
            // of the hop, and the rest must be zero.
            for (uint32_t c = 0; c < uSourceChannels; ++c)
                std::fill(channels[c] + uFrom, channels[c] + uW, 0.0);
            if (iPosition < 0)
            {
                const auto uSkip = uint32_t(std::min<int64_t>(-iPosition, uW - uFrom));
                uFrom += uSkip;
                iPosition += uSkip;
            }
        }
        if (uint64_t(iPosition) < uTotal && uFrom < uW)
        {
            // The read is cut at the end of the audio. A frame that starts past the end does not
            // get here and is analysed with the zeros already in place.
            const auto uCount = uint32_t(std::min<uint64_t>(uW - uFrom, uTotal - uint64_t(iPosition)));
            for (uint32_t c = 0; c < uSourceChannels; ++c)
                reads[c] = channels[c] + uFrom;
            pSource->Seek(Travik::SampleIndex(iPosition));
            if (!pSource->ReadDouble(uCount, reads.data()))
            {
                FlushFrames(uFirstFrame);
                return kFailed;
            }
        }

        // The multi-level analyses queue the frame and analyse a batch of frames together.
        if (IsMultiLevel())
            QueueFrame(channels.data(), nch, n, i, uFirstFrame);
        else
            AnalyzeFrame(channels.data(), nch, n, i, uFirstFrame);

        // From here frame i - e is past the reach of frames still to come, so everything from f0
        // up to it counts as final.
        if (i > f0 + e)
        {
            const uint64_t uLast = std::min<uint64_t>(f1 - 1u, i - e);
            // The existing range is extended only if f0 lies in it or directly after it. Otherwise
            // joining them would claim the gap between, so the record starts again at f0.
            if (IsEmpty(m_computed) || f0 < m_computed.first || f0 > m_computed.last + 1)
                m_computed = {f0, uLast};
            else
                m_computed = {std::min<uint64_t>(m_computed.first, f0), std::max<uint64_t>(m_computed.last, uLast)};
            m_computed = {std::max(m_computed.first, m_buffered.first), std::min(m_computed.last, m_buffered.last)};
            if (IsEmpty(m_computed))
                m_computed = kEmptyRange;
        }

        if (i >= h && (i - h) % uDrawEvery == 0 && i - h > 0)
        {
            // Render reads only the store, so queued frames have to become columns first. It then
            // draws on from the column where the last drawing stopped, using only frames before i
            // - h.
            FlushFrames(uFirstFrame);
            const int32_t iResult = Render(image, nch, m_iNextColumn, int64_t(i - h), &m_iNextColumn);
            if (iResult == kStopped)
                return kStopped;
        }
    }
    // The frames left in the queue are written before the last drawing, which has no frame limit
    // and goes on to the right edge.
    FlushFrames(uFirstFrame);
    const int32_t iResult = Render(image, nch, m_iNextColumn, -1, &m_iNextColumn);
    if (iResult == kStopped)
        return kStopped;
    if (!ReportProgress(100.0f, false))
        return kStopped;
    return kDone;
}

// ---- Drawing

void SpectrogramCalculator::PrepareRowTables(bool bInterpolating, int32_t iRows)
{
    // Within a pass the scales and the transform stay as they are.
    const RowTablesKey key{GetRunCount(), GetBinCount(), iRows, bInterpolating};
    if (key == m_rowTablesKey)
        return;
    // The key is stored after the build because BuildRowTables clears it first.
    BuildRowTables(bInterpolating, iRows);
    m_rowTablesKey = key;
}

void SpectrogramCalculator::BuildRowTables(bool bInterpolating, int32_t iRows)
{
    // The preview builds its tables directly, without a key. Clearing it here makes the next
    // PrepareRowTables build anew instead of taking the preview's tables for its own.
    m_rowTablesKey = RowTablesKey{};
    // Bins per hertz. With a transform of 4096 at 48000 Hz, 1000 Hz falls on 85.33, so a row
    // centred there takes bin 85.
    const float fToBin = float(GetTransformSize()) / GetSource()->GetSamplingRate();
    const float fLast = float(GetBinCount() - 1);
    const uint32_t uLast = GetBinCount() - 1;
    m_bInterpolating = bInterpolating;
    m_rowNearest.assign(size_t(std::max(0, iRows)), 0);
    m_rowBinLow.assign(m_rowNearest.size(), 0.0f);
    m_rowBinHigh.assign(m_rowNearest.size(), 0.0f);
    m_rowIndexLow.assign(m_rowNearest.size(), 0);
    m_rowIndexHigh.assign(m_rowNearest.size(), 0);
    const FreqScale& scale = GetFreqScale();
    for (int32_t r = 0; r < iRows; ++r)
    {
        const float fNearest = std::nearbyint(float(scale.PixelToFrequency(r, true)) * fToBin);
        // The negated comparison sends NaN to bin 0 along with zero and negative values, so the
        // conversion to unsigned gets a value in range.
        m_rowNearest[r] = !(fNearest > 0.0f) ? 0 : fNearest >= fLast ? uLast : uint32_t(fNearest);
        // A row covers half a pixel to either side of its centre, so neighbouring rows share an
        // edge and no bin falls between them.
        const float fLow = std::min(fLast, float(scale.PixelToFrequency(r - 0.5, true)) * fToBin);
        const float fHigh = std::min(fLast, float(scale.PixelToFrequency(r + 0.5, true)) * fToBin);
        m_rowBinLow[r] = fLow;
        m_rowBinHigh[r] = fHigh;
        // The whole bins inside a row are those after the low index up to the high one. Edges at
        // 10.3 and 13.8 give indices 10 and 13, hence bins 11, 12 and 13, with the edges
        // themselves interpolated.
        m_rowIndexLow[r] = std::min(uLast, uint32_t(std::floor(std::max(0.0f, fLow))));
        m_rowIndexHigh[r] = std::min(uLast, uint32_t(std::floor(std::max(0.0f, fHigh))));
    }
}

SpectrogramCalculator::ColumnSpan SpectrogramCalculator::SpanOfColumn(int32_t x, int32_t Cb) const
{
    const double dH = GetHop();
    const double dFirst = double(m_buffered.first);
    ColumnSpan span;
    // Edge positions count in frames from the first held one and are limited to the held span, so
    // a column outside it repeats the nearest stored frame.
    span.ta = std::clamp(PixelToSampleF(float(x) - 0.5f) / dH - dFirst, 0.0, double(Cb - 1));
    span.tb = std::clamp(PixelToSampleF(float(x) + 0.5f) / dH - dFirst, 0.0, double(Cb - 1));
    // The left frame always has a successor to interpolate with, which needs Cb of at least 2;
    // Render chooses the bilinear drawing only then. The right frame may be the last one held, so
    // its users test ib + 1 < Cb.
    span.ia = std::min(int32_t(std::floor(span.ta)), Cb - 2);
    span.ib = std::min(int32_t(std::floor(span.tb)), Cb - 1);
    return span;
}

// A pixel shows the peak of the interpolated levels over its rectangle of time and frequency, so
// narrow lines survive when many frames or bins share a pixel. The peak is sought at whole frames
// and bins inside, then along the edges, then at the corners. Only pPixels is written, so workers
// can draw separate parts at once.
void SpectrogramCalculator::DrawInterpolatedRows(const ColumnSpan& span, int32_t Cb, uint32_t c, int32_t rFrom,
                                                 int32_t rTo, uint32_t* pPixels, int64_t iStride, int32_t iHeight) const
{
    const uint32_t uB = GetBinCount();
    const double ta = span.ta;
    const double tb = span.tb;
    const int32_t ia = span.ia;
    const int32_t ib = span.ib;
    const PixelRange lane = GetLanePixels(c);
    const uint8_t* pStore = m_store[c].data();
    const auto cell = [&](int32_t i, uint32_t j) -> int32_t { return pStore[size_t(i) * uB + std::min(j, uB - 1)]; };
    for (int32_t r = rTo - 1; r >= rFrom; --r)
    {
        // Rows count up from the bottom of the lane while image rows count down.
        const int32_t y = lane.last - r;
        if (y < 0 || y >= iHeight)
            continue;
        const float bLo = m_rowBinLow[r];
        const float bHi = m_rowBinHigh[r];
        const uint32_t jLo = m_rowIndexLow[r];
        const uint32_t jHi = m_rowIndexHigh[r];
        int32_t m = 0;
        // The level at a fractional bin within one whole frame: bytes 100 and 140 at a quarter of
        // the way give 110.
        const auto edge = [&](int32_t i, uint32_t j, float b) {
            const int32_t lo = cell(i, j);
            const int32_t hi = cell(i, j + 1); // the bin above, never past the last
            return RoundEven(double(lo) + double(hi - lo) * (double(b) - double(j)));
        };
        // The largest byte of bins jLo + 1 ... jHi (all below B) of frame i.
        const auto rowMax = [&](int32_t i) {
            const uint8_t* pRow = pStore + size_t(i) * uB;
            uint8_t v = 0;
            for (uint32_t j = jLo + 1; j <= jHi; ++j)
                v = std::max(v, pRow[j]);
            return int32_t(v);
        };
        // These are the frames whose centres lie within the column. There are none when a pixel is
        // narrower than a frame, and then the edges and corners decide.
        for (int32_t i = ia + 1; i <= ib; ++i)
        {
            m = std::max(m, rowMax(i));
            // The interpolated value lies between its two bins. The upper one is already in m or
            // is covered by the test of the high edge, so the work pays only if the lower one
            // exceeds m.
            if (cell(i, jLo) > m)
                m = std::max(m, edge(i, jLo, bLo));
            if (jHi + 1 < uB && cell(i, jHi + 1) > m)
                m = std::max(m, edge(i, jHi, bHi));
        }
        const auto bandMax = rowMax;
        {
            // The column's left edge falls between two frames, and their peaks are interpolated
            // rather than each bin: 40 and 80 at a quarter of the way give 50.
            const int32_t p = bandMax(ia);
            const int32_t qv = bandMax(ia + 1);
            m = std::max(m, RoundEven(p + (qv - p) * (ta - ia)));
        }
        if (ib + 1 < Cb)
        {
            const int32_t p = bandMax(ib);
            const int32_t qv = bandMax(ib + 1);
            m = std::max(m, RoundEven(p + (qv - p) * (tb - ib)));
        }
        // Bilinear weights of the four surrounding cells, which add up to 1. The frame i + 1 must
        // be held, which the callers below see to.
        const auto corner = [&](int32_t i, double t, uint32_t j, float b) {
            const double wt = t - i;
            const double wb = double(b) - double(j);
            const double v = (1 - wt) * (1 - wb) * cell(i, j) + (1 - wt) * wb * cell(i, j + 1) +
                             wt * (1 - wb) * cell(i + 1, j) + wt * wb * cell(i + 1, j + 1);
            return RoundEven(v);
        };
        // A corner is worked out only if the cell diagonally outside the pixel there is louder
        // than the peak so far.
        if (cell(ia, jLo) > m)
            m = std::max(m, corner(ia, ta, jLo, bLo));
        if (ib + 1 < Cb && jHi + 1 < uB)
        {
            if (cell(ib + 1, jLo) > m)
                m = std::max(m, corner(ib, tb, jLo, bLo));
            if (cell(ia, jHi + 1) > m)
                m = std::max(m, corner(ia, ta, jHi, bHi));
            if (cell(ib + 1, jHi + 1) > m)
                m = std::max(m, corner(ib, tb, jHi, bHi));
        }
        pPixels[y * iStride] = m_colorTable[std::clamp(m, 0, int32_t(kTableSize) - 1)];
    }
}

// Draws columns from x0 on out of the store. With iLastFrame >= 0 it stops at the first column
// that needs that frame or a later one, and pNextColumn receives where to resume. It returns
// kFailed if no frame is visible and kStopped if there is nothing to draw from or a report asks to
// stop.
int32_t SpectrogramCalculator::Render(ImageData& image, uint32_t nch, int32_t x0, int64_t iLastFrame,
                                      int32_t* pNextColumn)
{
    if (m_bOverBudget)
        return kStopped;
    if (IsEmpty(GetVisibleFrames()))
        return kFailed;
    if (m_store.empty() || m_store[0].empty() || IsEmpty(m_buffered))
        return kStopped;
    const uint32_t uB = GetBinCount();
    const double dH = GetHop();
    const double dFirst = double(m_buffered.first);
    // The window may describe more frames than the array really has, so the smaller count bounds
    // every index below.
    const auto uHeld = uint32_t(std::min<uint64_t>(m_buffered.last - m_buffered.first + 1, m_store[0].size() / uB));
    const int32_t Cb = int32_t(uHeld);
    if (Cb < 1)
        return kStopped;
    const PixelRange lane0 = GetLanePixels(0);
    const int32_t iRows = lane0.IsEmpty() ? 0 : lane0.last - lane0.first + 1;
    // Bilinear drawing needs two frames to interpolate between. The call also leaves
    // m_bInterpolating set to match, which picks the branch below.
    PrepareRowTables(m_current.bBilinear && Cb > 1, iRows);
    nch = std::min<uint32_t>(nch, uint32_t(m_store.size()));

    // The bilinear drawing scans every bin of every frame under a column. With a worker
    // team (the multi-level analyses) the columns that are due are drawn by the team, rows
    // spread over it, into columns of their own first; each is then put into the image and
    // reported in order, as when drawn one by one.
    if (m_bInterpolating && m_pTeam && IsMultiLevel() && image.height > 0)
        return RenderInterpolatedByTeam(image, nch, x0, iLastFrame, pNextColumn, Cb, iRows);

    int32_t x = std::max(0, x0);
    for (; x < image.width; ++x)
    {
        if (m_bInterpolating)
        {
            const ColumnSpan span = SpanOfColumn(x, Cb);
            // The right edge also reads frame ib + 1, so the column is drawn only if that one is
            // finished too.
            if (iLastFrame >= 0 && int64_t(span.ib) + int64_t(m_buffered.first) + 1 >= iLastFrame)
                break;
            for (uint32_t c = 0; c < nch; ++c)
                DrawInterpolatedRows(span, Cb, c, 0, iRows, image.Row(0) + x, image.stride, image.height);
        }
        else
        {
            const double t = std::clamp(PixelToSampleF(float(x)) / dH - dFirst, 0.0, double(Cb - 1));
            // Without interpolation a column shows the frame nearest to its centre, and each row
            // the bin nearest to its own.
            const int32_t i = RoundEven(t);
            if (iLastFrame >= 0 && int64_t(i) + int64_t(m_buffered.first) >= iLastFrame)
                break;
            for (uint32_t c = 0; c < nch; ++c)
            {
                const PixelRange lane = GetLanePixels(c);
                const uint8_t* pColumn = m_store[c].data() + size_t(i) * uB;
                for (int32_t r = 0; r < iRows; ++r)
                {
                    const int32_t y = lane.last - r;
                    if (y >= 0 && y < image.height)
                        image.Row(y)[x] = m_colorTable[pColumn[m_rowNearest[r]]];
                }
            }
        }
        if (!ReportRenderProgress(float(x + 1) * 100.0f / float(image.width), x + 1, false))
        {
            // Column x is already in the image, so a resumed drawing begins with the next one.
            if (pNextColumn != nullptr)
                *pNextColumn = x + 1;
            return kStopped;
        }
    }
    return FinishRender(image, x, iLastFrame, pNextColumn);
}

int32_t SpectrogramCalculator::FinishRender(const ImageData& image, int32_t x, int64_t iLastFrame, int32_t* pNextColumn)
{
    if (pNextColumn != nullptr)
        *pNextColumn = x;
    // A drawing that stops at a frame not yet analysed reports the columns drawn so far (x):
    // reporting fewer than before would start the shown image over from column 0 and copy
    // every column again under the image lock, which a painter waits for.
    const bool bGoOn = iLastFrame < 0
                           ? ReportRenderProgress(100.0f, image.width, false)
                           : ReportRenderProgress(float(x) * 100.0f / float(std::max(1, image.width)), x, false);
    return bGoOn ? kDone : kStopped;
}

// Draws groups of columns into m_renderColumns on the team, then copies them into the image on the
// calling thread. Columns are thus reported from left to right whichever worker finished first.
int32_t SpectrogramCalculator::RenderInterpolatedByTeam(ImageData& image, uint32_t nch, int32_t x0, int64_t iLastFrame,
                                                        int32_t* pNextColumn, int32_t Cb, int32_t iRows)
{
    // Columns are drawn a group at a time, so that a stop leaves few drawn in vain.
    constexpr int32_t kGroup = 16;
    constexpr int32_t kRowsPerItem = 16;
    const int32_t iHeight = image.height;
    // Rows are split between items only when no two lanes share an image row; else an item
    // draws a whole column, lane after lane, as the drawing one by one does.
    bool bLanesApart = true;
    for (uint32_t c = 1; c < nch; ++c)
    {
        const PixelRange a = GetLanePixels(c - 1);
        const PixelRange b = GetLanePixels(c);
        bLanesApart = bLanesApart && (a.IsEmpty() || b.IsEmpty() || a.last < b.first || b.last < a.first);
    }
    // The parts are rounded up: 100 rows make seven items, the last with 4 rows.
    const uint32_t uRowParts = bLanesApart ? uint32_t((iRows + kRowsPerItem - 1) / kRowsPerItem) : 1;
    const uint32_t uLaneItems = bLanesApart ? nch : 1;
    int32_t x = std::max(0, x0);
    std::vector<ColumnSpan> spans;
    while (x < image.width)
    {
        spans.clear();
        for (int32_t k = x; k < image.width && k < x + kGroup; ++k)
        {
            const ColumnSpan span = SpanOfColumn(k, Cb);
            // The limit is the same as in the drawing one by one, so both stop at the same column.
            if (iLastFrame >= 0 && int64_t(span.ib) + int64_t(m_buffered.first) + 1 >= iLastFrame)
                break;
            spans.push_back(span);
        }
        const auto nColumns = int32_t(spans.size());
        if (nColumns == 0)
            break;
        // Each column of the group starts as the image's, so rows the drawing leaves keep it.
        m_renderColumns.resize(size_t(nColumns) * size_t(iHeight));
        for (int32_t k = 0; k < nColumns; ++k)
            for (int32_t y = 0; y < iHeight; ++y)
                m_renderColumns[size_t(k) * iHeight + y] = image.Row(y)[x + k];
        // Each item writes pixels no other item touches, so the workers need no lock.
        const uint32_t uItems = uint32_t(nColumns) * uLaneItems * uRowParts;
        m_pTeam->Run(uItems, [&](uint32_t uItem, uint32_t) {
            // The item number runs through row parts first, then lanes, then columns. With 7 parts
            // and 2 lanes, item 100 is part 2 of lane 0 in column 7, that is rows 32 to 47.
            const uint32_t uPart = uItem % uRowParts;
            const uint32_t uLane = (uItem / uRowParts) % uLaneItems;
            const uint32_t k = uItem / (uRowParts * uLaneItems);
            uint32_t* pPixels = m_renderColumns.data() + size_t(k) * iHeight;
            if (!bLanesApart)
            {
                for (uint32_t c = 0; c < nch; ++c)
                    DrawInterpolatedRows(spans[k], Cb, c, 0, iRows, pPixels, 1, iHeight);
                return;
            }
            const auto rFrom = int32_t(uPart) * kRowsPerItem;
            const int32_t rTo = std::min(iRows, rFrom + kRowsPerItem);
            DrawInterpolatedRows(spans[k], Cb, uLane, rFrom, rTo, pPixels, 1, iHeight);
        });
        for (int32_t k = 0; k < nColumns; ++k, ++x)
        {
            for (int32_t y = 0; y < iHeight; ++y)
                image.Row(y)[x] = m_renderColumns[size_t(k) * iHeight + y];
            if (!ReportRenderProgress(float(x + 1) * 100.0f / float(image.width), x + 1, false))
            {
                if (pNextColumn != nullptr)
                    *pNextColumn = x + 1;
                return kStopped;
            }
        }
        // A short group means that the frame limit or the right edge was reached, so there is
        // nothing more to draw.
        if (nColumns < kGroup)
            break;
    }
    return FinishRender(image, x, iLastFrame, pNextColumn);
}

// Draws without the store: each pixel column gets one transform of N samples centred on it, so the
// cost follows the width of the image and not the length of the audio.
int32_t SpectrogramCalculator::RenderPreview(ImageData& image, uint32_t nch)
{
    if (IsEmpty(GetVisibleSamples()))
        return kDone;
    AudioDisplaySource* pSource = GetSource();
    const uint32_t uN = GetFFTLength();
    const uint32_t uB = GetBinCount();
    const uint64_t uTotal = GetTotalSamples();
    const PixelRange lane0 = GetLanePixels(0);
    const int32_t iRows = lane0.IsEmpty() ? 0 : lane0.last - lane0.first + 1;
    BuildRowTables(m_current.bBilinear, iRows);
    if (!ReportProgress(100.0f, true) || !ReportRenderProgress(100.0f, image.width, true))
        return kStopped;
    // The stored frames are given up: the preview analyses per pixel column.
    EmptyStore();
    m_computed = kEmptyRange;
    m_uAnalysedFrames += 0;
    std::vector<std::vector<double>> buffers(nch, std::vector<double>(uN, 0.0));
    std::vector<double*> pointers(nch);
    for (uint32_t c = 0; c < nch; ++c)
        pointers[c] = buffers[c].data();
    std::vector<uint8_t> column(uB, 0);
    // The loop below writes only the first N values, so the rest of the input stays zero for every
    // column and serves as the zero padding.
    m_input.assign(GetTransformSize(), 0.0);
    m_output.assign(2 * size_t(uB), 0.0);
    m_power.assign(uB, 0.0f);
    const double* pWindow = m_windows.size() > 2 ? m_windows[2].data() : nullptr;
    for (int32_t x = 0; x < image.width; ++x)
    {
        const int64_t iCentre = int64_t(PixelToSample(x));
        int64_t iFrom = iCentre - int64_t(uN / 2);
        uint32_t uSkip = 0;
        if (iFrom < 0)
        {
            // As in the frame loop, positions before sample 0 are skipped and keep the zeros
            // filled in below.
            uSkip = uint32_t(std::min<int64_t>(-iFrom, uN));
            iFrom = 0;
        }
        for (std::vector<double>& b : buffers)
            std::fill(b.begin(), b.end(), 0.0);
        if (uint64_t(iFrom) < uTotal && uSkip < uN)
        {
            const auto uCount = uint32_t(std::min<uint64_t>(uN - uSkip, uTotal - uint64_t(iFrom)));
            std::vector<double*> reads(nch);
            for (uint32_t c = 0; c < nch; ++c)
                reads[c] = pointers[c] + uSkip;
            pSource->Seek(Travik::SampleIndex(iFrom));
            if (!pSource->ReadDouble(uCount, reads.data()))
                return kFailed;
        }
        const LevelMap map = MapForWindow(uN);
        for (uint32_t c = 0; c < nch && pWindow != nullptr; ++c)
        {
            for (uint32_t j = 0; j < uN; ++j)
                m_input[j] = pWindow[j] * pointers[c][j];
            if (!Transform())
                break;
            for (uint32_t b = 0; b < uB; ++b)
                column[b] = map.Index(m_power[b]);
            const PixelRange lane = GetLanePixels(c);
            for (int32_t r = 0; r < iRows; ++r)
            {
                // There is only one spectrum per column, so the peak is taken along frequency
                // alone: the whole bins of the row and its two interpolated edges.
                int32_t m = 0;
                if (m_bInterpolating)
                {
                    const uint32_t jLo = m_rowIndexLow[r];
                    const uint32_t jHi = m_rowIndexHigh[r];
                    for (uint32_t j = jLo + 1; j <= jHi; ++j)
                        m = std::max<int32_t>(m, column[j]);
                    const auto edge = [&](uint32_t j, float b) {
                        const int32_t lo = column[j];
                        // At the last bin the upper neighbour is the bin itself, which makes the
                        // interpolation return its own level.
                        const int32_t hi = column[std::min(j + 1, uB - 1)];
                        return RoundEven(double(lo) + double(hi - lo) * (double(b) - double(j)));
                    };
                    m = std::max(m, edge(jLo, m_rowBinLow[r]));
                    m = std::max(m, edge(jHi, m_rowBinHigh[r]));
                }
                else
                    m = column[m_rowNearest[r]];
                const int32_t y = lane.last - r;
                if (y >= 0 && y < image.height)
                    image.Row(y)[x] = m_colorTable[std::clamp(m, 0, int32_t(kTableSize) - 1)];
            }
        }
        const float fPercent = float(x + 1) * 100.0f / float(image.width);
        if (!ReportProgress(fPercent, false) || !ReportRenderProgress(fPercent, x + 1, false))
            return kStopped;
    }
    return ReportRenderProgress(100.0f, image.width, false) ? kDone : kStopped;
}
} // namespace UI
