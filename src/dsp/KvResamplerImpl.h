#pragma once

#include "dsp/DataTailT.h"
#include "dsp/FFTImpl.h"
#include "dsp/ResamplerEngine.h"
#include "dsp/ResamplerKernelTable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace KvResampler
{
// Rational-ratio polyphase sample-rate converter. Both rates are reduced by their greatest
// common divisor to an upsampling factor L and a downsampling factor M; a low-pass prototype
// designed at L times the input rate is split into L phases of T taps, and every output
// sample is one dot product (in double) of one phase with the newest T inputs, for all
// channels of a call in one pass (vectorised; the same results on every processor). With
// every phase stored, the outputs are computed eight at a time, one per vector lane, from
// the phases transposed by groups (LaneTable). Equal rates pass the input through unchanged.
//
// With a fixed input and a long filter (length 16 or more) the converter works in two
// stages instead: the input is upsampled by 2 with the long filter, and a short polyphase
// converter of the same kind does the rest. Both stages are linear, so each output is one
// dot product of the input with the inner phase's taps convolved with the long filter's
// taps of matching parity: the stages are folded at setup into one table over the inner
// converter's cycle (twice that when the cycle advances by an odd count of upsampled
// frames) and run like the single-stage path, with the same output counts. Where the inner
// converter's table is reduced, the stages run apart: the upsampler applies the long filter
// by FFT convolution (overlap-save of the input with the filter's even and odd taps, which
// gives the filtered zero-stuffed signal's even and odd samples from one forward transform;
// two channels share complex transforms as real and imaginary parts; a block with few new
// frames takes dot products instead), writing where the inner converter reads.
//
// After a reset the history is silence, so the first output frame is the first input frame
// delayed by the filter; the converter never flushes by itself (feed zeros and drop
// GetLatency frames to align). With a fixed output and L > M the last output of some calls
// would need the next call's first input sample; that one sample is taken as silence (it
// meets the outermost coefficient of the applied filter).
//
// The constructor, Reinit and Setup allocate and design; processing allocates nothing.
class KvResamplerImpl : public ResamplerEngine
{
public:
    // Rates non-zero (a zero rate gives a pass-through); block size G >= 1.
    KvResamplerImpl(void* pOpaque, uint32_t uInputRate, uint32_t uOutputRate, uint32_t uChannels, bool bFixedInput,
                    uint32_t uBlockSize, const ResamplerParams& params);
    ~KvResamplerImpl() override;
    KvResamplerImpl(const KvResamplerImpl&) = delete;
    KvResamplerImpl& operator=(const KvResamplerImpl&) = delete;

    void Reinit(uint32_t uInputRate, uint32_t uOutputRate, uint32_t uChannels, bool bFixedInput, uint32_t uBlockSize);

    void Setup(const ResamplerParams& params) override;
    bool IsPhaseTableReduced() const override { return m_bPhaseTableReduced; }
    void Reset() override;
    uint32_t GetLatency() const override;
    uint32_t GetMaxVariableFrames() const override;
    uint32_t GetVariableFrames(uint32_t uAhead) const override;
    void ProcessFloat(const float* const* ppIn, float* const* ppOut) override;
    void ProcessDouble(const double* const* ppIn, double* const* ppOut) override;

    // The prototype as designed (on the FFT path the convolver's filter) into pDst; false,
    // writing nothing, when uCapacity is too small.
    bool GetFilter(double* pDst, uint32_t uCapacity) const;

    uint32_t GetUpFactor() const { return m_uL; }
    uint32_t GetDownFactor() const { return m_uM; }
    uint32_t GetTapsPerPhase() const { return m_uTaps; }
    uint32_t GetPhaseCount() const { return m_uPhases; }
    bool IsFFTPath() const { return m_bFFTPath; }
    const ResamplerEngine* GetInner() const { return m_pInner.get(); }
    const ResamplerParams& GetParams() const { return m_params; }

private:
    void SetupPolyphase();
    void SetupFFTPath();
    void BuildFramesPerCallTable();
    void BuildLaneTable();
    void ProcessPolyphase(const double* const* ppIn, double* const* ppOut);
    // Where a call's input frames go in the history (HistoryRoom), and the call's outputs
    // once they are there (ProcessHistoryRoom): float input is converted straight into the
    // history, and the two-stage path's upsampler writes into its inner converter's.
    double* const* HistoryRoom();
    void ProcessHistoryRoom(double* const* ppOut);
    // This call's input frames (G with a fixed input).
    uint32_t GetInputFrames() const;
    // The outputs of the call's input frames, appended last.
    void ConvertHeld(double* const* ppOut);
    void SetupUpsampler();
    void ReleaseUpsampler();
    // The two stages folded into one table of dot products with the input (FoldedOutputs);
    // left empty, and the stages apart, when the inner converter's table is reduced.
    void BuildFoldedTable();
    void FoldedOutputs(double* const* ppOut);
    // The long filter applied to ppIn zero-stuffed by 2: 2 G frames per channel into ppOut
    // (float or double input).
    template <typename Sample>
    void Upsample(const Sample* const* ppIn, double* const* ppOut);
    // Channels c0 and c0 + 1 of Upsample.
    template <typename Sample>
    void UpsamplePair(uint32_t c0, const Sample* const* ppIn, double* const* ppOut);
    // Whether a block of m new frames is filtered by dot products rather than transforms.
    bool IsDirectBlock(uint32_t m) const;
    // The 2 m outputs of a block by dot products: ppWindow[c] holds the filter's half-length
    // minus one frames before the block, then its m frames.
    void UpsampleDirect(uint32_t nChannels, const double* const* ppWindow, uint32_t m, double* const* ppOut);
    // Without the lane table: output steps while the next output's window is held
    // (bWhileHeld) or until nSteps are taken: the read positions and phases of this call's
    // outputs. Returns the count.
    uint32_t Schedule(uint32_t nSteps, bool bWhileHeld);
    void DotProducts(uint32_t nOutputs, double* const* ppOut);
    // With the lane table: nOutputs outputs from the read position and phase, which then
    // step past them.
    void LaneOutputs(uint32_t nOutputs, double* const* ppOut);

    uint32_t m_uInputRate = 0;
    uint32_t m_uOutputRate = 0;
    uint32_t m_uL = 1;
    uint32_t m_uM = 1;
    uint32_t m_uTaps = 4;
    uint32_t m_uChannels = 0;
    uint32_t m_uPhaseCounter = 0;
    uint32_t m_uReadPosition = 0;
    uint32_t m_uBlockCounter = 0;
    float m_fCentroid = 0.0f;
    ResamplerParams m_params{};
    uint32_t m_uPhases = 1;
    std::vector<double> m_phaseTable; // phase j at m_phaseRow[j] * T, T taps
    std::vector<uint32_t> m_phaseRow;
    std::vector<uint32_t> m_nextPhase;
    std::vector<uint32_t> m_advance;
    std::vector<uint32_t> m_framesPerCall;
    DSP::DataTailT<double> m_history;
    DSP::DataTailT<double> m_outputConversion;
    bool m_bFixedInput = true;
    bool m_bPhaseTableReduced = false;
    float m_fPhaseScale = 1.0f;
    uint32_t m_uBlockSize = 1;
    bool m_bFFTPath = false;
    // The FFT path's upsampler: the even and odd taps' spectra, the last inputs per channel
    // (the filter's half-length minus one, then room for a block), work buffers.
    std::unique_ptr<DSP::FFTImpl<double>> m_pUpsamplerFFT;
    uint32_t m_uUpsamplerTaps = 0;
    uint32_t m_uUpsamplerBlock = 0;
    std::vector<double> m_evenSpectrum;
    std::vector<double> m_oddSpectrum;
    std::vector<double> m_inputSpectrum;
    std::vector<double> m_workSpectrum;
    std::vector<double> m_evenTime;
    std::vector<double> m_oddTime;
    // Two channels at a time as the real and imaginary parts of one complex signal: the
    // filters' whole spectra (N bins, interleaved) and the complex work buffers.
    struct ComplexFFTFree
    {
        void operator()(IPP::FFTState_Complex_Double_Interleaved* pState) const;
    };
    std::unique_ptr<IPP::FFTState_Complex_Double_Interleaved, ComplexFFTFree> m_pPairFFT;
    std::vector<double> m_evenWhole;
    std::vector<double> m_oddWhole;
    std::vector<double> m_pairSpectrum;
    std::vector<double> m_pairEvenSpectrum;
    std::vector<double> m_pairOddSpectrum;
    std::vector<double> m_pairEven;
    std::vector<double> m_pairOdd;
    std::vector<std::vector<double>> m_upsamplerHistory;
    LaneTable m_upsamplerLanes;         // the upsampler's filter for IsDirectBlock
    std::vector<double> m_directWindow; // a pair's window for it, one channel after the other
    std::unique_ptr<KvResamplerImpl> m_pInner;
    // The folded stages: their cycle's rows by groups and the next output's cycle position.
    LaneTable m_foldLanes;
    uint32_t m_uFoldCycle = 0;

    std::vector<double> m_prototype; // FFT path: the convolver's filter
    std::vector<uint32_t> m_scheduleRead;
    std::vector<uint32_t> m_schedulePhase;
    std::vector<double*> m_outPointers;
    std::vector<const double*> m_historyPointers;
    std::vector<double*> m_roomPointers;
    DotProductsFunction m_pDotProducts = nullptr;
    // With every phase stored: the coefficients by groups of outputs; empty otherwise.
    LaneTable m_lanes;
    std::vector<uint32_t> m_cycleAdvance; // by cycle position: the read advance to the next
    std::vector<uint32_t> m_cyclePhase;   // by cycle position: the phase
    LaneDotProductsFunction m_pLaneDotProducts = nullptr;
    SpectrumProductsFunction m_pSpectrumProducts = nullptr;
};
} // namespace KvResampler
