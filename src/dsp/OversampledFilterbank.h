#pragma once

#include "dsp/AudioProcessor.h"
#include "dsp/DataTail.h"
#include "dsp/RealFFT.h"

#include <cstdint>
#include <vector>

namespace DSP
{
// Short-time Fourier analysis and overlap-add resynthesis: every hop samples the last
// window-length inputs are windowed and transformed into N/2 + 1 bands (the n + 2 layout of
// dsp/FFT.h); synthesis inverse-transforms, windows and overlap-adds. The analysis and
// synthesis windows are normalised together so that their overlap-added product averages 1;
// analysis followed by an unchanged synthesis returns the input delayed by the latency,
// window length - hop.
//
// Spectra are arrays of frames: frame j of a channel occupies N + 2 floats from
// spectrum offset + j * (N + 2). Frame counts should be multiples of the hop.
//
// The owner passes the sample rate, as an integer, as the output count of Init (the band
// edges come from it). Init and Configure in either order; each allocates once the other
// has supplied its part. Analyze and Synthesize allocate nothing. One owner, one thread.
class OversampledFilterbank : public AudioProcessor
{
public:
    OversampledFilterbank() = default;
    ~OversampledFilterbank() override;

    void Init(int32_t nInputs, int32_t nOutputs, int32_t nBlockSize) override;
    // FFT size N, hop, window parameter (>= 0: Kaiser-Bessel-derived windows of that alpha;
    // -1: Hann windows; anything else: a sinc-weighted Hann analysis against a Kaiser
    // synthesis window) and window length (-1: N; at most N).
    void Configure(int32_t nFFTSize, int32_t nHop, float fWindowParameter, int32_t nWindowLength);
    // Zeroes the analysis history and the overlap-add accumulator.
    void Reset() override;
    // Does nothing: the bank works through Analyze and Synthesize.
    void Process(float* const* ppIn, int32_t nFrames, float* const* ppOut) override;

    // nFrames / hop spectrum frames per channel from nFrames new input samples.
    void Analyze(const float* const* ppIn, int32_t nFrames, float* const* ppSpectra, int32_t nInputOffset,
                 int32_t nSpectrumOffset);
    // nFrames output samples (overwritten) from nFrames / hop spectrum frames per channel.
    void Synthesize(float* const* ppOut, int32_t nFrames, const float* const* ppSpectra, int32_t nOutputOffset,
                    int32_t nSpectrumOffset);

    int32_t GetFFTSize() const { return m_nFFTSize; }
    int32_t GetWindowLength() const { return m_nWindowLength; }
    int32_t GetHop() const { return m_nHop; }
    const std::vector<float>& GetAnalysisWindow() const { return m_analysisWindow; }
    const std::vector<float>& GetSynthesisWindow() const { return m_synthesisWindow; }
    // Band k covers GetLowerEdges()[k] ... GetUpperEdges()[k] Hz.
    const std::vector<float>& GetLowerEdges() const { return m_lowerEdges; }
    const std::vector<float>& GetUpperEdges() const { return m_upperEdges; }

private:
    void AllocateBuffers();
    void BuildWindows(float fWindowParameter);

    std::vector<float> m_lowerEdges;
    std::vector<float> m_upperEdges;
    int32_t m_nFFTSize = 0;
    int32_t m_nWindowLength = 0;
    int32_t m_nHop = 0;
    int32_t m_nHistoryLength = 0;
    RealFFT m_fft;
    std::vector<float> m_work;
    std::vector<float> m_analysisWindow;
    std::vector<float> m_synthesisWindow;
    DataTail m_analysisHistory;
    DataTail m_accumulator;
};
} // namespace DSP
