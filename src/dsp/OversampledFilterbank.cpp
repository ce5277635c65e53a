/*
 * Turns blocks of samples into overlapping windowed spectra and back. Configure fixes the
 * transform, window and hop sizes and builds a matched pair of windows; the per-channel buffers
 * follow once the input count is known too. Analyze keeps the last input samples of a block as
 * history for the frames of the next one, and Synthesize keeps the frame tails that reach past the
 * block in an accumulator. Both use the same work buffer, so neither can rely on what it held
 * before the call.
 */
#include "dsp/OversampledFilterbank.h"

#include "dsp/KaiserBesselDerivedWindow.h"
#include "dsp/Vec.h"
#include "dsp/Window.h"

#include <algorithm>
#include <cmath>

namespace DSP
{
OversampledFilterbank::~OversampledFilterbank() = default;

void OversampledFilterbank::Init(int32_t nInputs, int32_t nOutputs, int32_t nBlockSize)
{
    AudioProcessor::Init(nInputs, nOutputs, nBlockSize);
    // Before Configure the history length is 0 and there is nothing to size yet; Configure then
    // allocates.
    if (m_nHistoryLength != 0)
        AllocateBuffers();
    Reset();
}

void OversampledFilterbank::Configure(int32_t nFFTSize, int32_t nHop, float fWindowParameter, int32_t nWindowLength)
{
    // The transform works on powers of two; a size between them is taken up to the next.
    m_nFFTSize = 2;
    while (m_nFFTSize < nFFTSize)
        m_nFFTSize *= 2;
    // The work buffer holds N samples, so the window never exceeds it; a hop outside
    // 1 ... window length would leave frames unanalysed or the history negative.
    m_nWindowLength = nWindowLength == -1 ? m_nFFTSize : std::clamp(nWindowLength, 1, m_nFFTSize);
    // The window length has to be settled first, since it bounds the hop. A size of 500 with hop
    // 128 and window length -1 gives N = 512, a window of 512 and a history of 384 samples.
    m_nHop = std::clamp(nHop, 1, m_nWindowLength);
    m_nHistoryLength = m_nWindowLength - m_nHop;
    m_fft.SetSize(m_nFFTSize);
    m_work.assign(size_t(m_nFFTSize), 0.0f);
    m_analysisWindow.assign(size_t(m_nWindowLength), 0.0f);
    m_synthesisWindow.assign(size_t(m_nWindowLength), 0.0f);
    if (m_nInputs > 0)
        AllocateBuffers();
    BuildWindows(fWindowParameter);
    m_nLatency = m_nWindowLength - m_nHop;
}

// Needs both the channel count from Init and the sizes from Configure. Each band reaches half a
// bin to either side of its centre: at 48000 Hz and N = 512 the bins are 93.75 Hz apart and band 1
// covers 46.875 to 140.625 Hz.
void OversampledFilterbank::AllocateBuffers()
{
    m_analysisHistory.Allocate(m_nInputs, 0, m_nHistoryLength, 0, true);
    m_accumulator.Allocate(m_nInputs, 0, m_nHistoryLength, 0, true);
    const int32_t nBins = m_nFFTSize / 2 + 1;
    const float fRate = float(m_nOutputs);
    const float fSize = float(m_nFFTSize);
    m_lowerEdges.resize(size_t(nBins));
    m_upperEdges.resize(size_t(nBins));
    for (int32_t k = 0; k < nBins; ++k)
    {
        m_lowerEdges[size_t(k)] = (float(k) - 0.5f) * fRate / fSize;
        m_upperEdges[size_t(k)] = (float(k) + 0.5f) * fRate / fSize;
    }
    // The outer bands would reach below 0 Hz and above half the sample rate, so they are cut
    // there.
    m_lowerEdges[0] = 0.0f;
    m_upperEdges[size_t(nBins - 1)] = fRate / 2.0f;
}

void OversampledFilterbank::BuildWindows(float x)
{
    const int32_t L = m_nWindowLength;
    const float fHalf = float(L) / 2.0f;
    const float fHopScale = float(m_nHop) / fHalf;
    float* pA = m_analysisWindow.data();
    float* pS = m_synthesisWindow.data();
    // Sampling at half-integer positions makes the window symmetric and keeps its end points above
    // zero.
    const auto hann = [L](int32_t i) { return float(0.5 - 0.5 * std::cos(6.283185307179586 * (i + 0.5) / L)); };

    if (x >= 0.0f)
    {
        std::vector<double> kbd(static_cast<size_t>(L));
        KaiserBesselDerivedWindow(kbd.data(), L, x);
        for (int32_t i = 0; i < L; ++i)
            pA[i] = pS[i] = float(kbd[size_t(i)]);
    }
    else if (x == -1.0f)
    {
        for (int32_t i = 0; i < L; ++i)
            pA[i] = pS[i] = hann(i);
    }
    else
    {
        // A sinc with zeros every L/4 samples over the Hann for analysis, a Kaiser window
        // for synthesis.
        const float fCentre = float(L - 1) / 2.0f;
        for (int32_t i = 0; i < L; ++i)
        {
            const float g = 4.0f * 3.1415927f * ((float(i) + 0.5f) - fCentre) / float(L);
            // For an even L, g is exactly 0 at i = L/2 - 1, where the quotient would be 0/0; the
            // limit 1 takes its place.
            const float fSinc = g == 0.0f ? 1.0f : float(std::sin(double(g)) / double(g));
            pA[i] = fSinc * hann(i);
            pS[i] = 1.0f;
        }
        KaiserWindowFloat(pS, L, 14.0, kWindowUnitMean);
        Vec::ScaleFloat(uint32_t(L), pS, fHopScale);
    }

    // The analysis window is scaled so that the summed product is L/2, then the synthesis window
    // by hop / (L/2), so the product sums to the hop and frames one hop apart average 1. With L =
    // 512 and hop 128 that is 256 * 0.5 = 128. Any scale the synthesis window already carries is
    // part of the sum and cancels out.
    float fProductSum = 0.0f;
    for (int32_t i = 0; i < L; ++i)
        fProductSum += pA[i] * pS[i];
    Vec::ScaleFloat(uint32_t(L), pA, fHalf / fProductSum);
    Vec::ScaleFloat(uint32_t(L), pS, fHopScale);
}

void OversampledFilterbank::Reset()
{
    if (m_nHistoryLength == 0 || m_analysisHistory.GetChannelCount() == 0)
        return;
    m_analysisHistory.Reset();
    m_accumulator.Reset();
}

// The filter bank is used through Analyze; as a block processor it passes nothing.
void OversampledFilterbank::Process(float* const* /*ppIn*/, int32_t /*nFrames*/, float* const* /*ppOut*/) {}

void OversampledFilterbank::Analyze(const float* const* ppIn, int32_t nFrames, float* const* ppSpectra,
                                    int32_t nInputOffset, int32_t nSpectrumOffset)
{
    // Fewer history channels than inputs means that the buffers have not been allocated for this
    // channel count.
    if (m_nHop <= 0 || nFrames <= 0 || m_analysisHistory.GetChannelCount() < m_nInputs)
        return;
    const int32_t L = m_nWindowLength;
    const int32_t H = m_nHistoryLength;
    const int32_t nSpectrum = m_nFFTSize + 2;
    const int32_t nHops = nFrames / m_nHop;
    for (int32_t c = 0; c < m_nInputs; ++c)
    {
        const float* pIn = ppIn[c] + nInputOffset;
        float* pHistory = m_analysisHistory.GetChannel(c);
        for (int32_t j = 0; j < nHops; ++j)
        {
            const int32_t e = (j + 1) * m_nHop;
            // Frame j ends at input sample e, so its first f samples come from the end of the
            // history and the rest from the block. With L = 512 and hop 128, frame 0 takes 384
            // history samples and 128 new ones, frame 1 takes 256 of each. Once e exceeds L, f is
            // 0 and the frame starts at e - L within the block.
            const int32_t f = std::max(0, L - e);
            Vec::MultiplyFloatTo(uint32_t(f), pHistory + (H - f), m_analysisWindow.data(), m_work.data());
            Vec::MultiplyFloatTo(uint32_t(L - f), pIn + std::max(0, e - L), m_analysisWindow.data() + f,
                                 m_work.data() + f);
            // A window shorter than N is zero-padded, and for every frame, because an inverse
            // transform in Synthesize fills all N samples of this buffer.
            Vec::ZeroFloat(uint32_t(m_nFFTSize - L), m_work.data() + L);
            m_fft.Forward(m_work.data(), ppSpectra[c] + nSpectrumOffset + size_t(j) * size_t(nSpectrum));
        }
        // Keep the last H input samples.
        if (nFrames >= H)
        {
            Vec::CopyFloat(uint32_t(H), pIn + (nFrames - H), pHistory);
        }
        else
        {
            // Shifts the older samples to the front before the new block is appended; the order
            // matters, as the copy lands on samples the move still has to read.
            Vec::MoveFloat(uint32_t(H - nFrames), pHistory + nFrames, pHistory);
            Vec::CopyFloat(uint32_t(nFrames), pIn, pHistory + (H - nFrames));
        }
    }
}

void OversampledFilterbank::Synthesize(float* const* ppOut, int32_t nFrames, const float* const* ppSpectra,
                                       int32_t nOutputOffset, int32_t nSpectrumOffset)
{
    if (m_nHop <= 0 || nFrames <= 0 || m_accumulator.GetChannelCount() < m_nInputs)
        return;
    const int32_t L = m_nWindowLength;
    const int32_t H = m_nHistoryLength;
    const int32_t nSpectrum = m_nFFTSize + 2;
    const int32_t nHops = nFrames / m_nHop;
    const int32_t m = std::min(nFrames, H);
    for (int32_t c = 0; c < m_nInputs; ++c)
    {
        float* pOut = ppOut[c] + nOutputOffset;
        float* pAccumulator = m_accumulator.GetChannel(c);
        // The block starts from the tails of earlier frames, and what no tail reaches starts from
        // zero. The accumulator then moves up by the block so that its index 0 is the first sample
        // after it, which the loop below relies on.
        Vec::CopyFloat(uint32_t(m), pAccumulator, pOut);
        Vec::ZeroFloat(uint32_t(nFrames - m), pOut + m);
        if (H > nFrames)
            Vec::MoveFloat(uint32_t(H - nFrames), pAccumulator + nFrames, pAccumulator);
        // The frames handed out are free again (all of them when the block covers them).
        Vec::ZeroFloat(uint32_t(m), pAccumulator + (H - m));

        for (int32_t j = 0; j < nHops; ++j)
        {
            m_fft.Inverse(ppSpectra[c] + nSpectrumOffset + size_t(j) * size_t(nSpectrum), m_work.data());
            const int32_t o = j * m_nHop;
            // The first k samples of the frame fall into this block, the others into the
            // accumulator. With L = 512, hop 128 and 256 frames, frame 0 splits 256 / 256 and
            // frame 1 splits 128 / 384, which just fills the history length.
            const int32_t k = std::min(nFrames - o, L);
            Vec::MultiplyAddFloat(uint32_t(k), m_work.data(), m_synthesisWindow.data(), pOut + o);
            Vec::MultiplyAddFloat(uint32_t(L - k), m_work.data() + k, m_synthesisWindow.data() + k, pAccumulator);
        }
    }
}
} // namespace DSP
