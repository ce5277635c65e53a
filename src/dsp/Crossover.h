#pragma once

#include "dsp/AudioProcessor.h"
#include "dsp/DataTail.h"
#include "dsp/PartConv.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP
{
// Splits planar float audio into N frequency bands whose sum is the input delayed by the
// latency. Every band but the last is a linear-phase FIR (a band-pass drawn with
// raised-cosine transitions on a logarithmic frequency axis) run through a PartConv; the last
// band is the delayed input minus all the others, so the bands always add up exactly.
//
// The owner passes the sample rate, rounded to an integer, as the output count of Init.
// Init and Configure come in either order, then Process (or ProcessBands...) per block.
// Init, Configure and a block longer than the block size allocate; processing does not.
// One owner, one thread.
class Crossover : public AudioProcessor
{
public:
    Crossover();
    ~Crossover() override;
    Crossover(const Crossover&) = delete;
    Crossover& operator=(const Crossover&) = delete;

    // Partitioned (and nested) band convolution; reaches the bands when Configure builds a
    // new band list. Off, every band is one chunked convolution sharing band 0's spectra.
    void SetPartitioned(bool bPartitioned) { m_bPartitioned = bPartitioned; }

    void Init(int32_t nInputs, int32_t nOutputs, int32_t nBlockSize) override;

    // nBands >= 1 bands of FIRs of nFFTSize taps (a power of two >= 2) split at the nBands - 1
    // ascending frequencies in Hz. fTransition in [0, 1] sets the width of the transition
    // zones (1: brick-wall edges, 0: zones reaching the neighbouring band centres); fShape is
    // the Kaiser window parameter of the FIRs.
    void Configure(int32_t nBands, int32_t nFFTSize, const float* pFrequencies, float fSampleRate, float fTransition,
                   float fShape);

    // Writes all bands: every output channel holds N * nFrames samples, band i from i * nFrames.
    // A null ppOut or ppOut == ppIn works in place (the inputs then hold N * nFrames samples).
    void Process(float* const* ppIn, int32_t nFrames, float* const* ppOut) override;
    // Band i of channel c into pBands[i] (a contiguous array of N data tails), channel c,
    // from sample nOffset on.
    void ProcessBands(float* const* ppIn, int32_t nFrames, DataTail* pBands, int32_t nOffset);
    // Band i of channel c to pppBands[c][i] + nOffset.
    void ProcessBandsToPointers(float* const* ppIn, int32_t nFrames, float* const* const* pppBands, int32_t nOffset);
    // Splits a whole signal of nLength frames into the N data tails (nLength samples per
    // channel each), the latency removed: band sample 0 is aligned with input sample 0.
    void SplitSignal(float* const* ppIn, int32_t nLength, DataTail* pBands);

    void Reset() override;

    int32_t GetBandCount() const { return m_nBands; }
    const PartConv& GetBand(int32_t i) const { return *m_bands[size_t(i)]; }

private:
    void BuildBands(int32_t nBands);
    void ReleaseBands();
    int32_t Delay() const;
    void AllocateDelayLine();
    // Bands 0 .. N - 2 through their convolvers into ppBandOut(i) and the last band into
    // ppLast, from the delay line.
    template <typename BandPointers>
    void RunBands(float* const* ppBandIn, float* const* ppIn, int32_t nFrames, BandPointers bandPointers);

    std::vector<std::unique_ptr<PartConv>> m_bands;
    int32_t m_nBands = 1;
    bool m_bPartitioned = true;
    DataTail m_inputCopy;
    DataTail m_delayLine;
    std::vector<float*> m_bandPointers;
    int32_t m_nResponseLength = 1; // of band 0
};
} // namespace DSP
