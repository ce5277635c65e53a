#pragma once

#include "dsp/AudioProcessor.h"
#include "dsp/DataTail.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace IPP
{
struct FFTState_Float;
}

namespace DSP
{
// Zero-latency convolution of planar float audio with a long impulse response, block by
// block: output frame t holds the input up to frame t convolved with the whole response.
//
// The response is split into a head, convolved here in the current block, and a tail that
// goes to a nested PartConv working on blocks twice as long, whose output is delayed into
// place. Nesting repeats while four times the block size stays within the head limit
// (8192), so a long response costs a few long transforms per long block instead of many
// short ones. The head is either uniformly partitioned (a frequency-domain delay line) or,
// when it fits one block, convolved in one chunked overlap-add pass. The deepest level gets
// one long block every 2^depth blocks; its work is cut into stages and spread over the
// blocks in between, so the load per block stays even. Convolvers filtering the same input
// in chunked mode can share the input spectra the first one computes.
//
// Input channel i is convolved with response channel min(i, response channels - 1).
//
// Calling order: construct, set the flags, Init and SetImpulseResponse in either order,
// then Process once per block, Reset to clear. Before any response is set the response
// spectra are zero, so the output is silence. Configuration (Init, SetImpulseResponse,
// the flag setters) allocates; Process does not as long as the frame count stays the
// block size (a partitioned or nested plan re-plans, and allocates, when it changes).
// One owner, one thread.
class PartConv : public AudioProcessor
{
public:
    PartConv();
    ~PartConv() override;
    PartConv(const PartConv&) = delete;
    PartConv& operator=(const PartConv&) = delete;

    // Copies nChannels responses of nLength samples. A new length or channel count re-plans
    // and clears the running state; the same shape replaces the samples and keeps the
    // running state. A null array, a length or a count below 1 is ignored.
    void SetImpulseResponse(const float* const* ppResponses, int32_t nLength, int32_t nChannels);

    // Re-plans for a new shape; with the current shape it only clears the running state.
    void Init(int32_t nInputs, int32_t nOutputs, int32_t nBlockSize) override;
    // Convolves nFrames frames of every channel; a null ppOut writes over ppIn. The output
    // replaces what ppOut held.
    void Process(float* const* ppIn, int32_t nFrames, float* const* ppOut) override;
    // Returns to silence; the response and its plan stay.
    void Reset() override;

    // Flags read by the next plan (set them before Init / SetImpulseResponse).
    void SetPartitioned(bool bPartitioned) { m_bPartitioned = bPartitioned; }
    void SetNesting(bool bNesting) { m_bNesting = bNesting; }
    void SetStaged(bool bStaged) { m_bStaged = bStaged; }

    // Chunked mode: keep the input spectra of every block so that other convolvers of the
    // same input can use them (see SetSharedSpectraSource).
    void SetStoreInputSpectra(bool bStore);
    // Chunked mode: read the input spectra that pSource stored for the same block instead of
    // transforming the input here; pSource must be processed first in every block, with the
    // same block and FFT size. Null (or a source that does not match) transforms here.
    void SetSharedSpectraSource(PartConv* pSource);

    int32_t GetFFTSize() const { return m_nFFTSize; }
    int32_t GetPartitionCount() const { return m_nPartitions; }
    int32_t GetHeadLength() const { return m_nHeadLength; }
    bool IsPartitionedMode() const { return m_bPartitionedMode; }
    bool IsNested() const { return m_bNested; }
    const PartConv* GetNested() const { return m_pNested.get(); }
    // Top level of a staged chain: blocks per cycle of the deepest level (0 when unstaged).
    int32_t GetCycleLength() const { return m_nCycleLength; }

private:
    struct FFTDeleter
    {
        void operator()(IPP::FFTState_Float* pState) const;
    };

    void Release();
    void Plan();
    void FindDeepestLevel();
    void ComputeResponseSpectra();
    void SizeSpectrumStore(int32_t nFrames);
    bool ResponseHeld() const { return !m_response.empty(); }

    void ProcessPartitionedHead(float* const* ppIn, int32_t nFrames, float* const* ppOut);
    void ProcessChunkedHead(float* const* ppIn, int32_t nFrames, float* const* ppOut);
    void RunNestedTail(float* const* ppIn, int32_t nFrames);
    void AddTail(int32_t nFrames, float* const* ppOut);
    void ScheduleStep();
    void RunStages(float* const* ppIn, int32_t nFrames, float* const* ppOut, int32_t nTarget);
    const float* SharedSpectrum(int32_t iChannel, int32_t iChunk) const;
    void OverlapAdd(int32_t iChannel, const float* pWork, int32_t nFrames, float* pOut);

    int32_t SpectrumSize() const { return m_nFFTSize + 2; }
    int32_t ResponseChannelOf(int32_t iChannel) const;
    float* RingSlot(int32_t iChannel, int32_t iSlot);
    const float* ResponseSlot(int32_t iChannel, int32_t iPartition) const;
    float* Overlap(int32_t iChannel) { return m_overlap.data() + size_t(iChannel) * m_nOverlapLength; }

    std::vector<std::vector<float>> m_response;
    bool m_bPartitioned = true;
    bool m_bNesting = true;
    bool m_bStaged = true;
    int32_t m_nHeadLength = 1;
    int32_t m_nResponseChannels = 1;
    int32_t m_nPartitions = 0;
    int32_t m_nPartitionLength = 0;
    int32_t m_nRingPosition = 0;
    int32_t m_nFFTSize = 0;
    int32_t m_nOverlapLength = 0;
    bool m_bPartitionedMode = true;
    bool m_bNested = false;
    std::unique_ptr<PartConv> m_pNested;
    int32_t m_nResponseLength = 1;
    int32_t m_nHeadMultiple = 2;
    int32_t m_nHeadLimit = 8192;
    DataTail m_inputAccumulator;
    DataTail m_tailDelay;
    std::unique_ptr<IPP::FFTState_Float, FFTDeleter> m_pFFT;
    std::vector<float> m_work;
    std::vector<float> m_accumulator;
    std::vector<float> m_inputRing;       // [channel][slot][N + 2]
    std::vector<float> m_responseSpectra; // [response channel][partition][N + 2]
    std::vector<float> m_overlap;         // [channel][overlap length]

    bool m_bStoreInputSpectra = false;
    DataTail m_spectrumStore; // chunk j of channel i at i, j * (2N + 2)
    PartConv* m_pSpectrumSource = nullptr;

    bool m_bTopLevel = true;
    bool m_bFirstCycle = true;
    int32_t m_nDeepestPartitions = 0;
    int32_t m_nCycleLength = 0;
    int32_t m_nCycleCounter = 0;
    PartConv* m_pDeepest = nullptr;

    int32_t m_nStage = 1;
    std::vector<float*> m_stagedOutputs;
    std::vector<float> m_stagedInputs;       // [channel][N + 2]
    std::vector<float> m_stagedAccumulators; // [channel][N + 2]
};
} // namespace DSP
