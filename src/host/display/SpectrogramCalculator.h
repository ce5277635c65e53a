#pragma once

#include "Util/String.h"
#include "Util/Team.h"
#include "dsp/DataTailT.h"
#include "dsp/FFTImpl.h"
#include "dsp/SpectralFrameState.h"
#include "dsp/Transience.h"
#include "host/display/AudioCalculator.h"
#include "host/display/SpectrogramSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace UI
{

// The calculator of the spectrogram display: time across, frequency up (one lane per
// channel, laid out by the frequency scale), level as colour.
//
// Analysed frames stay in a column store as bytes, each an index into a colour table of 255
// entries, so redrawing, colour changes and scrolling within the stored span need no new
// analysis; only dirty or newly exposed frames are analysed. Frame i is centred on sample
// i * H. Three analyses: 0 regular STFT (optionally reassigned), 1 multi-resolution (four
// window lengths, each band from one of them, with cross-fades), 2 adaptively sparse (per
// Bark band a soft choice of the window length that concentrates the energy best). Below
// ten visible seconds the FFT size, zero padding and overlap may be chosen from the pixel
// resolution (automatic resolution); above a threshold of seconds a preview draws one
// transform per pixel column. A memory budget bounds the transform set-up and the store.
//
// Threads: the updater's, one pass at a time (see AudioCalculator). Running out of memory
// is reported through the out-of-memory notice, which only posts (it must not block).
// The multi-level analyses spread their frames over a team of worker threads of their own
// (one per processor): frames are queued by the pass and analysed a batch at a time, each
// frame's transforms on one worker with its own transform state and scratch, so a column
// comes out the same whichever worker computed it and however the frames were batched.
class SpectrogramCalculator : public AudioCalculator
{
public:
    static constexpr uint32_t kTableSize = 255;
    static constexpr uint32_t kLevels = 4;
    // The most frames the multi-level analyses queue before analysing them together.
    static constexpr uint32_t kQueueFrames = 256;

    // Called on the pass's thread when the column store cannot be allocated; it posts the
    // caption and text to the user-interface thread and returns at once. Called once per
    // failing episode (again only after a store was allocated successfully since).
    using OutOfMemoryNotice = std::function<void(const String& strCaption, const String& strText)>;
    static const char* const kOutOfMemoryCaption;
    static const char* const kOutOfMemoryText;

    SpectrogramCalculator(AudioDisplaySource* pSource, const SpectrogramSettings& settings);
    ~SpectrogramCalculator() override;

    void SetOutOfMemoryNotice(OutOfMemoryNotice fnNotice) { m_fnOutOfMemory = std::move(fnNotice); }

    // Records that are not whole or not valid are ignored (both flags stay clear).
    void ApplySettings(const std::vector<uint8_t>& settings, bool& bRecalculate, bool& bRerender) override;

    // ---- Queries on the current settings
    const SpectrogramSettings& GetCurrentSettings() const { return m_current; }
    const SpectrogramSettings& GetPendingSettings() const { return m_pending; }
    bool IsWithinBudget() const;
    bool IsOverBudget() const { return m_bOverBudget; }
    bool UsesAutoResolution();
    bool IsPreview();
    uint32_t GetFFTLength() const { return 1u << (5 + m_current.iFFTSize); }
    uint32_t GetZeroPadding() const { return 1u << m_current.iZeroPadding; }
    uint32_t GetOverlap() const { return 1u << m_current.iOverlap; }
    uint32_t GetLongestWindow() const { return m_current.iType == 0 ? GetFFTLength() : 4 * GetFFTLength(); }
    uint32_t GetTransformSize() const { return GetLongestWindow() * GetZeroPadding(); }
    uint32_t GetBinCount() const { return GetTransformSize() / 2 + 1; }
    uint32_t GetHop() const;
    uint32_t GetFrameCount() const;
    Travik::SampleRange GetVisibleFrames() const;
    Travik::SampleRange GetDirtyFrames() const;
    double PixelToFrameF(float fPixel) const { return PixelToSampleF(fPixel) / double(GetHop()); }
    int32_t FrameToPixel(uint32_t uFrame) const { return SampleToPixel(Travik::SampleIndex(uFrame) * GetHop()); }

    // ---- The store and the tables, for tests and the display
    Travik::SampleRange GetComputedFrames() const { return m_computed; }
    Travik::SampleRange GetBufferedFrames() const { return m_buffered; }
    const std::array<uint32_t, kTableSize>& GetColorTable() const { return m_colorTable; }
    const std::vector<std::vector<uint8_t>>& GetColumnStore() const { return m_store; }
    const std::vector<std::vector<double>>& GetWindows() const { return m_windows; }
    const std::vector<DSP::SpectralFrameState>& GetFrameStates() const { return m_frameStates; }
    // Frames analysed since construction (every call of an analysis counts one).
    uint64_t GetAnalysedFrames() const { return m_uAnalysedFrames; }

    // ---- Building blocks
    void CreateWindows();
    void CreateFFTs();
    void initColorMap();
    // The mapping of a power to the colour table's index: ln P times a scale plus an offset
    // that carries the table's range and the power's gain in dB, in single precision.
    struct LevelMap
    {
        float fScale;
        float fOffset;
        // v before clamping and rounding (P > 0).
        float Level(double dPower) const { return float(std::log(dPower)) * fScale + fOffset; }
        // The stored byte: v rounded (ties to even) and limited to the table; 0 for P <= 0.
        uint8_t Index(double dPower) const
        {
            if (!(dPower > 0.0))
                return 0;
            const float v = Level(dPower);
            if (!(v >= 0.0f))
                return 0;
            return uint8_t(std::nearbyint(std::min(float(kTableSize - 1), v)));
        }
    };
    // A power measured with a window of n samples: gain 20 log10(2 / n).
    LevelMap MapForWindow(uint32_t uWindow) const;
    // A level spectrum of the multi-level analyses (already times 2 / n_L): gain 10 log10(2 / n_L).
    LevelMap MapForLevel(uint32_t uLevel) const;
    // The colour-table index of a power measured with a window of n samples.
    uint8_t PowerToIndex(double dPower, uint32_t uWindow) const;
    // v of the power before clamping and rounding.
    float PowerToLevel(double dPower, uint32_t uWindow) const;
    // Bin of a frequency in the current transform, at most B - 1.
    uint32_t FrequencyToBin(float fHz) const;
    static uint32_t PackRGB(float r, float g, float b);
    // A raised-cosine smoothing of n >= 2 bins over 2k + 1 bins.
    static void SmoothSpectrum(const float* pSource, float* pDestination, uint32_t n, uint32_t k);

    // Analyses one frame (per channel W samples in the frame buffer) into the store column
    // of frame i (or i - delay for the delayed analyses), when that column is not before
    // uFirstColumn. Public for the tests that feed frames directly.
    void AnalyzeFrame(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame, uint32_t uFirstFrame);
    // Prepares the analysis state for a run of frames of nch channels (as a pass does).
    void PrepareAnalysis(uint32_t nch, uint32_t uSourceChannels);
    // Output delay of the current analysis in frames.
    uint32_t GetLatency() const;

protected:
    int32_t Calculate(ImageData& image) override;
    int32_t CalculateDirtyRange(ImageData& image) override;
    // Sizes every store array to the given bytes; throws std::bad_alloc when it cannot.
    virtual void ResizeStore(size_t uArrays, size_t uBytes);

private:
    int32_t CalculateColumns(ImageData& image, uint32_t uSourceChannels, uint32_t nch, uint32_t uFrames,
                             uint64_t uTotal, uint32_t f0, uint32_t f1);
    int32_t Render(ImageData& image, uint32_t nch, int32_t x0, int64_t iLastFrame, int32_t* pNextColumn);
    int32_t RenderPreview(ImageData& image, uint32_t nch);
    void BuildRowTables(bool bInterpolating, int32_t iRows);
    // BuildRowTables unless the tables were built for the same rows in this pass.
    void PrepareRowTables(bool bInterpolating, int32_t iRows);
    // The frames under pixel column x of the bilinear drawing: fractional frames of its left
    // and right edges (ta, tb, within the Cb held frames) and the frames they start in.
    struct ColumnSpan
    {
        double ta = 0.0;
        double tb = 0.0;
        int32_t ia = 0;
        int32_t ib = 0;
    };
    ColumnSpan SpanOfColumn(int32_t x, int32_t Cb) const;
    // Draws rows [rFrom, rTo) of lane c of one column, bilinear, from the store: the pixel of
    // image row y goes to pPixels[y * iStride].
    void DrawInterpolatedRows(const ColumnSpan& span, int32_t Cb, uint32_t c, int32_t rFrom, int32_t rTo,
                              uint32_t* pPixels, int64_t iStride, int32_t iHeight) const;
    int32_t RenderInterpolatedByTeam(ImageData& image, uint32_t nch, int32_t x0, int64_t iLastFrame,
                                     int32_t* pNextColumn, int32_t Cb, int32_t iRows);
    // The last report of a drawing that reached column x, and the next column to draw.
    int32_t FinishRender(const ImageData& image, int32_t x, int64_t iLastFrame, int32_t* pNextColumn);
    bool RunAutoResolution();
    void Rebuild(bool bTransform, bool bWindows);
    void ClearImage(ImageData& image);
    void EmptyStore();
    // Maps the pages wholly inside [p, p + uBytes) of an allocation not yet written, a few MB
    // per item of the worker team (made here if there is none yet).
    void MapPagesOnTeam(uint8_t* p, size_t uBytes);
    uint32_t WindowLength(uint32_t uLevel) const;
    uint8_t* StoreColumn(uint32_t c, uint32_t uFrame);

    void AnalyzeStft(double* const* ppFrame, uint32_t nch, uint32_t uFrame, uint32_t uFirstFrame);
    void AnalyzeStftReassigned(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame, uint32_t uFirstFrame);
    // The scratch of one worker of the multi-level analyses.
    struct LevelScratch
    {
        std::unique_ptr<IPP::FFTImpl<IPP::FFTState_Double, double>> pTransform; // this worker's state
        std::vector<double> input; // F, zero beyond W; or 4 F, one per level, zero outside its window
        bool bInputPerLevel = false;
        std::vector<double> output;      // 2B
        std::vector<float> power;        // B
        std::vector<float> levelPower;   // 4 rows of B
        std::vector<float> binWeights;   // per bin its 4 levels
        std::vector<float> bandWeights4; // per band 4 levels
    };
    // A frame queued for the multi-level analyses: its counter in the pass and its index.
    struct QueuedFrame
    {
        uint32_t n;
        uint32_t uFrame;
    };
    bool IsMultiLevel() const { return m_current.iType == 1 || m_current.iType == 2; }
    void PrepareLevelWorkers(uint32_t nch);
    // Queues one frame of the multi-level analyses (feeding the reassignment states at once);
    // a full queue is analysed before this returns.
    void QueueFrame(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame, uint32_t uFirstFrame);
    // The length of a channel's run of queued samples, and where slot uSlot's frame of channel c
    // starts in it.
    size_t QueuedRunLength() const;
    double* QueuedFrameSamples(uint32_t uSlot, uint32_t c);
    // Analyses the queued frames into their columns and empties the queue.
    void FlushFrames(uint32_t uFirstFrame);
    void FlushMultiResolution(uint32_t uFirstFrame);
    void FlushAdaptivelySparse(uint32_t uFirstFrame);
    // The store column that queue item (frame * channels + channel) writes when its output,
    // uDelay frames back, is due and held; else null.
    uint8_t* DueColumn(uint32_t uItem, uint32_t uDelay, uint32_t uFirstFrame)
    {
        const QueuedFrame& frame = m_queued[uItem / m_uQueueChannels];
        const bool bDue = frame.n >= uDelay && frame.uFrame >= uDelay && frame.uFrame - uDelay >= uFirstFrame;
        return bDue ? StoreColumn(uItem % m_uQueueChannels, frame.uFrame - uDelay) : nullptr;
    }
    // Power spectrum of level L of channel c's frame (times 2 / n_L), or the reassigned one.
    void LevelSpectrum(const double* pFrame, uint32_t c, uint32_t uLevel, LevelScratch& scratch, float* pOut);
    // pOut[b] = float(re^2 + im^2) * fScale of n interleaved bins.
    static void PowersOfBins(const double* pBins, float fScale, float* pOut, uint32_t n);
    // The weights of band b of channel c for every queued frame in order (frame k's four levels
    // at pWeights[4 k ...]), from the (A, Q) sums of each frame; the band's running sums move on
    // by the queued frames.
    void BandWeights(uint32_t c, uint32_t b, float* pWeights);
    void FeedFrameStates(double* const* ppFrame, uint32_t nch, uint32_t n);
    // Power spectrum of the transform of the input buffer into m_power (B values).
    bool Transform();
    LevelMap MapForGain(float fGainDb) const;

    SpectrogramSettings m_current;
    SpectrogramSettings m_pending;
    std::array<uint32_t, kTableSize> m_colorTable{};
    float m_fTableLow = -120.0f;
    float m_fTableHigh = 0.0f;
    Travik::SampleRange m_computed;
    Travik::SampleRange m_buffered;
    std::vector<std::vector<uint8_t>> m_store;
    std::vector<std::vector<double>> m_windows;
    std::shared_ptr<IPP::FFTImpl<IPP::FFTState_Double, double>> m_pTransform;
    std::vector<DSP::SpectralFrameState> m_frameStates;
    std::unique_ptr<DSP::Transience> m_pTransience;
    // Adaptively sparse history: [channel * levels + level][slot * B + bin]. Frame n of the
    // pass sits in slot n mod (span + queue capacity): the span of R = 4 ov + 1 frames whose
    // sums weigh a band, and room for the queued frames on top of it.
    std::vector<std::vector<float>> m_history;
    uint32_t m_uHistoryDelay = 0;     // V = 2 ov
    uint32_t m_uHistorySize = 0;      // R
    uint32_t m_uHistorySlots = 0;     // R + queue capacity
    std::vector<double> m_sumRoots;   // SA: (channel * 4 + level) rows of one value per band
    std::vector<double> m_sumSquares; // SQ, the same shape
    // Per channel, level and history slot the (A, Q) sums of every band of that slot.
    std::vector<double> m_bandSums;
    // The transience's projection of bands onto bins, flat: per bin its first band, count of
    // weights (at most 4) and 4 weight places.
    std::vector<uint32_t> m_projectFirst;
    std::vector<uint32_t> m_projectCount;
    std::vector<float> m_projectWeights;
    // Band weights of the queued frames: per band and channel a row of the queue's capacity of
    // frames, each frame's four levels side by side.
    std::vector<float> m_queuedBandWeights;
    // The multi-level analyses' queue, workers and their scratch.
    std::vector<QueuedFrame> m_queued;
    // The queued frames' samples, per channel a run of (capacity - 1) * stride + W samples in
    // which slot k's frame starts at k * stride: consecutive frames overlap, so each adds only
    // its newest hop.
    std::vector<double> m_queuedSamples;
    uint32_t m_uQueueStride = 0;
    uint32_t m_uQueueCapacity = 1;
    uint32_t m_uQueueChannels = 0;
    Util::Team* m_pTeam = nullptr;
    std::vector<LevelScratch> m_scratch;
    // Reassigned output rows: [channel * levels + level] of B values.
    std::vector<std::vector<float>> m_reassigned;
    uint32_t m_uReach = 0;
    // Row tables of the drawing.
    std::vector<float> m_rowBinLow, m_rowBinHigh;
    std::vector<uint32_t> m_rowIndexLow, m_rowIndexHigh;
    std::vector<uint32_t> m_rowNearest;
    bool m_bInterpolating = false;
    struct RowTablesKey
    {
        uint32_t uRun = 0;
        uint32_t uBins = 0;
        int32_t iRows = -1;
        bool bInterpolating = false;
        bool operator==(const RowTablesKey&) const = default;
    };
    RowTablesKey m_rowTablesKey; // what the row tables were built for
    // Columns drawn by the team before they go into the image: one column of image rows each.
    std::vector<uint32_t> m_renderColumns;
    // Scratch of the transforms.
    std::vector<double> m_input;
    std::vector<double> m_output;
    std::vector<float> m_power;
    bool m_bOverBudget = false;
    int32_t m_iNextColumn = 0;
    uint64_t m_uAnalysedFrames = 0;
    bool m_bOutOfMemoryReported = false;
    OutOfMemoryNotice m_fnOutOfMemory;
};
} // namespace UI
