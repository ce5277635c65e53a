#pragma once

#include "Util/String.h"
#include "dsp/DataTailT.h"
#include "dsp/FFTImpl.h"
#include "dsp/SpectralFrameState.h"
#include "dsp/Transience.h"
#include "host/display/AudioCalculator.h"
#include "host/display/SpectrogramSettings.h"

#include <array>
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
class SpectrogramCalculator : public AudioCalculator
{
public:
    static constexpr uint32_t kTableSize = 255;
    static constexpr uint32_t kLevels = 4;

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
    void DrawColumnFromStore(ImageData& image, uint32_t nch, int32_t x, int32_t iRows);
    bool RunAutoResolution();
    void Rebuild(bool bTransform, bool bWindows);
    void ClearImage(ImageData& image);
    void EmptyStore();
    uint32_t WindowLength(uint32_t uLevel) const;
    uint8_t* StoreColumn(uint32_t c, uint32_t uFrame);

    void AnalyzeStft(double* const* ppFrame, uint32_t nch, uint32_t uFrame, uint32_t uFirstFrame);
    void AnalyzeStftReassigned(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame, uint32_t uFirstFrame);
    void AnalyzeMultiResolution(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame,
                                uint32_t uFirstFrame);
    void AnalyzeAdaptivelySparse(double* const* ppFrame, uint32_t nch, uint32_t n, uint32_t uFrame,
                                 uint32_t uFirstFrame);
    // Power spectrum of level L of channel c (times 2 / n_L), or the reassigned one.
    void LevelSpectrum(double* const* ppFrame, uint32_t c, uint32_t uLevel, uint32_t n, float* pOut);
    void FeedFrameStates(double* const* ppFrame, uint32_t nch, uint32_t n);
    // Power spectrum of the transform of the input buffer into m_power (B values).
    bool Transform();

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
    // Adaptively sparse history: [channel * levels + level][slot * B + bin].
    std::vector<std::vector<float>> m_history;
    uint32_t m_uHistorySlot = 0;
    uint32_t m_uHistoryDelay = 0;
    uint32_t m_uHistorySize = 0;
    std::vector<double> m_sumRoots;   // SA: (channel * 4 + level) rows of one value per band
    std::vector<double> m_sumSquares; // SQ, the same shape
    // Per channel, level and history slot the (A, Q) sums of every band of that slot.
    std::vector<double> m_bandSums;
    std::vector<float> m_bandWeights; // 4 rows of one value per band
    std::vector<float> m_binWeights;  // 4 rows of B values
    // Reassigned output rows: [channel * levels + level] of B values.
    std::vector<std::vector<float>> m_reassigned;
    uint32_t m_uReach = 0;
    // Row tables of the drawing.
    std::vector<float> m_rowBinLow, m_rowBinHigh;
    std::vector<uint32_t> m_rowIndexLow, m_rowIndexHigh;
    std::vector<uint32_t> m_rowNearest;
    bool m_bInterpolating = false;
    // Scratch of the transforms.
    std::vector<double> m_input;
    std::vector<double> m_output;
    std::vector<float> m_power;
    std::vector<std::vector<float>> m_levelPower; // per level B values
    struct LevelCache
    {
        uint32_t uWindow = 0;
        float fLow = 0.0f;
        float fHigh = 0.0f;
        float fScale = 0.0f;
        float fOffset = 0.0f;
    };
    mutable LevelCache m_levelCache; // of PowerToLevel; the pass's thread only
    bool m_bOverBudget = false;
    int32_t m_iNextColumn = 0;
    uint64_t m_uAnalysedFrames = 0;
    bool m_bOutOfMemoryReported = false;
    OutOfMemoryNotice m_fnOutOfMemory;
};
} // namespace UI
