#pragma once

#include "dsp/DataTail.h"
#include "dsp/OversampledFilterbank.h"

#include <cstdint>
#include <vector>

namespace DSP
{
// How transient (onset-like) a stream is, per critical band of hearing and overall, and
// the critical-band layout of a spectrum: which FFT bins belong to which band, and how
// per-band values spread back over the bins.
//
// The bands are the 25 critical bands of the Bark scale, optionally grouped k at a time.
// The onset detector analyses the channel sum every hop (half the FFT size) with Hann
// windows, takes per band the eighth root of the energy, compares the three newest frames
// with the three before them (a fall counts one tenth) and holds the result with a release
// of the given time constant.
//
// Calling order: Setup (or SetupForDuration), optionally SetBandGrouping and Prepare, then
// Analyze and ProjectBands any number of times; Reset between unrelated streams. Setup,
// SetBandGrouping and Prepare allocate; Analyze and ProjectBands do not. One owner, one
// thread.
class Transience
{
public:
    Transience();
    virtual ~Transience();
    Transience(const Transience&) = delete;
    Transience& operator=(const Transience&) = delete;

    void Setup(uint32_t uChannels, float fSampleRate, uint32_t uBlockSize, uint32_t uFFTSize, float fTimeConstant);
    // The FFT size from a duration in seconds: the smallest power of two of at least 8 and
    // at least 0.7 of the duration's frames.
    void SetupForDuration(uint32_t uChannels, float fSampleRate, uint32_t uBlockSize, float fDuration,
                          float fTimeConstant);
    // Groups k >= 1 Bark bands into one (0 counts as 1) and rebuilds the band layout; a new
    // band count also clears the analysis history.
    void SetBandGrouping(uint32_t uFactor);
    // The per-bin projection for a spectrum of uFFTSize / 2 + 1 bins.
    void Prepare(uint32_t uFFTSize);
    // binValues[c][j] = sum over l of bandValues[c][first(j) + l] * weight(j, l).
    void ProjectBands(const float* const* ppBandValues, float* const* ppBinValues, uint32_t uCount) const;
    // One overall value per hop into pOverall and one value per band per hop into
    // ppPerBand[hop], each when not null, from nFrames samples of every channel from nOffset.
    // Fewer frames than a hop do nothing.
    void Analyze(const float* const* ppInput, uint32_t uFrames, uint32_t uOffset, float* pOverall,
                 float* const* ppPerBand);
    void Reset();

    uint32_t GetBandCount() const { return m_uBands; }
    uint32_t GetHop() const { return m_uHop; }
    uint32_t GetFFTSize() const { return m_uFFTSize; }
    float GetCoefficient() const { return m_fCoefficient; }
    const std::vector<float>& GetBandEdges() const { return m_edges; }
    const std::vector<float>& GetBandCentres() const { return m_centres; }
    const std::vector<uint32_t>& GetEdgeBins() const { return m_edgeBins; }
    // First bin and end bin (exclusive) of band i.
    uint32_t GetBandFirstBin(uint32_t i) const { return m_ranges[2 * i]; }
    uint32_t GetBandEndBin(uint32_t i) const { return m_ranges[2 * i + 1]; }
    // Prepare's layout of bin j: its first band and its weights.
    uint32_t GetBinFirstBand(uint32_t j) const { return m_binFirstBand[j]; }
    const std::vector<float>& GetBinWeights(uint32_t j) const { return m_binWeights[j]; }

private:
    void AllocateState();

    uint32_t m_uBands = 0;
    std::vector<float> m_edges;
    std::vector<float> m_centres;
    std::vector<uint32_t> m_edgeBins;
    std::vector<uint32_t> m_ranges;
    float m_fSampleRate = 0.0f;
    uint32_t m_uChannels = 0;
    uint32_t m_uGrouping = 1;
    OversampledFilterbank m_bank;
    uint32_t m_uFFTSize = 0;
    uint32_t m_uBins = 0;
    uint32_t m_uHop = 0;
    std::vector<float> m_mono;
    float m_fOverall = 0.0f;
    float m_fCoefficient = 1.0f;
    std::vector<float> m_bandStates;
    std::vector<float> m_spectrum;
    DataTail m_ring; // 7 frame slots (channels) of one value per band
    int32_t m_nRingPosition = -3;
    std::vector<uint32_t> m_binFirstBand;
    std::vector<std::vector<float>> m_binWeights;
    std::vector<const float*> m_bankInput;
    std::vector<float*> m_bankOutput;
};
} // namespace DSP
